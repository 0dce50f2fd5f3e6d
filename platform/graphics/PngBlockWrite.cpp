#include "graphics/PngCodec.h"

#include "graphics/PictureError.h"
#include "graphics/PngChunks.h"

#include "files/ByteSink.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define ZLIB_CONST
#include <zlib.h>

// Deflate keeps no state across a byte-aligned flush but its window, and the
// window is given to each block as a dictionary: the blocks are deflated
// apart and put one after the other as pigz does.

namespace {

// About this many filtered bytes make a block: enough to keep the cost of
// the dictionary and the flush small, few enough to share the work.
constexpr std::size_t BlockBytes = std::size_t{1} << 20;
constexpr std::size_t WindowBytes = 32768;

struct Block {
    int FirstRow = 0;
    int Rows = 0;
    std::vector<std::uint8_t> Deflated;
    uLong Adler = 1;
    std::size_t FilteredBytes = 0;
    std::string Error;
    bool Done = false;
};

std::size_t FilteredRowBytes(const TBitmap& Picture) {
    return 1 + static_cast<std::size_t>(Picture.Width()) * 3;
}

// Rows First to First + Count - 1, filtered, appended to Out.
void FilterRows(const TBitmap& Picture, int First, int Count, std::vector<std::uint8_t>& Out) {
    const std::size_t rowBytes = FilteredRowBytes(Picture);
    std::vector<std::uint8_t> spare(Picture.RowBytes());
    std::size_t at = Out.size();
    Out.resize(at + rowBytes * static_cast<std::size_t>(Count));
    for (int y = First; y < First + Count; ++y, at += rowBytes)
        png_chunks::FilterRow(Picture.ReadRow(y, spare.data()), Picture.Width(), Out.data() + at);
}

// The last WindowBytes (or fewer) filtered bytes before row First.
std::vector<std::uint8_t> Dictionary(const TBitmap& Picture, int First) {
    const std::size_t rowBytes = FilteredRowBytes(Picture);
    const int rows = std::min(First, static_cast<int>((WindowBytes + rowBytes - 1) / rowBytes));
    std::vector<std::uint8_t> filtered;
    FilterRows(Picture, First - rows, rows, filtered);
    if (filtered.size() > WindowBytes)
        filtered.erase(filtered.begin(), filtered.end() - static_cast<std::ptrdiff_t>(WindowBytes));
    return filtered;
}

// A raw deflate stream (no zlib header or trailer) for one block.
class RawDeflate {
  public:
    RawDeflate(int Level, DeflateMatches Matches)
        : Ready(deflateInit2(&Stream, Level, Z_DEFLATED, -15, 8,
                             Matches == DeflateMatches::RunsOnly ? Z_RLE : Z_DEFAULT_STRATEGY) == Z_OK) {}
    ~RawDeflate() {
        if (Ready)
            deflateEnd(&Stream);
    }
    RawDeflate(const RawDeflate&) = delete;
    RawDeflate& operator=(const RawDeflate&) = delete;

    // Deflates Input whole into Output, after Dictionary; ends with
    // Z_FINISH for the last block, else with Z_SYNC_FLUSH. Empty on success,
    // else zlib's message.
    std::string Run(const std::vector<std::uint8_t>& Dictionary, const std::vector<std::uint8_t>& Input, bool Last,
                    std::vector<std::uint8_t>& Output) {
        if (!Ready)
            return "cannot start";
        if (!Dictionary.empty() &&
            deflateSetDictionary(&Stream, Dictionary.data(), static_cast<uInt>(Dictionary.size())) != Z_OK)
            return Message(Z_STREAM_ERROR);
        Output.resize(deflateBound(&Stream, static_cast<uLong>(Input.size())) + 64);
        Stream.next_in = Input.data();
        Stream.avail_in = static_cast<uInt>(Input.size());
        std::size_t written = 0;
        for (;;) {
            Stream.next_out = Output.data() + written;
            Stream.avail_out = static_cast<uInt>(Output.size() - written);
            const int result = deflate(&Stream, Last ? Z_FINISH : Z_SYNC_FLUSH);
            written = Output.size() - Stream.avail_out;
            if (result == Z_STREAM_END || (!Last && result == Z_OK && Stream.avail_out > 0))
                break;
            if (result != Z_OK && result != Z_BUF_ERROR)
                return Message(result);
            Output.resize(Output.size() * 2);
        }
        Output.resize(written);
        return {};
    }

  private:
    std::string Message(int Result) const { return Stream.msg != nullptr ? Stream.msg : zError(Result); }

