/*
 * Splits file names purely as strings, never asking the file system. Path and name are cut at the
 * same index from NameStart, so joining them gives back the input, and both extension functions
 * share ExtStart.
 */
#include "files/FileNameParts.h"

namespace {

bool IsSeparator(char C) {
#ifdef _WIN32
    return c == '/' || c == '\\' || c == ':';
#else
    return C == '/';
#endif
}

// Index just past the last separator, 0 when there is none.
std::size_t NameStart(const std::string& Name) {
    for (std::size_t i = Name.size(); i > 0; --i)
        if (IsSeparator(Name[i - 1]))
            return i;
    return 0;
}

// Index of the extension's dot, or npos.
std::size_t ExtStart(const std::string& Name) {
    std::size_t start = NameStart(Name);
    std::size_t dot = Name.rfind('.');
    // A dot before the name's start belongs to a folder: in "a.b/c" the dot is at 1 and the name
    // starts at 4, so there is no extension.
    return dot != std::string::npos && dot >= start ? dot : std::string::npos;
}

} // namespace

std::string ExtractFilePath(const std::string& Name) {
    return Name.substr(0, NameStart(Name));
}

std::string ExtractFileName(const std::string& Name) {
    return Name.substr(NameStart(Name));
}

std::string ExtractFileExt(const std::string& Name) {
    std::size_t dot = ExtStart(Name);
    return dot == std::string::npos ? std::string() : Name.substr(dot);
}

std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
    std::size_t dot = ExtStart(Name);
    return (dot == std::string::npos ? Name : Name.substr(0, dot)) + Ext;
}

std::string AsciiUpperCase(std::string Text) {
    // Plain byte arithmetic keeps the result independent of the locale.
    for (char& c : Text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return Text;
}
