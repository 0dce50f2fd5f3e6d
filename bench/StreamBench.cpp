// Reading pictures as streams. quilto-cli run as a user runs it, each run
// timed by its wall clock and its peak memory (VmHWM, from wait4) kept as the
// counter peak_MB: refusing sparse files of 8 GB that fail at their first
// bytes against refusing a one-byte file of the same name, standard input
// from /dev/zero against an empty one, and converting a 12-megapixel 24-bit
// BMP to JPEG against cjpeg with the same settings. In-process: decoding
// progressive JPEGs of 4096 x 4096 of many scans (the last scan repeated up
// to the limit and past it; a valid script of the most scans allowed) against
// the same picture written with libjpeg's standard script. The files are
// made in a temporary folder (QUILTO_BENCH_DIR, else the system's) and
// removed at the end. compare.py divides each pair.

#include "graphics/PictureError.h"
#include "graphics/PictureFormats.h"
#include "graphics/TBitmap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <jpeglib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The folder of the files, removed with them when the program ends.
struct Folder {
    Folder() {
        const char* base = std::getenv("QUILTO_BENCH_DIR");
        std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "quilto-stream-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        Path = pattern;
    }
    ~Folder() { fs::remove_all(Path); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string operator/(const std::string& Name) const { return (Path / Name).string(); }
    fs::path Path;
};

const Folder& Files() {
    static const Folder folder;
    return folder;
}

void Write(const std::string& Path, const Bytes& Contents, std::uint64_t Size = 0) {
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Contents.data()), static_cast<std::streamsize>(Contents.size()));
    if (Size > Contents.size())
        fs::resize_file(Path, Size);
}

// A sparse file of 8 GB named name, all zeros, and a one-byte file beside it.
std::string SparseFile(const std::string& Name) {
    std::string path = Files() / Name;
    if (!fs::exists(path)) {
        Write(path, {}, std::uint64_t{8} << 30);
        Write(Files() / ("one-byte-" + Name), {0});
    }
    return path;
}

// quilto-cli, or the one QUILTO_BENCH_CLI names (another build, to compare).
const char* Cli() {
    const char* other = std::getenv("QUILTO_BENCH_CLI");
    return other ? other : QUILTO_CLI;
}

struct Run {
    double Seconds = 0;
    long PeakKb = 0;
};

