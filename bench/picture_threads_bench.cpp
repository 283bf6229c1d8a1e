// How one large picture's conversion scales with threads: a 24-bit BMP on
// disk (4000 x 4000, or TESSARK_BENCH_SIDE) converted to a new file beside
// it as the tool converts it (space set aside, bands written at their
// offsets), on 1, 2, 3, 4, 6 and 8 threads, as ratios to one thread in the
// same rounds. In one process the buffers are touched once for all the
// rounds, so the tool's own cap (core/picture_threads.h) also comes from
// whole runs of it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "input/bmp_decoder.h"
#include "input/bmp_rows.h"
#include "core/picture_threads.h"
#include "core/fixed_rows_writer.h"
#include "core/picture_threads.h"
#include "platform/file_source.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

std::int32_t Side() {
  const char* side = std::getenv("TESSARK_BENCH_SIDE");
  return side != nullptr ? std::atoi(side) : 4000;
}

// The input file, written once, row by row, bottom-up, removed at exit.
struct Input {
  Input()
      : folder(fs::temp_directory_path() /
               ("tessark-threads-bench-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
    path = folder / "in.bmp";
    const std::int32_t side = Side();
    const std::uint32_t row_bytes = (3u * static_cast<std::uint32_t>(side) + 3) / 4 * 4;
    std::vector<char> header(54, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i)
        header[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    header[0] = 'B', header[1] = 'M';
    put(2, 54 + row_bytes * static_cast<std::uint32_t>(side));
    put(10, 54), put(14, 40), put(18, static_cast<std::uint32_t>(side)),
        put(22, static_cast<std::uint32_t>(side));
    header[26] = 1, header[28] = 24;
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> row(row_bytes, 0);
    for (std::int32_t y = 0; y < side; ++y) {
      for (std::int32_t x = 0; x < side; ++x) {
        const auto i = static_cast<std::size_t>(3 * x);
        row[i] = static_cast<char>(x + y), row[i + 1] = static_cast<char>(x * 3),
        row[i + 2] = static_cast<char>(y * 5);
      }
      out.write(row.data(), static_cast<std::streamsize>(row.size()));
    }
  }
  ~Input() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
  fs::path path;
};

const Input& TheInput() {
  static const Input input;
  return input;
}

// A new file that takes bands at their offsets, its space set aside first,
// as the tool's output file does (the tool's also starts unnamed and gets
// its name once complete, which costs the same for every thread count).
class NewFileSink final : public OffsetSink {
 public:
  NewFileSink(const std::string& path, std::uint64_t size)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::runtime_error("cannot create " + path);
    (void)::posix_fallocate(fd_, 0, static_cast<off_t>(size));
  }
  ~NewFileSink() override { ::close(fd_); }
  NewFileSink(const NewFileSink&) = delete;
  NewFileSink& operator=(const NewFileSink&) = delete;
  void PutAt(const char* data, std::size_t size, std::uint64_t offset) override {
    while (size > 0) {
      const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
      if (n <= 0) throw std::runtime_error("write failed");
      data += n, size -= static_cast<std::size_t>(n), offset += static_cast<std::uint64_t>(n);
    }
  }

 private:
  int fd_;
};

void BM_PictureThreads(benchmark::State& state) {
  const Input& input = TheInput();
  const auto source = OpenInputFile(input.path.string());
  BmpRows rows{BmpImage(*source)};
  const CharMap map;
  const std::string target = (input.folder / "out.txt").string();
  FixedRowsOptions options;
  options.threads = static_cast<unsigned>(state.range(0));
  options.block_bytes = kPictureBlockBytes;  // as the tool reads
  for (auto _ : state) {
    fs::remove(target);  // a new file every time, as a first conversion makes
    NewFileSink sink(target, FixedTextBytes(rows, LineEnd::kCrLf));
    WriteFixedRows(rows, map, LineEnd::kCrLf, sink, options);
  }
  state.counters["MB_per_s_out"] =
      benchmark::Counter(static_cast<double>(FixedTextBytes(rows, LineEnd::kCrLf)) / 1e6,
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PictureThreads)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(6)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tessark

int main(int argc, char** argv) {
  return tessark::RunWithRatios(argc, argv, "BM_PictureThreads/1/real_time");
}
