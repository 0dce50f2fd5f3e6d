#include "graphics/JpegScanCheck.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t Fill = 0xFF;
constexpr std::uint8_t StartOfImage = 0xD8;
constexpr std::uint8_t EndOfImage = 0xD9;
constexpr std::uint8_t StartOfScan = 0xDA;

bool Restart(std::uint8_t code) {
    return code >= 0xD0 && code <= 0xD7;
}

// Markers without a length: TEM, RSTn and SOI.
bool Standalone(std::uint8_t code) {
    return code == 0x01 || Restart(code) || code == StartOfImage;
}

// SOF0 to SOF15, which share their codes with DHT, JPG and DAC.
bool StartOfFrame(std::uint8_t code) {
    return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool ProgressiveFrame(std::uint8_t code) {
    return code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
}

} // namespace

JpegScanCheck::JpegScanCheck() {
    for (std::array<std::int8_t, 64>& component : coded)
        component.fill(-1);
}

void JpegScanCheck::Take(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size && state != State::Done) {
        if (state == State::Payload)
            at += TakePayload(data + at, size - at);
        else if (state == State::Entropy)
            at += TakeEntropy(data + at, size - at);
        else
            TakeByte(data[at++]);
    }
}

std::size_t JpegScanCheck::TakePayload(const std::uint8_t* data, std::size_t size) {
    const std::size_t count = std::min<std::size_t>(size, left);
    if (marker == StartOfScan || StartOfFrame(marker)) {
        const std::size_t room = std::min(count, KeptBytes - keptSize);
        std::memcpy(kept.data() + keptSize, data, room);
        keptSize += room;
    }
    left -= static_cast<std::uint32_t>(count);
    if (left == 0)
        EndSegment();
    return count;
}

// Entropy-coded data ends at the first 0xFF that is no stuffed byte and no
// restart marker.
std::size_t JpegScanCheck::TakeEntropy(const std::uint8_t* data, std::size_t size) {
    const void* fill = std::memchr(data, Fill, size);
    if (fill == nullptr)
        return size;
    state = State::EntropyFF;
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(fill) - data) + 1;
}

void JpegScanCheck::TakeByte(std::uint8_t byte) {
    switch (state) {
    case State::Start:
        state = byte == Fill ? State::StartMarker : State::Done;
        return;
    case State::StartMarker:
        state = byte == StartOfImage ? State::Between : State::Done;
        return;
    case State::Between:
        if (byte == Fill)
            state = State::Marker;
        else
            Stray(1);
        return;
    case State::Marker:
        if (byte == 0) {
            // A stuffed zero where a marker belongs: libjpeg skips both bytes.
            state = State::Between;
            Stray(2);
        } else if (byte != Fill) {
            TakeMarker(byte);
        }
        return;
    case State::EntropyFF:
        if (byte == 0 || Restart(byte))
            state = State::Entropy;
        else if (byte != Fill)
            TakeMarker(byte);
        return;
    case State::LengthHigh:
        left = std::uint32_t{byte} << 8;
        state = State::LengthLow;
        return;
    case State::LengthLow:
        left |= byte;
        // A length below 2 is libjpeg's to refuse.
        state = left < 2 ? State::Done : State::Payload;
        left = left < 2 ? 0 : left - 2;
        keptSize = 0;
        if (state == State::Payload && left == 0)
            EndSegment();
        return;
    default:
        return;
    }
}

void JpegScanCheck::TakeMarker(std::uint8_t code) {
    stray = 0;
    if (code == EndOfImage) {
        state = State::Done;
    } else if (Standalone(code)) {
        state = State::Between;
    } else {
        marker = code;
        state = State::LengthHigh;
    }
}

void JpegScanCheck::Stray(std::uint32_t count) {
    stray += count;
    if (stray > MaxStrayBytes) {
        tooManyStray = true;
        state = State::Done;
    }
}

void JpegScanCheck::EndSegment() {
    state = State::Between;
    if (StartOfFrame(marker))
        Frame();
    if (marker == StartOfScan) {
        state = State::Entropy;
        Scan();
    }
}

void JpegScanCheck::Frame() {
    progressive = ProgressiveFrame(marker);
    frameComponents = keptSize > 5 ? kept[5] : 0;
}

// SOS: Ns, then Ns pairs of component identifier and tables, Ss, Se, Ah:Al.
void JpegScanCheck::Scan() {
    ++scans;
    const std::size_t count = keptSize > 0 ? kept[0] : 0;
    if (count == 0 || keptSize < 4 + 2 * count)
        return; // libjpeg refuses the scan itself
    const std::uint8_t* ids = kept.data() + 1;
    const std::uint8_t* tail = ids + 2 * count;
    if (!progressive && scans == 1 && count >= static_cast<std::size_t>(frameComponents)) {
        state = State::Done; // one scan holds the picture: libjpeg reads no other
        return;
    }
    const bool goesOn =
        progressive ? PassesGoOn(ids, count, tail[0], tail[1], tail[2] >> 4, tail[2] & 15) : ComponentsNew(ids, count);
    if (!goesOn && faultyScan == 0)
        faultyScan = scans;
}

bool JpegScanCheck::PassesGoOn(const std::uint8_t* ids, std::size_t count, int from, int to, int high, int low) {
    bool goesOn = true;
    for (std::size_t c = 0; c < count; ++c) {
        std::array<std::int8_t, 64>& bits = coded[ids[2 * c]];
        if (from > 0 && bits[0] < 0)
            goesOn = false; // AC before the component's DC
        for (int k = from; k <= std::min(to, 63); ++k) {
            if (high == 0 ? bits[static_cast<std::size_t>(k)] >= 0 : bits[static_cast<std::size_t>(k)] != high)
                goesOn = false;
            bits[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(low);
        }
    }
    return goesOn;
}

bool JpegScanCheck::ComponentsNew(const std::uint8_t* ids, std::size_t count) {
    bool fresh = true;
    for (std::size_t c = 0; c < count; ++c) {
        std::int8_t& first = coded[ids[2 * c]][0];
        fresh = fresh && first < 0;
        first = 0;
    }
    return fresh;
}
