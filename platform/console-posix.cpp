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

void WriteStandard(StandardStream stream, const void* data, std::size_t size) {
  WriteAll(DescriptorOf(stream), data, size,
           stream == StandardStream::kOutput ? "standard output" : "standard error");
}

void EnableTerminalColor() {}

}  // namespace tessark
