#pragma once

#include <unistd.h>

#include <utility>

// Owns one open file descriptor of the system and closes it when it goes, on
// every path out, an exception's included. -1 stands for none.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    // Takes over descriptor, which may be -1 (a failed open).
    explicit FileDescriptor(int Descriptor) : Fd(Descriptor) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& Other) noexcept : Fd(std::exchange(Other.Fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& Other) noexcept {
        if (this != &Other) {
            Close();
            Fd = std::exchange(Other.Fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return Fd; }
    bool Valid() const { return Fd >= 0; }
    // Closes the descriptor now. False when the system's close failed, which
    // for a file just written means its last bytes may not have arrived;
    // true when there was nothing to close.
    bool Close() {
        const int closing = std::exchange(Fd, -1);
        return closing < 0 || ::close(closing) == 0;
    }

  private:
    int Fd = -1;
};
