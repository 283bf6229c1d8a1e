// The tool run where the process's own streams and the files around it are
// unusual: standard streams closed or open on an input, outputs named by
// the process's own descriptors or reached through links, standard input a
// file read part way, names holding control characters, and a reader that
// has stopped. Each case runs the built program through /bin/sh, with the
// shell's own redirections.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <array>
#include <vector>

#include "cli/tool_test_support.h"
#include "testing/bmp_fixture.h"
#include "testing/codec_fixtures.h"
#include "testing/memory_raster.h"
#include "testing/sanitizers.h"
#include "testing/test_files.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

struct ShellRun {
  int status = -1;  // the shell's exit status, 128 + N for signal N
  std::string out;
  std::string err;
};

// Runs `script` with /bin/sh in `dir`, "$T" standing for the tool; its
// standard output and error are collected unless the script redirects them.
ShellRun Shell(const fs::path& dir, const std::string& script) {
  const fs::path out_file = dir.parent_path() / (dir.filename().string() + ".out");
  const fs::path err_file = dir.parent_path() / (dir.filename().string() + ".err");
  const std::string tool = ToolPath().string();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::setenv("T", tool.c_str(), 1);
    ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ShellRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadAll(out_file);
  run.err = ReadAll(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return run;
}

// A PNG of `width` x `height` of varied pixels that compress little.
Bytes NoisyPng(std::uint32_t width, std::uint32_t height) {
  PngRecipe png;
  png.width = width;
  png.height = height;
  png.samples = [](std::uint32_t x, std::uint32_t y) {
    const std::uint32_t h = (x * 2654435761u) ^ (y * 40503u) ^ (x * y);
    return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(h & 255),
                                        static_cast<std::uint16_t>((h >> 8) & 255),
                                        static_cast<std::uint16_t>((h >> 16) & 255), 0};
  };
  return EncodePng(png);
}

class StreamsTest : public ToolFolderTest {
 protected:
  StreamsTest() : ToolFolderTest("tessark-streams-") {}
};

struct StreamCase {
  const char* script;
  int status;
  const char* err;
};

// Standard streams closed when the tool starts: nothing it opens takes
// their numbers, and each still fails as itself when the text or the
// picture is meant for it. A picture over 64 KiB on a pipe has a copy in a
// temporary file, which took descriptor 1 and was written the text (status
// 0 and nothing written; a PNG's copy was overwritten and then called
// corrupt).
TEST_F(StreamsTest, ClosedStandardStreamsFailAsThemselves) {
  MemoryRaster big(300, 300);
  for (std::int32_t i = 0; i < 300 * 300; ++i) {
    big.set_pixel(i % 300, i / 300, {static_cast<std::uint8_t>(i), 90, 30});
  }
  WriteAll(dir_ / "big.bmp", WriteBmp24(big));
  WriteAll(dir_ / "big.png", NoisyPng(300, 300));
  ASSERT_GT(fs::file_size(dir_ / "big.png"), 65536u);
  const StreamCase cases[] = {
      {"cat big.bmp | \"$T\" -o - - >&-", 1, "tessark: standard output: bad file descriptor\n"},
      {"cat big.png | \"$T\" -o - - >&-", 1, "tessark: standard output: bad file descriptor\n"},
      {"\"$T\" -o - big.bmp >&-", 1, "tessark: standard output: bad file descriptor\n"},
      {"\"$T\" -o /dev/stdout big.bmp >&-", 1, "tessark: /dev/stdout: bad file descriptor\n"},
      {"\"$T\" - <&-", 1, "tessark: standard input: bad file descriptor\n"},
      {"\"$T\" -o - pic.bmp <&- && \"$T\" pic.bmp <&-", 0, ""},
  };
  for (const StreamCase& c : cases) {
    const ShellRun run = Shell(dir_, c.script);
    EXPECT_EQ(run.status, c.status) << c.script;
    EXPECT_EQ(run.err, c.err) << c.script;
  }
  EXPECT_EQ(ReadAll(dir_ / "pic.txt"), kFixtureText);
}

