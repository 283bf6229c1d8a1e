#include "cli/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "input/picture_rows.h"
#include "cli/look.h"
#include "cli/output_claims.h"
#include "cli/printable_name.h"
#include "cli/progress.h"
#include "cli/refusal.h"
#include "cli/staged_file.h"
#include "cli/stats.h"
#include "core/char_map.h"
#include "core/convert.h"
#include "core/memory_budget.h"
#include "core/output_buffer.h"
#include "core/work_queue.h"
#include "platform/output_path.h"
#include "platform/console.h"
#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/file_source.h"
#include "platform/output_target.h"
#include "platform/path_name.h"

namespace tessark {
namespace {

constexpr const char kStandardInputTitle[] = "standard input";

// What the read and write buffers of all files being converted at once
// may take together: each of N files gets a share, at most 1 MiB a buffer
// (one picture on six threads takes about 4 MiB of it).
constexpr std::size_t kBufferBudget = std::size_t{16} << 20;
constexpr std::size_t kMinBufferBytes = std::size_t{64} << 10;
constexpr std::size_t kMaxBufferBytes = std::size_t{1} << 20;

class StandardOutputSink final : public ByteSink {
 public:
  void Put(const char* data, std::size_t size) override {
    WriteStandard(StandardStream::kOutput, data, size);
  }
};

// Text for one of the process's own descriptors, named by -o (/dev/stdout,
// /dev/fd/3): written through it, at its position and in its mode.
class DescriptorSink final : public ByteSink {
 public:
  DescriptorSink(int descriptor, std::string name) : descriptor_(descriptor), name_(std::move(name)) {}
  void Put(const char* data, std::size_t size) override {
    WriteToDescriptor(descriptor_, data, size, name_);
  }

 private:
  int descriptor_;
  std::string name_;
};

class StagedFileSink final : public ByteSink, public OffsetSink {
 public:
  explicit StagedFileSink(StagedFile& file) : file_(file) {}
  void Put(const char* data, std::size_t size) override { file_.Write(data, size); }
  void PutAt(const char* data, std::size_t size, std::uint64_t offset) override {
    file_.WriteAt(data, size, offset);
  }

 private:
  StagedFile& file_;
};

void WriteError(std::string_view text) {
  try {
    WriteStandard(StandardStream::kError, text.data(), text.size());
  } catch (const CFileException&) {
    // Nowhere left to report to.
  }
}

// Coloured text on its way to standard output: an interrupt meanwhile
// ends the terminal's colour too.
class ColorResetOnInterrupt {
 public:
  explicit ColorResetOnInterrupt(bool armed) { ArmColorResetOnInterrupt(armed); }
  ~ColorResetOnInterrupt() { ArmColorResetOnInterrupt(false); }
  ColorResetOnInterrupt(const ColorResetOnInterrupt&) = delete;
  ColorResetOnInterrupt& operator=(const ColorResetOnInterrupt&) = delete;
};

// "tessark: <name>: <cause>", a line of its own: control characters (a
// line break, an escape sequence) in a file name are written as escapes,
// so that a name never breaks the line nor reaches a terminal raw.
std::string FailureLine(std::string_view name, std::string_view cause) {
  return std::string(kProgramName) + ": " + PrintableName(name) + ": " + PrintableName(cause) +
         "\n";
}

// A failure of one file, already in words.
struct FileFailure {
  std::string line;
};

// What the whole-picture buffers of the files converted at once may take
// together: one picture's worst case, 8 bytes a pixel at the pixel bound,
// and 64 MiB more. However many files run at once, and however many threads
// they run on, they share it (core/memory_budget.h).
std::uint64_t PictureMemoryOf(const Options& options) {
  constexpr std::uint64_t kMore = std::uint64_t{64} << 20;
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  return options.max_pixels > (kMost - kMore) / 8 ? kMost : 8 * options.max_pixels + kMore;
}

// Transparency is composited over the paper's colour, so that it comes out
// blank: white, or black when the ramp is inverted.
DecodeOptions DecodeOptionsOf(const Options& options) {
  DecodeOptions decode;
  decode.max_pixels = options.max_pixels;
  decode.background = options.invert ? RgbColor{0, 0, 0} : RgbColor{255, 255, 255};
  decode.orient = !options.no_orient;
  return decode;
}

[[noreturn]] void Fail(std::string_view name, std::string_view cause) {
  throw FileFailure{FailureLine(name, cause)};
}

class Converter {
 public:
  explicit Converter(const Options& options)
      : options_(options),
        env_(LookEnvironment::OfThisProcess()),
        picture_memory_(PictureMemoryOf(options)),
        map_(options.ramp, options.invert),
        progress_([](std::string_view text) { WriteError(text); }, &Seconds,
                  ShowProgress(options)) {}

