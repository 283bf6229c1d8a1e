#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

#include "platform/console.h"
#include "platform/os_error.h"
#include "platform/output_target.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

// The folder part of `path`, with its closing '/'; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::optional<int> NumberAfter(std::string_view path, std::string_view prefix) {
  if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view digits = path.substr(prefix.size());
  int number = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return number;
}

}  // namespace

std::optional<int> OwnDescriptorNamed(std::string_view path) {
  std::optional<int> number;
  if (path == "/dev/stdin") {
    number = 0;
  } else if (path == "/dev/stdout") {
    number = 1;
  } else if (path == "/dev/stderr") {
    number = 2;
  } else if (!(number = NumberAfter(path, "/dev/fd/"))) {
    number = NumberAfter(path, "/proc/self/fd/");
  }
  if (!number || *number < 0) return std::nullopt;
  // A standard stream closed at start counts as one, to fail as closed; any
  // other number only while it is open.
  if (StandardStreamWasClosed(*number) || ::fcntl(*number, F_GETFD) != -1) return number;
  return std::nullopt;
}

void WriteToDescriptor(int descriptor, const void* data, std::size_t size, std::string_view name) {
  if (StandardStreamWasClosed(descriptor)) ThrowOsError("write", EBADF, name);
  WriteAll(descriptor, data, size, name);
}

std::optional<FileId> FileIdOfDescriptor(int descriptor) {
  struct stat info {};
  if (StandardStreamWasClosed(descriptor) || ::fstat(descriptor, &info) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string FollowLinks(const std::string& target) {
  std::string path = target;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    if (hops >= 40) ThrowOsError("readlink", ELOOP, target);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (length < 0) ThrowOsError("readlink", errno, target);
    if (static_cast<std::size_t>(length) >= sizeof buffer)
      ThrowOsError("readlink", ENAMETOOLONG, target);
    std::string next(buffer, static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : FolderOf(path) + next;
  }
}

}  // namespace tessark
