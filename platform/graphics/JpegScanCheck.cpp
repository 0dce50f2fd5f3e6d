/*
 * Walks a JPEG byte stream with a state machine whose step, At, outlives each call, so a chunk may
 * end anywhere, even between a 0xFF and its code. Take passes payload and entropy-coded bytes on
 * in bulk and the rest singly to TakeByte. When a segment's last byte has gone by, EndSegment
 * gives the kept header to Frame or Scan, and Scan compares its passes with the Coded table. Once
 * At is Done, further bytes are ignored.
 */
#include "graphics/JpegScanCheck.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t Fill = 0xFF;
constexpr std::uint8_t StartOfImage = 0xD8;
constexpr std::uint8_t EndOfImage = 0xD9;
constexpr std::uint8_t StartOfScan = 0xDA;

bool Restart(std::uint8_t Code) {
    return Code >= 0xD0 && Code <= 0xD7;
}

// Markers without a length: TEM, RSTn and SOI.
bool Standalone(std::uint8_t Code) {
    return Code == 0x01 || Restart(Code) || Code == StartOfImage;
}

// SOF0 to SOF15, which share their codes with DHT, JPG and DAC.
bool StartOfFrame(std::uint8_t Code) {
    return Code >= 0xC0 && Code <= 0xCF && Code != 0xC4 && Code != 0xC8 && Code != 0xCC;
}

bool ProgressiveFrame(std::uint8_t Code) {
    return Code == 0xC2 || Code == 0xC6 || Code == 0xCA || Code == 0xCE;
}

} // namespace

// The -1 must be written here: the zeros of Coded{} would read as passes that already stopped at
// bit 0, and a first pass would count as a repeat.
JpegScanCheck::JpegScanCheck() {
    for (std::array<std::int8_t, 64>& component : Coded)
        component.fill(-1);
}

void JpegScanCheck::Take(const std::uint8_t* Data, std::size_t Size) {
    std::size_t at = 0;
    while (at < Size && At != Step::Done) {
        if (At == Step::Payload)
            at += TakePayload(Data + at, Size - at);
        else if (At == Step::Entropy)
            at += TakeEntropy(Data + at, Size - at);
        else
            TakeByte(Data[at++]);
    }
}

std::size_t JpegScanCheck::TakePayload(const std::uint8_t* Data, std::size_t Size) {
    const std::size_t count = std::min<std::size_t>(Size, Left);
    // Only frame and scan headers are read later. Bytes past KeptBytes are dropped but still taken
    // off Left, so a long segment ends where its length says.
    if (Marker == StartOfScan || StartOfFrame(Marker)) {
        const std::size_t room = std::min(count, KeptBytes - KeptSize);
        std::memcpy(Kept.data() + KeptSize, Data, room);
        KeptSize += room;
    }
    Left -= static_cast<std::uint32_t>(count);
    if (Left == 0)
        EndSegment();
    return count;
}

// Entropy-coded data ends at the first 0xFF that is no stuffed byte and no
// restart marker.
std::size_t JpegScanCheck::TakeEntropy(const std::uint8_t* Data, std::size_t Size) {
    const void* fill = std::memchr(Data, Fill, Size);
    if (fill == nullptr)
        return Size;
    // The 0xFF is consumed too, hence the + 1 below; the byte that tells what it means may come
    // only with the next chunk, so At remembers it.
    At = Step::EntropyFF;
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(fill) - Data) + 1;
}

void JpegScanCheck::TakeByte(std::uint8_t Byte) {
    switch (At) {
    case Step::Start:
        At = Byte == Fill ? Step::StartMarker : Step::Done;
        return;
    case Step::StartMarker:
        At = Byte == StartOfImage ? Step::Between : Step::Done;
        return;
    case Step::Between:
        if (Byte == Fill)
            At = Step::Marker;
        else
            CountStray(1);
        return;
    case Step::Marker:
        if (Byte == 0) {
            // A stuffed zero where a marker belongs: libjpeg skips both bytes.
            At = Step::Between;
            CountStray(2);
        } else if (Byte != Fill) {
            // A further 0xFF is fill: the step stays as it is and nothing is counted as stray.
            TakeMarker(Byte);
        }
        return;
    case Step::EntropyFF:
        if (Byte == 0 || Restart(Byte))
            At = Step::Entropy;
        else if (Byte != Fill)
            TakeMarker(Byte);
        return;
    case Step::LengthHigh:
        Left = std::uint32_t{Byte} << 8;
        At = Step::LengthLow;
        return;
    case Step::LengthLow:
        Left |= Byte;
        // A length below 2 is libjpeg's to refuse.
        At = Left < 2 ? Step::Done : Step::Payload;
        // The length counts its own two bytes: 0x00 0x0C is 12 and leaves 10 bytes of payload.
        Left = Left < 2 ? 0 : Left - 2;
        // Cleared before EndSegment can run, or a segment of length 2, which has no payload and
        // ends right here, would be judged by the header kept before it.
        KeptSize = 0;
        if (At == Step::Payload && Left == 0)
            EndSegment();
        return;
    default:
        return;
    }
}

