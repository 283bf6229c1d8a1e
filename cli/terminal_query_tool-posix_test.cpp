// The tool on a pseudo-terminal, this test playing the terminal: a terminal
// that tells its background at once (dark or light; a transparent picture
// too), one that answers only the device-attributes query, one that answers
// late, one that does not answer, and the tool as a job in the background;
// each time, what it asked, what it drew, how long the question took, and
// the terminal's settings after it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char kQuery[] = "\x1b]11;?";
constexpr const char kDarkAnswer[] = "\x1b]11;rgb:1c1c/1c1c/1c1c\x1b\\\x1b[?62;22c";
constexpr const char kLightAnswer[] = "\x1b]11;rgb:ffff/ffff/f0f0\a\x1b[?62;22c";
constexpr const char kAttributesOnly[] = "\x1b[?62;22c";

// A 24-bit BMP of a horizontal grey ramp, large enough that its text (about
// 240 kB) fills the pseudo-terminal's buffers, so that the tool is still
// writing when a late answer comes.
fs::path WritePicture(const fs::path& dir) {
  const std::int32_t width = 600, height = 400;
  const std::uint32_t row = static_cast<std::uint32_t>(width) * 3;
  std::vector<std::uint8_t> file(54 + row * static_cast<std::uint32_t>(height));
  auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put(2, static_cast<std::uint32_t>(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const auto grey = static_cast<std::uint8_t>(x * 255 / (width - 1));
      const std::size_t at = 54 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 3;
      file[at] = file[at + 1] = file[at + 2] = grey;
    }
  }
  const fs::path path = dir / "ramp.bmp";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
  return path;
}

// A PNG of 4 x 1 pixels: transparent, black, white, transparent (white with
// no opacity).
fs::path WriteTransparentPicture(const fs::path& dir) {
  static const unsigned char kPng[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf9,
      0x3c, 0x0f, 0xcd, 0x00, 0x00, 0x00, 0x15, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64,
      0x80, 0x80, 0xff, 0xff, 0xff, 0xff, 0x67, 0x60, 0x60, 0x60, 0x60, 0x04, 0x00, 0x1e, 0x05,
      0x03, 0xff, 0xbf, 0x9d, 0x4c, 0x3c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae,
      0x42, 0x60, 0x82};
  const fs::path path = dir / "clear.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  return path;
}