// Runs program with args, standard input from input, output to /dev/null.
Run Spawn(const std::vector<std::string>& Args, const std::string& Input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, Input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.reserve(Args.size() + 1);
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + Args[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    return {elapsed.count(), usage.ru_maxrss};
}

// A process of its own, forked before the benchmarks allocate anything, that
// starts the programs: a process started from another counts that one's
// resident memory at the start in its own peak, and this one stays small.
// Requests are NUL-separated arguments, the standard input's path last.
class Launcher {
  public:
    Launcher() {
        int requests[2], replies[2];
        if (pipe(requests) != 0 || pipe(replies) != 0)
            throw std::runtime_error("no pipe");
        if (fork() == 0) {
            close(requests[1]);
            close(replies[0]);
            Serve(requests[0], replies[1]);
            _exit(0);
        }
        close(requests[0]);
        close(replies[1]);
        Requests = requests[1];
        Replies = replies[0];
    }

    Run Start(const std::vector<std::string>& Args, const std::string& Input) const {
        std::string request;
        for (const std::string& arg : Args)
            request += arg + '\0';
        request += Input + '\0';
        const auto length = static_cast<std::uint32_t>(request.size());
        Run run;
        if (write(Requests, &length, sizeof length) != sizeof length ||
            write(Requests, request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
            read(Replies, &run, sizeof run) != sizeof run)
            throw std::runtime_error("the launcher is gone");
        return run;
    }

  private:
    // A program compared that reads without end (an older build given /dev/zero)
    // is stopped after a minute of work or 4 GiB of address space.
    static void Serve(int Incoming, int Outgoing) {
        const rlimit cpu{60, 60}, space{std::uint64_t{4} << 30, std::uint64_t{4} << 30};
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_AS, &space);
        std::uint32_t length = 0;
        while (read(Incoming, &length, sizeof length) == sizeof length) {
            std::string request(length, '\0');
            if (read(Incoming, request.data(), length) != static_cast<ssize_t>(length))
                return;
            std::vector<std::string> args;
            for (std::size_t at = 0; at < request.size(); at = request.find('\0', at) + 1)
                args.emplace_back(request.c_str() + at);
            const std::string input = args.back();
            args.pop_back();
            const Run run = Spawn(args, input);
            if (write(Outgoing, &run, sizeof run) != sizeof run)
                return;
        }
    }

    int Requests = -1;
    int Replies = -1;
};

// Started by main before anything else.
const Launcher& Programs() {
    static const Launcher launcher;
    return launcher;
}

Run RunProgram(const std::vector<std::string>& Args, const std::string& Input = "/dev/null") {
    return Programs().Start(Args, Input);
}

void TimeProgram(benchmark::State& State, const std::vector<std::string>& Args,
                 const std::string& Input = "/dev/null") {
    long peakKb = 0;
    for (auto _ : State) {
        const Run run = RunProgram(Args, Input);
        State.SetIterationTime(run.Seconds);
        peakKb = run.PeakKb;
    }
    State.counters["peak_MB"] = static_cast<double>(peakKb) / 1024;
}

// quilto-cli info on the sparse file name, or on the one-byte file beside it.
void Refuse(benchmark::State& State, const std::string& Name, bool OneByte) {
    const std::string path = SparseFile(Name);
    TimeProgram(State, {Cli(), "info", OneByte ? Files() / ("one-byte-" + Name) : path});
}

void BM_RefuseSparseBmp(benchmark::State& State) {
    Refuse(State, "x.bmp", false);
}
void BM_RefuseOneByteBmp(benchmark::State& State) {
    Refuse(State, "x.bmp", true);
}
void BM_RefuseSparseJpeg(benchmark::State& State) {
    Refuse(State, "x.jpg", false);
}
void BM_RefuseOneByteJpeg(benchmark::State& State) {
    Refuse(State, "x.jpg", true);
}
void BM_RefuseSparsePng(benchmark::State& State) {
    Refuse(State, "x.png", false);
}
void BM_RefuseOneBytePng(benchmark::State& State) {
    Refuse(State, "x.png", true);
}
void BM_RefuseSparseGif(benchmark::State& State) {
    Refuse(State, "x.gif", false);
}
void BM_RefuseOneByteGif(benchmark::State& State) {
    Refuse(State, "x.gif", true);
}

void BM_RefuseZeroStdin(benchmark::State& State) {
    TimeProgram(State, {Cli(), "info", "-"}, "/dev/zero");
}

void BM_RefuseEmptyStdin(benchmark::State& State) {
    TimeProgram(State, {Cli(), "info", "-"}, "/dev/null");
}

void PutLe32(Bytes& Out, std::size_t At, std::uint32_t Value) {
    for (std::size_t i = 0; i < 4; ++i)
        Out[At + i] = static_cast<std::uint8_t>(Value >> 8 * i);
}

// A 4000 x 3000 24-bit BMP as compare.sh makes it: a smooth gradient with
// noise of -16..15 per channel, so the compressor meets detail as in a photo.
const std::string& PhotoBmp() {
    static const std::string path = [] {
        constexpr int w = 4000, h = 3000;
        const std::uint32_t row = w * 3, image = row * h;
        Bytes file(54 + std::size_t{image});
        file[0] = 'B';
        file[1] = 'M';
        PutLe32(file, 2, 54 + image);
        PutLe32(file, 10, 54);
        PutLe32(file, 14, 40);
        PutLe32(file, 18, w);
        PutLe32(file, 22, h);
        PutLe32(file, 26, 1 | 24 << 16);
        PutLe32(file, 34, image);
        std::uint32_t seed = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    seed = seed * 1664525u + 1013904223u;
                    const int base[3] = {y * 230 / h, (x + y) * 230 / (w + h), x * 230 / w}; // blue, green, red
                    const int v = base[k] + 12 + static_cast<int>(seed >> 27) - 16;
                    file[54 + std::size_t(h - 1 - y) * row + std::size_t(x) * 3 + k] =
                        static_cast<std::uint8_t>(v < 0     ? 0
                                                  : v > 255 ? 255
                                                            : v);
                }
        std::string at = Files() / "photo.bmp";
        Write(at, file);
        return at;
    }();
    return path;
}

void BM_ConvertBmpToJpeg(benchmark::State& State) {
    TimeProgram(State, {Cli(), "convert", PhotoBmp(), Files() / "ours.jpg"});
}

void BM_CjpegBmpToJpeg(benchmark::State& State) {
    TimeProgram(State, {"cjpeg", "-dct", "float", "-quality", "80", "-baseline", "-outfile", Files() / "cjpeg.jpg",
                        PhotoBmp()});
}

// One scan of a progressive script: components, Ss, Se, Ah, Al.
struct Scan {
    std::vector<int> Components;
    int First, Last, High, Low;
};

std::vector<jpeg_scan_info> ScanInfo(const std::vector<Scan>& Script) {
    std::vector<jpeg_scan_info> scans;
    for (const Scan& s : Script) {
        jpeg_scan_info info{static_cast<int>(s.Components.size()), {}, s.First, s.Last, s.High, s.Low};
        std::copy(s.Components.begin(), s.Components.end(), info.component_index);
        scans.push_back(info);
    }
    return scans;
}