// With standard error closed, an output being written took descriptor 2 and
// another thread's error line went into it (cli/staged_file-posix_test.cpp
// makes that certain): here as a user meets it, many good and bad pictures
// on eight threads with standard error closed, in several rounds; every
// good one's text is its own.
TEST_F(StreamsTest, ABatchWithStandardErrorClosedWritesOnlyPictures) {
  WriteAll(dir_ / "good.png", NoisyPng(64, 48));
  ASSERT_EQ(Shell(dir_, "\"$T\" -o expected.txt good.png").status, 0);
  const std::string expected = ReadAll(dir_ / "expected.txt");
  std::string names;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    fs::copy_file(dir_ / "good.png", dir_ / ("g" + n + ".png"));
    WriteAll(dir_ / ("j" + n + ".png"), std::string("junk ") + n);
    names += " g" + n + ".png j" + n + ".png";
  }
  for (int round = 0; round < 5; ++round) {
    const ShellRun run = Shell(dir_, "\"$T\" -j 8" + names + " 2>&-");
    EXPECT_EQ(run.status, 1);
    for (int i = 0; i < 60; ++i) {
      const fs::path text = dir_ / ("g" + std::to_string(i) + ".txt");
      ASSERT_EQ(ReadAll(text), expected) << "round " << round << ", " << text;
      fs::remove(text);
    }
  }
}

// Interrupted on eight threads while each file replaces an old text (so
// each has a temporary name before it takes the old one's place): in every
// round, every output is its old text or its whole new one, and no
// temporary file is left. The handler's pass once raced with threads
// arming and linking names (cli/interrupt_paths_test.cpp makes that
// certain).
TEST_F(StreamsTest, AnInterruptedBatchLeavesNoTemporaryFile) {
  WriteAll(dir_ / "p.png", NoisyPng(200, 150));
  ASSERT_EQ(Shell(dir_, "\"$T\" -w 120 -o expected.txt p.png").status, 0);
  const std::string expected = ReadAll(dir_ / "expected.txt");
  fs::remove(dir_ / "expected.txt");
  std::vector<std::string> args = {ToolPath().string(), "-w", "120", "-j", "8"};
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    fs::copy_file(dir_ / "p.png", dir_ / (n + ".png"));
    args.push_back(n + ".png");
  }
  fs::remove(dir_ / "p.png");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int round = 0; round < 30; ++round) {
    for (int i = 0; i < 200; ++i) WriteAll(dir_ / (std::to_string(i) + ".txt"), "old");
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      // The tool keeps a signal ignored that it started with ignored (as a
      // shell's background job starts with SIGINT).
      for (const int s : signals) ::signal(s, SIG_DFL);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // Somewhere in the batch: later in each round.
    ::usleep(static_cast<useconds_t>(2000 + 1500 * round));
    const int signal_number = signals[round % 3];
    ::kill(child, signal_number);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal_number) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << "round " << round << ": " << status;
    for (const std::string& name : Listing()) {
      ASSERT_EQ(name.find(".tessark-"), std::string::npos) << "round " << round;
      if (name.size() > 4 && name.substr(name.size() - 4) == ".txt") {
        const std::string text = ReadAll(dir_ / name);
        ASSERT_TRUE(text == "old" || text == expected) << "round " << round << ", " << name;
      }
    }
  }
}

// A reader that has stopped: the interrupted process ends at once with the
// signal's status, the colour reset given up when the pipe has no room
// for it (the handler once blocked on the full pipe, and the process never
// ended).
TEST_F(StreamsTest, AStalledReaderNeverKeepsAnInterruptedPictureAlive) {
  WriteAll(dir_ / "big.bmp", WriteBmp24(ColourfulPicture()));
  const std::string tool = ToolPath().string();
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null < 0 || ::chdir(dir_.c_str()) != 0) ::_exit(126);
      ::dup2(null, 0);
      ::dup2(out[1], 1);
      ::dup2(null, 2);
      ::close(out[0]);
      // The tool keeps a signal ignored that it started with ignored (as a
      // shell's background job starts with SIGINT).
      for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
      ::execl(tool.c_str(), tool.c_str(), "-c", "--colors=24bit", "-o", "-", "big.bmp",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char first[16];
    ASSERT_GT(::read(out[0], first, sizeof first), 0);  // it has started; never read again
    ::usleep(200'000);                                  // the pipe fills
    ::kill(child, signal_number);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 500 && ended == 0; ++i) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended == 0) ::usleep(10'000);
    }
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "still running 5 s after signal " << signal_number;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    }
    ::close(out[0]);
  }
}

