// A batch of 48 JPEG pictures of 2 megapixels (1632 x 1224), each covered
// whole by cells of 8 pixels and saved as JPEG of quality 80 into a folder
// of its own, each run timed by its wall clock:
// - quilto-cli mosaic on all 48 with --jobs 8, and with --jobs 1;
// - 48 quilto-cli processes of one picture each (--jobs 1), eight at a time
//   (xargs -P 8) and one at a time (xargs -P 1): the speed-up that eight
//   processors give this machine's quilto-cli without sharing anything;
// - ImageMagick's convert on each picture, scaled down to 1/8 and up again
//   (the same cells), one thread each (-limit thread 1), eight at a time.
// compare.py divides each pair and puts the speed-up of --jobs 8 beside that
// of the eight processes. The run's context names the processors this
// process may use; a benchmark that needs more than there are says n/a. The
// files are made in a temporary folder (QUILTO_BENCH_DIR, else the
// system's) and removed at the end.

#include "files/Processors.h"
#include "graphics/PictureSaving.h"
#include "graphics/TBitmap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int PictureCount = 48;
constexpr int Width = 1632;
constexpr int Height = 1224;
constexpr int Cell = 8;
constexpr int Parallel = 8;

// quilto-cli, or the one QUILTO_BENCH_CLI names (another build, to compare).
std::string Cli() {
    const char* other = std::getenv("QUILTO_BENCH_CLI");
    return other ? other : QUILTO_CLI;
}

// A photo-like picture: smooth gradients with a little noise, different for
// each seed, so that JPEG has the work of a photo's and not of pure noise.
TBitmap Photo(std::uint32_t Seed) {
    TBitmap picture(Width, Height);
    std::uint32_t state = Seed * 2654435761u + 1;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* pixel = picture.ScanLine(y);
        for (int x = 0; x < Width; ++x, pixel += 4) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 28);
            pixel[0] = static_cast<std::uint8_t>((x * 255 / Width + static_cast<int>(Seed) * 17 + noise) & 0xFF);
            pixel[1] = static_cast<std::uint8_t>(((x + y) * 255 / (Width + Height) + noise) & 0xFF);
            pixel[2] = static_cast<std::uint8_t>((y * 255 / Height + noise) & 0xFF);
            pixel[3] = 0;
        }
    }
    return picture;
}

// The pictures, their list (one name a line, for xargs) and the folders
// written into, removed with everything in them when the program ends.
class Files {
  public:
    Files() {
        const char* base = std::getenv("QUILTO_BENCH_DIR");
        std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "quilto-batch-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        Root = pattern;
        fs::create_directory(Root / "in");
        std::ofstream list(Root / "list");
        for (int k = 0; k < PictureCount; ++k) {
            const std::string name = "photo" + std::to_string(k) + ".jpg";
            SavePictureFile(Photo(static_cast<std::uint32_t>(k)), (Root / "in" / name).string(), SaveType::Jpeg, 90);
            Inputs.push_back((Root / "in" / name).string());
            list << name << '\n';
        }
    }
    ~Files() { fs::remove_all(Root); }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    // An empty folder for one run's files: new files, as a batch into a new
    // folder writes them (replacing a file syncs it first).
    std::string EmptyOutput() const {
        fs::remove_all(Root / "out");
        fs::create_directory(Root / "out");
        return (Root / "out").string();
    }
    std::string List() const { return (Root / "list").string(); }
    std::string InputFolder() const { return (Root / "in").string(); }
    const std::vector<std::string>& Pictures() const { return Inputs; }

  private:
    fs::path Root;
    std::vector<std::string> Inputs;
};

const Files& Batch() {
    static const Files files;
    return files;
}

// Runs Args in folder Folder, output and errors to /dev/null; the seconds
// it took. Throws when it does not exit with status 0.
double Run(const std::vector<std::string>& Args, const std::string& Folder) {
    std::vector<char*> argv;
    argv.reserve(Args.size() + 1);
    for (const std::string& arg : Args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(Folder.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout) ||
            !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + Args[0] + " " + Args[1]);
    return elapsed.count();
}

