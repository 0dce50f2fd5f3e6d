// Renders the pictures of the finder's benchmark: screenshot-like pictures
// of 1920 x 1080 (a mail program, a chat, a support ticket; light and dark)
// with e-mail addresses, phone numbers, card numbers, IBANs and links
// planted among ordinary English and Chinese text at 11 to 20 pixels, and
// decoys that none of them may be found in (dates, times, prices, order
// numbers failing the Luhn check, short numbers).
//
//   quilto_find_pictures --out DIR [--seed S] [--count N]
//
// writes DIR/find_000.png ... and beside each its truth, find_000.json:
// every item, decoy and word with its kind, text, box and the runs of the
// pixels its own drawing changed. The same seed and count give the same
// files; picture i is the same whatever the count. bench/find_score.py
// scores quilto-cli find against them.

#include "FindLayouts.h"
#include "FindScene.h"
#include "FindText.h"
#include "FindWriter.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

struct Options {
    std::string Out;
    std::uint64_t Seed = 1;
    int Count = 40;
};

bool ParseOptions(int Argc, char** Argv, Options& Parsed) {
    for (int i = 1; i + 1 < Argc; i += 2) {
        const std::string name = Argv[i];
        if (name == "--out") {
            Parsed.Out = Argv[i + 1];
        } else if (name == "--seed") {
            Parsed.Seed = std::strtoull(Argv[i + 1], nullptr, 10);
        } else if (name == "--count") {
            Parsed.Count = std::atoi(Argv[i + 1]);
        } else {
            return false;
        }
    }
    return Argc % 2 == 1 && !Parsed.Out.empty() && Parsed.Count >= 0;
}

// Both fonts are the installed ones, not stand-ins that fontconfig picked.
bool FontsPresent() {
    for (const bool chinese : {false, true}) {
        const QFont font = FindFont(chinese, 14);
        if (QFontInfo(font).family() != font.family()) {
            std::fprintf(stderr, "quilto_find_pictures: the font %s is not installed\n",
                         font.family().toStdString().c_str());
            return false;
        }
    }
    return true;
}

// Picture Index: layouts in turn, themes in turn, so that six pictures show
// every layout in both themes.
bool Render(const Options& Given, int Index) {
    const FindTheme theme = Index % 2 == 0 ? FindLightTheme() : FindDarkTheme();
    FindScene scene(Width, Height, theme.Background, theme.Link);
    FindText text(Given.Seed * 1000003ULL + static_cast<std::uint64_t>(Index));
    FindWriter writer(scene, text);
    const char* layout = "mail";
    switch (Index % 3) {
    case 0:
        DrawMail(writer, theme);
        break;
    case 1:
        layout = "chat";
        DrawChat(writer, theme);
        break;
    default:
        layout = "ticket";
        DrawTicket(writer, theme);
        break;
    }
    char name[32];
    std::snprintf(name, sizeof name, "find_%03d", Index);
    const std::string path = (std::filesystem::path(Given.Out) / name).string();
    if (!scene.Complete()) {
        std::fprintf(stderr, "quilto_find_pictures: %s: text reached past the picture's edge\n", name);
        return false;
    }
    if (!scene.Save(path + ".png", path + ".json", layout, theme.Name)) {
        std::fprintf(stderr, "quilto_find_pictures: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: quilto_find_pictures --out DIR [--seed S] [--count N]\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    const QGuiApplication application(argc, argv);
    std::filesystem::create_directories(options.Out);
    if (!FontsPresent()) {
        return 1;
    }
    for (int i = 0; i < options.Count; ++i) {
        if (!Render(options, i)) {
            return 1;
        }
    }
    return 0;
}
