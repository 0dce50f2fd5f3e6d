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
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

std::vector<std::string> WithProgram(const std::vector<std::string>& args) {
    std::vector<std::string> all{QUILTO_CLI};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

int Wait(pid_t pid) {
    const int raw = WaitStatus(pid);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

} // namespace

int WaitStatus(pid_t pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return raw;
}

pid_t StartCli(const std::vector<std::string>& args) {
    std::vector<std::string> all = WithProgram(args);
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

CliRun RunCli(const std::vector<std::string>& args, const std::string& input) {
    ScratchDir logs;
    std::string outPath = logs / "out", errPath = logs / "err";
    std::vector<std::string> all = WithProgram(args);
    std::vector<char*> argv = Argv(all);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[1]);
        if (dup2(pipeEnds[0], STDIN_FILENO) < 0 || !freopen(outPath.c_str(), "w", stdout) ||
            !freopen(errPath.c_str(), "w", stderr))
            _exit(127);
        // A run that hangs is killed (status -1) instead of hanging the tests.
        alarm(120);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[0]);
    // A program that stops reading early ends the writing (EPIPE, SIGPIPE ignored).
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t done = 0; done < input.size();) {
        ssize_t n = write(pipeEnds[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    close(pipeEnds[1]);
    CliRun run;
    run.status = Wait(pid);
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    return run;
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args) {
    std::vector<std::string> all = WithProgram(args);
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
        run.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(master);
    run.status = Wait(pid);
    return run;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quilto-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string LoadError(const std::string& path) {
    try {
        TBitmap picture;
        LoadPictureFile(path, picture);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

bool StartsWith(const Bytes& bytes, const Bytes& head) {
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

TBitmap TestPicture(int width, int height, std::uint32_t seed) {
    TBitmap picture(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int base[4] = {x * 200 / width, (x + y) * 100 / (width + height), y * 200 / height, 0x40};
            for (int k = 0; k < 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                row[4 * x + k] = static_cast<std::uint8_t>(base[k] + (seed >> 26));
            }
        }
    }
    return picture;
}