// The mosaic's options after the inputs, the output folder and --jobs.
std::vector<std::string> MosaicOptions(const std::string& Output, int Jobs) {
    return {"--cell",    std::to_string(Cell),
            "--rect",    "0,0," + std::to_string(Width) + "," + std::to_string(Height),
            "--quality", "80",
            "--out-dir", Output,
            "--jobs",    std::to_string(Jobs)};
}

// Times each run of Command (given an empty output folder) when this
// process may use Needed processors, else says n/a.
template <typename Command> void Time(benchmark::State& State, int Needed, Command Make) {
    if (UsableProcessors() < Needed) {
        State.SkipWithError(
            ("n/a: needs " + std::to_string(Needed) + " processors, has " + std::to_string(UsableProcessors()))
                .c_str());
        return;
    }
    for (auto _ : State) {
        const std::string output = Batch().EmptyOutput();
        const std::vector<std::string> args = Make(output);
        try {
            State.SetIterationTime(Run(args, Batch().InputFolder()));
        } catch (const std::exception& error) {
            State.SkipWithError(error.what());
            return;
        }
    }
}

// quilto-cli mosaic on the whole batch.
void Jobs(benchmark::State& State, int Count) {
    Time(State, Count, [Count](const std::string& Output) {
        std::vector<std::string> args{Cli(), "mosaic"};
        args.insert(args.end(), Batch().Pictures().begin(), Batch().Pictures().end());
        const std::vector<std::string> options = MosaicOptions(Output, 1);
        args.insert(args.end(), options.begin(), options.end());
        args.back() = std::to_string(Count);
        return args;
    });
}

// xargs starting one quilto-cli for each picture, At at a time.
void Processes(benchmark::State& State, int At) {
    Time(State, At, [At](const std::string& Output) {
        std::vector<std::string> args{"xargs", "-a", Batch().List(), "-P",    std::to_string(At),
                                      "-n",    "1",  Cli(),          "mosaic"};
        const std::vector<std::string> options = MosaicOptions(Output, 1);
        args.insert(args.end(), options.begin(), options.end());
        return args;
    });
}

void BM_BatchJobs8(benchmark::State& State) {
    Jobs(State, Parallel);
}
void BM_BatchJobs1(benchmark::State& State) {
    Jobs(State, 1);
}
void BM_BatchProcesses8(benchmark::State& State) {
    Processes(State, Parallel);
}
void BM_BatchProcesses1(benchmark::State& State) {
    Processes(State, 1);
}

// Whether program is found on the PATH.
bool OnPath(const std::string& Program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + Program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// ImageMagick, eight pictures at a time, each on one thread.
void BM_BatchImageMagick8(benchmark::State& State) {
    if (!OnPath("convert")) {
        State.SkipWithError("n/a: ImageMagick's convert is not installed (apt-get install imagemagick)");
        return;
    }
    Time(State, Parallel, [](const std::string& Output) {
        const std::string scale = std::to_string(100.0 / Cell) + "%", back = std::to_string(100 * Cell) + "%";
        return std::vector<std::string>{"xargs",
                                        "-a",
                                        Batch().List(),
                                        "-P",
                                        std::to_string(Parallel),
                                        "-I",
                                        "{}",
                                        "convert",
                                        "-limit",
                                        "thread",
                                        "1",
                                        "{}",
                                        "-scale",
                                        scale,
                                        "-scale",
                                        back,
                                        "-quality",
                                        "80",
                                        Output + "/m_{}"};
    });
}

} // namespace

#define BATCH_BENCHMARK(name) BENCHMARK(name)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
BATCH_BENCHMARK(BM_BatchJobs8);
BATCH_BENCHMARK(BM_BatchJobs1);
BATCH_BENCHMARK(BM_BatchProcesses8);
BATCH_BENCHMARK(BM_BatchProcesses1);
BATCH_BENCHMARK(BM_BatchImageMagick8);

int main(int argc, char** argv) {
    try {
        benchmark::AddCustomContext("processors", std::to_string(UsableProcessors()));
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        Batch();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quilto_batch_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
