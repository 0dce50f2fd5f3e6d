#pragma once

#include <string>
#include <string_view>

// The first local file that a drop's text/uri-list names, as the bytes of its
// path: lines ended by CRLF (or LF alone), "#" lines are comments; a "file:"
// URL in any case whose authority is empty, "localhost" or thisHost (letter
// case aside), its path percent-decoded to bytes whatever their encoding, as
// Linux file names are bytes. Empty when the list names no local file.
std::string FirstLocalFile(std::string_view UriList, std::string_view ThisHost);