  int Run() {
    const std::vector<std::string>& files = options_.files;
    if (std::find(files.begin(), files.end(), kStandardStreamName) != files.end() &&
        StandardInputIsTerminal()) {
      // Nobody types a bitmap: waiting for one would look like a hang.
      WriteError(std::string(kProgramName) +
                 ": standard input is a terminal; pipe a bitmap in (tessark - < cat.bmp) or "
                 "name a FILE\n");
      return kExitUsage;
    }
    if (options_.color != ColorWhen::kNever && !options_.html && !options_.stats) {
      EnableTerminalColor();
    }
    RemoveStagedFilesOnInterrupt();
    const std::size_t count = files.size();

    // -o naming one of our own descriptors (/dev/stdout, /dev/fd/3) is
    // written through that descriptor, as the shell opened it.
    if (options_.output && !options_.stats) output_descriptor_ = OwnDescriptorNamed(*options_.output);

    // Before anything converts, and before any thread starts: an output
    // that an earlier input already claims would be written twice, the
    // first text lost; an output that is another input of the batch would
    // replace that input before (or while) it is read. Outputs are compared
    // where their links lead, which is where the text goes.
    targets_.reserve(count);
    for (const std::string& file : files) targets_.push_back(TargetOf(file));
    std::vector<std::optional<std::string>> written(count);
    for (std::size_t i = 0; i < count; ++i) {
      if (!targets_[i]) continue;
      written[i] = *targets_[i];
      if (output_descriptor_) {
        written[i] = "/dev/fd/" + std::to_string(*output_descriptor_);
        continue;
      }
      try {
        written[i] = FollowLinks(*targets_[i]);
      } catch (const CFileException&) {
        // A loop or an unreadable link: the conversion reports it.
      }
    }
    shared_ = FindSharedOutputs(written);
    std::vector<std::optional<FileId>> inputs(count);
    for (std::size_t i = 0; i < count; ++i) {
      inputs[i] = files[i] == kStandardStreamName ? FileIdOfStandardInput() : FileIdOf(files[i]);
    }
    // Several inputs may write standard output in turn, but no named output
    // may be the file behind it.
    const std::optional<std::size_t> first_to_stdout = FirstToStandardOutput();
    const std::optional<FileId> stdout_file =
        first_to_stdout ? FileIdOfDescriptor(kStandardOutputDescriptor) : std::nullopt;
    for (std::size_t i = 0; i < count; ++i) {
      if (shared_[i] || !targets_[i]) continue;
      const std::optional<FileId> output =
          output_descriptor_ ? FileIdOfDescriptor(*output_descriptor_) : FileIdOf(*targets_[i]);
      if (!output) continue;
      if (stdout_file && *output == *stdout_file) {
        shared_[i] = *first_to_stdout;
        continue;
      }
      for (std::size_t j = 0; j < count; ++j) {
        if (j == i || !inputs[j] || *inputs[j] != *output) continue;
        refused_.resize(count);
        refused_[i] = j;
        break;
      }
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (shared_[i]) {
        WriteError(FailureLine(files[i], "same output as " + files[*shared_[i]]));
        all_converted_.store(false);
      } else if (i < refused_.size() && refused_[i]) {
        WriteError(FailureLine(files[i], "the output " + *targets_[i] +
                                             " would overwrite the input " +
                                             files[*refused_[i]] + "; not converted"));
        all_converted_.store(false);
      }
    }

    // Reports on standard output (--stats) keep the order of the files.
    const unsigned jobs = options_.stats ? 1 : JobsFor(count);
    buffer_bytes_ = std::clamp(kBufferBudget / jobs, kMinBufferBytes, kMaxBufferBytes);
    if (jobs <= 1) {
      for (std::size_t i = 0; i < count; ++i) ConvertGuarded(i);
    } else {
      // Each file on one thread; the threads take the next file in turn.
      batch_ = true;
      WorkQueue queue(count);
      queue.Run(jobs - 1, [this](std::size_t i, unsigned) { ConvertGuarded(i); });
    }
    progress_.Clear();
    return all_converted_.load() ? kExitConverted : kExitSomeFailed;
  }

 private:
  unsigned JobsFor(std::size_t files) const {
    unsigned jobs = options_.jobs;
    if (jobs == 0) {
      jobs = DefaultJobs(std::thread::hardware_concurrency());
    }
    return static_cast<unsigned>(std::min<std::size_t>(jobs, files));
  }

