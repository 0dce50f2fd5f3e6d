#pragma once

#include <string>

// Parts of a file name, taken on its bytes. The separator is "/" (on Windows
// builds also "\" and ":"); UTF-8 continuation bytes are never ASCII, so a
// multi-byte character is never mistaken for a separator or a dot.

// Everything up to and including the last separator; empty when there is none.
std::string ExtractFilePath(const std::string& Name);
// Everything after the last separator.
std::string ExtractFileName(const std::string& Name);
// From the last "." after the last separator to the end, the dot included;
// empty when there is no such dot.
std::string ExtractFileExt(const std::string& Name);
// The name with its extension replaced by ext (appended when it has none).
std::string ChangeFileExt(const std::string& Name, const std::string& Ext);
// The name with the ASCII letters a to z upper-cased, all other bytes kept.
std::string AsciiUpperCase(std::string Text);
