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
    explicit HangGuard(unsigned seconds = 60) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

namespace awkward {

inline std::string MakeFifo(const std::filesystem::path& path) {
    ::mkfifo(path.c_str(), 0644);
    return path.string();
}

inline std::string MakeLink(const std::filesystem::path& path, const std::filesystem::path& to) {
    std::filesystem::create_symlink(to, path);
    return path.string();
}

inline std::string MakeFolder(const std::filesystem::path& path) {
    std::filesystem::create_directory(path);
    return path.string();
}

inline std::string MakeFile(const std::filesystem::path& path, const std::string& bytes,
                            std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write) {
    std::ofstream(path, std::ios::binary) << bytes;
    std::filesystem::permissions(path, mode);
    return path.string();
}

// Every name in dir and its sub-folders, as paths relative to dir.
inline std::set<std::string> Entries(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        names.insert(entry.path().lexically_relative(dir).string());
    return names;
}

// Writes through each awkward target of a fresh folder under scratch with
// write(path), which must leave `written` in the file it writes or throw
// with the message 'Cannot create file "<path>". <reason>'. Existing files
// hold `old` before. After each write, links are still links, refused
// targets are as they were, and no temporary file is left anywhere.
// NOLINTNEXTLINE(readability-function-size): one table of nine cases, each with its own set-up and checks
inline void CheckAwkwardTargets(const std::filesystem::path& scratch, const std::string& old,
                                const std::string& written, const std::function<void(const std::string&)>& write) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> make;
        const char* reason; // nullptr when the write succeeds
        std::function<void(const fs::path&)> check;
    };
    const auto linkStays = [](const fs::path& link) { EXPECT_TRUE(fs::is_symlink(link)) << link; };
    const Case cases[] = {
        {"link to a file",
         [&](const fs::path& d) {
             MakeFile(d / "t.bin", old);
             return MakeLink(d / "link", "t.bin");
         },
         nullptr,
         [&](const fs::path& d) {
             linkStays(d / "link");
             EXPECT_EQ(Slurp(d / "t.bin"), written);
             EXPECT_EQ(Entries(d), (std::set<std::string>{"link", "t.bin"}));
         }},
        {"relative link from another folder",
         [&](const fs::path& d) {
             MakeFile(d / "t.bin", old);
             MakeFolder(d / "sub");
             return MakeLink(d / "sub" / "link", "../t.bin");
         },
         nullptr,
         [&](const fs::path& d) {
             linkStays(d / "sub" / "link");
             EXPECT_EQ(Slurp(d / "t.bin"), written);
             EXPECT_EQ(Entries(d), (std::set<std::string>{"sub", "sub/link", "t.bin"}));
         }},
        {"dangling link", [&](const fs::path& d) { return MakeLink(d / "link", d / "new.bin"); }, nullptr,
         [&](const fs::path& d) {
             linkStays(d / "link");
             EXPECT_EQ(Slurp(d / "new.bin"), written);
             EXPECT_EQ(Entries(d), (std::set<std::string>{"link", "new.bin"}));
         }},
        {"link to a folder",
         [&](const fs::path& d) {
             MakeFolder(d / "folder");
             return MakeLink(d / "link", "folder");
         },
         "Is a directory",
         [&](const fs::path& d) {
             linkStays(d / "link");
             EXPECT_EQ(Entries(d), (std::set<std::string>{"folder", "link"}));
         }},
        {"hard-linked file",
         [&](const fs::path& d) {
             MakeFile(d / "t.bin", old);
             fs::create_hard_link(d / "t.bin", d / "other");
             return (d / "t.bin").string();
         },
         nullptr,
         [&](const fs::path& d) {
             EXPECT_EQ(Slurp(d / "t.bin"), written);
             EXPECT_EQ(Slurp(d / "other"), old);
             EXPECT_EQ(fs::hard_link_count(d / "other"), 1u);
         }},
        {"folder", [&](const fs::path& d) { return MakeFolder(d / "folder"); }, "Is a directory",
         [&](const fs::path& d) { EXPECT_TRUE(fs::is_directory(d / "folder")); }},
        {"FIFO", [&](const fs::path& d) { return MakeFifo(d / "fifo"); }, "Not a regular file",
         [&](const fs::path& d) { EXPECT_TRUE(fs::is_fifo(d / "fifo")); }},
        {"link to a device", [&](const fs::path& d) { return MakeLink(d / "link", "/dev/null"); }, "Not a regular file",
         [&](const fs::path& d) { linkStays(d / "link"); }},
        {"read-only file",
         [&](const fs::path& d) { return MakeFile(d / "t.bin", old, fs::perms::owner_read | fs::perms::group_read); },
         "Permission denied",
         [&](const fs::path& d) {
             EXPECT_EQ(Slurp(d / "t.bin"), old);
             EXPECT_EQ(fs::status(d / "t.bin").permissions(), fs::perms::owner_read | fs::perms::group_read);
         }},
    };
    HangGuard guard;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "read-only file" && ::geteuid() == 0)
            continue; // permission bits do not stop root
        fs::path d = scratch / ("case" + std::to_string(n++));
        fs::create_directories(d);
        const std::string path = c.make(d);
        std::string error;
        try {
            write(path);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (c.reason)
            EXPECT_EQ(error, "Cannot create file \"" + path + "\". " + c.reason);
        else
            EXPECT_EQ(error, "");
        c.check(d);
    }
}

} // namespace awkward