  // Converts file `i`, unless an earlier one claims its output; a failure
  // is reported as one whole line.
  void ConvertGuarded(std::size_t i) noexcept {
    if (shared_[i] || (i < refused_.size() && refused_[i])) return;
    try {
      ConvertOne(options_.files[i], targets_[i], i + 1, options_.files.size());
    } catch (const FileFailure& failure) {
      const std::lock_guard<std::mutex> lock(console_lock_);
      progress_.Clear();
      WriteError(failure.line);
      all_converted_.store(false);
    } catch (...) {
      // Guard turns every failure of a conversion into a FileFailure; what
      // is left (memory for the message itself) still fails the run.
      all_converted_.store(false);
    }
  }

  // The first input whose text goes to standard output, if any.
  std::optional<std::size_t> FirstToStandardOutput() const {
    if (options_.stats) return std::nullopt;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
      if (!targets_[i]) return i;
    }
    return std::nullopt;
  }

  // On a terminal, unless the picture itself goes to that terminal, where
  // the progress line would land in the middle of it.
  static bool ShowProgress(const Options& options) {
    if (!IsTerminal(StandardStream::kError)) return false;
    const bool to_stdout =
        !options.stats &&
        ((options.output && *options.output == kStandardStreamName) ||
         (!options.output && std::find(options.files.begin(), options.files.end(),
                                       kStandardStreamName) != options.files.end()));
    return !(to_stdout && IsTerminal(StandardStream::kOutput));
  }

  static double Seconds() {
    using std::chrono::steady_clock;
    return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
  }

  // Turns whatever a conversion step throws into a FileFailure.
  template <typename Step>
  static auto Guard(std::string_view name, Step&& step) -> decltype(step()) {
    try {
      return step();
    } catch (const FileFailure&) {
      throw;
    } catch (const CFileException& e) {
      Fail(e.file_name().empty() ? name : std::string_view(e.file_name()), FileErrorText(e));
    } catch (const std::bad_alloc&) {
      Fail(name, "out of memory");
    } catch (const PictureError& e) {
      Fail(name, RefusalText(e));
    } catch (const std::exception& e) {
      Fail(name, e.what());
    }
  }

  // Where the text of `file` goes: nowhere (--stats) or standard output
  // (both nothing here), or the file named.
  std::optional<std::string> TargetOf(const std::string& file) const {
    if (options_.stats) return std::nullopt;
    if (options_.output) {
      if (*options_.output == kStandardStreamName) return std::nullopt;
      return *options_.output;
    }
    if (file == kStandardStreamName) return std::nullopt;
    const std::string_view file_name = FileNameOf(file);
    std::string target = MakeOutputPath(file, file_name, FileTitleOf(file_name));
    // A page is named as a page: cat.bmp gives cat.html.
    if (options_.html) target.replace(target.size() - 4, 4, ".html");
    return target;
  }

  void ConvertOne(const std::string& file, const std::optional<std::string>& target,
                  std::size_t index, std::size_t count) {
    const bool from_stdin = file == kStandardStreamName;
    const std::string name = from_stdin ? std::string(kStandardInputTitle) : file;
    const bool to_stdout = !options_.stats && !target;
    Guard(name, [&] {
      // Before the picture, so that its grants go back before the account.
      MemoryBudget::Account memory(picture_memory_);
      const std::unique_ptr<ByteSource> source =
          from_stdin ? OpenStandardInput() : OpenInputFile(file);
      if (target && output_descriptor_) {
        RefuseOwnInputBehind(name, from_stdin, file, *output_descriptor_, *target);
      } else if (target) {
        RefuseOwnInput(name, from_stdin, file, *target);
      } else if (to_stdout) {
        RefuseOwnInputBehind(name, from_stdin, file, kStandardOutputDescriptor,
                             "standard output");
      }
      PictureStyle style = StyleOf(
          options_, env_, map_, to_stdout,
          from_stdin ? std::string(kStandardInputTitle) : std::string(FileNameOf(file)));
      // The look follows the picture's own size, which a decoder that
      // shrinks the picture is told first: the text is the same size
      // whether it shrinks or not.
      std::optional<PictureLook> look;
      DecodeOptions decode = DecodeOptionsOf(options_);
      decode.memory = &memory;
      if (!options_.exact_scale) {
        decode.scaled_size = [&](PictureSize shown) {
          look = LookOf(shown, options_, env_, to_stdout, style);
          return look->size.value_or(shown);
        };
      }
      const std::unique_ptr<RowSource> picture = OpenPictureRows(*source, decode);
      if (!look) look = LookOf({picture->width(), picture->height()}, options_, env_, to_stdout, style);
      LookRows rows(*picture, *look);
      FitPage(options_, rows.rows().width(), style);
      {
        const std::lock_guard<std::mutex> lock(console_lock_);
        progress_.StartFile(name, index, count, rows.rows().height());
      }
      // In a batch on several threads the line shows which file is started;
      // the rows of one file are followed only when it is the only one.
      ConvertOptions convert;
      convert.threads = batch_ ? 1 : kPictureThreads;
      convert.buffer_bytes = buffer_bytes_;
      if (!batch_) convert.observers.progress = [this](std::int32_t done) { progress_.RowsDone(done); };
      if (options_.stats) {
        ReportStats(name, rows, style, convert);
      } else if (!target) {
        StandardOutputSink sink;
        TextOutput output{sink};
        const ColorResetOnInterrupt reset(style.color.has_value() && !style.html);
        ConvertPicture(rows, style, output, convert);
      } else if (output_descriptor_) {
        DescriptorSink sink(*output_descriptor_, *target);
        TextOutput output{sink};
        const ColorResetOnInterrupt reset(*output_descriptor_ == kStandardOutputDescriptor &&
                                          style.color.has_value() && !style.html);
        ConvertPicture(rows, style, output, convert);
      } else {
        StagedFile staged(*target);
        StagedFileSink sink(staged);
        TextOutput output{sink, staged.direct() ? nullptr : &sink,
                          [&staged](std::uint64_t size) { return staged.Preallocate(size); }};
        ConvertPicture(rows, style, output, convert);
        staged.Commit();
      }
    });
  }

