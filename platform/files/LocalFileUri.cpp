#include "files/LocalFileUri.h"

#include "files/FileNameParts.h"

#include <algorithm>

namespace {

int HexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// The bytes that a URL's path stands for; a "%" not followed by two hex
// digits stands for itself.
std::string PercentDecode(std::string_view Text) {
    std::string bytes;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        int high = i + 2 < Text.size() && Text[i] == '%' ? HexDigit(Text[i + 1]) : -1;
        int low = high >= 0 ? HexDigit(Text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += Text[i];
        }
    }
    return bytes;
}

bool SameHostName(std::string_view A, std::string_view B) {
    return AsciiUpperCase(std::string(A)) == AsciiUpperCase(std::string(B));
}

bool IsThisHost(std::string_view Host, std::string_view ThisHost) {
    return Host.empty() || SameHostName(Host, "localhost") || SameHostName(Host, ThisHost);
}

// The local file that one line of a text/uri-list names: "file:" in any
// case, an authority that is empty, "localhost" or this machine's name, and
// the path's bytes exactly as percent-encoded, whatever their encoding. Linux
// file names are bytes; decoding them as text would lose a name that is not
// UTF-8. Empty when the line names no local file.
std::string LocalFileOfUri(std::string_view Uri, std::string_view ThisHost) {
    if (AsciiUpperCase(std::string(Uri.substr(0, 5))) != "FILE:")
        return {};
    std::string_view rest = Uri.substr(5);
    if (rest.starts_with("//")) {
        std::size_t slash = rest.find('/', 2);
        if (slash == std::string_view::npos || !IsThisHost(rest.substr(2, slash - 2), ThisHost))
            return {};
        rest = rest.substr(slash);
    }
    std::string path = PercentDecode(rest.substr(0, rest.find_first_of("?#")));
    if (!path.starts_with('/') || path.find('\0') != std::string::npos)
        return {};
    return path;
}

} // namespace

// Blanks around a line are dropped, as they cannot be part of a URL (a blank
// in a name is written "%20").
std::string FirstLocalFile(std::string_view UriList, std::string_view ThisHost) {
    std::string_view text = UriList;
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
        line.remove_suffix(line.size() - (line.find_last_not_of(" \t\r") + 1));
        if (line.empty() || line.front() == '#')
            continue;
        if (std::string path = LocalFileOfUri(line, ThisHost); !path.empty())
            return path;
    }
    return {};
}
