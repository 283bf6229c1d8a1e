// StagedFile on POSIX. The text goes into an unnamed file in the folder of
// the file it replaces (open with O_TMPFILE), which gets a name only once it
// is complete (linkat under a fresh temporary name) and is then renamed
// over the old file; only a SIGKILL between those two steps can leave a
// temporary file behind. Where the file system has no unnamed files, the
// temporary file is named from the start (open with O_EXCL), and the
// signals that would end the process first remove it.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "cli/interrupt_paths.h"
#include "cli/staged_file.h"
#include "platform/console.h"
#include "platform/eintr.h"
#include "platform/file_calls.h"
#include "platform/os_error.h"
#include "platform/output_target.h"
#include "platform/path_name.h"
#include "platform/terminal_query.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

// The temporary files to remove if a signal ends the process.
constinit InterruptPaths g_interrupt_paths;

extern "C" void RemoveOnSignal(int signal_number) {
  // Other threads go on meanwhile: the table is closed to them first, and
  // the names they are making or removing settled, so that no name comes
  // into being after the pass below.
  g_interrupt_paths.Close([] {
    const timespec moment{0, 100'000};
    ::nanosleep(&moment, nullptr);
  });
  g_interrupt_paths.RemoveAll([](const char* path) { ::unlink(path); });
  ResetColorOnInterrupt();
  RestoreTerminalOnInterrupt();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// A name for the temporary file that is unlikely to exist; O_EXCL (or
// linkat's EEXIST) settles the rest.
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

// The folder part of `path`, with its closing '/'; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const PathSyntax syntax = NativePathSyntax();
  const std::size_t cut = FindLastOf(path, syntax.separators, syntax.is_lead_byte);
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// The permission bits a new file gets: 0666 less the umask. Linux tells the
// umask in /proc; elsewhere it can be read only by setting it, briefly.
mode_t NewFileMode() {
  mode_t mask = 0;
  bool known = false;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    while (!known && std::fgets(line, sizeof line, status) != nullptr) {
      known = std::sscanf(line, "Umask: %o", &value) == 1;
    }
    std::fclose(status);
    mask = static_cast<mode_t>(value);
  }
  if (!known) {
    mask = ::umask(077);
    ::umask(mask);
  }
  return static_cast<mode_t>(0666 & ~mask);
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
  return RetryOnEintr([&] { return ::open(path, flags, mode); });
}

// The signals that RemoveStagedFilesOnInterrupt handles.
constexpr int kHandledSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE,
                                   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

// A step that makes or removes a temporary name, or arms or disarms one
// (interrupt_paths.h): the handled signals are held on this thread
// meanwhile, so that the handler never waits for the thread it runs on; a
// signal that comes meanwhile is handled on another thread, or here once
// the step is done. Once the handler has closed the table, the process is
// ending, and the thread waits for that instead of taking the step.
class NamingStep {
 public:
  NamingStep() {
    if (!naming_.entered()) {
      for (;;) ::pause();
    }
  }
  NamingStep(const NamingStep&) = delete;
  NamingStep& operator=(const NamingStep&) = delete;

 private:
  // Held before the section is entered and given back after it is left.
  struct HeldSignals {
    HeldSignals() {
      sigset_t handled;
      sigemptyset(&handled);
      for (const int signal_number : kHandledSignals) sigaddset(&handled, signal_number);
      ::pthread_sigmask(SIG_BLOCK, &handled, &previous);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    sigset_t previous{};
  };

  HeldSignals held_;
  InterruptPaths::Naming naming_{g_interrupt_paths};
};

}  // namespace

StagedFile::StagedFile(std::string target, Staging staging) : target_(std::move(target)) {
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) ThrowOsError("open", EISDIR, target_);
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe: renaming over it would put a plain file in its
      // place (as root, even over /dev/null).
      file_.reset(OpenRetrying(target_.c_str(), O_WRONLY | O_CLOEXEC, 0));
      if (!file_) ThrowOsError("open", errno, target_);
      direct_ = true;
      return;
    }
  }
  replaced_ = FollowLinks(target_);
  folder_ = FolderOf(replaced_);

  // A named temporary file is created 0600, so that nobody else can open
  // it meanwhile, whatever mode it ends up with. An unnamed one cannot be
  // opened by anyone else, so for a new target it is created with its final
  // mode, 0666 less the umask as the system applies it, which spares each
  // file of a batch asking for the umask and setting the mode.
  bool mode_set = false;
  if (staging == Staging::kUnnamedWhereSupported) {
    const std::string where = folder_.empty() ? "." : folder_;
    file_.reset(
        OpenRetrying(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, exists ? 0600 : 0666));
    mode_set = file_ && !exists;
    // File systems (and kernels) without unnamed files say so in one of
    // these ways; any other failure is the folder's own.
    if (!file_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      ThrowOsError("open", errno, target_);
    }
  }
  for (unsigned attempt = 0; !file_; ++attempt) {
    std::string name = TemporaryName(folder_, attempt);
    // Armed before the name exists, so that no moment has a name unarmed.
    const NamingStep step;
    interrupt_slot_ = g_interrupt_paths.Arm(name);
    file_.reset(OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (file_) {
      temporary_ = std::move(name);
      continue;
    }
    const int code = errno;
    g_interrupt_paths.Disarm(interrupt_slot_);
    interrupt_slot_ = -1;
    if (code != EEXIST || attempt >= 100) ThrowOsError("open", code, target_);
  }

  // The old file's mode, and its owner where we may give it (root may;
  // others may keep a group they belong to). Owner first: a change of owner
  // clears the set-user-ID and set-group-ID bits.
  if (mode_set) return;
  mode_t mode = NewFileMode();
  if (exists) {
    mode = info.st_mode & 07777;
    if (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) {
      if (::fchown(file_.get(), info.st_uid, info.st_gid) != 0) {
        // Not ours to give: the text is ours, and no set-ID bit should
        // stay on a file whose owner changed.
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (::fchown(file_.get(), static_cast<uid_t>(-1), info.st_gid) != 0) mode &= 0777;
      }
    }
  }
  if (::fchmod(file_.get(), mode) != 0) {
    const int code = errno;
    Discard();
    ThrowOsError("fchmod", code, target_);
  }
}

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() noexcept {
  file_.reset();
  if (direct_ || temporary_.empty()) return;
  // Removed before it is disarmed, so that no moment has a name unarmed.
  const NamingStep step;
  ::unlink(temporary_.c_str());
  g_interrupt_paths.Disarm(interrupt_slot_);
  interrupt_slot_ = -1;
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
  const int result = RetryOnEintr(
      [&] { return ActiveFileCalls().preallocate(file_.get(), static_cast<off_t>(size)); });
  if (result == 0) return true;
  // File systems that cannot set space aside say so in one of these ways;
  // the file then grows as it is written.
  if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return false;
  ThrowOsError("fallocate", errno, target_);
}