  // --stats: the picture written nowhere, its steps counted, the report on
  // standard output.
  void ReportStats(const std::string& name, LookRows& rows, const PictureStyle& style,
                   ConvertOptions convert) {
    CountingSink sink;
    TextOutput output{sink};
    StepCounter counter(style.map.steps());
    convert.observers.steps = &counter;
    const Converted done = ConvertPicture(rows, style, output, convert);
    const std::string report = FormatStats(name, done.size, style.map, counter.counts(), done.bytes);
    const std::lock_guard<std::mutex> lock(console_lock_);
    progress_.Clear();
    Guard("standard output",
          [&] { WriteStandard(StandardStream::kOutput, report.data(), report.size()); });
  }

  // The output must never replace the file being converted: the same name
  // (cat.txt gives cat.txt) or another name of the same file (a link, or a
  // case variant where names ignore case).
  static void RefuseOwnInput(const std::string& name, bool from_stdin, const std::string& file,
                             const std::string& target) {
    const std::optional<FileId> input = from_stdin ? FileIdOfStandardInput() : FileIdOf(file);
    const std::optional<FileId> output = FileIdOf(target);
    if ((!from_stdin && target == file) || (input && output && *input == *output)) {
      Fail(name, "the output " + target + " would overwrite the input; not converted");
    }
  }

  // Standard output written through a descriptor (-o - and -o /dev/stdout)
  // must not be the file being converted either (`1<>cat.bmp`).
  static void RefuseOwnInputBehind(const std::string& name, bool from_stdin,
                                   const std::string& file, int descriptor,
                                   const std::string& output_name) {
    const std::optional<FileId> output = FileIdOfDescriptor(descriptor);
    if (!output) return;
    const std::optional<FileId> input = from_stdin ? FileIdOfStandardInput() : FileIdOf(file);
    if (input && *input == *output) {
      Fail(name, "the output " + output_name + " would overwrite the input; not converted");
    }
  }

  static constexpr int kStandardOutputDescriptor = 1;

  const Options& options_;
  LookEnvironment env_;
  MemoryBudget picture_memory_;  // shared by the files converted at once
  CharMap map_;
  Progress progress_;
  std::size_t buffer_bytes_ = kMaxBufferBytes;  // per buffer of one file
  bool batch_ = false;                          // files converted on several threads
  std::mutex console_lock_;                     // for the progress line and messages
  std::atomic<bool> all_converted_{true};
  // Per file, set before any conversion: its output (if a file), and the
  // earlier file that claims the same output.
  std::vector<std::optional<std::string>> targets_;
  std::vector<std::optional<std::size_t>> shared_;
  // Per file (empty when none is): the other input its output would replace.
  std::vector<std::optional<std::size_t>> refused_;
  std::optional<int> output_descriptor_;  // the descriptor that -o names, if it names one
};

}  // namespace

int RunConversions(const Options& options) { return Converter(options).Run(); }

}  // namespace tessark
