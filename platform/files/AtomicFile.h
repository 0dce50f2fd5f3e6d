#pragma once

#include "ByteSink.h"

#include <string>

// Writes a file whole or not at all. The bytes go to a new temporary file in
// the target's folder; Commit() flushes it to disk, closes it and renames it
// over the target. Until then, and whenever anything fails, the target keeps
// what it held, and the temporary file is removed.
class AtomicFile : public ByteSink {
  public:
    // Throws FileError "Cannot create file "<absolute target>". <reason>".
    explicit AtomicFile(const std::string& target);
    ~AtomicFile() override;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Throws FileError "Stream write error" when not every byte was written.
    void Write(const void* data, std::size_t size) override;
    // Throws FileError "Stream write error" when the flush, close or rename fails.
    void Commit();

    const std::string& TargetPath() const { return target; }

  private:
    void Discard();

    std::string target;
    std::string tempPath;
    int fd = -1;
};
