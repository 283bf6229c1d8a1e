// StagedFile on Windows: CreateFileA(CREATE_NEW) a fresh name in the
// target's folder, write, close, MoveFileExA(MOVEFILE_REPLACE_EXISTING).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/interrupt_paths.h"
#include "cli/staged_file.h"
#include "platform/console.h"
#include "platform/os_error.h"
#include "platform/path_name.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

// The temporary files to delete if Ctrl+C or Ctrl+Break ends the process.
constinit InterruptPaths g_interrupt_paths;

// Runs on a thread of its own. The files are still open on other threads,
// which is why they are opened with FILE_SHARE_DELETE: each deletion takes
// effect when the process ends and its handles close.
BOOL WINAPI OnConsoleBreak(DWORD) {
  // The other threads go on meanwhile: the table is closed to them first,
  // and the names they are making or removing settled.
  g_interrupt_paths.Close([] { Sleep(1); });
  g_interrupt_paths.RemoveAll([](const char* path) { DeleteFileA(path); });
  ResetColorOnInterrupt();
  return FALSE;
}

// A step that makes or removes a temporary name, or arms or disarms one
// (interrupt_paths.h). Once the handler has closed the table the process is
// ending, and the thread waits for that instead of taking the step.
class NamingStep {
 public:
  NamingStep() {
    if (!naming_.entered()) Sleep(INFINITE);
  }
  NamingStep(const NamingStep&) = delete;
  NamingStep& operator=(const NamingStep&) = delete;

 private:
  InterruptPaths::Naming naming_{g_interrupt_paths};
};

std::string TemporaryName(const std::string& folder, unsigned attempt) {
  static unsigned counter = 0;
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  const unsigned mix = static_cast<unsigned>(ticks.LowPart) ^ (GetCurrentProcessId() << 12) ^
                       (++counter * 2654435761u) ^ attempt;
  char name[40];
  std::snprintf(name, sizeof name, "~tessark-%08x.tmp", mix);
  return folder + name;
}

}  // namespace

StagedFile::StagedFile(std::string target, Staging) : target_(std::move(target)) {
  const DWORD attributes = GetFileAttributesA(target_.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ThrowOsError("CreateFileA", ERROR_DIRECTORY, target_);
  }
  // A device (NUL, CON) or a pipe: there is nothing to replace, and no
  // file could be renamed over it.
  FileHandle existing(CreateFileA(target_.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (existing && GetFileType(existing.get()) != FILE_TYPE_DISK) {
    file_ = std::move(existing);
    direct_ = true;
    return;
  }
  existing.reset();
  replaced_ = target_;
  const PathSyntax syntax = NativePathSyntax();
  const std::size_t cut = FindLastOf(target_, syntax.separators, syntax.is_lead_byte);
  const std::string folder = cut == std::string::npos ? std::string() : target_.substr(0, cut + 1);
  for (unsigned attempt = 0;; ++attempt) {
    std::string name = TemporaryName(folder, attempt);
    const NamingStep step;
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file_.reset(handle);
      temporary_ = std::move(name);
      interrupt_slot_ = g_interrupt_paths.Arm(temporary_);
      return;
    }
    const DWORD code = GetLastError();
    if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt >= 100) {
      ThrowOsError("CreateFileA", static_cast<std::int32_t>(code), target_);
    }
  }
}

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Discard() noexcept {
  if (direct_) {
    file_.reset();
    return;
  }
  if (temporary_.empty()) return;
  // Deleted before it is disarmed, so that no moment has a name unarmed.
  const NamingStep step;
  file_.reset();
  DeleteFileA(temporary_.c_str());
  g_interrupt_paths.Disarm(interrupt_slot_);
  interrupt_slot_ = -1;
  temporary_.clear();
}

void StagedFile::Write(const void* data, std::size_t size) {
  WriteAll(file_.get(), data, size, target_, ERROR_DISK_FULL);
}

void StagedFile::WriteAt(const void* data, std::size_t size, std::uint64_t offset) {
  WriteAllAt(file_.get(), data, size, offset, target_, ERROR_DISK_FULL);
}

bool StagedFile::Preallocate(std::uint64_t size) {
  if (direct_ || size == 0) return false;
  // Sets the space aside without writing it; the size grows as it is
  // written, up to the space set aside.
  FILE_ALLOCATION_INFO allocation{};
  allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
  if (SetFileInformationByHandle(file_.get(), FileAllocationInfo, &allocation, sizeof allocation)) {
    return true;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) {
    ThrowOsError("SetFileInformationByHandle", static_cast<std::int32_t>(code), target_);
  }
  return false;
}

void StagedFile::Commit() {
  if (!file_.Close()) {
    const DWORD code = GetLastError();
    Discard();
    ThrowOsError("CloseHandle", static_cast<std::int32_t>(code), target_);
  }
  if (direct_) return;
  DWORD code = ERROR_SUCCESS;
  {
    const NamingStep step;
    if (!MoveFileExA(temporary_.c_str(), replaced_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      code = GetLastError();
    } else {
      g_interrupt_paths.Disarm(interrupt_slot_);
      interrupt_slot_ = -1;
      temporary_.clear();
    }
  }
  if (code != ERROR_SUCCESS) {
    Discard();
    ThrowOsError("MoveFileExA", static_cast<std::int32_t>(code), target_);
  }
}

void RemoveStagedFilesOnInterrupt() { SetConsoleCtrlHandler(&OnConsoleBreak, TRUE); }

}  // namespace tessark
