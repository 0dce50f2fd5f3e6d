#pragma once

#include "files/ByteSink.h"
#include "files/FileDescriptor.h"
#include "files/TemporaryFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes a file whole or not at all. The bytes go to a new temporary file in
// the folder of the file finally written (see TemporaryFile: unnamed where
// the file system allows, so that even a killed process leaves nothing);
// Commit() closes it and renames it over that file. Until then, and whenever
// anything fails, the target keeps what it held, and the temporary file is
// removed.
//
// A symbolic link is written through: the file it leads to (after every link
// of a chain, relative ones taken from their own folder) is replaced and the
// link stays; a dangling link gets the file it names. A target with several
// hard links is replaced like any other, so its other names keep the old
// content. The replacement keeps the old file's mode and, where the process
// may set them, its owner and group; a new file gets 0666 less the umask.
//
// Replacing an existing file syncs the temporary file before the rename and
// the folder after it, so that a power cut leaves the old content or the new,
// never an empty file. A new file is not synced: nothing existing is at
// stake, and a batch of new files should not pay a sync each.
//
// In place, the one exception: where no file can be made in the folder (the
// user's own file in a folder they may not write) but the target exists and
// may be written, Write() only collects the bytes, and Commit() empties the
// target and writes them all, then syncs it. The target stays the same file,
// with its mode, owner, group and every hard link. Nothing is written before
// the whole content is known, so a failure before Commit() leaves the target
// as it was, and a signal that SignalCleanup handles waits for the write to
// end; but a crash or a full disk during it leaves a partial file, which
// nothing can prevent without a writable folder.
class AtomicFile : public ByteSink {
  public:
    // Checks the target before anything is written. Throws FileError
    // "Cannot create file "<absolute target>". <reason>": "Is a directory"
    // for a folder (or a link to one), "Not a regular file" for a FIFO, a
    // device or a socket, the system's text when the file may not be
    // written or no file can be made in its folder (unless it is written in
    // place).
    explicit AtomicFile(const std::string& Target);
    ~AtomicFile() override = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Throws FileError "Stream write error" when not every byte was written.
    void Write(const void* Data, std::size_t Size) override;
    // Throws FileError "Stream write error" when the sync, close, rename or
    // (in place) a write fails, or when the file was committed before.
    void Commit();

  private:
    void OpenInPlace(const std::string& Target);
    void CommitInPlace();

    // The file the links lead to: the one the rename replaces.
    std::string FinalPath;
    bool Replacing = false;
    std::optional<TemporaryFile> Temporary;
    // In place: the target, open for writing, and the bytes it is to hold.
    FileDescriptor InPlace;
    std::vector<std::uint8_t> Collected;
};
