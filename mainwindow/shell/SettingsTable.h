#pragma once

// The program's settings: every key of the settings file, with its form and
// default, in the order in which they are read at start and written at close.
// The start-up and the close loop over this one table.
struct SettingKey {
    enum class Kind { Integer, Boolean, Text };

    const char* Section;
    const char* Key;
    Kind Form;
    // For a Boolean key, 0 is false and 1 is true.
    int Default;
    // A Text key's default, in place of Default.
    const char* TextDefault = nullptr;
};

inline constexpr SettingKey SettingsKeys[] = {
    {"FormPosition", "SelfTop", SettingKey::Kind::Integer, 0},
    {"FormPosition", "SelfLeft", SettingKey::Kind::Integer, 0},
    {"FormPosition", "SelfWidth", SettingKey::Kind::Integer, 0},
    {"FormPosition", "SelfHeight", SettingKey::Kind::Integer, 0},
    {"Option", "Auto View", SettingKey::Kind::Boolean, 0},
    {"Option", "Brush", SettingKey::Kind::Integer, 3},
    {"Option", "Cell", SettingKey::Kind::Integer, 8},
    {"Option", "Jpeg CompressionQuality", SettingKey::Kind::Integer, 80},
    // Whether the cells under the pointer are outlined on screen.
    {"Option", "Show Cells", SettingKey::Kind::Boolean, 1},
    // How the brush fills the cells: 0 average, 1 secure, 2 solid.
    {"Option", "Fill", SettingKey::Kind::Integer, 0},
    // The kinds Ctrl+F looks for, as quilto-cli names them, commas between.
    {"Option", "Find", SettingKey::Kind::Text, 0, "email,phone,card,iban,url"},
};
