// Replacing a file safely: the new contents go to a temporary file in the
// same folder, which is renamed over the target only once it is complete.
// A failure, or an interrupt, leaves the old file (or no file) as it was and
// no temporary file behind. A target that is a symbolic link keeps the link:
// the file it points to is replaced. A target that is no file on disk (a
// device such as /dev/null or NUL, a pipe) has nothing to replace and is
// written straight into.
#pragma once

#include <cstddef>
#include <string>

#include "platform/scoped_handle.h"

namespace tessark {

class StagedFile {
 public:
  // Creates the temporary file beside `target` (permissions 0666 less the
  // umask on POSIX). Throws CFileException naming `target`, also when
  // `target` is a folder.
  explicit StagedFile(std::string target);
  // Removes the temporary file unless it was committed. Never throws.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Appends bytes to the temporary file. Throws CFileException naming the
  // target.
  void Write(const void* data, std::size_t size);
  // Closes the temporary file and renames it over the target, replacing any
  // file there. Throws CFileException naming the target; the temporary file
  // is gone afterwards either way.
  void Commit();

  const std::string& target() const { return target_; }
  // Empty when writing straight into the target.
  const std::string& temporary() const { return temporary_; }

 private:
  void Discard() noexcept;

  std::string target_;
  std::string replaced_;  // the file renamed over: the target, or where its link points
  std::string temporary_;
  bool direct_ = false;
  SystemFile file_;  // the temporary file, or the target itself when direct
};

// Makes an interrupt (Ctrl+C, a hang-up, a termination request) remove the
// temporary file of the StagedFile being written before the process ends,
// and end the terminal's colour where ArmColorResetOnInterrupt asks for it.
void RemoveStagedFilesOnInterrupt();

}  // namespace tessark
