// StagedFile on POSIX: open(O_EXCL) a fresh name in the target's folder,
// write, close, rename(2) over the target.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "cli/interrupt_paths.h"
#include "cli/staged_file.h"
#include "platform/console.h"
#include "platform/file_calls.h"
#include "platform/os_error.h"
#include "platform/path_name.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

// The temporary files to remove if a signal ends the process.
InterruptPaths g_interrupt_paths;

extern "C" void RemoveOnSignal(int signal_number) {
  g_interrupt_paths.RemoveAll([](const char* path) { ::unlink(path); });
  ResetColorOnInterrupt();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// A name for the temporary file that is unlikely to exist; O_EXCL settles
// the rest.
std::string TemporaryName(const std::string& folder, unsigned attempt) {
  static unsigned counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^
                            (static_cast<unsigned long>(::getpid()) << 12) ^
                            (static_cast<unsigned long>(++counter) * 2654435761UL) ^ attempt;
  char name[40];
  std::snprintf(name, sizeof name, ".tessark-%08lx.tmp", mix & 0xFFFFFFFFUL);
  return folder + name;
}

}  // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
  struct stat info {};
  if (::stat(target_.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) ThrowOsError("open", EISDIR, target_);
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe: renaming over it would put a plain file in its
      // place (as root, even over /dev/null).
      int fd;
      do {
        fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) ThrowOsError("open", errno, target_);
      file_.reset(fd);
      direct_ = true;
      return;
    }
  }
  replaced_ = target_;
  struct stat link {};
  if (::lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = ::realpath(target_.c_str(), nullptr)) {
      replaced_ = real;
      std::free(real);
    }
  }

  const PathSyntax syntax = NativePathSyntax();
  const std::size_t cut = FindLastOf(replaced_, syntax.separators, syntax.is_lead_byte);
  const std::string folder =
      cut == std::string::npos ? std::string() : replaced_.substr(0, cut + 1);
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = TemporaryName(folder, attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file_.reset(fd);
      temporary_ = std::move(name);
      interrupt_slot_ = g_interrupt_paths.Arm(temporary_);
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST || attempt >= 100) ThrowOsError("open", errno, target_);
  }
}

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() noexcept {
  if (direct_) {
    file_.reset();
    return;
  }
  if (temporary_.empty()) return;
  g_interrupt_paths.Disarm(interrupt_slot_);
  interrupt_slot_ = -1;
  file_.reset();
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

void StagedFile::Write(const void* data, std::size_t size) {
  WriteAll(file_.get(), data, size, target_, ENOSPC, ActiveFileCalls().write);
}

void StagedFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  WriteAllAt(file_.get(), data, size, offset, target_, ENOSPC, ActiveFileCalls().pwrite);
}

bool StagedFile::Preallocate(std::uint64_t size) {
  if (direct_ || size == 0) return false;
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    ThrowOsError("fallocate", EFBIG, target_);
  }
  int result;
  do {
    result = ActiveFileCalls().preallocate(file_.get(), static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  // File systems that cannot set space aside say so in one of these ways;
  // the file then grows as it is written.
  if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return false;
  ThrowOsError("fallocate", errno, target_);
}

void StagedFile::Commit() {
  // Delayed write errors (a full disk on NFS, say) surface at close.
  if (!file_.Close() && errno != EINTR) {
    const int code = errno;
    Discard();
    ThrowOsError("close", code, target_);
  }
  if (direct_) return;
  if (::rename(temporary_.c_str(), replaced_.c_str()) != 0) {
    const int code = errno;
    Discard();
    ThrowOsError("rename", code, target_);
  }
  g_interrupt_paths.Disarm(interrupt_slot_);
  interrupt_slot_ = -1;
  temporary_.clear();
}

void RemoveStagedFilesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = &RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal that was ignored when we started stays ignored.
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace tessark