// Gives the unnamed file the name `name`, which must not exist: through
// /proc, which any user may use, or with AT_EMPTY_PATH, which needs
// privilege but no /proc. False with errno set where it cannot.
bool StagedFile::LinkUnnamed(const std::string& name) const {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", file_.get());
  return ::linkat(AT_FDCWD, self, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
         (errno == ENOENT && ::linkat(file_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0);
}

void StagedFile::NameUnnamed() {
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = TemporaryName(folder_, attempt);
    // Armed before the name exists, so that no moment has a name unarmed.
    const NamingStep step;
    interrupt_slot_ = g_interrupt_paths.Arm(name);
    if (LinkUnnamed(name)) {
      temporary_ = std::move(name);
      return;
    }
    const int code = errno;
    g_interrupt_paths.Disarm(interrupt_slot_);
    interrupt_slot_ = -1;
    if (code != EEXIST || attempt >= 100) ThrowOsError("linkat", code, target_);
  }
}

void StagedFile::Commit() {
  if (!direct_ && temporary_.empty()) {
    // Where there is no file to replace, the complete unnamed file is linked
    // in under the target's own name: one change to the folder instead of a
    // temporary name and a rename, which in a batch is what the threads
    // queue for. Should the target have appeared meanwhile, the link fails
    // and it is replaced as below.
    if (LinkUnnamed(replaced_)) {
      if (!file_.Close() && errno != EINTR) {
        const int code = errno;
        ::unlink(replaced_.c_str());  // ours alone: there was no file there
        ThrowOsError("close", code, target_);
      }
      return;
    }
    try {
      NameUnnamed();
    } catch (...) {
      Discard();
      throw;
    }
  }
  // Delayed write errors (a full disk on NFS, say) surface at close.
  if (!file_.Close() && errno != EINTR) {
    const int code = errno;
    Discard();
    ThrowOsError("close", code, target_);
  }
  if (direct_) return;
  // Renamed over the file itself, not over a link to it: a link stays a
  // link. A file with several names loses only this one to the new text.
  int code = 0;
  {
    const NamingStep step;
    if (::rename(temporary_.c_str(), replaced_.c_str()) != 0) {
      code = errno;
    } else {
      g_interrupt_paths.Disarm(interrupt_slot_);
      interrupt_slot_ = -1;
      temporary_.clear();
    }
  }
  if (code != 0) {
    Discard();
    ThrowOsError("rename", code, target_);
  }
}

void RemoveStagedFilesOnInterrupt() {
  // Past the file-size limit a write fails with EFBIG, reported as an error
  // naming the file, instead of the signal ending the process unheard.
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = &RemoveOnSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kHandledSignals) {
    struct sigaction old {};
    // A signal that was ignored when we started stays ignored.
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace tessark
