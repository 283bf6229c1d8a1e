/*
 * Maps each standard stream to its file descriptor for the terminal check and for raw writes.
 * Separately, a flag set by normal code tells the interrupt handler's call whether to write a
 * colour reset.
 */
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

int DescriptorOf(StandardStream stream) {
  return stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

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
  WriteAll(DescriptorOf(stream), data, size,
           stream == StandardStream::kOutput ? "standard output" : "standard error");
}

namespace {
// The type a signal handler may share with the code it interrupts.
volatile sig_atomic_t g_color_reset_armed = 0;
}

void ArmColorResetOnInterrupt(bool armed) { g_color_reset_armed = armed ? 1 : 0; }

void ResetColorOnInterrupt() noexcept {
  static const char kReset[] = "\x1b[0m";
  // write may be called in a signal handler, unlike stdio. The length leaves out the closing NUL.
  if (g_color_reset_armed) {
    // One try: a handler may not loop on a stream that has gone away.
    const ssize_t ignored = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    (void)ignored;
  }
}

void EnableTerminalColor() {}

}  // namespace tessark
