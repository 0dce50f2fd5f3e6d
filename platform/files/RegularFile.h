#pragma once

#include "files/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reading the files the program opens by name: pictures and the settings
// file. Only regular files are read. Opening never blocks, so a FIFO or a
// device in a picture's place (or a link to one) is refused at once instead
// of hanging the program or reading without end.

// Why a file could not be read: an errno value, or NotRegularFile.
inline constexpr int NotRegularFile = -1;

// "Not a regular file" for NotRegularFile, the system's text for an errno.
std::string ReadFailureText(int Reason);

// "Cannot open file "<absolute path>". <ReadFailureText(reason)>".
std::string CannotOpenMessage(const std::string& Path, int Reason);

// Opens the regular file at path (links followed) for reading, without
// waiting for a writer or a device: the descriptor, its reads blocking as
// usual; none for anything else, with reason set as ReadRegularFile returns
// it.
FileDescriptor OpenRegularFile(const std::string& Path, int& Reason);

// Reads the regular file at path (links followed) into bytes: all of it, or
// its first maxBytes bytes. Returns 0, or the reason it could not: the errno
// of the open or a read, EISDIR for a folder, NotRegularFile for anything
// else that is not a regular file. On failure bytes holds nothing useful.
int ReadRegularFile(const std::string& Path, std::vector<std::uint8_t>& Bytes,
                    std::size_t MaxBytes = static_cast<std::size_t>(-1));
