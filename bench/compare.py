#!/usr/bin/env python3
"""Runs quilto_bench and prints each measured operation beside its reference.

Usage: bench/compare.py BENCHMARK... [-- benchmark options]
e.g.   bench/compare.py build/bench/quilto_{bench,frame_bench,codec_bench,file_bench}

The repetitions run interleaved in random order, so a change in the
machine's load falls on both sides of a ratio; each side is the fastest of
its repetitions, the run least disturbed by other work.
"""
import json
import subprocess
import sys

# (operation, reference, target ratio or None)
PAIRS = [
    ("BM_DabLargest", "BM_MemcpyLargestRect", 3.0),
    ("BM_DabDefaults", "BM_MemcpyDefaultsRect", None),
    ("BM_SecureWholeRectCell2", "BM_AverageWholeRectCell2", 1.5),
    ("BM_SecureWholeRectCell8", "BM_AverageWholeRectCell8", None),
    ("BM_FirstDabAfterCopy", "BM_MemcpyDabRows", 1.5),
    ("BM_FirstDabAfterCopy", "BM_MemcpyWholePicture", None),
    ("BM_FirstDabAfterReadiedCopy", "BM_MemcpyDabRows", None),
    ("BM_StrokeFrame", "BM_ViewRepaint", 1.2),
    ("BM_StrokeFrame", "BM_StrokeFrameNoOutline", 1.1),
    ("BM_HoverMove", "BM_HoverMoveNoOutline", 1.2),
    ("BM_HoverMove", "BM_RepaintOnePixel", None),
    ("BM_ViewRepaintWithOutline", "BM_ViewRepaint", None),
    ("BM_RepaintOnePixel", "BM_HoverMoveNoOutline", None),
    ("BM_FirstDabAfterLoad", "BM_LaterDab", 1.5),
    ("BM_FirstDabAfterUndo", "BM_LaterDab", 1.5),
    ("BM_FirstDabAfterLoad", "BM_LaterDabColdCaches", None),
    ("BM_DabAndViewRepaint", "BM_ViewRepaint", 1.2),
    ("BM_ZoomFirstRepaintAtQuarter", "BM_ZoomRepaintAtActualSize", 2.0),
    ("BM_ZoomFirstRepaintAtQuarter", "BM_ZoomFirstRepaintAtActualSize", None),
    ("BM_ZoomFirstRepaintAtQuarterFromSixth", "BM_ZoomRepaintAtActualSize", None),
    ("BM_ZoomLaterRepaintAtQuarter", "BM_ZoomRepaintAtActualSize", 1.5),
    ("BM_ZoomStrokeFrameAtQuarter", "BM_ZoomStrokeFrameAtActualSize", 1.5),
    ("BM_RectangleRelease", "BM_DocumentPaintRect", 1.5),
    ("BM_ZoomBlockSums", "BM_ZoomLoadJpeg", None),
    ("BM_ZoomBlockSums", "BM_ZoomLoadPng", None),
    ("BM_SaveJpeg", "BM_PlainLibjpegEncode", 1.05),
    ("BM_SavePng", "BM_PlainLibpngEncode", 1.05),
    ("BM_LoadJpeg", "BM_PlainLibjpegDecode", 1.1),
    ("BM_LoadPng", "BM_PlainLibpngDecode", 1.1),
    ("BM_LoadLossyWebp", "BM_PlainLossyWebp", 1.1),
    ("BM_LoadLosslessWebp", "BM_PlainLosslessWebp", 1.1),
    ("BM_LoadHeic", "BM_PlainHeic", 1.1),
    ("BM_LoadAvif", "BM_PlainAvif", 1.1),
    ("BM_SaveNewFiles", "BM_PlainWriteNewFiles", 2.0),
    ("BM_SaveOverFiles", "BM_PlainWriteOverFiles", None),
    ("BM_RefuseSparseBmp", "BM_RefuseOneByteBmp", None),
    ("BM_RefuseSparseJpeg", "BM_RefuseOneByteJpeg", None),
    ("BM_RefuseSparsePng", "BM_RefuseOneBytePng", None),
    ("BM_RefuseSparseGif", "BM_RefuseOneByteGif", None),
    ("BM_RefuseZeroStdin", "BM_RefuseEmptyStdin", None),
    ("BM_ConvertBmpToJpeg", "BM_CjpegBmpToJpeg", 1.05),
    ("BM_DecodeScanFlood100", "BM_DecodeStandardProgressive", 3.0),
    ("BM_DecodeDeepScript100", "BM_DecodeStandardProgressive", 3.0),
    ("BM_DecodeScanFlood999", "BM_DecodeStandardProgressive", None),
    ("BM_BatchJobs8", "BM_BatchJobs1", None),
    ("BM_BatchProcesses8", "BM_BatchProcesses1", None),
    ("BM_BatchJobs8", "BM_BatchImageMagick8", 0.5),
    ("BM_CopyUntilOnClipboard", "BM_SavePngLevel7", 0.25),
    ("BM_StallWhileSavingPng", "BM_StallWhileIdle", None),
    ("BM_StallWhileCopying", "BM_StallWhileIdle", None),
]

