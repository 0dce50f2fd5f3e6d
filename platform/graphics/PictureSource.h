#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Where a decoder reads a picture file's bytes from, front to back: a file,
// bytes in memory, or a stream such as standard input. A decoder asks for
// what it needs at each point and no more, so a file that fails early costs
// what its first bytes cost, and only the decoder's own buffers are held.
//
// Every member but Size throws PictureError when the bytes cannot be read
// (the system's read failed, a stream passed its cap); the message is the
// text the user sees.
class PictureSource {
  public:
    virtual ~PictureSource() = default;

    // Reads up to Count bytes into Out and moves past them. Returns how many:
    // fewer than Count only at the end, 0 there.
    std::size_t Read(std::uint8_t* Out, std::size_t Count) {
        const std::size_t got = ReadBytes(Out, Count);
        Consumed += got;
        return got;
    }
    // Moves past Count bytes, reading them where it must. Returns how many it
    // passed: fewer than Count only at the end.
    std::uint64_t Skip(std::uint64_t Count) {
        const std::uint64_t passed = SkipBytes(Count);
        Consumed += passed;
        return passed;
    }
    // Up to Count (at most PeekLimit) of the bytes that come next, into Out,
    // without moving past them: how many there are.
    virtual std::size_t Peek(std::uint8_t* Out, std::size_t Count) = 0;
    static constexpr std::size_t PeekLimit = 16;

    // Bytes read or skipped so far.
    std::uint64_t Position() const { return Consumed; }
    // How many bytes the source holds, when that is known before they are
    // read: a file's size as the system gives it (fstat), the length of
    // bytes in memory; none for a stream, whose end comes when it comes.
    virtual std::optional<std::uint64_t> Size() const = 0;
    // The bytes from where the source stands to its end, where it holds them
    // in memory already (bytes in memory): their address, and in Count how
    // many, to be read in place; nullptr for a file or a stream. Moves past
    // nothing.
    virtual const std::uint8_t* HeldBytes(std::size_t& Count) const {
        Count = 0;
        return nullptr;
    }
    // Up to Count bytes from Offset on into Out, without moving: a look ahead
    // for a source whose Size is known (a stream has no ahead to look at, and
    // throws std::logic_error). Returns how many, fewer only at the end.
    virtual std::size_t ReadAt(std::uint64_t Offset, std::uint8_t* Out, std::size_t Count) = 0;

  protected:
    PictureSource() = default;
    PictureSource(const PictureSource&) = default;
    PictureSource& operator=(const PictureSource&) = default;

  private:
    // Read and Skip without the count of bytes passed.
    virtual std::size_t ReadBytes(std::uint8_t* Out, std::size_t Count) = 0;
    // Reads and drops the bytes unless the source can move on without them.
    virtual std::uint64_t SkipBytes(std::uint64_t Count);

    std::uint64_t Consumed = 0;
};
