#include "tests/cli/CliSupport.h"

#include "tests/FileContents.h"

#include "graphics/PictureFormats.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<char*> Argv(std::vector<std::string>& Args) {
    std::vector<char*> argv;
    argv.reserve(Args.size() + 1);
    for (std::string& arg : Args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> WithProgram(const std::vector<std::string>& Args) {
    std::vector<std::string> all{QUILTO_CLI};
    all.insert(all.end(), Args.begin(), Args.end());
    return all;
}

// The exit status (-1 when the program did not exit normally); PeakKb
// becomes its peak resident memory.
int Wait(pid_t Pid, long& PeakKb) {
    int raw = 0;
    rusage usage{};
    while (wait4(Pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    PeakKb = usage.ru_maxrss;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

int Wait(pid_t Pid) {
    long peakKb = 0;
    return Wait(Pid, peakKb);
}

// Starts quilto-cli with Args, standard input from Input (closed here),
// stdout to the file Out (or as Output says) and stderr to the file Err.
pid_t Start(const std::vector<std::string>& Args, int Input, const std::string& Out, const std::string& Err,
            StandardOutput Output = StandardOutput::Captured) {
    std::vector<std::string> all = WithProgram(Args);
    std::vector<char*> argv = Argv(all);
    pid_t pid = fork();
    if (pid == 0) {
        const char* outTarget = Output == StandardOutput::Full ? "/dev/full" : Out.c_str();
        if (dup2(Input, STDIN_FILENO) < 0 || !freopen(outTarget, "w", stdout) || !freopen(Err.c_str(), "w", stderr))
            _exit(127);
        if (Output == StandardOutput::Closed)
            close(STDOUT_FILENO);
        close(Input);
        // A run that hangs is killed (status -1) instead of hanging the tests.
        alarm(120);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(Input);
    return pid;
}

} // namespace

int WaitStatus(pid_t Pid) {
    int raw = 0;
    while (waitpid(Pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return raw;
}

pid_t StartCli(const std::vector<std::string>& Args) {
    std::vector<std::string> all = WithProgram(Args);
    std::vector<char*> argv = Argv(all);
    pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0)
            _exit(127);
        // As a shell starts a program in the foreground: a test started in
        // the background may have inherited ignored or blocked signals.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            signal(s, SIG_DFL);
        alarm(120);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        throw std::runtime_error("no fork");
    return pid;
}

CliRun RunCliReading(const std::vector<std::string>& Args, int Input) {
    ScratchDir logs;
    const std::string outPath = logs / "out", errPath = logs / "err";
    const pid_t pid = Start(Args, dup(Input), outPath, errPath);
    CliRun run;
    run.Status = Wait(pid, run.PeakKb);
    run.Out = Slurp(outPath);
    run.Err = Slurp(errPath);
    return run;
}

namespace {

// Writes Size bytes from Data to Fd; how many went, fewer when the reader
// stopped reading (EPIPE, SIGPIPE ignored).
std::uint64_t WriteAll(int Fd, const char* Data, std::size_t Size) {
    std::size_t done = 0;
    while (done < Size) {
        ssize_t n = write(Fd, Data + done, Size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

} // namespace

namespace {

// Runs quilto-cli with Input and then Zeros bytes of 0 in a pipe on its
// standard input, as far as it reads them; Written becomes how many went.
CliRun RunPiped(const std::vector<std::string>& Args, const std::string& Input, std::uint64_t Zeros,
                std::uint64_t& Written, StandardOutput Output) {
    ScratchDir logs;
    std::string outPath = logs / "out", errPath = logs / "err";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    // The child must not keep the pipe's writing end open, or it never sees the end.
    fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
    const pid_t pid = Start(Args, pipeEnds[0], outPath, errPath, Output);
    signal(SIGPIPE, SIG_IGN);
    Written = WriteAll(pipeEnds[1], Input.data(), Input.size());
    const std::string block(std::size_t{1} << 20, '\0');
    for (std::uint64_t left = Written == Input.size() ? Zeros : 0; left > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
        const std::uint64_t sent = WriteAll(pipeEnds[1], block.data(), count);
        Written += sent;
        left = sent == count ? left - sent : 0;
    }
    close(pipeEnds[1]);
    CliRun run;
    run.Status = Wait(pid, run.PeakKb);
    run.Out = Slurp(outPath);
    run.Err = Slurp(errPath);
    return run;
}

} // namespace

CliRun RunCli(const std::vector<std::string>& Args, const std::string& Input, StandardOutput Output) {
    std::uint64_t written = 0;
    return RunPiped(Args, Input, 0, written, Output);
}

CliRun RunCli(const std::vector<std::string>& Args, const std::string& Input, std::uint64_t Zeros,
              std::uint64_t& Written) {
    return RunPiped(Args, Input, Zeros, Written, StandardOutput::Captured);
}

CliRun RunCliOnTerminal(const std::vector<std::string>& Args) {
    std::vector<std::string> all = WithProgram(Args);
    std::vector<char*> argv = Argv(all);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    CliRun run;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // EIO once the child has closed the terminal
        run.Out.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    run.Status = Wait(pid);
    return run;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quilto-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FolderPath = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(FolderPath, ec);
}

Bytes ReadBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& Path, const Bytes& Content) {
    std::ofstream out(Path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Content.data()), static_cast<std::streamsize>(Content.size()));
}

bool Exists(const std::string& Path) {
    return std::filesystem::exists(Path);
}

std::string LoadError(const std::string& Path) {
    try {
        TBitmap picture;
        LoadPictureFile(Path, picture);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

bool StartsWith(const Bytes& Content, const Bytes& Head) {
    return Content.size() >= Head.size() && std::equal(Head.begin(), Head.end(), Content.begin());
}

TBitmap TestPicture(int Width, int Height, std::uint32_t Seed) {
    TBitmap picture(Width, Height);
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < Width; ++x) {
            const int base[4] = {x * 200 / Width, (x + y) * 100 / (Width + Height), y * 200 / Height, 0x40};
            for (int k = 0; k < 4; ++k) {
                Seed = Seed * 1664525u + 1013904223u;
                row[4 * x + k] = static_cast<std::uint8_t>(base[k] + (Seed >> 26));
            }
        }
    }
    return picture;
}
