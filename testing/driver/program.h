// A program under test, started by the driver and ended when the owner goes
// out of scope (terminated if it still runs).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/scoped_handle.h"
#include "testing/driver/wait.h"

namespace tessark::driver {

class Program {
 public:
  // Starts `executable` with the given command-line arguments, in
  // `working_directory` (the executable's folder when empty).
  static Program Start(const std::filesystem::path& executable, const std::wstring& arguments = {},
                       const std::filesystem::path& working_directory = {});

  Program(Program&& other) noexcept = default;
  // Ends the process this object held first.
  Program& operator=(Program&& other) noexcept;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program();

  DWORD process_id() const { return process_id_; }
  DWORD main_thread_id() const { return thread_id_; }
  const std::filesystem::path& executable() const { return executable_; }

  bool running() const;

  // Waits for the process to end and returns its exit code; throws
  // DriverError when it still runs after `timeout`.
  DWORD WaitForExit(Milliseconds timeout = kDefaultTimeout) const;

  // Ends the process at once, if it still runs, and waits for it to go.
  void Terminate();

 private:
  Program(KernelHandle process, DWORD process_id, DWORD thread_id,
          std::filesystem::path executable);

  KernelHandle process_;
  DWORD process_id_ = 0;
  DWORD thread_id_ = 0;
  std::filesystem::path executable_;
};

// The folder of the running test program: the build puts the programs under
// test and the probe DLL beside it.
std::filesystem::path OwnFolder();

}  // namespace tessark::driver
