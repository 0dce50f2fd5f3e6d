// Saving a batch of pictures, as quilto-cli mosaic --out-dir does, against
// the least the same bytes cost when written plainly (open, write, close),
// on the disk the folder lies on: the cost of writing whole or not at all
// (temporary file, rename) and of the durability syncs. compare.py divides
// each pair. Set QUILTO_BENCH_DIR to a folder on the disk to measure (the
// default is the system's temporary folder); on a RAM file system a sync
// costs nothing.
#include "files/ByteSink.h"
#include "graphics/BmpCodec.h"
#include "graphics/PictureSaving.h"
#include "graphics/TBitmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Batch = 50;

// A 128 x 96 picture: a 48 KB bitmap file, the size of a small screenshot.
const TBitmap& Picture() {
    static const TBitmap picture = [] {
        TBitmap p(128, 96);
        for (int y = 0; y < p.Height(); ++y)
            for (std::size_t i = 0; i < p.RowBytes(); ++i)
                p.ScanLine(y)[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(y));
        return p;
    }();
    return picture;
}

const std::vector<std::uint8_t>& PictureBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        struct : ByteSink {
            void Write(const void* Data, std::size_t Size) override {
                const auto* p = static_cast<const std::uint8_t*>(Data);
                Out.insert(Out.end(), p, p + Size);
            }
            std::vector<std::uint8_t> Out;
        } sink;
        EncodeBmp(Picture(), sink);
        return sink.Out;
    }();
    return bytes;
}

// A fresh folder for one benchmark, removed with it.
class Folder {
  public:
    Folder() {
        const char* base = std::getenv("QUILTO_BENCH_DIR");
        std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "quilto-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        Path = pattern;
    }
    ~Folder() { fs::remove_all(Path); }
    std::string Name(int I) const { return (Path / ("m_" + std::to_string(I) + ".bmp")).string(); }
    void Empty() const {
        for (const auto& entry : fs::directory_iterator(Path))
            fs::remove(entry.path());
    }
    fs::path Path;
};

void PlainWrite(const std::string& Name) {
    const std::vector<std::uint8_t>& bytes = PictureBytes();
    int fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

// A batch of new files, the folder emptied between batches.
template <typename WriteOne> void NewFiles(benchmark::State& State, WriteOne Writer) {
    Folder folder;
    for (auto _ : State) {
        State.PauseTiming();
        folder.Empty();
        State.ResumeTiming();
        for (int i = 0; i < Batch; ++i)
            Writer(folder.Name(i));
    }
    State.SetItemsProcessed(State.iterations() * Batch);
}

// A batch written over the files of the batch before.
template <typename WriteOne> void ReplacedFiles(benchmark::State& State, WriteOne Writer) {
    Folder folder;
    for (int i = 0; i < Batch; ++i)
        PlainWrite(folder.Name(i));
    for (auto _ : State)
        for (int i = 0; i < Batch; ++i)
            Writer(folder.Name(i));
    State.SetItemsProcessed(State.iterations() * Batch);
}

void SaveBmp(const std::string& Name) {
    SavePictureFile(Picture(), Name, SaveType::Bmp, 80);
}

void BM_SaveNewFiles(benchmark::State& State) {
    NewFiles(State, SaveBmp);
}
BENCHMARK(BM_SaveNewFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteNewFiles(benchmark::State& State) {
    NewFiles(State, PlainWrite);
}
BENCHMARK(BM_PlainWriteNewFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveOverFiles(benchmark::State& State) {
    ReplacedFiles(State, SaveBmp);
}
BENCHMARK(BM_SaveOverFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWriteOverFiles(benchmark::State& State) {
    ReplacedFiles(State, PlainWrite);
}
BENCHMARK(BM_PlainWriteOverFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
