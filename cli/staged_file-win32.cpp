// StagedFile on Windows: CreateFileA(CREATE_NEW) a fresh name in the
// target's folder, write, close, MoveFileExA(MOVEFILE_REPLACE_EXISTING).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "cli/staged_file.h"
#include "platform/console.h"
#include "platform/os_error.h"
#include "platform/path_name.h"
#include "platform/write_all.h"

namespace tessark {
namespace {

// The temporary file to delete if Ctrl+C or Ctrl+Break ends the process.
char g_interrupt_path[MAX_PATH * 2];
volatile LONG g_interrupt_armed = 0;

void ArmInterruptCleanup(const std::string& path) {
  if (path.size() >= sizeof g_interrupt_path) return;
  std::memcpy(g_interrupt_path, path.c_str(), path.size() + 1);
  InterlockedExchange(&g_interrupt_armed, 1);
}

void DisarmInterruptCleanup() { InterlockedExchange(&g_interrupt_armed, 0); }

// Runs on a thread of its own. The file is still open on the main thread,
// which is why it is opened with FILE_SHARE_DELETE: the deletion takes
// effect when the process ends and its handles close.
BOOL WINAPI OnConsoleBreak(DWORD) {
  if (InterlockedCompareExchange(&g_interrupt_armed, 0, 1) == 1) DeleteFileA(g_interrupt_path);
  ResetColorOnInterrupt();
  return FALSE;
}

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

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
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
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      file_.reset(handle);
      temporary_ = std::move(name);
      ArmInterruptCleanup(temporary_);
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
  DisarmInterruptCleanup();
  file_.reset();
  DeleteFileA(temporary_.c_str());
  temporary_.clear();
}

void StagedFile::Write(const void* data, std::size_t size) {
  WriteAll(file_.get(), data, size, target_, ERROR_DISK_FULL);
}

void StagedFile::Commit() {
  if (!file_.Close()) {
    const DWORD code = GetLastError();
    Discard();
    ThrowOsError("CloseHandle", static_cast<std::int32_t>(code), target_);
  }
  if (direct_) return;
  if (!MoveFileExA(temporary_.c_str(), replaced_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD code = GetLastError();
    Discard();
    ThrowOsError("MoveFileExA", static_cast<std::int32_t>(code), target_);
  }
  DisarmInterruptCleanup();
  temporary_.clear();
}

void RemoveStagedFilesOnInterrupt() { SetConsoleCtrlHandler(&OnConsoleBreak, TRUE); }

}  // namespace tessark