void JpegScanCheck::TakeMarker(std::uint8_t Code) {
    StrayRun = 0;
    if (Code == EndOfImage) {
        At = Step::Done;
    } else if (Standalone(Code)) {
        At = Step::Between;
    } else {
        Marker = Code;
        At = Step::LengthHigh;
    }
}

void JpegScanCheck::CountStray(std::uint32_t Count) {
    StrayRun += Count;
    // A run of exactly MaxStrayBytes still passes. Only TakeMarker sets the run back to 0.
    if (StrayRun > MaxStrayBytes) {
        StrayOverflow = true;
        At = Step::Done;
    }
}

void JpegScanCheck::EndSegment() {
    // At is set before Scan runs, because Scan may move it on to Done.
    At = Step::Between;
    if (StartOfFrame(Marker))
        Frame();
    if (Marker == StartOfScan) {
        At = Step::Entropy;
        Scan();
    }
}

void JpegScanCheck::Frame() {
    Progressive = ProgressiveFrame(Marker);
    // Precision (1 byte), height (2) and width (2) come first, which puts the component count at
    // index 5.
    FrameComponents = KeptSize > 5 ? Kept[5] : 0;
}

// SOS: Ns, then Ns pairs of component identifier and tables, Ss, Se, Ah:Al.
void JpegScanCheck::Scan() {
    ++ScanCount;
    const std::size_t count = KeptSize > 0 ? Kept[0] : 0;
    // One byte of count, two per component and three at the end: a scan of 3 components needs 10
    // bytes.
    if (count == 0 || KeptSize < 4 + 2 * count)
        return; // libjpeg refuses the scan itself
    const std::uint8_t* ids = Kept.data() + 1;
    const std::uint8_t* tail = ids + 2 * count;
    if (!Progressive && ScanCount == 1 && count >= static_cast<std::size_t>(FrameComponents)) {
        At = Step::Done; // one scan holds the picture: libjpeg reads no other
        return;
    }
    const bool goesOn =
        Progressive ? PassesGoOn(ids, count, tail[0], tail[1], tail[2] >> 4, tail[2] & 15) : ComponentsNew(ids, count);
    if (!goesOn && FirstFaultyScan == 0)
        FirstFaultyScan = ScanCount;
}

bool JpegScanCheck::PassesGoOn(const std::uint8_t* Ids, std::size_t Count, int From, int To, int High, int Low) {
    bool goesOn = true;
    for (std::size_t c = 0; c < Count; ++c) {
        std::array<std::int8_t, 64>& bits = Coded[Ids[2 * c]];
        if (From > 0 && bits[0] < 0)
            goesOn = false; // AC before the component's DC
        for (int k = From; k <= std::min(To, 63); ++k) {
            // A first pass with Ah 0 and Al 2 stores 2; the next must come with Ah 2 and, if its
            // Al is 1, stores 1. Another pass with Ah 0 would find 2 and fail.
            if (High == 0 ? bits[static_cast<std::size_t>(k)] >= 0 : bits[static_cast<std::size_t>(k)] != High)
                goesOn = false;
            bits[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(Low);
        }
    }
    return goesOn;
}

bool JpegScanCheck::ComponentsNew(const std::uint8_t* Ids, std::size_t Count) {
    bool fresh = true;
    for (std::size_t c = 0; c < Count; ++c) {
        std::int8_t& first = Coded[Ids[2 * c]][0];
        fresh = fresh && first < 0;
        // Marked inside the loop, so an identifier listed twice in the same scan is noticed as
        // well.
        first = 0;
    }
    return fresh;
}
