#include "files/FileNameParts.h"

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return c == '/';
#endif
}

// Index just past the last separator, 0 when there is none.
std::size_t NameStart(const std::string& name) {
    for (std::size_t i = name.size(); i > 0; --i)
        if (IsSeparator(name[i - 1]))
            return i;
    return 0;
}

// Index of the extension's dot, or npos.
std::size_t ExtStart(const std::string& name) {
    std::size_t start = NameStart(name);
    std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot >= start ? dot : std::string::npos;
}

} // namespace

std::string ExtractFilePath(const std::string& name) {
    return name.substr(0, NameStart(name));
}

std::string ExtractFileName(const std::string& name) {
    return name.substr(NameStart(name));
}

std::string ExtractFileExt(const std::string& name) {
    std::size_t dot = ExtStart(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& name, const std::string& ext) {
    std::size_t dot = ExtStart(name);
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ext;
}

std::string AsciiUpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
