// Replacing a file safely: the new contents go to a temporary file in the
// same folder, which is renamed over the target only once it is complete.
// A failure, or an interrupt, leaves the old file (or no file) as it was and
// no temporary file behind.
#pragma once

#include <cstddef>
#include <string>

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
  const std::string& temporary() const { return temporary_; }

 private:
  void Discard() noexcept;

  std::string target_;
  std::string temporary_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// Makes an interrupt (Ctrl+C, a hang-up, a termination request) remove the
// temporary file of the StagedFile being written before the process ends.
void RemoveStagedFilesOnInterrupt();

}  // namespace tessark
