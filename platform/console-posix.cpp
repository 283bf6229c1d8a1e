#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console.h"
#include "platform/file.h"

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
    if (::ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      return TerminalSize{size.ws_col, size.ws_row};
    }
  }
  return std::nullopt;
}

void WriteStandard(StandardStream stream, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t stored = ::write(DescriptorOf(stream), bytes, size);
    if (stored < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      throw CFileException(
          CFileException::CauseFromOsError(code), code,
          stream == StandardStream::kOutput ? "standard output" : "standard error");
    }
    bytes += stored;
    size -= static_cast<std::size_t>(stored);
  }
}

void EnableTerminalColor() {}

}  // namespace tessark
