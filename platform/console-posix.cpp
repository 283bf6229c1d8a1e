#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/os_error.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

int DescriptorOf(StandardStream stream) {
  return stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

bool g_closed_at_start[3] = {false, false, false};

}  // namespace

void OpenClosedStandardStreams() {
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one, since the lower ones are open.
    const int null = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (null == descriptor) {
      g_closed_at_start[descriptor] = true;
    } else if (null >= 0) {
      ::close(null);
    }
  }
}

bool StandardStreamWasClosed(int descriptor) {
  return descriptor >= 0 && descriptor < 3 && g_closed_at_start[descriptor];
}

bool IsTerminal(StandardStream stream) { return ::isatty(DescriptorOf(stream)) == 1; }

std::optional<TerminalSize> TerminalWindowSize() {
  for (int descriptor : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO}) {
    winsize size{};
    // A terminal may answer with a size of 0 by 0; that counts as no answer, and the next
    // descriptor is tried.
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      return TerminalSize{size.ws_col, size.ws_row};
    }
  }
  return std::nullopt;
}

void WriteStandard(StandardStream stream, const void* data, std::size_t size) {
  const char* name = stream == StandardStream::kOutput ? "standard output" : "standard error";
  const int descriptor = DescriptorOf(stream);
  if (g_closed_at_start[descriptor]) ThrowOsError("write", EBADF, name);
  WriteAll(descriptor, data, size, name);
}

namespace {
volatile sig_atomic_t g_color_reset_armed = 0;
// How long an interrupted coloured picture waits for room for its reset: a
// reader still reading makes room at once, one that has stopped never.
constexpr int kResetWaitMilliseconds = 100;
}

void ArmColorResetOnInterrupt(bool armed) { g_color_reset_armed = armed ? 1 : 0; }

void ResetColorOnInterrupt() noexcept {
  static const char kReset[] = "\x1b[0m";
  if (!g_color_reset_armed) return;
  // One try, and only where the stream has room within a moment: a handler
  // may not loop on a stream that has gone away, nor wait on a reader that
  // has stopped reading. A pipe or a terminal with room takes the four
  // bytes whole (they are fewer than PIPE_BUF).
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  const int ready = ::poll(&out, 1, kResetWaitMilliseconds);
  if (ready != 1 || (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ||
      (out.revents & POLLOUT) == 0) {
    return;
  }
  const ssize_t ignored = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
  (void)ignored;
}

void EnableTerminalColor() {}

}  // namespace tessark
