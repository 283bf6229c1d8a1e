#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/terminal_query.h"

namespace tessark {
namespace {

// The settings to put back, kept where a signal handler can read them.
struct termios g_saved_settings;
volatile sig_atomic_t g_settings_changed = 0;

// The background query (OSC 11) and then the primary device attributes
// (DA1), whose answer ends in 'c' and comes after the first's, if any.
constexpr char kQuery[] = "\x1b]11;?\x1b\\\x1b[c";

long long NowMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
         sa.st_rdev == sb.st_rdev;
}

// The end of the device attributes' answer: ESC [ ? ... c.
bool AnswersEnded(const std::string& got) {
  const std::size_t start = got.rfind("\x1b[?");
  return start != std::string::npos && got.find('c', start) != std::string::npos;
}

// Reads what the terminal sends until its answers have ended, waiting at
// most `first_ms` for the first byte and `end_ms` more for the rest.
std::string ReadAnswers(int fd, int first_ms, int end_ms) {
  std::string got;
  const long long start = NowMilliseconds();
  long long deadline = start + first_ms;
  while (!AnswersEnded(got)) {
    const long long left = deadline - NowMilliseconds();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    if (got.empty()) deadline = NowMilliseconds() + end_ms;
    got.append(buffer, static_cast<std::size_t>(n));
    if (got.size() > 4096) break;  // no terminal says that much
  }
  return got;
}

void RestoreAtExit() { RestoreTerminal(); }

}  // namespace

std::optional<TerminalColor> AskTerminalBackground() {
  if (g_settings_changed) return std::nullopt;  // asked once already
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1 ||
      !SameTerminal(STDIN_FILENO, STDOUT_FILENO)) {
    return std::nullopt;
  }
  // Only in the terminal's foreground: a background job that touched the
  // terminal's settings would be stopped by SIGTTOU.
  const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
  if (foreground < 0 || foreground != ::getpgrp()) return std::nullopt;
  termios settings{};
  if (::tcgetattr(STDIN_FILENO, &settings) != 0) return std::nullopt;
  g_saved_settings = settings;
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  static bool at_exit = false;
  if (!at_exit) at_exit = std::atexit(&RestoreAtExit) == 0;
  g_settings_changed = 1;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) {
    g_settings_changed = 0;
    return std::nullopt;
  }
  if (::write(STDOUT_FILENO, kQuery, sizeof kQuery - 1) != static_cast<ssize_t>(sizeof kQuery - 1)) {
    return std::nullopt;
  }
  const std::string got =
      ReadAnswers(STDIN_FILENO, kBackgroundQueryMilliseconds, kBackgroundAnswerEndMilliseconds);
  // An answer that has not ended in time counts for nothing.
  if (!AnswersEnded(got)) return std::nullopt;
  return ParseBackgroundAnswer(got);
}

void RestoreTerminal() { RestoreTerminalOnInterrupt(); }

void RestoreTerminalOnInterrupt() noexcept {
  if (!g_settings_changed) return;
  // TCSAFLUSH throws away what came in and was not read: an answer that
  // came too late is not left for the shell. SIGTTOU is held off, so that
  // a process put in the background meanwhile still sets them back.
  sigset_t hold, old;
  sigemptyset(&hold);
  sigaddset(&hold, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &hold, &old);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_settings);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
  g_settings_changed = 0;
}

}  // namespace tessark
