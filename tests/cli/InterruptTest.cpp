#include "tests/cli/CliSupport.h"

#include "graphics/PictureSaving.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::set<std::string> Names(const std::string& Folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Whether the process pid holds a file of folder open: the file a save is
// writing, named or not.
bool WritesInto(pid_t Pid, const std::string& Folder) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", ec)) {
        std::error_code linkError;
        const std::string to = fs::read_symlink(fd.path(), linkError).string();
        if (!linkError && to.starts_with(Folder + "/"))
            return true;
    }
    return false;
}

// Waits until pid has started writing into folder; false when it ended first
// or twenty seconds went by.
bool SeenWriting(pid_t Pid, const std::string& Folder) {
    for (int i = 0; i < 20000; ++i) {
        if (WritesInto(Pid, Folder))
            return true;
        int status = 0;
        if (waitpid(Pid, &status, WNOHANG | WNOWAIT) == Pid)
            return false;
        usleep(1000);
    }
    return false;
}

} // namespace

// quilto-cli ended by a signal in the middle of replacing a file: the old
// file is whole, nothing else is left in its folder, and the program ends by
// that signal, as its parent would see it without a save going on.
TEST(Interrupts, ASignalDuringASaveLeavesTheOldFileWholeAndNothingBesideIt) {
    ScratchDir dir;
    const std::string input = dir / "big.bmp";
    // Noise deflates slowly: the save lasts long enough to be caught in the middle.
    SavePictureFile(TestPicture(3000, 2000, 7), input, SaveType::Bmp, 80);
    const Bytes old{'o', 'l', 'd'};
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string folder = dir / std::to_string(signal);
        const std::string output = folder + "/m_big.png";
        fs::create_directory(folder);
        WriteBytes(output, old);
        const pid_t pid = StartCli({"convert", input, output});
        const bool caught = SeenWriting(pid, folder);
        kill(pid, caught ? signal : SIGKILL);
        const int status = WaitStatus(pid);
        ASSERT_TRUE(caught) << "the save was not seen under way";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
        EXPECT_EQ(ReadBytes(output), old);
        EXPECT_EQ(Names(folder), std::set<std::string>{"m_big.png"});
    }
}

// A signal in the middle of a batch that saves four pictures at once: each
// output is its old file or the whole new picture, nothing else is left, and
// the program ends by that signal.
TEST(Interrupts, ASignalDuringABatchOfSavesAtOnceLeavesNoFilePartial) {
    ScratchDir dir, out;
    std::vector<std::string> args{"mosaic"};
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
        SavePictureFile(TestPicture(2000, 1500, name[0]), dir / name, SaveType::Bmp, 80);
        WriteBytes(out / (std::string("m_") + name[0] + ".png"), Bytes{'o', 'l', 'd'});
        args.push_back(dir / name);
    }
    args.insert(args.end(), {"--cell", "4", "--dab", "10,10", "--out-dir", out.Path(), "--type", "png", "--jobs", "4"});
    const pid_t pid = StartCli(args);
    const bool caught = SeenWriting(pid, out.Path());
    kill(pid, caught ? SIGTERM : SIGKILL);
    const int status = WaitStatus(pid);
    ASSERT_TRUE(caught) << "the saves were not seen under way";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    EXPECT_EQ(Names(out.Path()), (std::set<std::string>{"m_a.png", "m_b.png", "m_c.png", "m_d.png"}));
    for (const std::string& name : Names(out.Path()))
        EXPECT_TRUE(ReadBytes(out / name) == Bytes({'o', 'l', 'd'}) || LoadError(out / name).empty()) << name;
}
