#include "files/TIniFile.h"

#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "files/FileNameParts.h"
#include "files/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);

// One line of the file: its text is [begin, end), its line end ("\n" or
// "\r\n", empty on a last line without one) is [end, next).
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// Where a key stands in the file. section and key are line indexes or None;
// lastKey is the section's last key line, None when it has none.
struct KeyPlace {
    std::size_t section = None;
    std::size_t key = None;
    std::size_t lastKey = None;
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t newline = text.find('\n', begin);
        if (newline == std::string::npos) {
            lines.push_back({begin, text.size(), text.size()});
            break;
        }
        std::size_t end = newline > begin && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({begin, end, newline + 1});
        begin = newline + 1;
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AsciiUpperCase(std::string(a)) == AsciiUpperCase(std::string(b));
}

// The section a line opens: the trimmed text between "[" and the first "]".
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    std::size_t close = line.find(']');
    if (line.empty() || line.front() != '[' || close == std::string_view::npos)
        return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

bool IsComment(std::string_view line) {
    line = Trim(line);
    return !line.empty() && (line.front() == ';' || line.front() == '#');
}

// The position of the "=" of a key line, None for any other line.
std::size_t EqualsSign(std::string_view line) {
    if (IsComment(line) || SectionName(line))
        return None;
    std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? None : eq;
}

class Profile {
  public:
    explicit Profile(std::string content) : text(std::move(content)), lines(SplitLines(text)) {}

    KeyPlace Find(const std::string& section, const std::string& key) const;
    std::string Value(std::size_t line) const;
    std::string Replaced(std::size_t line, const std::string& value) const;
    std::string Inserted(std::size_t after, const std::vector<std::string>& newLines) const;
    std::size_t LastLine() const { return lines.empty() ? None : lines.size() - 1; }

  private:
    std::string_view Text(std::size_t i) const {
        return std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin);
    }
    std::string LineEnd() const;

    std::string text;
    std::vector<Line> lines;
};

KeyPlace Profile::Find(const std::string& section, const std::string& key) const {
    KeyPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Text(i);
        if (std::optional<std::string_view> name = SectionName(line)) {
            if (place.section != None)
                break;
            if (SameName(*name, section))
                place.section = i;
            continue;
        }
        std::size_t eq = EqualsSign(line);
        if (place.section == None || eq == None)
            continue;
        place.lastKey = i;
        if (place.key == None && SameName(Trim(line.substr(0, eq)), key))
            place.key = i;
    }
    return place;
}

std::string Profile::Value(std::size_t line) const {
    std::string_view lineText = Text(line);
    return std::string(Trim(lineText.substr(EqualsSign(lineText) + 1)));
}

// The file with the key line rewritten as key "=" value; the key keeps its
// spelling in the file and the line keeps its line end.
std::string Profile::Replaced(std::size_t line, const std::string& value) const {
    std::string_view lineText = Text(line);
    std::string_view name = Trim(lineText.substr(0, EqualsSign(lineText)));
    std::string result = text.substr(0, lines[line].begin);
    result.append(name).append("=").append(value);
    result.append(text, lines[line].end, std::string::npos);
    return result;
}

// The line end for new lines: the one the file's first line has, "\n" when
// no line has one yet.
std::string Profile::LineEnd() const {
    for (const Line& line : lines)
        if (line.next > line.end)
            return text.substr(line.end, line.next - line.end);
    return "\n";
}

// The file with newLines inserted after line `after` (at the start when None).
// A file that ends without a line end keeps ending without one.
std::string Profile::Inserted(std::size_t after, const std::vector<std::string>& newLines) const {
    std::string eol = LineEnd();
    std::size_t at = after == None ? 0 : lines[after].next;
    bool unterminated = after != None && lines[after].next == lines[after].end;
    std::string block;
    for (const std::string& newLine : newLines) {
        if (unterminated)
            block.append(eol).append(newLine);
        else
            block.append(newLine).append(eol);
    }
    return text.substr(0, at) + block + text.substr(at);
}

// The file's bytes; empty when it does not exist. Throws FileError when it
// exists but cannot be read: a folder, a FIFO or a device (never waited on).
std::string LoadFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    int reason = ReadRegularFile(path, bytes);
    if (reason == ENOENT || reason == ENOTDIR)
        return std::string();
    if (reason != 0)
        throw FileError(CannotOpenMessage(path, reason));
    return std::string(bytes.begin(), bytes.end());
}

// The profile's text with the key set to value, by the rules of WriteString.
std::string WithValue(const Profile& profile, const std::string& section, const std::string& key,
                      const std::string& value) {
    KeyPlace place = profile.Find(section, key);
    if (place.key != None)
        return profile.Replaced(place.key, value);
    if (place.section != None)
        return profile.Inserted(place.lastKey != None ? place.lastKey : place.section, {key + "=" + value});
    return profile.Inserted(profile.LastLine(), {"[" + section + "]", key + "=" + value});
}

std::optional<std::uint32_t> DigitValue(char c, std::uint32_t base) {
    std::uint32_t d = 16;
    if (c >= '0' && c <= '9')
        d = static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
        d = static_cast<std::uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        d = static_cast<std::uint32_t>(c - 'A' + 10);
    return d < base ? std::optional<std::uint32_t>(d) : std::nullopt;
}

// Removes a hexadecimal prefix ("$", "x", "0x", either case of x) and tells
// whether there was one.
bool TakeHexPrefix(std::string_view& s) {
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        s.remove_prefix(1);
        return true;
    }
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        return true;
    }
    return false;
}

std::optional<int> ParseInteger(std::string_view s) {
    s = Trim(s);
    bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    std::uint32_t base = TakeHexPrefix(s) ? 16 : 10;
    if (s.empty())
        return std::nullopt;
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (char c : s) {
        std::optional<std::uint32_t> digit = DigitValue(c, base);
        if (!digit)
            return std::nullopt;
        magnitude = magnitude * base + *digit;
        if (magnitude > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace

TIniFile::TIniFile(std::string filePath) : path(std::move(filePath)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    std::string content;
    try {
        content = LoadFile(path);
    } catch (const FileError&) {
        return def;
    }
    Profile profile(std::move(content));
    KeyPlace place = profile.Find(section, key);
    return place.key == None ? def : profile.Value(place.key);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    return ParseInteger(ReadString(section, key, std::string())).value_or(def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    WriteStrings({{section, key, value}});
}

void TIniFile::WriteStrings(const std::vector<Entry>& entries) {
    // The target is checked first: a folder, a FIFO or a device in its place
    // is then neither read nor written.
    AtomicFile file(path);
    std::string content = LoadFile(path);
    for (const Entry& entry : entries)
        content = WithValue(Profile(std::move(content)), entry.Section, entry.Key, entry.Value);
    file.Write(content.data(), content.size());
    file.Commit();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::string IniFileName(const std::string& executablePath) {
    return ChangeFileExt(executablePath, ".ini");
}
