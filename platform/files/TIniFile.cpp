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
    std::size_t Begin;
    std::size_t End;
    std::size_t Next;
};

// Where a key stands in the file. section and key are line indexes or None;
// lastKey is the section's last key line, None when it has none.
struct KeyPlace {
    std::size_t Section = None;
    std::size_t Key = None;
    std::size_t LastKey = None;
};

std::vector<Line> SplitLines(const std::string& Text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < Text.size()) {
        std::size_t newline = Text.find('\n', begin);
        if (newline == std::string::npos) {
            lines.push_back({begin, Text.size(), Text.size()});
            break;
        }
        std::size_t end = newline > begin && Text[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({begin, end, newline + 1});
        begin = newline + 1;
    }
    return lines;
}

bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

std::string_view Trim(std::string_view S) {
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

bool SameName(std::string_view A, std::string_view B) {
    return A.size() == B.size() && AsciiUpperCase(std::string(A)) == AsciiUpperCase(std::string(B));
}

// The section a line opens: the trimmed text between "[" and the first "]".
std::optional<std::string_view> SectionName(std::string_view Line) {
    Line = Trim(Line);
    std::size_t close = Line.find(']');
    if (Line.empty() || Line.front() != '[' || close == std::string_view::npos)
        return std::nullopt;
    return Trim(Line.substr(1, close - 1));
}

bool IsComment(std::string_view Line) {
    Line = Trim(Line);
    return !Line.empty() && (Line.front() == ';' || Line.front() == '#');
}

// The position of the "=" of a key line, None for any other line.
std::size_t EqualsSign(std::string_view Line) {
    if (IsComment(Line) || SectionName(Line))
        return None;
    std::size_t eq = Line.find('=');
    return eq == std::string_view::npos ? None : eq;
}

class Profile {
  public:
    explicit Profile(std::string Content) : Text(std::move(Content)), Lines(SplitLines(Text)) {}

    KeyPlace Find(const std::string& Section, const std::string& Key) const;
    std::string Value(std::size_t Line) const;
    std::string Replaced(std::size_t Line, const std::string& Value) const;
    std::string Inserted(std::size_t After, const std::vector<std::string>& NewLines) const;
    std::size_t LastLine() const { return Lines.empty() ? None : Lines.size() - 1; }

  private:
    std::string_view LineText(std::size_t I) const {
        return std::string_view(Text).substr(Lines[I].Begin, Lines[I].End - Lines[I].Begin);
    }
    std::string LineEnd() const;

    std::string Text;
    std::vector<Line> Lines;
};

KeyPlace Profile::Find(const std::string& Section, const std::string& Key) const {
    KeyPlace place;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        std::string_view line = LineText(i);
        if (std::optional<std::string_view> name = SectionName(line)) {
            if (place.Section != None)
                break;
            if (SameName(*name, Section))
                place.Section = i;
            continue;
        }
        std::size_t eq = EqualsSign(line);
        if (place.Section == None || eq == None)
            continue;
        place.LastKey = i;
        if (place.Key == None && SameName(Trim(line.substr(0, eq)), Key))
            place.Key = i;
    }
    return place;
}

std::string Profile::Value(std::size_t Line) const {
    std::string_view lineText = LineText(Line);
    return std::string(Trim(lineText.substr(EqualsSign(lineText) + 1)));
}

// The file with the key line rewritten as key "=" value; the key keeps its
// spelling in the file and the line keeps its line end.
std::string Profile::Replaced(std::size_t Line, const std::string& Value) const {
    std::string_view lineText = LineText(Line);
    std::string_view name = Trim(lineText.substr(0, EqualsSign(lineText)));
    std::string result = Text.substr(0, Lines[Line].Begin);
    result.append(name).append("=").append(Value);
    result.append(Text, Lines[Line].End, std::string::npos);
    return result;
}

// The line end for new lines: the one the file's first line has, "\n" when
// no line has one yet.
std::string Profile::LineEnd() const {
    for (const Line& line : Lines)
        if (line.Next > line.End)
            return Text.substr(line.End, line.Next - line.End);
    return "\n";
}

