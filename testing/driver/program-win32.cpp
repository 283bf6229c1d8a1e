/*
 * Starts a process, keeps its handle and ids, and ends it with its owner. Start builds the object
 * from what CreateProcessW returns; the destructor and move assignment both go through Terminate,
 * which uses running() to do nothing for an empty handle or an ended process. OwnFolder stands
 * apart and finds the directory of the calling executable.
 */
#include "testing/driver/program.h"

#include <utility>

#include "testing/driver/text.h"

namespace tessark::driver {

Program Program::Start(const std::filesystem::path& executable, const std::wstring& arguments,
                       const std::filesystem::path& working_directory) {
  // The quotes keep a path with spaces together as the program's first argument.
  std::wstring command = L"\"" + executable.wstring() + L"\"";
  if (!arguments.empty()) command += L" " + arguments;
  std::filesystem::path folder =
      working_directory.empty() ? executable.parent_path() : working_directory;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(executable.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info))
    throw DriverError("cannot start " + Utf8(executable.wstring()) + ", error " +
                      std::to_string(GetLastError()));
  // The driver never needs the main thread's handle.
  KernelHandle process(info.hProcess);
  KernelHandle thread(info.hThread);
  return Program(std::move(process), info.dwProcessId, info.dwThreadId, executable);
}

Program::Program(KernelHandle process, DWORD process_id, DWORD thread_id,
                 std::filesystem::path executable)
    : process_(std::move(process)),
      process_id_(process_id),
      thread_id_(thread_id),
      executable_(std::move(executable)) {}

Program& Program::operator=(Program&& other) noexcept {
  if (this != &other) {
    // The old process must end before its handle is replaced; afterwards this object could no
    // longer reach it.
    Terminate();
    process_ = std::move(other.process_);
    process_id_ = other.process_id_;
    thread_id_ = other.thread_id_;
    executable_ = std::move(other.executable_);
  }
  return *this;
}

Program::~Program() { Terminate(); }

bool Program::running() const {
  // A zero timeout samples the state without blocking; WAIT_TIMEOUT means the process has not
  // ended.
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

DWORD Program::WaitForExit(Milliseconds timeout) const {
  if (!process_) throw DriverError("no process to wait for");
  if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
    throw DriverError(Utf8(executable_.filename().wstring()) + " (process " +
                      std::to_string(process_id_) + ") still runs after " +
                      std::to_string(timeout.count()) + " ms");
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

void Program::Terminate() {
  if (!running()) return;
  TerminateProcess(process_.get(), 1);
  // TerminateProcess returns before the process is gone, hence the wait of up to ten seconds.
  WaitForSingleObject(process_.get(), 10000);
}

std::filesystem::path OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A truncated path returns the full buffer size, so only a smaller length is complete; the
    // buffer doubles from 260 to 520 and so on.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

}  // namespace tessark::driver