// Eight pictures at -j 8 whose decoders each hold the whole picture:
// interlaced PNGs of 2896 x 2896 pixels of 16-bit RGBA (64 MiB each to
// decode whole) under a pixel bound of 2896^2. Together they stay within
// one picture's worst case, 8 bytes a pixel at the bound and 64 MiB more
// (128 MiB), where they once held their buffers all at once (some 500 MB).
// The peak is measured in the child, generously bounded.
TEST_F(StreamsTest, WholePictureBuffersOfABatchShareOnePicturesWorstCase) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory would be measured";
  constexpr std::uint32_t kSide = 2896;
  // Made in a child of its own, so that the encoder's memory stays out of
  // this process and of the peaks measured in its forked children.
  const pid_t maker = ::fork();
  if (maker == 0) {
    PngRecipe png;
    png.width = kSide;
    png.height = kSide;
    png.bit_depth = 16;
    png.color_type = 6;
    png.interlaced = true;
    png.samples = [](std::uint32_t x, std::uint32_t y) {
      return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(x * 22),
                                          static_cast<std::uint16_t>(y * 22), 30000, 40000};
    };
    WriteAll(dir_ / "big.png", EncodePng(png));
    ::_exit(0);
  }
  int made = 0;
  ASSERT_EQ(::waitpid(maker, &made, 0), maker);
  ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0) << made;
  std::string names;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "big" + std::to_string(i) + ".png";
    fs::copy_file(dir_ / "big.png", dir_ / name);
    names += " " + name;
  }
  const ShellRun run =
      Shell(dir_, "\"$T\" -j 8 -w 80 --max-pixels " + std::to_string(kSide * kSide) + names +
                      " && exec python3 -c 'import resource; print(resource."
                      "getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)'");
  ASSERT_EQ(run.status, 0) << run.err;
  const long peak_kb = std::atol(run.out.c_str());
  ASSERT_GT(peak_kb, 0) << run.out << run.err;
  EXPECT_LT(peak_kb, 300L * 1024) << "peak " << peak_kb / 1024 << " MiB";
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ReadAll(dir_ / ("big" + std::to_string(i) + ".txt")),
              ReadAll(dir_ / "big0.txt"));
  }
}

// A 16-bit RGBA TIFF in one compressed strip, 2048 x 2048: its strip is
// decoded a row at a time beside the band's colours, within the manual's
// 8 bytes a pixel (it once took 11, the whole strip's samples held too).
TEST_F(StreamsTest, ATiffInOneStripStaysWithinEightBytesAPixel) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory would be measured";
  constexpr std::uint32_t kSide = 2048;
  // Made in a child of its own: the memory the encoder took would stay with
  // this process, and count in the peaks that later tests measure in their
  // forked children.
  const pid_t maker = ::fork();
  if (maker == 0) {
    TiffRecipe tiff;
    tiff.width = kSide;
    tiff.height = kSide;
    tiff.bits = 16;
    tiff.channels = 4;
    tiff.compression = 5;  // LZW
    tiff.rows_per_strip = kSide;
    tiff.samples = [](std::uint32_t x, std::uint32_t y) {
      return std::array<std::uint16_t, 4>{static_cast<std::uint16_t>(x * 31),
                                          static_cast<std::uint16_t>(y * 29), 9000, 65535};
    };
    WriteAll(dir_ / "strip.tif", EncodeTiff(tiff));
    ::_exit(0);
  }
  int made = 0;
  ASSERT_EQ(::waitpid(maker, &made, 0), maker);
  ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) == 0) << made;
  const ShellRun run = Shell(dir_,
                             "\"$T\" --stats strip.tif > /dev/null && exec python3 -c 'import "
                             "resource; print(resource.getrusage(resource.RUSAGE_CHILDREN)."
                             "ru_maxrss)'");
  ASSERT_EQ(run.status, 0) << run.err;
  const long peak_kb = std::atol(run.out.c_str());
  ASSERT_GT(peak_kb, 0) << run.out;
  // 8 bytes a pixel, and 8 MiB for the program itself.
  EXPECT_LT(peak_kb, static_cast<long>(8 * kSide * kSide / 1024 + 8 * 1024))
      << "peak " << peak_kb / 1024 << " MiB";
}

