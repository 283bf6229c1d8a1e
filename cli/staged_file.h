// Replacing a file safely: the new contents go to a temporary file in the
// folder of the file they replace, which takes that file's place only once
// it is complete. A failure, an interrupt or any other signal that ends the
// process leaves the old file (or no file) as it was and no temporary file
// behind.
//
// On POSIX the temporary file has no name while it is written, where the
// file system allows (O_TMPFILE); a new target's is created with 0666 less
// the umask and, once complete, linked in under the target's name. Any
// other temporary file is created with mode 0600 and then given the old
// file's mode and, where the system lets us, its owner and group (a new
// file gets 0666 less the umask). A target that is a symbolic
// link keeps the link: the file it points to gets the text, whether or not
// that file exists yet. A target with several hard links is replaced like
// any other, so only this name gets the new text and the others keep the
// old one. A target that is no file on disk (a device such as /dev/null or
// NUL, a pipe) has nothing to replace and is written straight into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scoped_handle.h"

namespace tessark {

class StagedFile {
 public:
  // How the temporary file is made on POSIX: unnamed until complete where
  // the file system can, or named from the start, as on a file system
  // without unnamed files (which tests use to see that case). Windows
  // always names it.
  enum class Staging { kUnnamedWhereSupported, kNamed };

  // Creates the temporary file for `target`. Throws CFileException naming
  // `target`, also when `target` is a folder.
  explicit StagedFile(std::string target, Staging staging = Staging::kUnnamedWhereSupported);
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
  // The temporary file's name; empty while it has none (unnamed, or
  // writing straight into the target).
  const std::string& temporary() const { return temporary_; }
  // Whether the target is written straight into (a device or a pipe),
  // where WriteAt may not work.
  bool direct() const { return direct_; }

 private:
  void Discard() noexcept;
#ifndef _WIN32
  bool LinkUnnamed(const std::string& name) const;
  void NameUnnamed();
#endif

  std::string target_;
  std::string replaced_;  // the file renamed over: the target, or where its link points
  std::string folder_;    // of `replaced_`, with its closing separator; empty for none
  std::string temporary_;
  bool direct_ = false;
  int interrupt_slot_ = -1;  // of the temporary file, for the interrupt handler
  SystemFile file_;          // the temporary file, or the target itself when direct
};

// Makes the signals that end a process (Ctrl+C, a hang-up, a termination
// request, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM and the like; Ctrl+C and
// Ctrl+Break on Windows) remove the named temporary file of the StagedFile
// being written before the process ends, and end the terminal's colour
// where ArmColorResetOnInterrupt asks for it. On POSIX it also ignores
// SIGXFSZ, so that a write past the file-size limit fails as "file too
// large" for the file, instead of the signal ending the process without a
// word.
void RemoveStagedFilesOnInterrupt();

}  // namespace tessark