// The file with newLines inserted after line `After` (at the start when None).
// A file that ends without a line end keeps ending without one.
std::string Profile::Inserted(std::size_t After, const std::vector<std::string>& NewLines) const {
    std::string eol = LineEnd();
    std::size_t at = After == None ? 0 : Lines[After].Next;
    bool unterminated = After != None && Lines[After].Next == Lines[After].End;
    std::string block;
    for (const std::string& newLine : NewLines) {
        if (unterminated)
            block.append(eol).append(newLine);
        else
            block.append(newLine).append(eol);
    }
    return Text.substr(0, at) + block + Text.substr(at);
}

// The file's bytes; empty when it does not exist. Throws FileError when it
// exists but cannot be read: a folder, a FIFO or a device (never waited on).
std::string LoadFile(const std::string& Path) {
    std::vector<std::uint8_t> bytes;
    int reason = ReadRegularFile(Path, bytes);
    if (reason == ENOENT || reason == ENOTDIR)
        return std::string();
    if (reason != 0)
        throw FileError(CannotOpenMessage(Path, reason));
    return std::string(bytes.begin(), bytes.end());
}

// The profile's text with the key set to value, by the rules of WriteString.
std::string WithValue(const Profile& Profile, const std::string& Section, const std::string& Key,
                      const std::string& Value) {
    KeyPlace place = Profile.Find(Section, Key);
    if (place.Key != None)
        return Profile.Replaced(place.Key, Value);
    if (place.Section != None)
        return Profile.Inserted(place.LastKey != None ? place.LastKey : place.Section, {Key + "=" + Value});
    return Profile.Inserted(Profile.LastLine(), {"[" + Section + "]", Key + "=" + Value});
}

std::optional<std::uint32_t> DigitValue(char C, std::uint32_t Base) {
    std::uint32_t d = 16;
    if (C >= '0' && C <= '9')
        d = static_cast<std::uint32_t>(C - '0');
    else if (C >= 'a' && C <= 'f')
        d = static_cast<std::uint32_t>(C - 'a' + 10);
    else if (C >= 'A' && C <= 'F')
        d = static_cast<std::uint32_t>(C - 'A' + 10);
    return d < Base ? std::optional<std::uint32_t>(d) : std::nullopt;
}

// Removes a hexadecimal prefix ("$", "x", "0x", either case of x) and tells
// whether there was one.
bool TakeHexPrefix(std::string_view& S) {
    if (!S.empty() && (S[0] == '$' || S[0] == 'x' || S[0] == 'X')) {
        S.remove_prefix(1);
        return true;
    }
    if (S.size() >= 2 && S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) {
        S.remove_prefix(2);
        return true;
    }
    return false;
}

std::optional<int> ParseInteger(std::string_view S) {
    S = Trim(S);
    bool negative = !S.empty() && S[0] == '-';
    if (!S.empty() && (S[0] == '-' || S[0] == '+'))
        S.remove_prefix(1);
    std::uint32_t base = TakeHexPrefix(S) ? 16 : 10;
    if (S.empty())
        return std::nullopt;
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (char c : S) {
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

TIniFile::TIniFile(std::string FilePath) : Path(std::move(FilePath)) {}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Def) const {
    std::string content;
    try {
        content = LoadFile(Path);
    } catch (const FileError&) {
        return Def;
    }
    Profile profile(std::move(content));
    KeyPlace place = profile.Find(Section, Key);
    return place.Key == None ? Def : profile.Value(place.Key);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Key, int Def) const {
    return ParseInteger(ReadString(Section, Key, std::string())).value_or(Def);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Def) const {
    return ReadInteger(Section, Key, Def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
    WriteStrings({{Section, Key, Value}});
}

void TIniFile::WriteStrings(const std::vector<Entry>& Entries) {
    // The target is checked first: a folder, a FIFO or a device in its place
    // is then neither read nor written.
    AtomicFile file(Path);
    std::string content = LoadFile(Path);
    for (const Entry& entry : Entries)
        content = WithValue(Profile(std::move(content)), entry.Section, entry.Key, entry.Value);
    file.Write(content.data(), content.size());
    file.Commit();
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Key, int Value) {
    WriteString(Section, Key, std::to_string(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
    WriteString(Section, Key, Value ? "1" : "0");
}

std::string IniFileName(const std::string& ExecutablePath) {
    return ChangeFileExt(ExecutablePath, ".ini");
}