struct OwnDescriptorCase {
  const char* script;
  const char* log;  // what log.txt holds afterwards, TEXT standing for the picture's text
};

// -o naming one of the process's own descriptors writes through it, as the
// shell opened it: an appended log keeps its lines, a shared one takes the
// text between the lines around it. The link behind /dev/stdout once led
// to the file itself, which a new file was renamed over.
TEST_F(StreamsTest, AnOutputNamingOurOwnDescriptorIsWrittenThroughIt) {
  const OwnDescriptorCase cases[] = {
      {"echo first > log.txt; \"$T\" -o /dev/stdout pic.bmp >> log.txt", "first\nTEXT"},
      {"{ echo a; \"$T\" -o /dev/stdout pic.bmp; echo b; } > log.txt", "a\nTEXTb\n"},
      {"echo first > log.txt; \"$T\" -o /dev/stderr pic.bmp 2>> log.txt", "first\nTEXT"},
      {"echo first > log.txt; \"$T\" -o /dev/fd/3 pic.bmp 3>> log.txt", "first\nTEXT"},
      {"echo first > log.txt; \"$T\" -o /proc/self/fd/3 pic.bmp 3>> log.txt", "first\nTEXT"},
      {"{ echo a; \"$T\" -o - pic.bmp; echo b; } > log.txt", "a\nTEXTb\n"},
      {"\"$T\" -o /dev/stdout pic.bmp | cat > log.txt", "TEXT"},
  };
  for (const OwnDescriptorCase& c : cases) {
    fs::remove(dir_ / "log.txt");
    const ShellRun run = Shell(dir_, c.script);
    EXPECT_EQ(run.status, 0) << c.script << "\n" << run.err;
    std::string log = c.log;
    log.replace(log.find("TEXT"), 4, kFixtureText);
    EXPECT_EQ(ReadAll(dir_ / "log.txt"), log) << c.script;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"log.txt", "pic.bmp"})) << c.script;
  }
}

struct OwnInputCase {
  const char* script;
  const char* err;
};

// Standard output open on the picture being converted is refused, as an
// output file that is the input is: the input was overwritten as it was
// read.
TEST_F(StreamsTest, StandardOutputOnTheInputIsRefused) {
  MemoryRaster big(200, 200);
  for (std::int32_t i = 0; i < 200 * 200; ++i) {
    big.set_pixel(i % 200, i / 200, {static_cast<std::uint8_t>(i * 7), 20, 99});
  }
  const std::string bitmap(reinterpret_cast<const char*>(WriteBmp24(big).data()),
                           WriteBmp24(big).size());
  const OwnInputCase cases[] = {
      {"\"$T\" -c -o - a.bmp 1<>a.bmp",
       "tessark: a.bmp: the output standard output would overwrite the input; not converted\n"},
      {"\"$T\" -o - a.bmp >> a.bmp",
       "tessark: a.bmp: the output standard output would overwrite the input; not converted\n"},
      {"\"$T\" - < a.bmp 1<>a.bmp",
       "tessark: standard input: the output standard output would overwrite the input; not "
       "converted\n"},
      {"\"$T\" -o /dev/stdout a.bmp 1<>a.bmp",
       "tessark: a.bmp: the output /dev/stdout would overwrite the input; not converted\n"},
  };
  for (const OwnInputCase& c : cases) {
    WriteAll(dir_ / "a.bmp", bitmap);
    const ShellRun run = Shell(dir_, c.script);
    EXPECT_EQ(run.status, 1) << c.script;
    EXPECT_EQ(run.err, c.err) << c.script;
    EXPECT_EQ(ReadAll(dir_ / "a.bmp"), bitmap) << c.script;
  }
}

struct LinkCase {
  const char* setup;
  const char* err;
  std::vector<std::string> listing;
};

