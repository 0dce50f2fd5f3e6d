#pragma once

#include "graphics/JpegScanCheck.h"
#include "graphics/PictureSource.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <jpeglib.h>

// libjpeg's input (its source manager) from a picture source, in chunks of
// BufferBytes as libjpeg asks for them, each shown to a JpegScanCheck before
// libjpeg sees it. At the source's end a fake end-of-image marker goes in, as
// libjpeg's own sources do: a file cut short decodes with what it has; a
// source without a byte is libjpeg's error JERR_INPUT_EMPTY.
//
// What libjpeg must not take in leaves the library by longjmp to the jump
// buffer given, before libjpeg reads the chunk: a source that throws (its
// exception is kept) and a chunk the check refuses. Stray bytes are refused
// always; too many scans and a scan that does not go on from the scans
// before it only once CheckScans is set, which is from the start for a
// source of unknown size (a stream, checked as it is read) and, for one that
// can be looked ahead in, after CheckWholeFile has looked.
struct JpegSource {
    static constexpr std::size_t BufferBytes = std::size_t{1} << 16;

    jpeg_source_mgr Manager{}; // first, so libjpeg's pointer converts back
    PictureSource* Source = nullptr;
    std::jmp_buf* Jump = nullptr;
    std::vector<JOCTET> Buffer;
    JpegScanCheck Check;
    bool CheckScans = false;
    bool StartOfFile = true;
    bool Refused = false;
    std::exception_ptr Failure;

    // Makes From the input of Info, which must be created; libjpeg's errors
    // leave by To.
    void Attach(j_decompress_ptr Info, PictureSource& From, std::jmp_buf& To);
    // Why the check refused what was read ("" when it did not).
    std::string Refusal() const;
};

// Follows the markers of the whole file that Source holds (one whose Size is
// known), from its start, with ReadAt: throws PictureError when it has more
// than JpegScanCheck::MaxScans scans (the message names their count), a scan
// that does not go on from the scans before it, or too many stray bytes.
void CheckWholeFile(PictureSource& Source);
