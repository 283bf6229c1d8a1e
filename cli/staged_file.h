// Replacing a file safely: the new contents go to a temporary file in the
// same folder, which is renamed over the target only once it is complete.
// A failure, or an interrupt, leaves the old file (or no file) as it was and
// no temporary file behind. A target that is a symbolic link keeps the link:
// the file it points to is replaced. A target that is no file on disk (a
// device such as /dev/null or NUL, a pipe) has nothing to replace and is
// written straight into.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // Writes bytes at `offset` of the temporary file, leaving the position
  // for Write alone. Several threads may write separate ranges at once.
  // Throws CFileException naming the target.
  void WriteAt(const void* data, std::size_t size, std::uint64_t offset);
  // Sets `size` bytes aside for the file before anything is written, so
  // that a full disk fails now rather than partway; the bytes are then
  // written with WriteAt. Returns false, and does nothing,
  // where the file system cannot (or the target is written straight into);
  // throws CFileException naming the target where there is no room.
  bool Preallocate(std::uint64_t size);
  // Closes the temporary file and renames it over the target, replacing any
  // file there. Throws CFileException naming the target; the temporary file
  // is gone afterwards either way.
  void Commit();

  const std::string& target() const { return target_; }
  // Empty when writing straight into the target.
  const std::string& temporary() const { return temporary_; }
  // Whether the target is written straight into (a device or a pipe),
  // where WriteAt may not work.
  bool direct() const { return direct_; }

 private:
  void Discard() noexcept;

  std::string target_;
  std::string replaced_;  // the file renamed over: the target, or where its link points
  std::string temporary_;
  bool direct_ = false;
  int interrupt_slot_ = -1;  // of the temporary file, for the interrupt handler
  SystemFile file_;          // the temporary file, or the target itself when direct
};

// Makes an interrupt (Ctrl+C, a hang-up, a termination request) remove the
// temporary file of the StagedFile being written before the process ends,
// and end the terminal's colour where ArmColorResetOnInterrupt asks for it.
void RemoveStagedFilesOnInterrupt();

}  // namespace tessark