// A progressive JPEG of 4096 x 4096, a soft gradient at quality 75 (about
// 100 KB), with libjpeg's standard script or the one given.
Bytes GradientJpeg(const std::vector<Scan>& Script) {
    constexpr int side = 4096;
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = c.image_height = side;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_simple_progression(&c);
    const std::vector<jpeg_scan_info> scans = ScanInfo(Script);
    if (!scans.empty()) {
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t{side} * 3);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < side; ++x) {
            row[3 * std::size_t(x)] = static_cast<JSAMPLE>(x / 16);
            row[3 * std::size_t(x) + 1] = static_cast<JSAMPLE>(c.next_scanline / 16);
            row[3 * std::size_t(x) + 2] = static_cast<JSAMPLE>((x + c.next_scanline) / 32);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// Where the entropy-coded data that starts at from ends.
std::size_t EndOfData(const Bytes& Jpeg, std::size_t Start) {
    for (std::size_t i = Start; i + 1 < Jpeg.size(); ++i)
        if (Jpeg[i] == 0xFF && Jpeg[i + 1] != 0 && (Jpeg[i + 1] < 0xD0 || Jpeg[i + 1] > 0xD7))
            return i;
    return Jpeg.size();
}

// jpeg with its last scan (the table segments before it included) repeated
// until the file has scans scans.
Bytes Flood(const Bytes& Jpeg, int Scans) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i + 3 < Jpeg.size(); ++i)
        if (Jpeg[i] == 0xFF && Jpeg[i + 1] == 0xDA) {
            ends.push_back(EndOfData(Jpeg, i + 2 + (std::size_t{Jpeg[i + 2]} << 8 | Jpeg[i + 3])));
            i = ends.back() - 1;
        }
    const Bytes last(Jpeg.begin() + static_cast<std::ptrdiff_t>(ends[ends.size() - 2]),
                     Jpeg.begin() + static_cast<std::ptrdiff_t>(ends.back()));
    Bytes flood(Jpeg.begin(), Jpeg.begin() + static_cast<std::ptrdiff_t>(ends.back()));
    for (int i = static_cast<int>(ends.size()); i < Scans; ++i)
        flood.insert(flood.end(), last.begin(), last.end());
    flood.insert(flood.end(), {0xFF, 0xD9});
    return flood;
}

// The most scans a file may have, all going on from the ones before: every
// coefficient of every component in 11 passes from bit 10 down, the first
// pass over Y's AC coefficients split into 57 bands. Each refinement pass
// goes over every coefficient of its band in the whole picture.
std::vector<Scan> DeepScript() {
    std::vector<Scan> script;
    for (int bit = 10; bit >= 0; --bit)
        script.push_back({{0, 1, 2}, 0, 0, bit == 10 ? 0 : bit + 1, bit});
    for (int k = 1; k <= 56; ++k)
        script.push_back({{0}, k, k, 0, 10});
    script.push_back({{0}, 57, 63, 0, 10});
    for (int c = 0; c < 3; ++c)
        for (int bit = c == 0 ? 9 : 10; bit >= 0; --bit)
            script.push_back({{c}, 1, 63, bit == 10 ? 0 : bit + 1, bit});
    return script;
}

// The progressive files, NAME.jpg, made at the first call: standard (10
// scans), flood100 and flood999 (its last scan repeated), deep.
std::string JpegFile(const std::string& Name) {
    static const bool made = [] {
        const Bytes jpeg = GradientJpeg({});
        Write(Files() / "standard.jpg", jpeg);
        Write(Files() / "flood100.jpg", Flood(jpeg, 100));
        Write(Files() / "flood999.jpg", Flood(jpeg, 999));
        Write(Files() / "deep.jpg", GradientJpeg(DeepScript()));
        return true;
    }();
    benchmark::DoNotOptimize(made);
    return Files() / (Name + ".jpg");
}

// Loads the file as the window does; a refusal is timed as a load.
void Load(benchmark::State& State, const std::string& Name) {
    const std::string path = JpegFile(Name);
    for (auto _ : State) {
        TBitmap picture;
        try {
            LoadPictureFile(path, picture);
        } catch (const PictureError&) {
        }
        benchmark::DoNotOptimize(picture);
    }
    State.counters["file_KB"] = static_cast<double>(fs::file_size(path)) / 1024;
}

void BM_DecodeStandardProgressive(benchmark::State& State) {
    Load(State, "standard");
}
void BM_DecodeScanFlood100(benchmark::State& State) {
    Load(State, "flood100");
}
void BM_DecodeScanFlood999(benchmark::State& State) {
    Load(State, "flood999");
}
void BM_DecodeDeepScript100(benchmark::State& State) {
    Load(State, "deep");
}

} // namespace

#define PROCESS_BENCHMARK(name) BENCHMARK(name)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond)
PROCESS_BENCHMARK(BM_RefuseSparseBmp);
PROCESS_BENCHMARK(BM_RefuseOneByteBmp);
PROCESS_BENCHMARK(BM_RefuseSparseJpeg);
PROCESS_BENCHMARK(BM_RefuseOneByteJpeg);
PROCESS_BENCHMARK(BM_RefuseSparsePng);
PROCESS_BENCHMARK(BM_RefuseOneBytePng);
PROCESS_BENCHMARK(BM_RefuseSparseGif);
PROCESS_BENCHMARK(BM_RefuseOneByteGif);
PROCESS_BENCHMARK(BM_RefuseZeroStdin);
PROCESS_BENCHMARK(BM_RefuseEmptyStdin);
PROCESS_BENCHMARK(BM_ConvertBmpToJpeg);
PROCESS_BENCHMARK(BM_CjpegBmpToJpeg);
BENCHMARK(BM_DecodeStandardProgressive)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeScanFlood100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeScanFlood999)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeDeepScript100)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    try {
        Programs();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quilto_stream_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
