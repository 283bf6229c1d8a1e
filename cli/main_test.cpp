// The tool run as a user runs it: the built program on small bitmaps in a
// temporary folder, checking its exit status, its error lines and the bytes
// it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/tool_test_support.h"
#include "input/pixel_limit.h"
#include "testing/memory_raster.h"
#include "core/picture_writer.h"
#include "testing/bmp_fixture.h"
#include "testing/test_files.h"
#include "testing/sanitizers.h"
#ifndef _WIN32
#include "testing/codec_fixtures.h"
#endif

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tessark {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
  long peak_kb = -1;  // the tool's peak resident memory, where the system tells it
};

// Writes a pipe's bytes as they are made; returns how many the tool took
// before it closed its end. POSIX only.
using Feeder = std::function<std::uint64_t(int fd)>;

enum class Input { kNone, kFile, kPipe, kTerminal };

#ifndef _WIN32
// Writes what the reader takes; false once it has closed its end (SIGPIPE
// is ignored for the test program, so that shows as EPIPE).
bool WriteToPipe(int fd, const char* p, std::size_t left) {
  ::signal(SIGPIPE, SIG_IGN);
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}
#endif

// Runs the tool in `dir` with `args`; standard input is empty, the file
// `stdin_file`, a pipe fed with that file's bytes, or (POSIX only) a
// terminal on which nothing is typed.
ToolRun RunTool(const fs::path& dir, const std::vector<std::string>& args,
                Input input = Input::kNone, const fs::path& stdin_file = {},
                const Feeder& feeder = {}) {
  const fs::path out_file = dir / ".." / (dir.filename().string() + ".stdout");
  const fs::path err_file = dir / ".." / (dir.filename().string() + ".stderr");
  const std::string pipe_bytes = input == Input::kPipe ? ReadAll(stdin_file) : std::string();
  ToolRun run;
#ifdef _WIN32
  (void)feeder;
  std::string command(1, '"');
  command.append(ToolPath().string()).append(1, '"');
  for (const std::string& a : args) {
    std::string quoted = "\"";
    std::size_t slashes = 0;
    for (char c : a) {
      if (c == '\\') {
        ++slashes;
      } else {
        if (c == '"') quoted.append(slashes + 1, '\\');
        slashes = 0;
      }
      quoted += c;
    }
    quoted.append(slashes, '\\');
    command += " " + quoted + "\"";
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const fs::path& p, bool write) {
    return CreateFileA(p.string().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = open(out_file, true);
  HANDLE err = open(err_file, true);
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE feed = INVALID_HANDLE_VALUE;
  if (input == Input::kFile) {
    in = open(stdin_file, false);
  } else if (input == Input::kPipe) {
    CreatePipe(&in, &feed, &inherit, 0);
    SetHandleInformation(feed, HANDLE_FLAG_INHERIT, 0);
  } else {
    in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      dir.string().c_str(), &startup, &process);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (started) {
    if (feed != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(feed, pipe_bytes.data(), static_cast<DWORD>(pipe_bytes.size()), &written, nullptr);
      CloseHandle(feed);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  } else if (feed != INVALID_HANDLE_VALUE) {
    CloseHandle(feed);
  }
#else
  int feed[2] = {-1, -1};
  if (input == Input::kPipe && ::pipe(feed) != 0) return run;
  // The terminal's far end is closed once the tool runs, so that a tool
  // that reads it anyway gets an error instead of waiting for ever.
  int terminal = -1;
  int terminal_end = -1;
  if (input == Input::kTerminal) {
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return run;
    terminal_end = ::open(::ptsname(terminal), O_RDONLY | O_NOCTTY);
    if (terminal_end < 0) return run;
  }
  const std::string tool = ToolPath().string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    int in = -1;
    if (input == Input::kFile) {
      in = ::open(stdin_file.c_str(), O_RDONLY);
    } else if (input == Input::kPipe) {
      in = feed[0];
      ::close(feed[1]);
    } else if (input == Input::kTerminal) {
      in = terminal_end;
    } else {
      in = ::open("/dev/null", O_RDONLY);
    }
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  if (input == Input::kTerminal) {
    ::close(terminal_end);
    ::close(terminal);
  }
  if (input == Input::kPipe) {
    ::close(feed[0]);
    if (feeder) {
      feeder(feed[1]);
    } else {
      WriteToPipe(feed[1], pipe_bytes.data(), pipe_bytes.size());
    }
    ::close(feed[1]);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  run.peak_kb = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  run.out = ReadAll(out_file);
  run.err = ReadAll(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return run;
}

class ToolTest : public ToolFolderTest {
 protected:
  ToolTest() : ToolFolderTest("tessark-cli-") {}
};

TEST_F(ToolTest, WritesTheTextBesideTheBitmapReplacingAnOldOne) {
  WriteAll(dir_ / "a.b.bmp", WriteBmp24(MemoryRaster(2, 1, {255, 255, 255})));
  WriteAll(dir_ / "pic.txt", std::string(100, 'x'));
  const ToolRun run = RunTool(dir_, {"pic.bmp", "a.b.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadAll(dir_ / "pic.txt"), kFixtureText);
  EXPECT_EQ(ReadAll(dir_ / "a.b.txt"), "  \r\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"a.b.bmp", "a.b.txt", "pic.bmp", "pic.txt"}));
}

struct OptionCase {
  std::vector<std::string> args;
  std::string out;
};

TEST_F(ToolTest, EachOptionOnStandardOutput) {
  const OptionCase cases[] = {
      {{"-o", "-", "pic.bmp"}, kFixtureText},
      {{"--lf", "-o", "-", "pic.bmp"}, "# XM\n/;.=\n"},
      {{"--invert", "-o", "-", "pic.bmp"}, " #=.\r\n+%MX\r\n"},
      {{"--ramp", "ab", "-o", "-", "pic.bmp"}, "abaa\r\nbbbb\r\n"},
      // Cells of two pixels, averaged in light: black and white give grey
      // 188, red and blue (188, 0, 188), and so on.
      {{"--width", "2", "--height", "2", "-o", "-", "pic.bmp"}, "=X\r\n;.\r\n"},
      // Two columns at aspect 2: 2 * 2 / (4 * 2) = 0.5 rows, rounded to 1.
      {{"-w", "2", "-o", "-", "pic.bmp"}, "==\r\n"},
      {{"-H", "1", "-a", "1", "-o", "-", "pic.bmp"}, "==\r\n"},
      {{"--color", "--colors=24bit", "--lf", "-o", "-", "pic.bmp"},
       "\x1b[38;2;0;0;0m#\x1b[38;2;255;255;255m \x1b[38;2;255;0;0mX\x1b[38;2;0;0;255mM\x1b[0m\n"
       "\x1b[38;2;128;128;128m/\x1b[38;2;0;255;0m;\x1b[38;2;255;255;0m.\x1b[38;2;0;255;255m="
       "\x1b[0m\n"},
  };
  for (const OptionCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += " " + a;
    SCOPED_TRACE(joined);
    const ToolRun run = RunTool(dir_, c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.bmp"});
}

TEST_F(ToolTest, LooksOnStandardOutput) {
  const OptionCase cases[] = {
      // Colour only when asked, and auto asks for a terminal.
      {{"--color=auto", "--lf", "-o", "-", "pic.bmp"}, "# XM\n/;.=\n"},
      {{"--color=never", "--lf", "-o", "-", "pic.bmp"}, "# XM\n/;.=\n"},
      // A bare --color before the file takes no value from it.
      {{"--lf", "--colors=16", "--color", "pic.bmp", "-o", "-"},
       "\x1b[30m#\x1b[97m "
       "\x1b[91mX\x1b[34mM\x1b[0m\n\x1b[90m/\x1b[92m;\x1b[93m.\x1b[96m=\x1b[0m\n"},
      // Half blocks: the two rows in one line.
      {{"-c", "--color-mode=blocks", "--colors=256", "--lf", "--ramp", "ab", "-o", "-", "pic.bmp"},
       "\x1b[38;5;16m\x1b[48;5;244m\xE2\x96\x80\x1b[38;5;231m\x1b[48;5;46m\xE2\x96\x80"
       "\x1b[38;5;196m\x1b[48;5;226m\xE2\x96\x80\x1b[38;5;21m\x1b[48;5;51m\xE2\x96\x80\x1b[0m\n"},
      // Midtones lighter: grey 128 becomes 180, "=" instead of "/".
      {{"--gamma", "2", "--lf", "-o", "-", "pic.bmp"}, "# XM\n=;.=\n"},
      // Black and white are there already: nothing to stretch.
      {{"--normalize", "--lf", "-o", "-", "pic.bmp"}, "# XM\n/;.=\n"},
      // Dithered on two steps: black and white stay pure, and the grey below
      // the dark red and blue takes their error ("bbbb" undithered).
      {{"--dither", "--ramp", "ab", "--lf", "-o", "-", "pic.bmp"}, "abaa\nabbb\n"},
  };
  for (const OptionCase& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += " " + a;
    SCOPED_TRACE(joined);
    const ToolRun run = RunTool(dir_, c.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(ToolTest, FitMakesAFileOf80By24AtMost) {
  // Four by two at aspect 2: 80 columns take 20 rows.
  const ToolRun run = RunTool(dir_, {"--fit", "--lf", "-o", "fit.txt", "pic.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string text = ReadAll(dir_ / "fit.txt");
  EXPECT_EQ(text.size(), 20u * 81u);
  EXPECT_EQ(text.substr(0, 81), std::string(20, '#') + std::string(20, ' ') + std::string(20, 'X') +
                                    std::string(20, 'M') + "\n");
  // -H gives the box's height.
  const ToolRun low = RunTool(dir_, {"--fit", "-H", "5", "--lf", "-o", "low.txt", "pic.bmp"});
  EXPECT_EQ(low.status, 0);
  EXPECT_EQ(ReadAll(dir_ / "low.txt").size(), 5u * 21u);
}

TEST_F(ToolTest, BadLookValuesAreUsageErrors) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--gamma", "0", "pic.bmp"},
                                             {"--gamma", "nan", "pic.bmp"},
                                             {"--color", "--colors", "7", "pic.bmp"},
                                             {"--color=sometimes", "pic.bmp"},
                                             {"--color", "--color-mode=dots", "pic.bmp"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const ToolRun run = RunTool(dir_, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tessark: ", 0), 0u) << run.err;
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.bmp"});
}

TEST_F(ToolTest, HtmlPage) {
  WriteAll(dir_ / "a&b.bmp", WriteBmp24(Fixture()));
  const ToolRun run = RunTool(dir_, {"--html", "--ramp", "<>", "a&b.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Named like the text file, as a page.
  const std::string page = ReadAll(dir_ / "a&b.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n", 0), 0u) << page;
  EXPECT_NE(page.find("<title>a&amp;b.bmp</title>"), std::string::npos) << page;
  EXPECT_NE(page.find("<pre>\r\n&lt;&gt;&lt;&lt;\r\n&gt;&gt;&gt;&gt;\r\n</pre>\r\n"),
            std::string::npos)
      << page;
}

TEST_F(ToolTest, StatsCountsAndWritesNothing) {
  const ToolRun run = RunTool(dir_, {"--stats", "pic.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("pic.bmp: 4 x 2 characters, 12 bytes of output\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("     0  \"#\"           1   12.5%\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    15  \" \"           1   12.5%\n"), std::string::npos) << run.out;
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.bmp"});
  const ToolRun html = RunTool(dir_, {"--stats", "--html", "--width", "2", "pic.bmp"});
  EXPECT_EQ(html.status, 0);
  EXPECT_NE(html.out.find("pic.bmp: 2 x 1 characters, "), std::string::npos) << html.out;
}

TEST_F(ToolTest, StandardInputFromAFileAndFromAPipe) {
  for (Input input : {Input::kFile, Input::kPipe}) {
    const ToolRun run = RunTool(dir_, {"-"}, input, dir_ / "pic.bmp");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, kFixtureText);
  }
  const ToolRun named =
      RunTool(dir_, {"-o", "from-stdin.txt", "-"}, Input::kPipe, dir_ / "pic.bmp");
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(ReadAll(dir_ / "from-stdin.txt"), kFixtureText);
  // Larger than what is held in memory: the rest goes through the
  // temporary copy, and the text is the file's own.
  MemoryRaster large(300, 200);
  for (std::int32_t i = 0; i < 300 * 200; ++i) {
    large.set_pixel(i % 300, i / 300, {static_cast<std::uint8_t>(i), 40, 200});
  }
  WriteAll(dir_ / "large.bmp", WriteBmp24(large));
  const ToolRun from_file = RunTool(dir_, {"-o", "-", "large.bmp"});
  const ToolRun from_pipe = RunTool(dir_, {"-"}, Input::kPipe, dir_ / "large.bmp");
  EXPECT_EQ(from_pipe.status, 0) << from_pipe.err;
  EXPECT_EQ(from_file.out.size(), 200u * 302u);
  EXPECT_EQ(from_pipe.out, from_file.out);
  fs::remove(dir_ / "large.bmp");

  const ToolRun garbage = RunTool(dir_, {"-"}, Input::kNone);
  EXPECT_EQ(garbage.status, 1);
  EXPECT_EQ(garbage.err, "tessark: standard input: not a picture file\n");
}

#ifndef _WIN32
// Nobody types a bitmap: a terminal is refused at once instead of read.
TEST_F(ToolTest, StandardInputOnATerminalIsAUsageError) {
  const ToolRun run = RunTool(dir_, {"pic.bmp", "-"}, Input::kTerminal);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err.rfind("tessark: standard input is a terminal", 0), 0u) << run.err;
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.bmp"});
}
#endif

// Inputs that would write one output: every one after the first is refused
// before anything converts, and the others convert.
// Each later input is refused as it is reached, naming the earlier one; where
// the two differ in their extensions alone, the refusal says how to keep both.
TEST_F(ToolTest, InputsSharingAnOutputAreRefusedBeforeAnyConversion) {
  WriteAll(dir_ / "a.bmp", WriteBmp24(MemoryRaster(2, 1, {255, 255, 255})));
  fs::create_directory(dir_ / "sub");
#ifdef _WIN32
  // Names that differ in case are one name here: the same file twice.
  const std::vector<std::string> args = {"a.bmp", "A.BMP", "sub\\..\\a.bmp", "pic.bmp"};
  const std::vector<std::string> listing = {"a.bmp", "a.txt", "pic.bmp", "pic.txt", "sub"};
#else
  // a.BMP is another file, whose output a.txt is still a.bmp's; A.bmp's
  // output A.txt is a name of its own.
  WriteAll(dir_ / "a.BMP", WriteBmp24(Fixture()));
  WriteAll(dir_ / "A.bmp", WriteBmp24(Fixture()));
  const std::vector<std::string> args = {"a.bmp", "a.BMP", "sub/../a.bmp", "A.bmp", "pic.bmp"};
  const std::vector<std::string> listing = {"A.bmp", "A.txt",   "a.BMP",   "a.bmp",
                                            "a.txt", "pic.bmp", "pic.txt", "sub"};
#endif
  const ToolRun run = RunTool(dir_, args);
  EXPECT_EQ(run.status, 1);
#ifdef _WIN32
  const std::string first = "tessark: A.BMP: same output as a.bmp\n";
#else
  const std::string first =
      "tessark: a.BMP: same output as a.bmp (a.txt); --keep-extension keeps both (a.BMP.txt, "
      "a.bmp.txt)\n";
#endif
  EXPECT_EQ(run.err, first + "tessark: " + args[2] + ": same output as a.bmp\n");
  EXPECT_EQ(ReadAll(dir_ / "a.txt"), "  \r\n");
  EXPECT_EQ(ReadAll(dir_ / "pic.txt"), kFixtureText);
  EXPECT_EQ(Listing(), listing);

  // Pages are outputs too, and the refusal comes before the first page.
  const ToolRun html = RunTool(dir_, {"--html", "pic.bmp", "./pic.bmp"});
  EXPECT_EQ(html.status, 1);
  EXPECT_EQ(html.err, "tessark: ./pic.bmp: same output as pic.bmp\n");
  EXPECT_TRUE(fs::exists(dir_ / "pic.html"));
}

#ifndef _WIN32
// A pipe is read only as far as the decoder asks: a stream that is no
// bitmap is refused after its first bytes, not read to its end; and a large
// bottom-up bitmap, whose top row comes last, is converted with memory
// bounded, its rows copied into an unnamed temporary file, not memory.
TEST_F(ToolTest, APipeIsReadOnlyAsFarAsNeededWithMemoryBounded) {
  std::uint64_t taken = 0;
  const ToolRun zeros = RunTool(dir_, {"-"}, Input::kPipe, {}, [&](int fd) {
    const std::string block(1 << 16, '\0');
    for (int i = 0; i < (1 << 14) && WriteToPipe(fd, block.data(), block.size()); ++i) {
      taken += block.size();  // up to 1 GiB
    }
    return taken;
  });
  EXPECT_EQ(zeros.status, 1);
  EXPECT_EQ(zeros.err, "tessark: standard input: not a picture file\n");
  EXPECT_LT(taken, std::uint64_t{1} << 20);

  // 6000 x 6000 black pixels, 108 MB, made as they are written.
  constexpr std::int32_t kSide = 6000;
  BmpRecipe recipe;
  recipe.width = kSide;
  recipe.height = kSide;
  const std::uint32_t pixel_bytes = kSide * kSide * 3;
  recipe.size_image = pixel_bytes;
  recipe.file_size = 54 + pixel_bytes;
  const std::vector<std::uint8_t> header = WriteBmp(recipe);
  ASSERT_EQ(header.size(), 54u);
  const ToolRun big = RunTool(dir_, {"--stats", "-"}, Input::kPipe, {}, [&](int fd) {
    std::uint64_t written = 0;
    if (!WriteToPipe(fd, reinterpret_cast<const char*>(header.data()), header.size()))
      return written;
    const std::string row(kSide * 3, '\0');
    for (std::int32_t y = 0; y < kSide && WriteToPipe(fd, row.data(), row.size()); ++y) {
      written += row.size();
    }
    return written;
  });
  EXPECT_EQ(big.status, 0) << big.err;
  EXPECT_EQ(big.out.rfind("standard input: 6000 x 6000 characters, 36012000 bytes of output\n", 0),
            0u)
      << big.out;
  if (kUnderAddressSanitizer) {
    std::cout << "[ SKIPPED  ] the memory bound: AddressSanitizer's own memory counts too ("
              << big.peak_kb << " KB)\n";
  } else {
    EXPECT_LT(big.peak_kb, 64 * 1024) << "peak resident memory in KB";
  }
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.bmp"});
}
#endif

// The lines of `text`, sorted: files converted at once report in any order.
std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end + 1 - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A picture whose row is refused part-way down (a pixel of a palette entry
// that lies inside the pixel data) leaves on standard output what one
// thread leaves, on every run, in the looks made in bands on several
// threads: every line above the row (the colour reset after ANSI lines),
// then the error naming the file and the cause, and status 1. The picture
// is four bands of 512 rows; the refused row lies inside the third.
TEST_F(ToolTest, ARowRefusedPartWayLeavesEveryLineAboveIt) {
  constexpr std::int32_t kRefused = 1300;
  const auto picture = [](bool refused) {
    BmpRecipe recipe;
    recipe.width = 64;
    recipe.height = 2048;
    recipe.bits_per_pixel = 8;
    recipe.palette = {{20, 40, 60}, {240, 200, 160}};
    recipe.colors_used = 0;  // all 256 listed, of which 2 lie before the pixels
    recipe.pixel_data = PackPixels(64, 2048, 8, [refused](std::int32_t x, std::int32_t y) {
      return refused && y == kRefused && x == 33 ? 7u
                                                 : static_cast<std::uint32_t>((x / 3 + y / 5) % 2);
    });
    return WriteBmp(recipe);
  };
  const struct {
    std::vector<std::string> look;
    std::int32_t rows_per_line;
  } cases[] = {
      {{"--color"}, 1},
      {{"--color", "--color-mode=blocks"}, 2},
      {{"--color", "--color-mode=cells", "--colors=256"}, 1},
      {{"--html"}, 1},
      {{"--html", "--color"}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"-o", "-"};
    args.insert(args.end(), c.look.begin(), c.look.end());
    args.push_back("pic.bmp");
    SCOPED_TRACE(testing::PrintToString(args));
    WriteAll(dir_ / "pic.bmp", picture(false));
    const ToolRun whole = RunTool(dir_, args);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const bool html = c.look[0] == "--html";
    std::size_t above = html ? whole.out.find("<pre>\r\n") + 7 : 0;
    for (std::int32_t line = 0; line < kRefused / c.rows_per_line; ++line) {
      above = whole.out.find('\n', above) + 1;
    }
    const std::string expected = whole.out.substr(0, above) + (html ? "" : "\x1b[0m");
    WriteAll(dir_ / "pic.bmp", picture(true));
    for (int run = 0; run < 3; ++run) {
      const ToolRun refused = RunTool(dir_, args);
      EXPECT_EQ(refused.status, 1);
      EXPECT_EQ(refused.err,
                "tessark: pic.bmp: row 1300 uses palette entry 7, which lies inside the pixel data "
                "(the palette has room for 2)\n");
      EXPECT_TRUE(refused.out == expected)
          << refused.out.size() << " bytes, " << expected.size() << " expected";
    }
  }
}

#ifdef _WIN32
TEST_F(ToolTest, OtherFormatsAreRefusedByName) {
  // Named apart: pic.png and pic.jpg would both claim pic.txt.
  WriteAll(dir_ / "pic.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  WriteAll(dir_ / "photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10));
  const ToolRun run = RunTool(dir_, {"pic.png", "photo.jpg"});
  EXPECT_EQ(run.status, 1);
  // Two files convert at once: their lines come in either order.
  EXPECT_EQ(
      SortedLines(run.err),
      SortedLines("tessark: pic.png: a PNG picture; this build of tessark reads BMP only\n"
                  "tessark: photo.jpg: a JPEG picture; this build of tessark reads BMP only\n"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"photo.jpg", "pic.bmp", "pic.png"}));
}
#else
// The fixture's samples as `channels` (3 RGB, 4 RGBA) for the encoders.
Samples FixtureSamples() {
  return [picture = Fixture()](std::uint32_t x, std::uint32_t y) {
    const RgbColor c = picture.pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    return std::array<std::uint16_t, 4>{c.red, c.green, c.blue, 255};
  };
}

TEST_F(ToolTest, EveryFormatIsToldByItsContent) {
  PngRecipe png;
  png.width = 4;
  png.height = 2;
  png.samples = FixtureSamples();
  WebpRecipe webp;
  webp.width = 4;
  webp.height = 2;
  webp.samples = FixtureSamples();
  TiffRecipe tiff;
  tiff.width = 4;
  tiff.height = 2;
  tiff.compression = 5;  // LZW
  tiff.samples = FixtureSamples();
  GifRecipe gif;
  gif.width = 4;
  gif.height = 2;
  const MemoryRaster picture = Fixture();
  for (std::int32_t i = 0; i < 8; ++i) gif.palette.push_back(picture.pixel(i % 4, i / 4));
  GifFrame frame;
  frame.width = 4;
  frame.height = 2;
  frame.samples = [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(y * 4 + x), 0, 0, 0};
  };
  gif.frames = {frame};
  // Names that say nothing, or the wrong thing, about the content.
  WriteAll(dir_ / "photo.jpg", EncodePng(png));
  WriteAll(dir_ / "a.webp", EncodeWebp(webp));
  WriteAll(dir_ / "b", EncodeTiff(tiff));
  WriteAll(dir_ / "c.gif", EncodeGif(gif));
  WriteAll(dir_ / "notes.png", std::string("just some text\n"));
  const ToolRun run = RunTool(dir_, {"photo.jpg", "a.webp", "b", "c.gif", "notes.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessark: notes.png: not a picture file\n");
  for (const char* text : {"photo.txt", "a.txt", "b.txt", "c.txt"}) {
    EXPECT_EQ(ReadAll(dir_ / text), kFixtureText) << text;
  }
  EXPECT_FALSE(fs::exists(dir_ / "notes.txt"));

  JpegRecipe jpeg;
  jpeg.width = 4;
  jpeg.height = 2;
  jpeg.samples = FixtureSamples();
  WriteAll(dir_ / "photo.jpeg", EncodeJpeg(jpeg));
  const ToolRun from_pipe = RunTool(dir_, {"--stats", "-"}, Input::kPipe, dir_ / "photo.jpeg");
  EXPECT_EQ(from_pipe.status, 0);
  EXPECT_EQ(from_pipe.out.rfind("standard input: 4 x 2 characters, 12 bytes of output\n", 0), 0u)
      << from_pipe.out;
}

TEST_F(ToolTest, TransparencyIsBlankInBothRamps) {
  PngRecipe png;
  png.width = 3;
  png.height = 1;
  png.color_type = 6;
  png.samples = [](std::uint32_t x, std::uint32_t) {
    return std::array<std::uint16_t, 4>{0, 0, 0, static_cast<std::uint16_t>(x == 1 ? 255 : 0)};
  };
  WriteAll(dir_ / "alpha.png", EncodePng(png));
  EXPECT_EQ(RunTool(dir_, {"-o", "-", "alpha.png"}).out, " # \r\n");
  EXPECT_EQ(RunTool(dir_, {"--invert", "-o", "-", "alpha.png"}).out, "   \r\n");
}

TEST_F(ToolTest, PhotosTakenTurnedComeOutUpright) {
  PngRecipe png;
  png.width = 3;
  png.height = 1;
  png.color_type = 0;
  png.samples = [](std::uint32_t x, std::uint32_t) {
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(x == 0 ? 0 : 255), 0, 0, 0};
  };
  png.exif = ExifWithOrientation(6);  // turn a quarter clockwise to stand upright
  WriteAll(dir_ / "turned.png", EncodePng(png));
  EXPECT_EQ(RunTool(dir_, {"-o", "-", "turned.png"}).out, "#\r\n \r\n \r\n");
  EXPECT_EQ(RunTool(dir_, {"--no-orient", "-o", "-", "turned.png"}).out, "#  \r\n");
}

// A JPEG scaled well down is decoded shrunk (its text the text of the
// shrunk picture scaled to the same size); --exact-scale decodes it whole,
// its text that of the whole picture; one character a pixel is whole. The
// pictures as BMPs are libjpeg-turbo's own pixels at each scale.
TEST_F(ToolTest, JpegScaledDownIsDecodedShrunkUnlessExactScaleIsAsked) {
  JpegRecipe jpeg;
  jpeg.width = 160;
  jpeg.height = 96;
  jpeg.quality = 90;
  jpeg.samples = [](std::uint32_t x, std::uint32_t y) {
    const auto v = static_cast<std::uint16_t>(((x / 3) * 53 + (y / 2) * 29 + x * y) % 256);
    return std::array<std::uint16_t, 4>{v, static_cast<std::uint16_t>(255 - v),
                                        static_cast<std::uint16_t>((x * 7) % 256), 0};
  };
  const Bytes photo = EncodeJpeg(jpeg);
  WriteAll(dir_ / "photo.jpg", photo);
  auto as_bmp = [&](unsigned reduction, const char* name) {
    MemoryRaster raster(static_cast<std::int32_t>((160 + reduction - 1) / reduction),
                        static_cast<std::int32_t>((96 + reduction - 1) / reduction));
    const std::vector<RgbColor> pixels = DecodeJpegReference(photo, reduction);
    std::copy(pixels.begin(), pixels.end(), raster.row(0));
    WriteAll(dir_ / name, WriteBmp24(raster));
  };
  as_bmp(1, "whole.bmp");
  as_bmp(8, "eighth.bmp");  // 20 x 12: 10 and 12 decoded pixels a cell of 2 x 1
  const std::vector<std::string> look = {"-w", "2", "-H", "1", "-o", "-"};
  auto run = [&](std::vector<std::string> args, const char* file) {
    args.insert(args.begin(), look.begin(), look.end());
    args.push_back(file);
    const ToolRun r = RunTool(dir_, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string shrunk = run({}, "photo.jpg");
  EXPECT_EQ(shrunk, run({}, "eighth.bmp"));
  EXPECT_EQ(run({"--exact-scale"}, "photo.jpg"), run({}, "whole.bmp"));
  EXPECT_NE(run({"--color", "--colors=24bit", "--exact-scale"}, "photo.jpg"),
            run({"--color", "--colors=24bit"}, "photo.jpg"));
  EXPECT_EQ(RunTool(dir_, {"-o", "-", "photo.jpg"}).out,
            RunTool(dir_, {"-o", "-", "whole.bmp"}).out);
}

TEST_F(ToolTest, BrokenPicturesAreRefusedAndNothingIsWritten) {
  PngRecipe png;
  png.width = 40;
  png.height = 30;
  png.samples = [](std::uint32_t x, std::uint32_t y) {
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(x * 6),
                                        static_cast<std::uint16_t>(y * 8), 0, 255};
  };
  const Bytes good = EncodePng(png);
  WriteAll(dir_ / "cut.png", CutTo(good, good.size() - 30));
  WriteAll(dir_ / "crc.png", Flipped(good, FindBytes(good, "IDAT") + 10));
  WriteAll(dir_ / "big.png", good);
  WriteAll(dir_ / "big.txt", std::string("old"));
  const ToolRun run = RunTool(dir_, {"cut.png", "crc.png"});
  EXPECT_EQ(run.status, 1);
  // The two files convert at once: their lines come in either order.
  const std::vector<std::string> lines = SortedLines(run.err);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  EXPECT_EQ(lines[1], "tessark: cut.png: PNG data is cut short\n");
  EXPECT_EQ(lines[0].rfind("tessark: crc.png: PNG data is corrupt (", 0), 0u) << run.err;
  const ToolRun bound = RunTool(dir_, {"--max-pixels", "1199", "big.png"});
  EXPECT_EQ(bound.status, 1);
  EXPECT_EQ(bound.err, "tessark: big.png: picture too large: 40 x 30 (see --max-pixels)\n");
  EXPECT_EQ(ReadAll(dir_ / "big.txt"), "old");
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{"big.png", "big.txt", "crc.png", "cut.png", "pic.bmp"}));
}
#endif

TEST_F(ToolTest, SeveralFilesWithBadOnesReportEachAndConvertTheRest) {
  WriteAll(dir_ / "notes.bmp", std::string("just some text, not a picture\n"));
  // A folder given is walked: its broken picture fails like the others.
  fs::create_directory(dir_ / "folder.bmp");
  WriteAll(dir_ / "folder.bmp" / "inner.bmp", CutBmp(WriteBmp24(Fixture()), 60));
  WriteAll(dir_ / "cut.bmp", CutBmp(WriteBmp24(Fixture()), 60));
  const std::string expected =
      "tessark: missing.bmp: no such file or directory\n"
      "tessark: notes.bmp: not a picture file\n"
#ifdef _WIN32
      "tessark: folder.bmp\\inner.bmp: truncated pixel data at row 1\n"
#else
      "tessark: folder.bmp/inner.bmp: truncated pixel data at row 1\n"
#endif
      "tessark: cut.bmp: truncated pixel data at row 1\n";
  // One file at a time reports in the files' order; several at once (the
  // default, and more jobs than files) each line whole, in any order.
  for (const std::vector<std::string>& jobs :
       {std::vector<std::string>{"-j", "1"}, std::vector<std::string>{},
        std::vector<std::string>{"-j", "3"}, std::vector<std::string>{"-j", "9"}}) {
    SCOPED_TRACE(jobs.empty() ? "default jobs" : jobs[1] + " jobs");
    fs::remove(dir_ / "pic.txt");
    std::vector<std::string> args = jobs;
    args.insert(args.end(), {"missing.bmp", "notes.bmp", "pic.bmp", "folder.bmp", "cut.bmp"});
    const ToolRun run = RunTool(dir_, args);
    EXPECT_EQ(run.status, 1);
    if (jobs == std::vector<std::string>{"-j", "1"}) {
      EXPECT_EQ(run.err, expected);
    } else {
      EXPECT_EQ(SortedLines(run.err), SortedLines(expected));
    }
    EXPECT_EQ(ReadAll(dir_ / "pic.txt"), kFixtureText);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"cut.bmp", "folder.bmp", "notes.bmp", "pic.bmp",
                                                   "pic.txt"}));
  }
}

// The end of a batch's line with its time as T: "..., in T s".
std::string WithoutTime(const std::string& err) {
  return std::regex_replace(err, std::regex(", in [0-9]+\\.[0-9][0-9] s\n"), ", in T s\n");
}

// -v names each text file written, in the order written, among the
// failures; text to standard output and --stats write no file to name.
TEST_F(ToolTest, VerboseNamesEachTextFileWritten) {
  WriteAll(dir_ / "a.b.bmp", WriteBmp24(MemoryRaster(2, 1, {255, 255, 255})));
  WriteAll(dir_ / "notes.bmp", std::string("just some text, not a picture\n"));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"-v", "pic.bmp"}, 0, "tessark: wrote pic.txt\n"},
      {{"--verbose", "-j", "1", "pic.bmp", "notes.bmp", "a.b.bmp"},
       1,
       "tessark: wrote pic.txt\ntessark: notes.bmp: not a picture file\ntessark: wrote a.b.txt\n"
       "tessark: 2 converted, 0 skipped (not pictures), 1 failed, in T s\n"},
      {{"-v", "-o", "other.txt", "pic.bmp"}, 0, "tessark: wrote other.txt\n"},
      {{"-v", "--html", "pic.bmp"}, 0, "tessark: wrote pic.html\n"},
      {{"-v", "-o", "-", "pic.bmp"}, 0, ""},
      {{"-v", "-s", "pic.bmp"}, 0, ""},
      {{"pic.bmp"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ToolRun run = RunTool(dir_, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(WithoutTime(run.err), c.err);
  }
  EXPECT_EQ(ReadAll(dir_ / "other.txt"), kFixtureText);
}

// A picture of several bands (its rows take more than 1 MiB in the file,
// and are written at their offsets on several threads) gives a file the same
// bytes as the one writer gives standard output: rows stored either way, an
// odd width, both line ends, 24 bits and another depth.
TEST_F(ToolTest, ABigPictureGivesAFileTheBytesOfStandardOutput) {
  constexpr std::int32_t kBigWidth = 701;
  constexpr std::int32_t kBigHeight = 613;
  const auto noise = [](std::int32_t x, std::int32_t y) {
    const auto ux = static_cast<std::uint32_t>(x);
    const auto uy = static_cast<std::uint32_t>(y);
    return (ux * 2654435761u ^ uy * 40503u) & 0xFFFFFFu;
  };
  for (const std::uint16_t bits : {std::uint16_t{24}, std::uint16_t{32}}) {
    for (const bool top_down : {false, true}) {
      BmpRecipe recipe;
      recipe.width = kBigWidth;
      recipe.height = top_down ? -kBigHeight : kBigHeight;
      recipe.bits_per_pixel = bits;
      recipe.pixel_data = PackPixels(kBigWidth, kBigHeight, bits, noise, top_down);
      WriteAll(dir_ / "big.bmp", WriteBmp(recipe));
      for (const std::vector<std::string>& line_end :
           {std::vector<std::string>{}, std::vector<std::string>{"--lf"}}) {
        SCOPED_TRACE(std::to_string(bits) + " bits" + (top_down ? ", top-down" : "") +
                     (line_end.empty() ? "" : ", --lf"));
        std::vector<std::string> args = line_end;
        args.push_back("big.bmp");
        const ToolRun to_file = RunTool(dir_, args);
        args.insert(args.begin(), {"-o", "-"});
        const ToolRun to_stdout = RunTool(dir_, args);
        ASSERT_EQ(to_file.status, 0) << to_file.err;
        ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
        const std::size_t row = kBigWidth + (line_end.empty() ? 2 : 1);
        ASSERT_EQ(to_stdout.out.size(), row * kBigHeight);
        EXPECT_TRUE(ReadAll(dir_ / "big.txt") == to_stdout.out);
      }
    }
  }
}

// A compressed picture past the pixel bound is refused, naming the option
// that lifts the bound; under the bound it converts.
TEST_F(ToolTest, CompressedPicturesPastMaxPixelsAreRefused) {
  WriteAll(dir_ / "claims.bmp", WriteRle8Claiming(1 << 15, 1 << 15));  // 2^30 pixels
  WriteAll(dir_ / "small.bmp", WriteRle8Claiming(40, 30));
  const ToolRun huge = RunTool(dir_, {"claims.bmp"});
  EXPECT_EQ(huge.status, 1);
  EXPECT_EQ(huge.err,
            "tessark: claims.bmp: compressed picture too large: 32768 x 32768 is more than " +
                std::to_string(kToolMaxPixels) + " pixels (--max-pixels N lifts the bound)\n");
  const ToolRun bound = RunTool(dir_, {"--max-pixels", "1199", "-o", "-", "small.bmp"});
  EXPECT_EQ(bound.status, 1);
  EXPECT_NE(bound.err.find("more than 1199 pixels"), std::string::npos) << bound.err;
  EXPECT_EQ(bound.out, "");
  const ToolRun lifted = RunTool(dir_, {"--max-pixels", "1200", "-o", "-", "small.bmp"});
  EXPECT_EQ(lifted.status, 0) << lifted.err;
  EXPECT_EQ(lifted.out.substr(lifted.out.size() - 42), "  " + std::string(38, '#') + "\r\n");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"claims.bmp", "pic.bmp", "small.bmp"}));
}

// Memory stays bounded whatever a compressed file claims or holds: a file of
// a hundred bytes claiming 2^30 pixels, one whose single row is as long as
// the default bound allows (read and written in pieces), and 40 MB of
// one-pixel runs (20 million of them, which a list of runs would hold at 16
// bytes each).
TEST_F(ToolTest, PeakMemoryStaysBoundedOnCompressedBombs) {
#if defined(_WIN32)
  GTEST_SKIP() << "the peak resident memory is measured in the native build only";
#endif
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory would be measured";
  constexpr long kBoundKb = 64 * 1024;
  BmpRecipe claims;
  claims.width = 1 << 30;
  claims.height = 1;
  claims.bits_per_pixel = 8;
  claims.compression = bmp_compression::kRle8;
  claims.palette = {{255, 255, 255}, {0, 0, 0}};
  claims.pixel_data = RleStream(8).Run(3, 1).EndOfBitmap().bytes();
  WriteAll(dir_ / "claims.bmp", WriteBmp(claims));

  {
    // Made and given back before the tool starts: a forked child's peak
    // counts the pages it shares with this process until it runs the tool.
    BmpRecipe runs = claims;
    runs.width = 8000;
    runs.height = 2500;
    RleStream stream(8);
    for (std::int32_t y = 0; y < runs.height; ++y) {
      for (std::int32_t x = 0; x < runs.width; ++x) stream.Run(1, (x + y) % 2 == 0 ? 1 : 0);
      stream.EndOfLine();
    }
    runs.pixel_data = stream.bytes();
    WriteAll(dir_ / "runs.bmp", WriteBmp(runs));
  }

  BmpRecipe wide = claims;  // a single row of 2^27 pixels
  wide.width = static_cast<std::int32_t>(kDefaultMaxPixels);
  WriteAll(dir_ / "wide.bmp", WriteBmp(wide));

  const ToolRun refused = RunTool(dir_, {"claims.bmp"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_LT(refused.peak_kb, kBoundKb);
  const ToolRun counted = RunTool(dir_, {"--stats", "runs.bmp"});
  EXPECT_EQ(counted.status, 0) << counted.err;
  EXPECT_NE(counted.out.find("8000 x 2500 characters"), std::string::npos) << counted.out;
  EXPECT_LT(counted.peak_kb, kBoundKb);
  const ToolRun long_row = RunTool(dir_, {"--stats", "wide.bmp"});
  EXPECT_EQ(long_row.status, 0) << long_row.err;
  EXPECT_LT(long_row.peak_kb, kBoundKb);
  const ToolRun written = RunTool(dir_, {"runs.bmp"});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(fs::file_size(dir_ / "runs.txt"), 8002U * 2500U);
  EXPECT_LT(written.peak_kb, kBoundKb);
}

// JPEG fixtures come from the codec libraries, which only the native build has.
#if !defined(_WIN32)
// The largest photos phones take, 200 megapixels (16320 x 12240, baseline
// JPEG), convert with the default options: to 100 columns within 64 MB,
// shrunk while decoded, also when taken turned (the turn then holds the
// shrunk picture), and at one character a pixel, its 200 MB of text counted
// by --stats, in the few rows that a baseline JPEG streams in.
TEST_F(ToolTest, TwoHundredMegapixelPhotosConvertWithTheDefaults) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory would be measured";
  constexpr long kBoundKb = 64 * 1024;
  {
    // Made and given back before the tool starts: a forked child's peak
    // counts the pages it shares with this process until it runs the tool.
    JpegRecipe photo;
    photo.width = 16320;
    photo.height = 12240;
    photo.quality = 75;
    photo.samples = [](std::uint32_t x, std::uint32_t y) {
      return std::array<std::uint16_t, 4>{
          static_cast<std::uint16_t>(x / 64 % 256), static_cast<std::uint16_t>(y / 48 % 256),
          static_cast<std::uint16_t>((x / 512 + y / 512) % 2 * 200), 0};
    };
    WriteAll(dir_ / "upright.jpg", EncodeJpeg(photo));
    photo.exif = ExifWithOrientation(6);
    WriteAll(dir_ / "turned.jpg", EncodeJpeg(photo));
  }
  struct Case {
    std::vector<std::string> args;
    const char* size;
  };
  const Case cases[] = {
      {{"--stats", "-w", "100", "upright.jpg"}, "upright.jpg: 100 x 38 characters"},
      {{"--stats", "-w", "100", "turned.jpg"}, "turned.jpg: 100 x 67 characters"},
      // Two pixel rows a line, as many lines as the plain text's: the size
      // in pixels.
      {{"--stats", "-w", "100", "-c", "--color-mode=blocks", "turned.jpg"},
       "turned.jpg: 100 x 134 characters"},
      {{"--stats", "upright.jpg"}, "upright.jpg: 16320 x 12240 characters"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(dir_, c.args);
    EXPECT_EQ(run.status, 0) << c.size << ": " << run.err;
    EXPECT_EQ(run.out.rfind(c.size, 0), 0U) << run.out;
    EXPECT_LT(run.peak_kb, kBoundKb) << c.size << ", peak resident memory in KB";
  }
}
#endif

// The CRC of a PNG chunk's type and data.
std::uint32_t PngCrc(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char c : bytes) {
    crc ^= static_cast<std::uint8_t>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

std::string BigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string LittleEndian32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

std::string PngChunk(const std::string& type, const std::string& data) {
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian32(PngCrc(type + data));
}

// A few bytes that claim a picture the bound lets through, 11585 x 11585,
// and hold none of it: a lossless WebP (41 bytes) and an interlaced 16-bit
// RGBA PNG (69 bytes), whose whole pictures would take 528 MB and 1 GB. Both
// are refused as broken before a page of those is touched.
TEST_F(ToolTest, TinyFilesClaimingLargePicturesAreRefusedInAFewMegabytes) {
#if defined(_WIN32)
  GTEST_SKIP() << "the peak resident memory is measured in the native build only";
#endif
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory would be measured";
  constexpr std::uint32_t kSide = 11585;
  std::string lossless = std::string("\x2F") +
                         LittleEndian32((kSide - 1) | (kSide - 1) << 14 | 1U << 28) +
                         std::string(16, '\0');
  std::string chunk =
      "VP8L" + LittleEndian32(static_cast<std::uint32_t>(lossless.size())) + lossless;
  const std::string webp =
      "RIFF" + LittleEndian32(static_cast<std::uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
  ASSERT_EQ(webp.size(), 41U);
  const std::string ihdr =
      BigEndian32(kSide) + BigEndian32(kSide) + std::string("\x10\x06\0\0\x01", 5);
  // The start of a zlib stream of zero bytes, cut short.
  const std::string idat("\x78\x9C\x63\x60\xA0\x3D\x00\x00\x00\x40\x00\x01", 12);
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) +
                          PngChunk("IDAT", idat) + PngChunk("IEND", "");
  ASSERT_EQ(png.size(), 69U);
  for (const auto& [name, bytes] : {std::pair{"claims.webp", webp}, std::pair{"claims.png", png}}) {
    WriteAll(dir_ / name, bytes);
    const ToolRun run = RunTool(dir_, {"-o", "-", name});
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.err.find("corrupt"), std::string::npos) << name << ": " << run.err;
    EXPECT_LT(run.peak_kb, 16 * 1024) << name << ", peak resident memory in KB";
  }
}

// An uncompressed picture converts at any size, and a single row of 2^25
// pixels (96 MB as colours) stays within the bound in every look that can
// work on it in pieces: colour codes, HTML spans, tone mapping, scaling and
// the counts of --stats. Dithering needs the whole row's error and refuses
// it, writing nothing.
TEST_F(ToolTest, PeakMemoryStaysBoundedOnALongRowInEveryLook) {
#if defined(_WIN32)
  GTEST_SKIP() << "the peak resident memory is measured in the native build only";
#endif
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory would be measured";
  constexpr long kBoundKb = 64 * 1024;
  constexpr std::int32_t kWidth = (1 << 25) + 5;
  {
    BmpRecipe wide;
    wide.width = kWidth;
    wide.height = 1;
    wide.bits_per_pixel = 1;
    wide.palette = {{40, 120, 200}, {250, 240, 10}};
    // One bit a pixel; a run of the second colour across the end of the
    // first piece of 2^20 pixels.
    wide.pixel_data.assign(static_cast<std::size_t>((kWidth + 31) / 32 * 4), 0);
    for (std::size_t i = (1 << 17) - 2; i < (1 << 17) + 3; ++i) wide.pixel_data[i] = 0xFF;
    WriteAll(dir_ / "wide.bmp", WriteBmp(wide));
  }
  const std::vector<std::vector<std::string>> looks = {
      {"--stats", "-c"},
      {"--stats", "-c", "--color-mode=cells", "--colors=16"},
      {"--stats", "-c", "--color-mode=blocks", "--html"},
      {"--stats", "--normalize"},
      {"--stats", "--gamma", "1.8", "-c"},
      {"--stats", "-w", "80"},
  };
  for (std::vector<std::string> args : looks) {
    args.push_back("wide.bmp");
    const ToolRun run = RunTool(dir_, args);
    EXPECT_EQ(run.status, 0) << args[1] << ": " << run.err;
    const std::string size = args[1] == "-w" ? "80 x 1 characters" : "33554437 x 1 characters";
    EXPECT_NE(run.out.find(size), std::string::npos) << args[1] << ": " << run.out;
    EXPECT_LT(run.peak_kb, kBoundKb) << args[1];
  }
  // Plain text to a file, which goes in bands of whole rows where rows fit
  // a piece.
  const ToolRun plain = RunTool(dir_, {"--lf", "wide.bmp"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(fs::file_size(dir_ / "wide.txt"), static_cast<std::uintmax_t>(kWidth) + 1);
  EXPECT_LT(plain.peak_kb, kBoundKb);
  fs::remove(dir_ / "wide.txt");

  const ToolRun scaled = RunTool(dir_, {"-w", "80", "-c", "-o", "-", "wide.bmp"});
  EXPECT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_EQ(std::count(scaled.out.begin(), scaled.out.end(), '\n'), 1);
  EXPECT_LT(scaled.peak_kb, kBoundKb);

  const ToolRun dithered = RunTool(dir_, {"--dither", "wide.bmp"});
  EXPECT_EQ(dithered.status, 1);
  EXPECT_NE(dithered.err.find("wide.bmp: too wide to dither (at most 524288 pixels a row)"),
            std::string::npos)
      << dithered.err;
  EXPECT_FALSE(fs::exists(dir_ / "wide.txt"));
  EXPECT_LT(dithered.peak_kb, kBoundKb);

  // As wide as dithering takes, in its most costly look (the error of the
  // steps and of the colours, and the steps that --stats counts), the row
  // of two colours changing every pixel.
  {
    BmpRecipe widest;
    widest.width = kMaxDitherWidth;
    widest.height = 3;
    widest.bits_per_pixel = 1;
    widest.palette = {{40, 120, 200}, {250, 240, 10}};
    widest.pixel_data.assign(static_cast<std::size_t>(widest.width / 8 * widest.height), 0x55);
    WriteAll(dir_ / "widest.bmp", WriteBmp(widest));
  }
  const ToolRun widest = RunTool(
      dir_, {"--stats", "--dither", "-c", "--colors=16", "--color-mode=cells", "widest.bmp"});
  EXPECT_EQ(widest.status, 0) << widest.err;
  EXPECT_NE(widest.out.find(std::to_string(kMaxDitherWidth) + " x 3 characters"), std::string::npos)
      << widest.out;
  EXPECT_LT(widest.peak_kb, kBoundKb);
}

TEST_F(ToolTest, ADirectoryInTheWayOfTheOutputIsLeftAlone) {
  fs::create_directory(dir_ / "pic.txt");
  WriteAll(dir_ / "pic.txt" / "keep", std::string("kept"));
  const ToolRun run = RunTool(dir_, {"pic.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tessark: pic.txt: is a directory\n");
  EXPECT_EQ(ReadAll(dir_ / "pic.txt" / "keep"), "kept");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"pic.bmp", "pic.txt"}));

  // A file where a folder of the output path should be.
  WriteAll(dir_ / "plain", std::string("old"));
  const ToolRun nested = RunTool(dir_, {"-o", "plain/pic.txt", "pic.bmp"});
  EXPECT_EQ(nested.status, 1);
  EXPECT_EQ(nested.err.rfind("tessark: plain/pic.txt: ", 0), 0u) << nested.err;
  EXPECT_EQ(ReadAll(dir_ / "plain"), "old");
}

TEST_F(ToolTest, AFailedConversionLeavesTheOldTextUntouched) {
  WriteAll(dir_ / "pic.txt", std::string("old text"));
  WriteAll(dir_ / "pic.bmp", CutBmp(WriteBmp24(Fixture()), 70));
  const ToolRun run = RunTool(dir_, {"pic.bmp"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("pic.bmp: truncated pixel data"), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(dir_ / "pic.txt"), "old text");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"pic.bmp", "pic.txt"}));
}

TEST_F(ToolTest, NeverWritesOverItsOwnInput) {
  const std::string bitmap = ReadAll(dir_ / "pic.bmp");
  WriteAll(dir_ / "Pic.txt", bitmap);  // a bitmap named .txt would be its own output
  const ToolRun txt = RunTool(dir_, {"Pic.txt"});
  EXPECT_EQ(txt.status, 1);
  EXPECT_EQ(txt.err,
            "tessark: Pic.txt: the output Pic.txt would overwrite the input; not converted\n");
  EXPECT_EQ(ReadAll(dir_ / "Pic.txt"), bitmap);

  for (const char* output : {"pic.bmp", "./pic.bmp"}) {
    const ToolRun run = RunTool(dir_, {"-o", output, "pic.bmp"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("tessark: pic.bmp: the output ") + output +
                           " would overwrite the input; not converted\n");
    EXPECT_EQ(ReadAll(dir_ / "pic.bmp"), bitmap);
  }
  const ToolRun piped = RunTool(dir_, {"-", "-o", "pic.bmp"}, Input::kFile, dir_ / "pic.bmp");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(
      piped.err,
      "tessark: standard input: the output pic.bmp would overwrite the input; not converted\n");
  EXPECT_EQ(ReadAll(dir_ / "pic.bmp"), bitmap);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Pic.txt", "pic.bmp"}));
}

#ifndef _WIN32
// A private text stays private when converted again; past the file-size
// limit the file is named in an error and the old text kept, instead of
// the tool dying silently of SIGXFSZ.
TEST_F(ToolTest, AnOutputKeepsItsModeAndTheFileSizeLimitIsAnError) {
  WriteAll(dir_ / "pic.txt", std::string("old"));
  fs::permissions(dir_ / "pic.txt", fs::perms::owner_read | fs::perms::owner_write);
  const ToolRun run = RunTool(dir_, {"pic.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadAll(dir_ / "pic.txt"), kFixtureText);
  EXPECT_EQ(fs::status(dir_ / "pic.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  WriteAll(dir_ / "big.bmp", WriteBmp24(MemoryRaster(64, 64, {0, 0, 0})));
  WriteAll(dir_ / "big.txt", std::string("old"));
  const std::string command = "cd '" + dir_.string() + "' && ulimit -f 1 && exec '" +
                              ToolPath().string() + "' big.bmp 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadAll(dir_ / "err.txt"), "tessark: big.txt: file too large\n");
  EXPECT_EQ(ReadAll(dir_ / "big.txt"), "old");
  EXPECT_EQ(Listing(),
            (std::vector<std::string>{"big.bmp", "big.txt", "err.txt", "pic.bmp", "pic.txt"}));
}
#endif

#ifdef _WIN32
// A device has nothing to replace: NUL is written into, and no temporary
// file is left behind for a rename that cannot be done.
TEST_F(ToolTest, TheNullDeviceIsWrittenInto) {
  const ToolRun run = RunTool(dir_, {"-o", "NUL", "pic.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.bmp"});
}
#endif

#ifndef _WIN32
TEST_F(ToolTest, AnInterruptedColouredPictureStillEndsWithAReset) {
  // Some 19 MB of colour codes: the tool soon blocks on the full pipe, and
  // is interrupted there, as Ctrl+C would.
  WriteAll(dir_ / "big.bmp", WriteBmp24(ColourfulPicture()));
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string tool = ToolPath().string();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(null, 2);
    ::close(out[0]);
    ::execl(tool.c_str(), tool.c_str(), "--color", "--colors=24bit", "-o", "-", "big.bmp",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text(4096, '\0');
  const ssize_t first = ::read(out[0], text.data(), text.size());  // it has started
  ASSERT_GT(first, 0);
  text.resize(static_cast<std::size_t>(first));
  ::kill(child, SIGINT);
  char chunk[65536];
  for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) {
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_LT(text.size(), std::size_t{19'000'000});  // cut off
  ASSERT_GE(text.size(), 4u);
  EXPECT_EQ(text.substr(text.size() - 4), "\x1b[0m");
}
#endif

TEST_F(ToolTest, UsageErrorsHelpAndVersion) {
  const ToolRun usage = RunTool(dir_, {"--width", "0", "pic.bmp"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_EQ(usage.err.rfind("tessark: ", 0), 0u) << usage.err;
  const ToolRun none = RunTool(dir_, {});
  EXPECT_EQ(none.status, 2);
  const ToolRun help = RunTool(dir_, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Examples:"), std::string::npos);
  const ToolRun version = RunTool(dir_, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tessark ", 0), 0u);
  EXPECT_EQ(Listing(), std::vector<std::string>{"pic.bmp"});
}

#ifndef _WIN32
// Every .txt file under the folder, relative to it, sorted.
std::vector<std::string> TextsUnder(const fs::path& dir) {
  std::vector<std::string> texts;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->is_regular_file() && it->path().extension() == ".txt" &&
        it->path().filename() != "notes.txt") {
      texts.push_back(fs::relative(it->path(), dir).string());
    }
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// A tree with pictures, a text file, a name with spaces and non-ASCII
// letters, a subfolder, a link to it and a link back up (a loop), walked
// with and without --recursive, --follow-links and --output-dir; a folder's
// files that are no pictures are skipped, but one named is refused.
TEST_F(ToolTest, FoldersAreWalkedToldByContent) {
  const fs::path photos = dir_ / "photos";
  fs::create_directories(photos / "sub");
  WriteAll(photos / "a.bmp", WriteBmp24(Fixture()));
  WriteAll(photos / "b c \xC3\xA9.bmp", WriteBmp24(MemoryRaster(2, 1, {255, 255, 255})));
  WriteAll(photos / "notes.txt", std::string("a text, no picture\n"));
  WriteAll(photos / "sub" / "d.bmp", WriteBmp24(Fixture()));
  fs::create_directory_symlink("sub", photos / "link-sub");
  fs::create_directory_symlink("..", photos / "sub" / "loop");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> texts;  // under the test's folder
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"photos"}, 0, {"photos/a.txt", "photos/b c \xC3\xA9.txt"}, ""},
      {{"photos/"}, 0, {"photos/a.txt", "photos/b c \xC3\xA9.txt"}, ""},
      {{"-R", "photos"}, 0, {"photos/a.txt", "photos/b c \xC3\xA9.txt", "photos/sub/d.txt"}, ""},
      {{"-v", "-j", "1", "--recursive", "photos"},
       0,
       {"photos/a.txt", "photos/b c \xC3\xA9.txt", "photos/sub/d.txt"},
       "tessark: wrote photos/a.txt\ntessark: wrote photos/b c \xC3\xA9.txt\n"
       "tessark: wrote photos/sub/d.txt\ntessark: 3 converted, 1 skipped (not pictures), 0 failed, "
       "2 links to folders not followed, in T s\n"},
      // Through the link to sub first (names in byte order): sub's own name
      // for the same text then comes second; the loop is never entered.
      {{"-R", "-L", "-j", "1", "photos"},
       1,
       {"photos/a.txt", "photos/b c \xC3\xA9.txt", "photos/sub/d.txt"},
       "tessark: photos/sub/d.bmp: same output as photos/link-sub/d.bmp\n"},
      {{"-R", "-O", "out", "photos"}, 0, {"out/a.txt", "out/b c \xC3\xA9.txt", "out/sub/d.txt"}, ""},
      {{"-O", "out/deeper", "photos/sub/d.bmp", "photos"},
       0,
       {"out/deeper/a.txt", "out/deeper/b c \xC3\xA9.txt", "out/deeper/d.txt"},
       ""},
      {{"-O", "out", "--keep-extension", "photos"},
       0,
       {"out/a.bmp.txt", "out/b c \xC3\xA9.bmp.txt"},
       ""},
      {{"photos/notes.txt"}, 1, {}, "tessark: photos/notes.txt: not a picture file\n"},
      {{"-o", "x.txt", "photos"},
       2,
       {},
       "tessark: -o names one output, but photos is a folder\n"
       "Run 'tessark --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ToolRun run = RunTool(dir_, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(WithoutTime(run.err), c.err);
    // Links are not followed in the listing: photos/link-sub/d.txt, when
    // written, is photos/sub/d.txt.
    const std::vector<std::string> found = TextsUnder(dir_);
    EXPECT_EQ(found, c.texts);
    if (!found.empty() && found.front().ends_with("a.txt")) {
      EXPECT_EQ(ReadAll(dir_ / found.front()), kFixtureText);
    }
    for (const std::string& text : found) fs::remove(dir_ / text);
    fs::remove_all(dir_ / "out");
  }
}

// Two pictures of one output: the later is refused, naming the earlier and
// how to keep both; with --keep-extension both convert.
TEST_F(ToolTest, ACollisionSaysHowToKeepBoth) {
  WriteAll(dir_ / "a.gif.bmp", WriteBmp24(Fixture()));
  fs::rename(dir_ / "a.gif.bmp", dir_ / "a.gif");  // a BMP named .gif: told by content
  WriteAll(dir_ / "a.png", WriteBmp24(MemoryRaster(2, 1, {255, 255, 255})));
  const ToolRun run = RunTool(dir_, {"a.gif", "a.png"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tessark: a.png: same output as a.gif (a.txt); --keep-extension keeps both "
            "(a.png.txt, a.gif.txt)\n");
  EXPECT_EQ(ReadAll(dir_ / "a.txt"), kFixtureText);
  const ToolRun both = RunTool(dir_, {"--keep-extension", "a.gif", "a.png"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(ReadAll(dir_ / "a.gif.txt"), kFixtureText);
  EXPECT_EQ(ReadAll(dir_ / "a.png.txt"), "  \r\n");
}

// Lists of names, a line each (CR LF too, empty lines skipped) or NUL
// separated, from a file or a pipe, alongside names on the command line.
TEST_F(ToolTest, FilesFromAListOfNames) {
  fs::create_directory(dir_ / "sub dir");
  WriteAll(dir_ / "sub dir" / "x y.bmp", WriteBmp24(MemoryRaster(2, 1, {255, 255, 255})));
  WriteAll(dir_ / "lines.list", std::string("pic.bmp\r\n\nsub dir/x y.bmp\n"));
  WriteAll(dir_ / "nul.list", std::string("pic.bmp\0sub dir/x y.bmp\0", 24));
  WriteAll(dir_ / "unended.list", std::string("pic.bmp\nsub dir/x y.bmp"));
  struct Case {
    std::vector<std::string> args;
    Input input;
    std::string stdin_file;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--files-from", "lines.list"}, Input::kNone, "", 0, ""},
      {{"--files-from", "unended.list"}, Input::kNone, "", 0, ""},
      {{"-0", "--files-from", "nul.list"}, Input::kNone, "", 0, ""},
      {{"--null", "--files-from", "-"}, Input::kFile, "nul.list", 0, ""},
      {{"--files-from", "-"}, Input::kFile, "lines.list", 0, ""},
      {{"--files-from", "missing.list", "pic.bmp"},
       Input::kNone,
       "",
       1,
       "tessark: missing.list: no such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    fs::remove(dir_ / "pic.txt");
    fs::remove(dir_ / "sub dir" / "x y.txt");
    const ToolRun run = RunTool(dir_, c.args, c.input, c.stdin_file.empty() ? fs::path() : dir_ / c.stdin_file);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(ReadAll(dir_ / "pic.txt"), kFixtureText);
    if (c.status == 0) {
      EXPECT_EQ(ReadAll(dir_ / "sub dir" / "x y.txt"), "  \r\n");
    }
  }
  // An output whose link leads to a picture, which a list may name later,
  // is left alone; the picture then converts as it is reached.
  fs::remove(dir_ / "pic.txt");
  WriteAll(dir_ / "b.bmp", WriteBmp24(MemoryRaster(2, 1, {255, 255, 255})));
  fs::create_symlink("b.bmp", dir_ / "pic.txt");
  WriteAll(dir_ / "linked.list", std::string("pic.bmp\nb.bmp\n"));
  const ToolRun linked = RunTool(dir_, {"-j", "1", "--files-from", "linked.list"});
  EXPECT_EQ(linked.status, 1);
  EXPECT_EQ(linked.err, "tessark: pic.bmp: the output pic.txt is the picture b.bmp; not converted\n");
  EXPECT_EQ(ReadAll(dir_ / "b.txt"), "  \r\n");
  fs::remove(dir_ / "pic.txt");

  // -0 belongs to a list.
  const ToolRun usage = RunTool(dir_, {"-0", "pic.bmp"});
  EXPECT_EQ(usage.status, 2);
  // In a list, "-" names a file, not standard input.
  WriteAll(dir_ / "-", WriteBmp24(Fixture()));
  WriteAll(dir_ / "dash.list", std::string("-\n"));
  const ToolRun dash = RunTool(dir_, {"--files-from", "dash.list"}, Input::kPipe);
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(ReadAll(dir_ / "-.txt"), kFixtureText);
}

// The tool with standard error on a pseudo-terminal: what it showed there.
std::string ErrorOnATerminal(const fs::path& dir, const std::vector<std::string>& args,
                             int* status) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return "no pty";
  const std::string tool = ToolPath().string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int end = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    const int null = ::open("/dev/null", O_RDWR);
    if (end < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(end, 2);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child's end is closed
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  ::close(terminal);
  *status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  // The terminal turns each LF into CR LF.
  return std::regex_replace(shown, std::regex("\r\n"), "\n");
}

// The end of a batch's line appears on a terminal, and not in a file (the
// batch of FoldersAreWalkedToldByContent with -v aside): scripts see what
// they saw before.
TEST_F(ToolTest, TheEndOfABatchIsSaidOnATerminalOnly) {
  WriteAll(dir_ / "notes.txt", std::string("no picture\n"));
  fs::create_directory(dir_ / "more");
  WriteAll(dir_ / "more" / "b.bmp", WriteBmp24(Fixture()));
  WriteAll(dir_ / "more" / "c.txt", std::string("no picture either\n"));
  int status = -1;
  const std::string shown = ErrorOnATerminal(dir_, {"pic.bmp", "more", "notes.txt"}, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(WithoutTime(shown),
            "tessark: notes.txt: not a picture file\n"
            "tessark: 2 converted, 1 skipped (not pictures), 1 failed, in T s\n");
  const ToolRun in_a_file = RunTool(dir_, {"pic.bmp", "more", "notes.txt"});
  EXPECT_EQ(in_a_file.err, "tessark: notes.txt: not a picture file\n");
  // One file named is no batch.
  EXPECT_EQ(ErrorOnATerminal(dir_, {"pic.bmp"}, &status), "");
}
#endif

#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
// 100,000 small pictures named in a list read from a pipe: all convert, and
// the peak memory stays that of a chunk of names and of the claims, not of
// the batch read whole.
TEST_F(ToolTest, AHundredThousandNamesFromAList) {
  constexpr int kFiles = 100'000;
  const auto picture = WriteBmp24(MemoryRaster(2, 1, {255, 255, 255}));
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    const std::string folder = "f" + std::to_string(i / 1000);
    if (i % 1000 == 0) fs::create_directory(dir_ / folder);
    const std::string name = folder + "/p" + std::to_string(i) + ".bmp";
    WriteAll(dir_ / name, picture);
    list += name;
    list += '\0';
  }
  WriteAll(dir_ / "all.list", list);
  const ToolRun run = RunTool(dir_, {"-0", "--files-from", "-", "-v"}, Input::kFile,
                              dir_ / "all.list");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), kFiles + 1);
  EXPECT_NE(WithoutTime(run.err).find("tessark: 100000 converted, 0 skipped (not pictures), 0 failed, in T s\n"),
            std::string::npos);
  EXPECT_EQ(ReadAll(dir_ / "f99" / "p99999.txt"), "  \r\n");
  EXPECT_EQ(ReadAll(dir_ / "f0" / "p0.txt"), "  \r\n");
  std::printf("peak RSS converting %d files from a list: %ld kB\n", kFiles, run.peak_kb);
  EXPECT_GT(run.peak_kb, 0);
  EXPECT_LT(run.peak_kb, 48 * 1024);
}
#endif

}  // namespace
}  // namespace tessark