    z_stream Stream{};
    bool Ready;
};

struct DeflateSettings {
    int Level;
    DeflateMatches Matches;
};

void DeflateBlock(const TBitmap& Picture, DeflateSettings Settings, bool Last, Block& Job) {
    std::vector<std::uint8_t> filtered;
    FilterRows(Picture, Job.FirstRow, Job.Rows, filtered);
    Job.FilteredBytes = filtered.size();
    Job.Adler = adler32(1, filtered.data(), static_cast<uInt>(filtered.size()));
    RawDeflate deflater(Settings.Level, Settings.Matches);
    Job.Error = deflater.Run(Dictionary(Picture, Job.FirstRow), filtered, Last, Job.Deflated);
}

// The blocks of a picture, deflated by a few threads and handed out in
// order to the thread that writes them.
class BlockDeflater {
  public:
    BlockDeflater(const TBitmap& Picture, DeflateSettings How, int Threads) : Source(Picture), Settings(How) {
        const std::size_t rowBytes = FilteredRowBytes(Picture);
        const int rowsPerBlock = static_cast<int>(std::max<std::size_t>(1, BlockBytes / rowBytes));
        for (int y = 0; y < Picture.Height(); y += rowsPerBlock)
            Blocks.push_back(Block{y, std::min(rowsPerBlock, Picture.Height() - y), {}, 1, 0, {}, false});
        const int count = std::clamp(Threads, 1, static_cast<int>(Blocks.size()));
        for (int i = 0; i < count; ++i)
            Workers.emplace_back([this] { Work(); });
    }
    // Stops the threads after the block each is deflating.
    ~BlockDeflater() {
        Stopping.store(true);
        for (std::thread& worker : Workers)
            worker.join();
    }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    std::size_t Count() const { return Blocks.size(); }
    // Block Index once it is deflated.
    Block& Wait(std::size_t Index) {
        std::unique_lock<std::mutex> lock(Guard);
        Finished.wait(lock, [&] { return Blocks[Index].Done; });
        return Blocks[Index];
    }

  private:
    void Work() {
        for (std::size_t i = Next.fetch_add(1); i < Blocks.size() && !Stopping.load(); i = Next.fetch_add(1)) {
            Block job;
            job.FirstRow = Blocks[i].FirstRow;
            job.Rows = Blocks[i].Rows;
            // Nothing may leave a thread: what fails is told as the block's error.
            try {
                DeflateBlock(Source, Settings, i + 1 == Blocks.size(), job);
            } catch (const std::exception& e) {
                job.Error = e.what();
            }
            job.Done = true;
            {
                const std::lock_guard<std::mutex> lock(Guard);
                Blocks[i] = std::move(job);
            }
            Finished.notify_all();
        }
    }

    const TBitmap& Source;
    DeflateSettings Settings;
    std::vector<Block> Blocks;
    std::atomic<std::size_t> Next{0};
    std::atomic<bool> Stopping{false};
    std::mutex Guard;
    std::condition_variable Finished;
    std::vector<std::thread> Workers;
};

// The zlib header for Level as deflateInit writes it: a 32 KiB window, the
// level's flags, no dictionary.
void WriteZlibHeader(png_chunks::IdatCutter& Idat, int Level) {
    const unsigned levelFlags = Level < 2 ? 0 : Level < 6 ? 1 : Level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelFlags << 6);
    header += 31 - header % 31;
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(header >> 8), static_cast<std::uint8_t>(header)};
    Idat.Add(bytes, sizeof bytes);
}

void WriteAdler(png_chunks::IdatCutter& Idat, uLong Adler) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(Adler >> 24), static_cast<std::uint8_t>(Adler >> 16),
                                   static_cast<std::uint8_t>(Adler >> 8), static_cast<std::uint8_t>(Adler)};
    Idat.Add(bytes, sizeof bytes);
}

} // namespace

void EncodePngInBlocks(const TBitmap& Picture, ByteSink& Out, int Level, DeflateMatches Matches, int Threads,
                       const RowProgress& Progress) {
    if (Picture.Empty())
        throw PictureError(EmptyPictureMessage);
    png_chunks::WriteHeader(Picture, Out);
    png_chunks::IdatCutter idat(Out);
    WriteZlibHeader(idat, Level);
    uLong adler = 1;
    BlockDeflater blocks(Picture, {Level, Matches}, Threads);
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
        Block& block = blocks.Wait(i);
        if (!block.Error.empty())
            throw PictureError("PNG compression error: " + block.Error);
        idat.Add(block.Deflated.data(), block.Deflated.size());
        adler = adler32_combine(adler, block.Adler, static_cast<z_off_t>(block.FilteredBytes));
        block.Deflated = {};
        if (Progress)
            Progress(block.FirstRow + block.Rows);
    }
    WriteAdler(idat, adler);
    idat.Finish();
    png_chunks::WriteChunk(Out, "IEND", nullptr, 0);
}
