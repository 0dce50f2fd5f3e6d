#pragma once

#include <string>
#include <vector>

// A settings file in the profile format, read and written key by key.
//
// A line "[" name "]" opens a section; a line name "=" value sets a key of the
// current section. Section and key names match without regard to ASCII case,
// and spaces and tabs around names and values are not part of them. Every
// other line (comments, blank lines, text in any encoding) is kept and has no
// meaning. When a section or a key appears twice, the first one counts.
//
// The object keeps only the path: every read reads the file anew, and every
// write reads it, changes its lines and replaces the file whole and
// atomically (see AtomicFile: through links, keeping mode and owner; in
// place when only the file, not its folder, may be written), leaving all
// other bytes, line ends included, as they were. Only a regular
// file is read or written: a folder, a FIFO or a device in its place reads
// as empty and refuses every write.
class TIniFile {
  public:
    // The file need not exist; it is created by the first write.
    explicit TIniFile(std::string Path);

    // The key's value, or def when the key is absent. A file that is missing or
    // cannot be read counts as empty.
    std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Def) const;

    // The value as a 32-bit signed integer: decimal, or hexadecimal after "$",
    // "x" or "0x" (either case of x), with an optional sign before the prefix.
    // def when the value is absent, empty, not such a number, or outside the
    // range -2147483648 to 2147483647 (a hexadecimal value included).
    int ReadInteger(const std::string& Section, const std::string& Key, int Def) const;

    // The value read as an integer, with def counted as 1 or 0; non-zero is true.
    bool ReadBool(const std::string& Section, const std::string& Key, bool Def) const;

    // Sets the key to value where it stands; a missing key is added after the
    // last key of its section, a missing section at the end of the file.
    // Names and value must not hold line breaks, nor the key an "=".
    // Throws FileError when the file cannot be read or replaced; the file is then
    // left as it was.
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);

    struct Entry {
        std::string Section;
        std::string Key;
        std::string Value;
    };
    // Sets every key in turn as WriteString does, then replaces the file
    // once: either every value is written or, on an error, none.
    void WriteStrings(const std::vector<Entry>& Entries);

    // Writes the value as decimal text, with a leading "-" when negative.
    void WriteInteger(const std::string& Section, const std::string& Key, int Value);

    // Writes "1" for true and "0" for false.
    void WriteBool(const std::string& Section, const std::string& Key, bool Value);

  private:
    std::string Path;
};

// The settings file of a program: its executable's path with the extension of
// the file name replaced by ".ini", or ".ini" appended when the name has none.
std::string IniFileName(const std::string& ExecutablePath);
