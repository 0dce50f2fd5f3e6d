#pragma once

// Entries that are not plain files, for the tests of every path that reads or
// writes a file by name, and a guard that ends a test that hangs.

#include "tests/FileContents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Kills the test program (SIGALRM) when the scope takes longer than the
// given seconds: a read that blocks on a FIFO or reads a device without end
// then fails the test instead of hanging the suite. Not a timing check: the
// limit is far above what any answer takes.
class HangGuard {
  public:
    explicit HangGuard(unsigned Seconds = 60) { ::alarm(Seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

namespace awkward {

inline std::string MakeFifo(const std::filesystem::path& Path) {
    ::mkfifo(Path.c_str(), 0644);
    return Path.string();
}

inline std::string MakeLink(const std::filesystem::path& Path, const std::filesystem::path& To) {
    std::filesystem::create_symlink(To, Path);
    return Path.string();
}

inline std::string MakeFolder(const std::filesystem::path& Path) {
    std::filesystem::create_directory(Path);
    return Path.string();
}

inline std::string MakeFile(const std::filesystem::path& Path, const std::string& Bytes,
                            std::filesystem::perms Mode = std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write) {
    std::ofstream(Path, std::ios::binary) << Bytes;
    std::filesystem::permissions(Path, Mode);
    return Path.string();
}

// Every name in dir and its sub-folders, as paths relative to dir.
inline std::set<std::string> Entries(const std::filesystem::path& Dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Dir))
        names.insert(entry.path().lexically_relative(Dir).string());
    return names;
}

// Writes through each awkward target of a fresh folder under scratch with
// write(path), which must leave `Written` in the file it writes or throw
// with the message 'Cannot create file "<path>". <reason>'. Existing files
// hold `Old` before. After each write, links are still links, refused
// targets are as they were, and no temporary file is left anywhere.
// NOLINTNEXTLINE(readability-function-size): one table of nine cases, each with its own set-up and checks
inline void CheckAwkwardTargets(const std::filesystem::path& Scratch, const std::string& Old,
                                const std::string& Written, const std::function<void(const std::string&)>& Write) {
    namespace fs = std::filesystem;
    struct Case {
        const char* Name;
        std::function<std::string(const fs::path&)> Make;
        const char* Reason; // nullptr when the write succeeds
        std::function<void(const fs::path&)> Check;
    };
    const auto linkStays = [](const fs::path& Link) { EXPECT_TRUE(fs::is_symlink(Link)) << Link; };
    const Case cases[] = {
        {"link to a file",
         [&](const fs::path& D) {
             MakeFile(D / "t.bin", Old);
             return MakeLink(D / "link", "t.bin");
         },
         nullptr,
         [&](const fs::path& D) {
             linkStays(D / "link");
             EXPECT_EQ(Slurp(D / "t.bin"), Written);
             EXPECT_EQ(Entries(D), (std::set<std::string>{"link", "t.bin"}));
         }},
        {"relative link from another folder",
         [&](const fs::path& D) {
             MakeFile(D / "t.bin", Old);
             MakeFolder(D / "sub");
             return MakeLink(D / "sub" / "link", "../t.bin");
         },
         nullptr,
         [&](const fs::path& D) {
             linkStays(D / "sub" / "link");
             EXPECT_EQ(Slurp(D / "t.bin"), Written);
             EXPECT_EQ(Entries(D), (std::set<std::string>{"sub", "sub/link", "t.bin"}));
         }},
        {"dangling link", [&](const fs::path& D) { return MakeLink(D / "link", D / "new.bin"); }, nullptr,
         [&](const fs::path& D) {
             linkStays(D / "link");
             EXPECT_EQ(Slurp(D / "new.bin"), Written);
             EXPECT_EQ(Entries(D), (std::set<std::string>{"link", "new.bin"}));
         }},
        {"link to a folder",
         [&](const fs::path& D) {
             MakeFolder(D / "folder");
             return MakeLink(D / "link", "folder");
         },
         "Is a directory",
         [&](const fs::path& D) {
             linkStays(D / "link");
             EXPECT_EQ(Entries(D), (std::set<std::string>{"folder", "link"}));
         }},
        {"hard-linked file",
         [&](const fs::path& D) {
             MakeFile(D / "t.bin", Old);
             fs::create_hard_link(D / "t.bin", D / "other");
             return (D / "t.bin").string();
         },
         nullptr,
         [&](const fs::path& D) {
             EXPECT_EQ(Slurp(D / "t.bin"), Written);
             EXPECT_EQ(Slurp(D / "other"), Old);
             EXPECT_EQ(fs::hard_link_count(D / "other"), 1u);
         }},
        {"folder", [&](const fs::path& D) { return MakeFolder(D / "folder"); }, "Is a directory",
         [&](const fs::path& D) { EXPECT_TRUE(fs::is_directory(D / "folder")); }},
        {"FIFO", [&](const fs::path& D) { return MakeFifo(D / "fifo"); }, "Not a regular file",
         [&](const fs::path& D) { EXPECT_TRUE(fs::is_fifo(D / "fifo")); }},
        {"link to a device", [&](const fs::path& D) { return MakeLink(D / "link", "/dev/null"); }, "Not a regular file",
         [&](const fs::path& D) { linkStays(D / "link"); }},
        {"read-only file",
         [&](const fs::path& D) { return MakeFile(D / "t.bin", Old, fs::perms::owner_read | fs::perms::group_read); },
         "Permission denied",
         [&](const fs::path& D) {
             EXPECT_EQ(Slurp(D / "t.bin"), Old);
             EXPECT_EQ(fs::status(D / "t.bin").permissions(), fs::perms::owner_read | fs::perms::group_read);
         }},
    };
    HangGuard guard;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (std::string(c.Name) == "read-only file" && ::geteuid() == 0)
            continue; // permission bits do not stop root
        fs::path d = Scratch / ("case" + std::to_string(n++));
        fs::create_directories(d);
        const std::string path = c.Make(d);
        std::string error;
        try {
            Write(path);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.Reason)
            EXPECT_EQ(error, "Cannot create file \"" + path + "\". " + c.Reason);
        else
            EXPECT_EQ(error, "");
        c.Check(d);
    }
}

} // namespace awkward
