#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "files/FolderSearch.h"
#include "files/TemporaryFile.h"

#include "tests/FileContents.h"
#include "tests/files/AwkwardFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("quilto-atomic-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override {
        fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(Dir);
    }
    std::size_t EntryCount() const { return SearchFolder(Dir.string() + "/").size() - 2; }
    fs::path Dir;
};

} // namespace

TEST_F(AtomicFileTest, CommitReplacesTheTargetWhole) {
    fs::path target = Dir / "a.bin";
    std::ofstream(target) << "old";
    {
        AtomicFile file(target.string());
        file.Write("new content", 11);
        EXPECT_EQ(Slurp(target), "old");
        file.Commit();
    }
    EXPECT_EQ(Slurp(target), "new content");
    EXPECT_EQ(EntryCount(), 1u);
}

// The temporary file is unnamed where the file system has such files, so the
// folder shows nothing of a save under way, and named elsewhere; either
// leaves nothing behind, and a new file gets 0666 less the umask.
TEST_F(AtomicFileTest, TheTemporaryFileIsUnnamedWhereItCanBeAndNamedElsewhere) {
    struct Case {
        const char* Kind;
        bool Unnamed;
        std::size_t EntriesWhileWriting;
    };
    const Case cases[] = {{"unnamed", true, 0}, {"named", false, 1}};
    const FileDescriptor probe(::open(Dir.c_str(), O_TMPFILE | O_WRONLY, 0600));
    const mode_t oldMask = ::umask(027);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        if (c.Unnamed && !probe.Valid()) {
            std::cout << "the file system of " << Dir << " has no unnamed files\n";
            continue;
        }
        TemporaryFile::UnnamedAllowed = c.Unnamed;
        const fs::path target = Dir / "new.bin";
        {
            AtomicFile file(target.string());
            file.Write("new", 3);
            EXPECT_EQ(EntryCount(), c.EntriesWhileWriting);
            file.Commit();
        }
        EXPECT_EQ(Slurp(target), "new");
        EXPECT_EQ(fs::status(target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        {
            AtomicFile file(target.string());
            file.Write("not this", 8);
            EXPECT_EQ(EntryCount(), c.EntriesWhileWriting + 1);
        }
        EXPECT_EQ(Slurp(target), "new");
        EXPECT_EQ(EntryCount(), 1u);
        fs::remove(target);
    }
    TemporaryFile::UnnamedAllowed = true;
    ::umask(oldMask);
}

TEST_F(AtomicFileTest, AnUncommittedFileLeavesTheTargetAndNoTemporary) {
    fs::path target = Dir / "a.bin";
    std::ofstream(target) << "old";
    {
        AtomicFile file(target.string());
        file.Write("half", 4);
    }
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, AFolderWithoutWriteAccessCannotBeCreated) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    try {
        AtomicFile file((Dir / "a.bin").string());
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + (Dir / "a.bin").string() + "\". ", 0), 0u)
            << e.what();
    }
}

// A user's own file in a folder they may not write (a shared folder of
// root's, 755): no temporary file can be made beside it, so it is written in
// place, the same file keeping its mode and group, and only once its whole
// content is known, so that an encoder that fails leaves it as it was.
TEST_F(AtomicFileTest, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const fs::path target = Dir / "m_photo.png";
    awkward::MakeFile(target, "the old picture",
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    {
        AtomicFile file(target.string());
        file.Write("a failed", 8);
    }
    EXPECT_EQ(Slurp(target), "the old picture");
    {
        AtomicFile file(target.string());
        file.Write("new", 3);
        file.Write(" one", 4);
        EXPECT_EQ(Slurp(target), "the old picture");
        file.Commit();
    }
    EXPECT_EQ(Slurp(target), "new one");
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(EntryCount(), 1u);
}

// Written in place, a file that the disk cannot hold is reported; it then
// holds what fitted, which nothing can prevent without a writable folder.
TEST_F(AtomicFileTest, AFullDiskInAReadOnlyFolderIsReported) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    const fs::path target = Dir / "a.bin";
    awkward::MakeFile(target, "old");
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{5, 5};
        setrlimit(RLIMIT_FSIZE, &limit);
        try {
            AtomicFile file(target.string());
            file.Write("longer than five", 16);
            file.Commit();
        } catch (const FileError& e) {
            _exit(std::string(e.what()) == "Stream write error" ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, AMissingFolderCannotBeCreated) {
    fs::path target = Dir / "none" / "a.bin";
    EXPECT_THROW(AtomicFile file(target.string()), FileError);
}

TEST_F(AtomicFileTest, WritesGoThroughLinksAndRefuseWhatCannotBeWritten) {
    awkward::CheckAwkwardTargets(Dir, "old", "new", [](const std::string& Path) {
        AtomicFile file(Path);
        file.Write("new", 3);
        file.Commit();
    });
}

TEST_F(AtomicFileTest, TheReplacementKeepsTheTargetsModeAndOwner) {
    fs::path target = Dir / "a.bin";
    awkward::MakeFile(target, "old", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    // Root may give the file away; anyone else keeps their own owner and may
    // still pick another of their groups.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    {
        AtomicFile file(target.string());
        file.Write("new", 3);
        file.Commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(Slurp(target), "new");
}
