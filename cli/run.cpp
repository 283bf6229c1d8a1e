#include "cli/run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "input/picture_error.h"
#include "input/picture_format.h"
#include "input/picture_rows.h"
#include "cli/inputs.h"
#include "cli/interrupt_paths.h"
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
#include "platform/os_error.h"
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
// blank: white, or black when the picture is drawn with an inverted ramp, for
// a dark background (-i, or a terminal that says it is dark).
DecodeOptions DecodeOptionsOf(const Options& options, const PictureStyle& style) {
  DecodeOptions decode;
  decode.max_pixels = options.max_pixels;
  decode.background = style.map.inverted() ? RgbColor{0, 0, 0} : RgbColor{255, 255, 255};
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
      // Nobody types a picture: waiting for one would look like a hang.
      WriteError(std::string(kProgramName) +
                 ": standard input is a terminal; pipe a picture in (tessark - < cat.bmp) or "
                 "name a FILE\n");
      return kExitUsage;
    }
    if (options_.color != ColorWhen::kNever && !options_.html && !options_.stats) {
      EnableTerminalColor();
    }
    if (options_.files_from && *options_.files_from == kStandardStreamName &&
        StandardInputIsTerminal()) {
      WriteError(std::string(kProgramName) +
                 ": standard input is a terminal; pipe the list of names in (find . -print0 | "
                 "tessark -0 --files-from -)\n");
      return kExitUsage;
    }
    // -o names one output; a folder would give it many.
    if (options_.output && files.size() == 1 && IsFolder(files.front())) {
      WriteError(std::string(kProgramName) + ": -o names one output, but " + files.front() +
                 " is a folder\nRun 'tessark --help' for more information.\n");
      return kExitUsage;
    }
    RemoveStagedFilesOnInterrupt();
    started_ = Seconds();
    streaming_ = options_.files_from.has_value() || std::any_of(files.begin(), files.end(), IsFolder);

    // -o naming one of our own descriptors (/dev/stdout, /dev/fd/3) is
    // written through that descriptor, as the shell opened it.
    if (options_.output && !options_.stats) output_descriptor_ = OwnDescriptorNamed(*options_.output);
    // The inputs named on the command line are known from the start: no
    // output may be one of them, earlier or later. Several inputs may write
    // standard output in turn, but no named output may be the file behind it.
    for (const std::string& file : files) {
      const std::optional<FileId> id =
          file == kStandardStreamName ? FileIdOfStandardInput() : FileIdOf(file);
      if (id) input_ids_.emplace(KeyOf(*id), file == kStandardStreamName ? kStandardInputTitle : file);
      const bool to_stdout =
          !options_.stats && (options_.output ? *options_.output == kStandardStreamName
                                              : file == kStandardStreamName);
      if (to_stdout && !first_to_stdout_) {
        first_to_stdout_ = file == kStandardStreamName ? kStandardInputTitle : file;
        stdout_file_ = FileIdOfDescriptor(kStandardOutputDescriptor);
      }
    }

    // The inputs are reached a chunk at a time, in order: each is told by
    // its content and claims its output as it is reached (an input whose
    // output an earlier one holds is refused then), and the chunk converts,
    // on several threads in a batch, before the next is read. So a list of
    // any length takes the memory of one chunk and of the claims.
    InputRequest request;
    request.files = files;
    request.list = options_.files_from;
    request.null_separated = options_.null_separated;
    request.recursive = options_.recursive;
    request.follow_links = options_.follow_links;
    Inputs inputs(std::move(request));
    std::vector<Job> chunk;
    // One at a time (-j 1, --stats), each input converts as it is reached,
    // so that its messages come in the inputs' order.
    const bool one_by_one = options_.stats || options_.jobs == 1;
    for (bool more = true; more;) {
      chunk.clear();
      while (chunk.size() < (one_by_one ? 1 : kChunkFiles)) {
        std::optional<InputItem> item = inputs.Next();
        if (!item) {
          more = false;
          break;
        }
        ++reached_;
        if (std::optional<Job> job = Prepare(*item)) chunk.push_back(std::move(*job));
      }
      ConvertChunk(chunk);
    }
    progress_.Clear();
    ReportBatch(inputs.links_not_followed());
    return all_converted_.load() ? kExitConverted : kExitSomeFailed;
  }

 private:
  // Each job stages one file at a time, and every staged file's temporary
  // name must find a slot to be removed should an interrupt come.
  static_assert(InterruptPaths::kSlots >= kMaxJobs);

  unsigned JobsFor(std::size_t files) const {
    // One file is one job, without asking the system how many processors
    // there are (a file of its to read).
    if (files == 1) return 1;
    unsigned jobs = options_.jobs;
    if (jobs == 0) {
      jobs = DefaultJobs(std::thread::hardware_concurrency());
    }
    return static_cast<unsigned>(std::min<std::size_t>(jobs, files));
  }

  // One input to convert: its name in messages, where its text goes (none:
  // standard output or nowhere), its place among the inputs reached.
  struct Job {
    std::string path;
    std::string name;
    std::optional<std::string> target;
    std::size_t index = 0;
  };

  // How many inputs are read, told and claimed ahead of their conversion.
  static constexpr std::size_t kChunkFiles = 4096;

  static bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return path != kStandardStreamName && std::filesystem::is_directory(path, ignored);
  }

  // A failure of one input, a whole line.
  void Report(const std::string& line) {
    const std::lock_guard<std::mutex> lock(console_lock_);
    progress_.Clear();
    WriteError(line);
    all_converted_.store(false);
    progress_.SetFailures(++failed_);
  }

  // The input as it is reached: a failure of its own, a file of a walk that
  // is no picture (skipped), or a picture whose output is claimed for it
  // unless an earlier input holds that output.
  std::optional<Job> Prepare(const InputItem& item) {
    if (!item.failure.empty()) {
      Report(FailureLine(item.path, item.failure));
      return std::nullopt;
    }
    if (item.found && !item.regular) {
      ++skipped_;
      return std::nullopt;
    }
    Job job;
    job.path = item.path;
    const bool from_stdin = item.path == kStandardStreamName;
    job.name = from_stdin ? std::string(kStandardInputTitle) : item.path;
    job.index = reached_;
    bool skip = false;
    try {
      Guard(job.name, [&] {
        // Told by content before its output is claimed, so that a text file
        // among the pictures (an earlier run's output) never claims one: in
        // a walk it is skipped, named it is refused as what it is. A pipe
        // named is read once only, by the conversion.
        if (!from_stdin && item.regular) {
          const std::unique_ptr<ByteSource> source = OpenInputFile(item.path);
          if (SniffPictureFormat(*source) == PictureFormat::kUnknown) {
            if (item.found) {
              skip = true;
              return;
            }
            RefusePicture(PictureFault::kNotPicture, "");
          }
        }
        job.target = TargetOf(item);
        if (job.target && options_.output_dir) MakeFolderOf(*job.target);
      });
    } catch (const FileFailure& failure) {
      Report(failure.line);
      return std::nullopt;
    }
    if (skip) {
      ++skipped_;
      return std::nullopt;
    }
    // An input that an earlier one's output replaces (found in a walk or a
    // list, after that output was claimed) is not read while it is written.
    const std::optional<FileId> own =
        from_stdin ? FileIdOfStandardInput() : FileIdOf(item.path);
    if (own) {
      if (const auto writer = output_ids_.find(KeyOf(*own)); writer != output_ids_.end()) {
        Report(FailureLine(job.name, "the output of " + writer->second +
                                         " replaces it; not converted"));
        return std::nullopt;
      }
    }
    if (job.target && !Claim(job, own)) return std::nullopt;
    if (own) input_ids_.emplace(KeyOf(*own), job.name);
    return job;
  }

  // Claims the job's output, compared where its links lead (which is where
  // the text goes): refused when an earlier input holds it, when it is the
  // file behind standard output that an input writes too, or when it is
  // another input (its own input is refused as it converts).
  bool Claim(const Job& job, const std::optional<FileId>& own) {
    std::string written = *job.target;
    if (output_descriptor_) {
      written = "/dev/fd/" + std::to_string(*output_descriptor_);
    } else {
      try {
        written = FollowLinks(*job.target);
      } catch (const CFileException&) {
        // A loop or an unreadable link: the conversion reports it.
      }
    }
    if (const std::optional<std::string> holder = claims_.Claim(written, job.name)) {
      Report(FailureLine(job.name, SameOutputCause(job.name, *holder, *job.target)));
      return false;
    }
    const std::optional<FileId> output =
        output_descriptor_ ? FileIdOfDescriptor(*output_descriptor_) : FileIdOf(*job.target);
    if (!output) return true;
    if (stdout_file_ && *output == *stdout_file_) {
      Report(FailureLine(job.name, "same output as " + *first_to_stdout_));
      return false;
    }
    if (!(own && *own == *output)) {
      if (const auto input = input_ids_.find(KeyOf(*output)); input != input_ids_.end()) {
        Report(FailureLine(job.name, "the output " + *job.target + " would overwrite the input " +
                                         input->second + "; not converted"));
        return false;
      }
      // The inputs of a walk or a list are not all known yet: an output that
      // is a picture already (a link leading to one) may be one of them, to
      // be reached later, and is left alone.
      if (streaming_ && !output_descriptor_ && IsPictureFile(written)) {
        Report(FailureLine(job.name, "the output " + *job.target + " is the picture " + written +
                                         "; not converted"));
        return false;
      }
    }
    output_ids_.emplace(KeyOf(*output), job.name);
    return true;
  }

  // Whether `path` is a regular file whose first bytes are a picture's.
  static bool IsPictureFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    try {
      const std::unique_ptr<ByteSource> source = OpenInputFile(path);
      return SniffPictureFormat(*source) != PictureFormat::kUnknown;
    } catch (const CFileException&) {
      return false;  // unreadable: the conversion reports what it meets
    }
  }

  static std::pair<std::uint64_t, std::uint64_t> KeyOf(const FileId& id) {
    return {id.volume, id.file};
  }

  // "same output as a.png (a.txt)", and how to keep both where the two
  // differ in their extensions only.
  std::string SameOutputCause(const std::string& name, const std::string& holder,
                              const std::string& target) const {
    std::string cause = "same output as " + holder;
    const std::string_view own_name = FileNameOf(name);
    const std::string_view holder_name = FileNameOf(holder);
    // Only names that differ in their extensions alone are kept apart by
    // them; not the same file twice, two of one name under --output-dir, or
    // texts that one link makes one.
    if (options_.keep_extension || own_name == holder_name ||
        FileTitleOf(own_name) != FileTitleOf(holder_name) || NameOneFile(name, holder)) {
      return cause;
    }
    const std::string_view target_name = FileNameOf(target);
    const std::string_view extension = target_name.substr(target_name.rfind('.'));
    cause += " (" + std::string(target_name) + "); --keep-extension keeps both (" +
             std::string(own_name) + std::string(extension) + ", " + std::string(holder_name) +
             std::string(extension) + ")";
    return cause;
  }

  // The folders of an output under --output-dir, made as its input is
  // reached (so that its claim is judged by the folder's identity).
  static void MakeFolderOf(const std::string& target) {
    const std::string folder = target.substr(0, target.size() - FileNameOf(target).size());
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) ThrowOsError("mkdir", error.value(), folder);
  }

  void ConvertChunk(const std::vector<Job>& chunk) {
    if (chunk.empty()) return;
    // Reports on standard output (--stats) keep the order of the files.
    const unsigned jobs = options_.stats ? 1 : JobsFor(chunk.size());
    buffer_bytes_ = std::clamp(kBufferBudget / jobs, kMinBufferBytes, kMaxBufferBytes);
    if (jobs <= 1) {
      for (const Job& job : chunk) ConvertGuarded(job);
    } else {
      // Each file on one thread; the threads take the next file in turn.
      batch_ = true;
      WorkQueue queue(chunk.size());
      queue.Run(jobs - 1, [this, &chunk](std::size_t i, unsigned) { ConvertGuarded(chunk[i]); });
    }
  }

  // Converts one input; a failure is reported as one whole line.
  void ConvertGuarded(const Job& job) noexcept {
    try {
      ConvertOne(job.path, job.target, job.index, reached_);
      converted_.fetch_add(1);
    } catch (const FileFailure& failure) {
      try {
        Report(failure.line);
      } catch (...) {
        all_converted_.store(false);
      }
    } catch (...) {
      // Guard turns every failure of a conversion into a FileFailure; what
      // is left (memory for the message itself) still fails the run.
      all_converted_.store(false);
    }
  }

  // At the end of a batch (more than one input, or a folder or a list), on
  // a terminal or with -v: one line of what it did. Nothing otherwise, so
  // that scripts see what they saw before.
  void ReportBatch(std::size_t links_not_followed) {
    const bool batch = reached_ > 1 || options_.files_from ||
                       std::any_of(options_.files.begin(), options_.files.end(), IsFolder);
    if (!batch || !(options_.verbose || IsTerminal(StandardStream::kError))) return;
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", Seconds() - started_);
    std::string line = std::string(kProgramName) + ": " + std::to_string(converted_.load()) +
                       " converted, " + std::to_string(skipped_) + " skipped (not pictures), " +
                       std::to_string(failed_) + " failed";
    if (links_not_followed > 0) {
      line += ", " + std::to_string(links_not_followed) + " links to folders not followed";
    }
    line += ", in " + std::string(time) + "\n";
    WriteError(line);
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

  // Where the text of an input goes: nowhere (--stats) or standard output
  // (both nothing here), or the file named: beside the input, or under
  // --output-dir at the input's place below its argument.
  std::optional<std::string> TargetOf(const InputItem& item) const {
    if (options_.stats) return std::nullopt;
    if (options_.output) {
      if (*options_.output == kStandardStreamName) return std::nullopt;
      return *options_.output;
    }
    if (item.path == kStandardStreamName) return std::nullopt;
    const std::string base = options_.output_dir ? JoinPath(*options_.output_dir, item.below)
                                                 : item.path;
    const std::string_view file_name = FileNameOf(base);
    std::string target =
        MakeOutputPath(base, file_name, options_.keep_extension ? file_name : FileTitleOf(file_name));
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
      DecodeOptions decode = DecodeOptionsOf(options_, style);
      decode.memory = &memory;
      if (!options_.exact_scale) {
        decode.scaled_size = [&](PictureSize shown) {
          look = LookOf(shown, options_, env_, to_stdout, style);
          return look->size.value_or(shown);
        };
      }
      const std::unique_ptr<RowSource> picture = OpenPictureRows(*source, decode);
      if (!look) {
        look = LookOf({picture->width(), picture->height()}, options_, env_, to_stdout, style);
      }
      LookRows rows(*picture, *look);
      FitPage(options_, rows.rows().width(), style);
      {
        const std::lock_guard<std::mutex> lock(console_lock_);
        progress_.StartFile(name, index, count, rows.rows().height());
      }
      // In a batch on several threads the line shows which file is started;
      // the rows of one file are followed only when it is the only one.
      ConvertOptions convert;
      // A batch keeps the processors busy with its files: one thread a
      // picture; else the picture's own share (core's default).
      if (batch_) convert.threads = 1;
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
        if (options_.verbose) {
          const std::lock_guard<std::mutex> lock(console_lock_);
          progress_.Clear();
          WriteError(std::string(kProgramName) + ": wrote " + *target + "\n");
        }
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
  std::optional<int> output_descriptor_;  // the descriptor that -o names, if it names one
  OutputClaims claims_;
  // The files of the inputs so far (all named on the command line, and those
  // reached), and of the outputs claimed that exist, each with its input.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> input_ids_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> output_ids_;
  std::optional<std::string> first_to_stdout_;  // the first input written to standard output
  std::optional<FileId> stdout_file_;           // the file behind standard output, then
  bool streaming_ = false;   // inputs from a walk or a list: not all known at the start
  std::size_t reached_ = 0;  // inputs reached so far
  std::size_t skipped_ = 0;  // files of walks that are no pictures
  std::size_t failed_ = 0;   // failure lines, under console_lock_
  std::atomic<std::size_t> converted_{0};
  double started_ = 0;
};

}  // namespace

int RunConversions(const Options& options) { return Converter(options).Run(); }

}  // namespace tessark