// Outputs are compared where their links lead: two outputs that are one
// file are refused as the same output, and an output that leads to another
// input of the batch is refused before it replaces that input.
TEST_F(StreamsTest, OutputsReachedThroughLinksAreCheckedWhereTheyLead) {
  const LinkCase cases[] = {
      {"ln -s a.txt b.txt", "tessark: b.bmp: same output as a.bmp\n",
       {"a.bmp", "a.txt", "b.bmp", "b.txt"}},
      {"ln -s sub/../a.txt b.txt && mkdir sub", "tessark: b.bmp: same output as a.bmp\n",
       {"a.bmp", "a.txt", "b.bmp", "b.txt", "sub"}},
      {"ln -s b.bmp a.txt",
       "tessark: a.bmp: the output a.txt would overwrite the input b.bmp; not converted\n",
       {"a.bmp", "a.txt", "b.bmp", "b.txt"}},
      {"ln -s a.bmp b.txt",
       "tessark: b.bmp: the output b.txt would overwrite the input a.bmp; not converted\n",
       {"a.bmp", "a.txt", "b.bmp", "b.txt"}},
  };
  const std::string bitmap = ReadAll(dir_ / "pic.bmp");
  for (const LinkCase& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    WriteAll(dir_ / "a.bmp", bitmap);
    WriteAll(dir_ / "b.bmp", bitmap);
    ASSERT_EQ(Shell(dir_, c.setup).status, 0);
    const ShellRun run = Shell(dir_, "\"$T\" a.bmp b.bmp");
    EXPECT_EQ(run.status, 1) << c.setup;
    EXPECT_EQ(run.err, c.err) << c.setup;
    EXPECT_EQ(ReadAll(dir_ / "a.bmp"), bitmap) << c.setup;
    EXPECT_EQ(ReadAll(dir_ / "b.bmp"), bitmap) << c.setup;
    EXPECT_EQ(Listing(), c.listing) << c.setup;
  }
}

// A regular file on standard input is read from where its position is, as
// a pipe is read from what is left of it.
TEST_F(StreamsTest, AFileOnStandardInputIsReadFromItsPosition) {
  const Bytes first = WriteBmp24(MemoryRaster(3, 2, {0, 0, 0}));
  const Bytes second = WriteBmp24(Fixture());
  std::string both(first.begin(), first.end());
  both.append(second.begin(), second.end());
  WriteAll(dir_ / "two", both);
  const std::string skip = "dd bs=" + std::to_string(first.size()) + " count=1 of=/dev/null 2>&-";
  const StreamCase cases[] = {
      {"\"$T\" -o - - < two", 0, ""},
      {"{ SKIP; \"$T\" -o - -; } < two", 0, ""},
      {"{ SKIP; cat; } < two | \"$T\" -o - -", 0, ""},
  };
  const std::string texts[] = {"###\r\n###\r\n", kFixtureText, kFixtureText};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string script = cases[i].script;
    if (const std::size_t at = script.find("SKIP"); at != std::string::npos) {
      script.replace(at, 4, skip);
    }
    const ShellRun run = Shell(dir_, script);
    EXPECT_EQ(run.status, 0) << script << run.err;
    EXPECT_EQ(run.out, texts[i]) << script;
  }
}

// A name holding a line break or an escape sequence is written with its
// control characters escaped: one line per failure, nothing raw for the
// terminal.
TEST_F(StreamsTest, NamesInMessagesHaveTheirControlCharactersEscaped) {
  const StreamCase cases[] = {
      {"printf x > 'a\nb.bmp' && \"$T\" 'a\nb.bmp'", 1, "tessark: a\\nb.bmp: not a picture file\n"},
      {"printf x > \"$(printf 'red\\033[31m.bmp')\" && \"$T\" red*",
       1, "tessark: red\\x1B[31m.bmp: not a picture file\n"},
      {"\"$T\" \"$(printf 'gone\\r\\t.bmp')\"", 1,
       "tessark: gone\\r\\t.bmp: no such file or directory\n"},
      {"cp pic.bmp 'c\nd.bmp' && \"$T\" 'c\nd.bmp' ./'c\nd.bmp'", 1,
       "tessark: ./c\\nd.bmp: same output as c\\nd.bmp\n"},
  };
  for (const StreamCase& c : cases) {
    const ShellRun run = Shell(dir_, c.script);
    EXPECT_EQ(run.status, c.status) << c.script;
    EXPECT_EQ(run.err, c.err) << c.script;
  }
}

}  // namespace
}  // namespace tessark
