#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Follows the markers of a JPEG file as its bytes go by, without decoding
// anything, so that the decoder can refuse before libjpeg spends the time a
// hostile file asks for. libjpeg takes in every scan of a multi-scan file
// over the whole picture (a small file of a thousand scans keeps it busy for
// seconds), decodes a scan that repeats what earlier scans coded as if it
// were new (warning at most), and skips stray bytes in search of the next
// marker for as long as they last.
//
// What it checks:
//   - scans: the start-of-scan markers are counted;
//   - progression: in a progressive file every scan must go on from the
//     scans before it, as the format requires: its first pass over a
//     coefficient of a component is the first (Ah = 0), each later pass
//     refines the bit the last one stopped at (Ah = the last Al), and AC
//     coefficients come after the component's DC; in a sequential file each
//     component is coded in one scan only;
//   - stray bytes: no more than MaxStrayBytes in a row between two segments,
//     where only fill bytes (0xFF) belong.
// A sequential file whose first scan codes every component has no more scans
// for libjpeg to read; nothing after that scan's header is looked at, nor
// after the end-of-image marker, nor anything of a file that does not start
// with the start-of-image marker (libjpeg refuses it itself). Entropy-coded
// data is passed over: a stray byte there is data.
class JpegScanCheck {
  public:
    // Most scans a file may have to be opened: real encoders write about 10
    // (libjpeg's standard progressive script 10), custom scripts a few dozen.
    static constexpr int MaxScans = 100;
    // Most stray bytes in a row between two segments: a segment's worth, the
    // farthest a wrong length field can land from the next marker.
    static constexpr std::uint32_t MaxStrayBytes = 65535;

    JpegScanCheck();

    // Takes the next Size bytes of the file. Never throws and allocates
    // nothing: libjpeg's input callback calls it.
    void Take(const std::uint8_t* Data, std::size_t Size);

    // The start-of-scan markers taken so far.
    int Scans() const { return ScanCount; }
    // The first scan (counted from 1) that does not go on from the scans
    // before it, 0 while there is none; scans are counted on after it.
    int FaultyScan() const { return FirstFaultyScan; }
    // True once more than MaxStrayBytes stray bytes came in a row; nothing
    // more is looked at then.
    bool TooManyStrayBytes() const { return StrayOverflow; }
    // True once there is nothing more to look at.
    bool Done() const { return At == Step::Done; }

  private:
    enum class Step { Start, StartMarker, Between, Marker, LengthHigh, LengthLow, Payload, Entropy, EntropyFF, Done };
    // The most of a frame or scan header's payload kept: any scan header
    // (at most 14 bytes) and a frame header's component count fit.
    static constexpr std::size_t KeptBytes = 1024;

    std::size_t TakePayload(const std::uint8_t* Data, std::size_t Size);
    std::size_t TakeEntropy(const std::uint8_t* Data, std::size_t Size);
    void TakeByte(std::uint8_t Byte);
    void TakeMarker(std::uint8_t Code);
    void CountStray(std::uint32_t Count);
    void EndSegment();
    void Frame();
    void Scan();
    // Marks the passes of a scan over the Count components whose identifiers
    // are every other byte from Ids; false when one does not go on from
    // before.
    bool PassesGoOn(const std::uint8_t* Ids, std::size_t Count, int From, int To, int High, int Low);
    bool ComponentsNew(const std::uint8_t* Ids, std::size_t Count);

    Step At = Step::Start;
    std::uint8_t Marker = 0;
    std::uint32_t Left = 0; // payload bytes of the segment still to come
    std::uint32_t StrayRun = 0;
    std::array<std::uint8_t, KeptBytes> Kept{};
    std::size_t KeptSize = 0;
    bool Progressive = false;
    int FrameComponents = 0;
    int ScanCount = 0;
    int FirstFaultyScan = 0;
    bool StrayOverflow = false;
    // Per component identifier: for each coefficient, the bit position (Al)
    // its last pass stopped at, -1 before any pass; in a sequential file only
    // the first entry, 0 once the component is coded.
    std::array<std::array<std::int8_t, 64>, 256> Coded{};
};
