#pragma once

#include "files/FileDescriptor.h"

#include <string>

// A new file in a folder, written whole before it takes the place of another
// file of that folder in one rename.
//
// Where the file system has them it is an unnamed file (O_TMPFILE): it gets a
// name only in Replace, through /proc/self/fd: the target's own where nothing
// stands there yet, otherwise a temporary name, renamed over the target at
// once (a link cannot replace a file). So whatever ends the process, SIGKILL
// and a crash included, nothing of it is left, but in the instant between
// that link and the rename. Elsewhere, and
// where /proc is missing, it is a named file ".quilto-XXXXXX" of the folder,
// made with O_CREAT | O_EXCL, which the destructor removes and which
// SignalCleanup removes when a signal it handles ends the program.
//
// Either way the file is made with mode 0666, less what the umask (or the
// folder's default ACL) takes away, as any new file of the folder.
class TemporaryFile {
  public:
    // Makes the file in the folder Where: "" for the current folder, otherwise a path
    // ending in "/". Error() tells whether it was made.
    explicit TemporaryFile(const std::string& Where);
    // Removes the file unless Replace has put it in place.
    ~TemporaryFile();
    // Neither copied nor moved: the signal cleanup knows its name by address.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // 0 when the file was made; otherwise the errno of the named file's
    // creation, which decides as a plain create in the folder would.
    int Error() const { return Failure; }
    // The open file, for writing.
    int Descriptor() const { return File.Get(); }

    // Closes the file and puts it in place as Target, a path in the same
    // folder, replacing what stands there at once. False when the close, the
    // link or the rename failed: the file is then gone and Target as it was.
    bool Replace(const std::string& Target);

    // Tests set it false to make every file named, as on a file system
    // without unnamed files.
    static inline bool UnnamedAllowed = true;

  private:
    bool MakeUnnamed();
    void MakeNamed();
    bool LinkAsTarget(const std::string& Target, bool& Linked);
    bool LinkUnnamed();
    void Forget();

    std::string Folder;
    // The file's name in the folder while it has one and is not in place.
    std::string Name;
    int Slot = -1;
    FileDescriptor File;
    int Failure = 0;
};