# Speed-ups put side by side: (one, many, reference one, reference many,
# the least fraction of the reference's speed-up that many must reach).
SPEEDUPS = [
    ("BM_BatchJobs1", "BM_BatchJobs8", "BM_BatchProcesses1", "BM_BatchProcesses8", 0.9),
]

# Counters shown beside the times when both sides report them: the peak
# memory of a program run (VmHWM) in MB.
COUNTERS = ["peak_MB"]


def fastest(benchmarks, skipped):
    times = {}
    counters = {}
    for b in benchmarks:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            skipped[base_name(b["run_name"])] = b.get("error_message", "skipped")
            continue
        name = b["run_name"]
        seconds = b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        times[name] = min(times.get(name, seconds), seconds)
        for counter in COUNTERS:
            if counter in b:
                key = (name, counter)
                counters[key] = min(counters.get(key, b[counter]), b[counter])
    return times, counters


def base_name(run_name):
    return run_name.split("/")[0]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    arguments = sys.argv[1:]
    options = arguments[arguments.index("--") + 1:] if "--" in arguments else []
    programs = arguments[:arguments.index("--")] if "--" in arguments else arguments
    times = {}
    counters = {}
    skipped = {}
    for program in programs:
        command = [program, "--benchmark_format=json", "--benchmark_repetitions=10",
                   "--benchmark_enable_random_interleaving=true"] + options
        report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
        print(f"{program}: {report['context'].get('processors', '?')} processors")
        program_times, program_counters = fastest(report["benchmarks"], skipped)
        times.update({base_name(name): t for name, t in program_times.items()})
        counters.update({(base_name(name), c): v for (name, c), v in program_counters.items()})
    print(f"{'operation':<24} {'time':>12}  {'reference':<28} {'time':>12}  {'ratio':>6}  target")
    for operation, reference, target in PAIRS:
        if operation in skipped or reference in skipped:
            reason = skipped.get(operation) or skipped.get(reference)
            print(f"{operation:<24} {'':>12}  {reference:<28} {'':>12}  {'n/a':>6}  {reason}")
            continue
        if operation not in times or reference not in times:
            continue
        ratio = times[operation] / times[reference]
        verdict = "" if target is None else f"<= {target:g}" + ("" if ratio <= target else "  MISSED")
        shown = "".join(f"  {c} {counters[(operation, c)]:.1f} / {counters[(reference, c)]:.1f}"
                        for c in COUNTERS if (operation, c) in counters and (reference, c) in counters)
        print(f"{operation:<24} {times[operation] * 1e6:>9.1f} us  {reference:<28} "
              f"{times[reference] * 1e6:>9.1f} us  {ratio:>6.2f}  {verdict}{shown}")

    for one, many, reference_one, reference_many, least in SPEEDUPS:
        names = [one, many, reference_one, reference_many]
        if any(name in skipped for name in names):
            print(f"speed-up of {many} over {one}: n/a ({next(skipped[n] for n in names if n in skipped)})")
            continue
        if not all(name in times for name in names):
            continue
        speedup = times[one] / times[many]
        reference = times[reference_one] / times[reference_many]
        verdict = f">= {least:g}" + ("" if speedup / reference >= least else "  MISSED")
        print(f"speed-up of {many} over {one}: {speedup:.2f}; of {reference_many} over {reference_one}: "
              f"{reference:.2f}; fraction {speedup / reference:.2f}  {verdict}")


if __name__ == "__main__":
    main()
