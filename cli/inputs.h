// The inputs of one run, one at a time, in the order they are reached: the
// names on the command line, the files in the folders among them (and in
// their subfolders with --recursive), and the names read from --files-from
// as the list is read, so that a batch of any size takes the memory of one
// name at a time (and of one folder's names while it is walked).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_source.h"

namespace tessark {

struct InputItem {
  std::string path;  // as it is opened; "-" for standard input
  // The path below the folder argument it was found in ("sub/a.png"), or
  // the file name alone for a name given: where --output-dir puts its text.
  std::string below;
  bool found = false;   // found in a folder walk, not named: a non-picture is skipped
  bool regular = true;  // a regular file (or named): not a device, a pipe, a socket
  std::string failure;  // the cause, when the item is a failure of its own
};

struct InputRequest {
  std::vector<std::string> files;  // the command line's FILE arguments
  std::optional<std::string> list;  // --files-from: a file of names, "-" for standard input
  bool null_separated = false;      // the list's names end with NUL, not a line end
  bool recursive = false;           // walk the subfolders of a folder too
  bool follow_links = false;        // enter symbolic links to folders in a walk
};

class Inputs {
 public:
  explicit Inputs(InputRequest request);
  ~Inputs();
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;

  // The next input, or none once all are reached. Never throws for a file
  // system's refusal: that is an item with its failure.
  std::optional<InputItem> Next();

  // Symbolic links to folders passed over in walks (not followed), and
  // links that would have led into a folder already being walked.
  std::size_t links_not_followed() const { return links_not_followed_; }

 private:
  // A folder being walked: its names, sorted, and the next to look at.
  struct Folder {
    std::string path;
    std::string below;  // its path below the argument ("" for the argument)
    std::vector<std::string> names;
    std::size_t next = 0;
    std::optional<FileId> id;
  };

  // The next name given (command line, then list), or none.
  std::optional<std::string> NextName();
  // An item for a name given: a file, or a folder that is pushed to walk.
  std::optional<InputItem> Named(const std::string& name);
  // Opens `path` to walk; an item with the failure when it cannot be read.
  std::optional<InputItem> Enter(const std::string& path, const std::string& below);

  InputRequest request_;
  std::size_t next_file_ = 0;
  std::FILE* list_ = nullptr;
  bool list_is_stdin_ = false;
  bool list_done_ = false;
  std::vector<char> buffer_;
  std::size_t buffer_at_ = 0;
  std::size_t buffer_end_ = 0;
  std::vector<Folder> walk_;  // the folders being walked, outermost first
  std::size_t links_not_followed_ = 0;
};

// `folder` and `name` joined with the platform's separator (none added
// after one already there).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace tessark