// What the tool writes to a pipe: the same look without a terminal.
std::string ToPipe(const std::vector<std::string>& args) {
  std::string command = "'" TESSARK_TOOL_PATH "'";
  for (const std::string& a : args) command += " '" + a + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

enum class Reply { kAtOnce, kLate, kNever, kInterrupt };

struct Session {
  std::string out;                 // all the tool wrote, the query included
  double query_to_picture_ms = -1;  // from the query to the first byte after it
  bool asked = false;
  int status = 0;
  bool settings_restored = false;
  int left_unread = -1;  // bytes in the terminal's input after the tool
};

// Runs the tool on a new pseudo-terminal, in its foreground unless
// `background`, and answers its query as `reply` says with `answer`.
Session RunOnTerminal(const std::vector<std::string>& args, Reply reply, const std::string& answer,
                      const std::string& colorfgbg = "", bool background = false) {
  Session s;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty failed";
    return s;
  }
  termios before{};
  ::tcgetattr(slave, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0), ::dup2(slave, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(master);
    if (background) {
      // A job of its own group, which the terminal's foreground is not.
      if (::fork() != 0) {
        int ignored = 0;
        ::wait(&ignored);
        ::_exit(0);
      }
      ::setpgid(0, 0);
    }
    std::vector<char*> argv{const_cast<char*>(TESSARK_TOOL_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("COLORFGBG");
    if (!colorfgbg.empty()) ::setenv("COLORFGBG", colorfgbg.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const Clock::time_point start = Clock::now();
  Clock::time_point asked_at{};
  bool replied = false;
  std::size_t after_query = std::string::npos;
  while (Clock::now() - start < std::chrono::seconds(20)) {
    if (s.asked && !replied) {
      if (reply == Reply::kAtOnce) {
        [[maybe_unused]] const ssize_t n = ::write(master, answer.data(), answer.size());
        replied = true;
      } else if (reply == Reply::kLate && Clock::now() - asked_at > std::chrono::milliseconds(700)) {
        // Well past the wait, while the tool is still writing its picture
        // (nothing was read from it since the query).
        [[maybe_unused]] const ssize_t n = ::write(master, answer.data(), answer.size());
        replied = true;
      } else if (reply == Reply::kInterrupt &&
                 Clock::now() - asked_at > std::chrono::milliseconds(30)) {
        ::kill(child, SIGINT);
        replied = true;
      }
      if (reply == Reply::kLate && !replied) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
    }
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        s.status = status;
        break;
      }
      continue;
    }
    char buffer[65536];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) {
      ::waitpid(child, &s.status, 0);
      break;
    }
    s.out.append(buffer, static_cast<std::size_t>(n));
    if (!s.asked && s.out.find(kQuery) != std::string::npos) {
      s.asked = true;
      asked_at = Clock::now();
      after_query = s.out.find(kQuery);
    }
    if (s.asked && s.query_to_picture_ms < 0) {
      // The first byte of the picture: after the two queries.
      const std::size_t picture = s.out.find("\x1b[c", after_query);
      if (picture != std::string::npos && s.out.size() > picture + 3) {
        s.query_to_picture_ms =
            std::chrono::duration<double, std::milli>(Clock::now() - asked_at).count();
      }
    }
  }
  termios after{};
  ::tcgetattr(slave, &after);
  s.settings_restored = after.c_lflag == before.c_lflag &&
                        after.c_cc[VMIN] == before.c_cc[VMIN] &&
                        after.c_cc[VTIME] == before.c_cc[VTIME];
  ::ioctl(slave, FIONREAD, &s.left_unread);
  ::close(master);
  ::close(slave);
  return s;
}

// The picture in the output, the queries taken out and the terminal's
// line ends made plain.
std::string Picture(std::string out) {
  for (const std::string& query : {std::string("\x1b]11;?\x1b\\"), std::string("\x1b[c")}) {
    const std::size_t at = out.find(query);
    if (at != std::string::npos) out.erase(at, query.size());
  }
  std::string plain;
  for (char c : out) {
    if (c != '\r') plain += c;
  }
  return plain;
}

class TerminalQueryTool : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tessark-pty-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    picture_ = WritePicture(dir_).string();
    light_ = ToPipe({"--no-fit", "--lf", "-o", "-", picture_});
    dark_ = ToPipe({"--no-fit", "--lf", "-i", "-o", "-", picture_});
    ASSERT_GT(light_.size(), 200000u);
    ASSERT_NE(light_, dark_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> Args(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args{"--no-fit", "--lf", "-o", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(picture_);
    return args;
  }

  fs::path dir_;
  std::string picture_, light_, dark_;
};

TEST_F(TerminalQueryTool, DrawsForTheBackgroundTheTerminalTells) {
  struct Case {
    const char* what;
    Reply reply;
    std::string answer;
    std::string colorfgbg;
    bool dark;
  };
  const Case cases[] = {
      {"a dark background", Reply::kAtOnce, kDarkAnswer, "", true},
      {"a light background", Reply::kAtOnce, kLightAnswer, "", false},
      {"the answer rules over COLORFGBG", Reply::kAtOnce, kLightAnswer, "15;0", false},
      {"no background query: COLORFGBG", Reply::kAtOnce, kAttributesOnly, "0;15", false},
      {"no background query, no COLORFGBG: dark", Reply::kAtOnce, kAttributesOnly, "", true},
      {"no answer: COLORFGBG", Reply::kNever, "", "0;default;15", false},
      {"no answer: dark", Reply::kNever, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session s = RunOnTerminal(Args(), c.reply, c.answer, c.colorfgbg);
    EXPECT_TRUE(s.asked);
    EXPECT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
    EXPECT_TRUE(Picture(s.out) == (c.dark ? dark_ : light_)) << Picture(s.out).substr(0, 200);
    EXPECT_TRUE(s.settings_restored);
    EXPECT_EQ(s.left_unread, 0);
    // An answer ends the wait at once, the attributes' alone too; no answer
    // costs the wait of 100 ms, and not much more.
    if (c.reply == Reply::kNever) {
      EXPECT_GE(s.query_to_picture_ms, 90);
      EXPECT_LT(s.query_to_picture_ms, 600);
    } else {
      EXPECT_LT(s.query_to_picture_ms, 90);
    }
  }
}

// Transparent pixels are composited onto the paper of the background the
// terminal tells, so that they come out blank on it: black paper on a dark
// terminal, as with -i, white on a light one, as in a pipe.
TEST_F(TerminalQueryTool, TransparencyTakesThePaperOfTheBackgroundTold) {
  const std::string picture = WriteTransparentPicture(dir_).string();
  const std::vector<std::string> args{"--no-fit", "--lf", "-o", "-", picture};
  std::vector<std::string> inverted = args;
  inverted.insert(inverted.begin(), "-i");
  ASSERT_EQ(ToPipe(args), " #  \n");
  ASSERT_EQ(ToPipe(inverted), "  # \n");
  struct Case {
    const char* what;
    std::string answer;
    std::string text;
  };
  const Case cases[] = {
      {"a dark background: black paper", kDarkAnswer, "  # \n"},
      {"a light background: white paper", kLightAnswer, " #  \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session s = RunOnTerminal(args, Reply::kAtOnce, c.answer);
    EXPECT_TRUE(s.asked);
    EXPECT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
    EXPECT_EQ(Picture(s.out), c.text);
  }
}

TEST_F(TerminalQueryTool, ALateAnswerCountsForNothingAndIsNeitherEchoedNorLeft) {
  const Session s = RunOnTerminal(Args(), Reply::kLate, kLightAnswer);
  EXPECT_TRUE(s.asked);
  EXPECT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
  EXPECT_TRUE(Picture(s.out) == dark_);  // not answered in time: dark
  EXPECT_EQ(s.out.find("11;rgb"), std::string::npos);  // no echo of it
  EXPECT_EQ(s.left_unread, 0);  // nothing left for the shell
  EXPECT_TRUE(s.settings_restored);
}

TEST_F(TerminalQueryTool, AnInterruptWhileWaitingSetsTheTerminalBack) {
  const Session s = RunOnTerminal(Args(), Reply::kInterrupt, "");
  EXPECT_TRUE(s.asked);
  EXPECT_TRUE(WIFSIGNALED(s.status) && WTERMSIG(s.status) == SIGINT) << s.status;
  EXPECT_TRUE(s.settings_restored);
}

TEST_F(TerminalQueryTool, AsksNothingWhenTheLookIsGivenOrTheTextIsNoPicture) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;
    bool dark;
  };
  const Case cases[] = {
      {"-i", {"-i"}, true},
      {"--background=dark", {"--background=dark"}, true},
      {"--background=light", {"--background=light"}, false},
      {"half blocks draw their own background", {"--color-mode=blocks"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Session s = RunOnTerminal(Args(c.extra), Reply::kAtOnce, kDarkAnswer);
    EXPECT_FALSE(s.asked);
    EXPECT_TRUE(s.settings_restored);
    if (c.extra.size() == 1 && c.extra[0].find("blocks") == std::string::npos) {
      EXPECT_TRUE(Picture(s.out) == (c.dark ? dark_ : light_));
    }
  }
}

TEST_F(TerminalQueryTool, AJobInTheBackgroundAsksNothingAndIsNotStopped) {
  const Session s = RunOnTerminal(Args(), Reply::kAtOnce, kLightAnswer, "", true);
  EXPECT_FALSE(s.asked);
  EXPECT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.status;
  EXPECT_TRUE(Picture(s.out) == dark_);  // not asked: dark
  EXPECT_TRUE(s.settings_restored);
}

}  // namespace
