#include "mainwindow/Unit1.h"

#include "files/SettingsLocation.h"
#include "files/TIniFile.h"
#include "mainwindow/shell/ApplicationId.h"
#include "mainwindow/shell/SettingsTable.h"
#include "widgets/TApplication.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t KeyCount = std::size(SettingsKeys);
// The first four keys hold the window's outer rectangle.
constexpr std::size_t PositionKeys = 4;

} // namespace

// Where each key of SettingsKeys goes at start and comes from at close, in
// the table's order.
struct TForm1::SettingBinding {
    std::function<void(TForm1&, int)> Read;
    std::function<int(const TForm1&)> Write;
    // A Text key's, in place of the two above.
    std::function<void(TForm1&, const std::string&)> ReadText = nullptr;
    std::function<std::string(const TForm1&)> WriteText = nullptr;
};

const TForm1::SettingBinding* TForm1::SettingBindings() {
    static const std::array<SettingBinding, KeyCount> bindings{{
        // Where the program cannot know its position, the keys go back as read.
        {[](TForm1& F, int V) { F.SavedTop = V; },
         [](const TForm1& F) { return OuterGeometry::ProgramPlaces() ? F.OuterRect().top() : F.SavedTop; }},
        {[](TForm1& F, int V) { F.SavedLeft = V; },
         [](const TForm1& F) { return OuterGeometry::ProgramPlaces() ? F.OuterRect().left() : F.SavedLeft; }},
        {[](TForm1& F, int V) { F.SavedWidth = V; }, [](const TForm1& F) { return F.OuterRect().width(); }},
        {[](TForm1& F, int V) { F.SavedHeight = V; }, [](const TForm1& F) { return F.OuterRect().height(); }},
        {[](TForm1& F, int V) { F.CheckBox1->setChecked(V != 0); },
         [](const TForm1& F) { return F.CheckBox1->isChecked() ? 1 : 0; }},
        {[](TForm1& F, int V) { F.UpDown1->SetPosition(V); },
         [](const TForm1& F) { return int{F.UpDown1->Position()}; }},
        {[](TForm1& F, int V) { F.UpDown2->SetPosition(V); },
         [](const TForm1& F) { return int{F.UpDown2->Position()}; }},
        {[](TForm1& F, int V) { F.JpegQuality = V; }, [](const TForm1& F) { return F.JpegQuality; }},
        {[](TForm1& F, int V) { F.ShowCells(V != 0); }, [](const TForm1& F) { return F.Image1->ShowsCells() ? 1 : 0; }},
        {[](TForm1& F, int V) { F.SetFill(V == 1   ? FillKind::Secure
                                          : V == 2 ? FillKind::Solid
                                                   : FillKind::Average); },
         [](const TForm1& F) { return static_cast<int>(F.Doc.Fill()); }},
        {nullptr, nullptr, [](TForm1& F, const std::string& V) { F.ReadFindSetting(V); },
         [](const TForm1& F) { return F.FindSettingText(); }},
    }};
    return bindings.data();
}

// Start-up, step 1: the settings file into the fields and controls. A file
// that is missing or cannot be read gives every key its default, so this
// never fails. Spinner positions outside their ranges are brought to the
// nearer end, so the brush never sees a cell size below 2. IniFileName
// becomes the file the close writes: beside the program, or for an
// installed one the user's own (LocateSettings).
void TForm1::ReadSettings() {
    const std::string exeName = App.ExeName();
    const SettingsFiles files =
        LocateSettings(exeName, IsInstalled(exeName, InstallMarker),
                       ConfigHome(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), ApplicationId);
    IniFileName = files.Write;
    TIniFile ini(files.Read);
    for (std::size_t i = 0; i < KeyCount; ++i) {
        const SettingKey& key = SettingsKeys[i];
        if (key.Form == SettingKey::Kind::Text) {
            SettingBindings()[i].ReadText(*this, ini.ReadString(key.Section, key.Key, key.TextDefault));
            continue;
        }
        int value = key.Form == SettingKey::Kind::Boolean ? int{ini.ReadBool(key.Section, key.Key, key.Default != 0)}
                                                          : ini.ReadInteger(key.Section, key.Key, key.Default);
        SettingBindings()[i].Read(*this, value);
    }
}

// Start-up, step 1 continued: the saved outer rectangle, each value of 0
// standing for the window's own; centred at the first show when no size was
// saved.
void TForm1::ApplySavedGeometry() {
    QRect outer = OuterRect();
    int top = SavedTop != 0 ? SavedTop : outer.top();
    int left = SavedLeft != 0 ? SavedLeft : outer.left();
    int width = SavedWidth != 0 ? SavedWidth : outer.width();
    int height = SavedHeight != 0 ? SavedHeight : outer.height();
    SetOuterRect(left, top, width, height);
    // The product is taken in 32 bits, as the saved values are.
    CentreAtFirstShow = static_cast<std::uint32_t>(SavedWidth) * static_cast<std::uint32_t>(SavedHeight) == 0;
}

// The close: the settings back to the file in one replacement, which either
// writes every key or, when the file cannot be written, leaves it as it was,
// silently. The window position is kept only while the fit option is off.
// With nowhere to write (an installed program without a configuration
// home) nothing is written.
void TForm1::FormClose() {
    if (IniFileName.empty())
        return;
    TIniFile ini(IniFileName);
    try {
        // The configuration folder is made on the first close that needs it.
        CreateParentFolders(IniFileName);
        std::vector<TIniFile::Entry> entries;
        for (std::size_t i = 0; i < KeyCount; ++i) {
            if (i < PositionKeys && CheckBox1->isChecked())
                continue;
            const SettingKey& key = SettingsKeys[i];
            if (key.Form == SettingKey::Kind::Text) {
                entries.push_back({key.Section, key.Key, SettingBindings()[i].WriteText(*this)});
                continue;
            }
            int value = SettingBindings()[i].Write(*this);
            std::string text = key.Form == SettingKey::Kind::Boolean ? (value != 0 ? "1" : "0") : std::to_string(value);
            entries.push_back({key.Section, key.Key, text});
        }
        ini.WriteStrings(entries);
    } catch (const std::exception&) {
        // A settings file that cannot be written is left as it was.
    }
}
