#include "files/LocalFileUri.h"

#include "files/FileNameParts.h"

#include <algorithm>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The bytes that a URL's path stands for; a "%" not followed by two hex
// digits stands for itself.
std::string PercentDecode(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int high = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
        int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

bool SameHostName(std::string_view a, std::string_view b) {
    return AsciiUpperCase(std::string(a)) == AsciiUpperCase(std::string(b));
}

bool IsThisHost(std::string_view host, std::string_view thisHost) {
    return host.empty() || SameHostName(host, "localhost") || SameHostName(host, thisHost);
}

// The local file that one line of a text/uri-list names: "file:" in any
// case, an authority that is empty, "localhost" or this machine's name, and
// the path's bytes exactly as percent-encoded, whatever their encoding. Linux
// file names are bytes; decoding them as text would lose a name that is not
// UTF-8. Empty when the line names no local file.
std::string LocalFileOfUri(std::string_view uri, std::string_view thisHost) {
    if (AsciiUpperCase(std::string(uri.substr(0, 5))) != "FILE:")
        return {};
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//")) {
        std::size_t slash = rest.find('/', 2);
        if (slash == std::string_view::npos || !IsThisHost(rest.substr(2, slash - 2), thisHost))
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
std::string FirstLocalFile(std::string_view uriList, std::string_view thisHost) {
    std::string_view text = uriList;
    while (!text.empty()) {
        std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
        line.remove_suffix(line.size() - (line.find_last_not_of(" \t\r") + 1));
        if (line.empty() || line.front() == '#')
            continue;
        if (std::string path = LocalFileOfUri(line, thisHost); !path.empty())
            return path;
    }
    return {};
}
