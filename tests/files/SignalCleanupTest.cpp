#include "files/SignalCleanup.h"
#include "files/AtomicFile.h"
#include "files/TemporaryFile.h"

#include "tests/FileContents.h"
#include "tests/files/AwkwardFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SignalCleanupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("quilto-signals-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Runs body in a child process that handles SIGINT, SIGTERM and SIGHUP
    // as quilto-cli does; its wait status.
    static int InChild(const std::function<void()>& Body) {
        const pid_t child = fork();
        if (child == 0) {
            for (int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            SignalCleanup::Install({SIGINT, SIGTERM, SIGHUP});
            try {
                Body();
            } catch (...) {
                _exit(3);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    static bool EndedBy(int Status, int Signal) { return WIFSIGNALED(Status) && WTERMSIG(Status) == Signal; }

    fs::path Dir;
};

struct NamedFiles {
    NamedFiles() { TemporaryFile::UnnamedAllowed = false; }
    ~NamedFiles() { TemporaryFile::UnnamedAllowed = true; }
    NamedFiles(const NamedFiles&) = delete;
    NamedFiles& operator=(const NamedFiles&) = delete;
};

} // namespace

// Where the file system has no unnamed files, the save's named file is
// removed before the signal ends the program; the old file stays whole.
TEST_F(SignalCleanupTest, ASignalDuringASaveRemovesTheNamedTemporaryFile) {
    const NamedFiles named;
    const fs::path target = Dir / "m_photo.png";
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        awkward::MakeFile(target, "old");
        const int status = InChild([&] {
            AtomicFile file(target.string());
            file.Write("half a picture", 14);
            if (awkward::Entries(Dir).size() != 2)
                _exit(4); // the named file is not there to be removed
            ::raise(signal);
        });
        EXPECT_TRUE(EndedBy(status, signal)) << "wait status " << status;
        EXPECT_EQ(Slurp(target), "old");
        EXPECT_EQ(awkward::Entries(Dir), std::set<std::string>{"m_photo.png"});
    }
}

// A write in place must not be cut short: the signal waits for its end, and
// then ends the program as it would have.
TEST_F(SignalCleanupTest, ASignalDuringADeferralEndsTheProgramAfterIt) {
    const fs::path marker = Dir / "after";
    const int status = InChild([&] {
        {
            const SignalCleanup::Deferral deferral;
            ::raise(SIGTERM);
            awkward::MakeFile(marker, "the write went on");
        }
        awkward::MakeFile(Dir / "too late", "");
    });
    EXPECT_TRUE(EndedBy(status, SIGTERM)) << "wait status " << status;
    EXPECT_EQ(awkward::Entries(Dir), std::set<std::string>{"after"});
}

// nohup's SIGHUP stays ignored: the program goes on.
TEST_F(SignalCleanupTest, AnIgnoredSignalStaysIgnored) {
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGHUP, SIG_IGN);
        SignalCleanup::Install({SIGHUP});
        ::raise(SIGHUP);
        _exit(7);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "wait status " << status;
}

// The window's second close request: the program ends at once with the
// status given, the named file of a save gone and the old file whole; a
// write in place on another thread is finished first, and nothing begun
// after the call.
TEST_F(SignalCleanupTest, EndingNowRemovesTheNamedFileAndLetsAWriteInPlaceFinish) {
    const NamedFiles named;
    const fs::path target = Dir / "m_photo.png";
    awkward::MakeFile(target, "old");
    int status = InChild([&] {
        AtomicFile file(target.string());
        file.Write("half a picture", 14);
        if (awkward::Entries(Dir).size() != 2)
            _exit(4);
        SignalCleanup::EndNow(5);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << "wait status " << status;
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(awkward::Entries(Dir), std::set<std::string>{"m_photo.png"});

    status = InChild([&] {
        std::atomic<bool> inside{false};
        std::thread writer([&] {
            {
                const SignalCleanup::Deferral deferral;
                inside.store(true);
                ::usleep(100000);
                awkward::MakeFile(Dir / "after", "the write went on");
            }
            const SignalCleanup::Deferral tooLate;
            awkward::MakeFile(Dir / "too late", "");
        });
        while (!inside.load())
            ::usleep(1000);
        SignalCleanup::EndNow(6);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << "wait status " << status;
    EXPECT_EQ(awkward::Entries(Dir), (std::set<std::string>{"after", "m_photo.png"}));
}
