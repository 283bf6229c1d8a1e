#include "cli/inputs.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/error_text.h"
#include "platform/file.h"
#include "platform/os_error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace tessark {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
#else
constexpr char kSeparator = '/';
bool IsSeparator(char c) { return c == '/'; }
#endif

// The words for a system's error code, as every other file error is said.
std::string CauseOf(const std::error_code& error, const std::string& path) {
  try {
    ThrowOsError("opendir", error.value(), path);
  } catch (const CFileException& e) {
    return FileErrorText(e);
  }
}

constexpr std::size_t kListBuffer = std::size_t{64} << 10;

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (IsSeparator(folder.back())) return folder + name;
  return folder + kSeparator + name;
}

Inputs::Inputs(InputRequest request) : request_(std::move(request)) {}

Inputs::~Inputs() {
  if (list_ && !list_is_stdin_) std::fclose(list_);
}

std::optional<std::string> Inputs::NextName() {
  if (next_file_ < request_.files.size()) return request_.files[next_file_++];
  if (!request_.list || list_done_) return std::nullopt;
  if (!list_) {
    if (*request_.list == "-") {
      list_ = stdin;
      list_is_stdin_ = true;
#ifdef _WIN32
      _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
      list_ = std::fopen(request_.list->c_str(), "rb");
      if (!list_) {
        list_done_ = true;
        throw std::system_error(errno, std::generic_category());
      }
    }
    buffer_.resize(kListBuffer);
  }
  // One name a line (a CR before the LF dropped, empty lines skipped), or
  // up to each NUL with -0.
  const char end = request_.null_separated ? '\0' : '\n';
  std::string name;
  for (;;) {
    if (buffer_at_ == buffer_end_) {
      buffer_end_ = std::fread(buffer_.data(), 1, buffer_.size(), list_);
      buffer_at_ = 0;
      if (buffer_end_ == 0) {
        if (std::ferror(list_)) {
          list_done_ = true;
          throw std::system_error(EIO, std::generic_category());
        }
        list_done_ = true;
        if (!request_.null_separated && !name.empty() && name.back() == '\r') name.pop_back();
        if (name.empty()) return std::nullopt;
        return name;
      }
    }
    const char* from = buffer_.data() + buffer_at_;
    const char* to = buffer_.data() + buffer_end_;
    const char* stop = std::find(from, to, end);
    name.append(from, stop);
    buffer_at_ = static_cast<std::size_t>(stop - buffer_.data());
    if (stop == to) continue;
    ++buffer_at_;
    if (!request_.null_separated && !name.empty() && name.back() == '\r') name.pop_back();
    if (!name.empty()) return name;
  }
}

std::optional<InputItem> Inputs::Enter(const std::string& path, const std::string& below) {
  Folder folder;
  folder.path = path;
  folder.below = below;
  folder.id = FileIdOf(path);
  std::error_code error;
  fs::directory_iterator it(fs::path(path), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    folder.names.push_back(it->path().filename().string());
  }
  if (error) {
    InputItem failed;
    failed.path = path;
    failed.failure = CauseOf(error, path);
    return failed;
  }
  // Byte order, so that every run of the same tree goes the same way (and
  // of two inputs with one output, the same one converts).
  std::sort(folder.names.begin(), folder.names.end());
  walk_.push_back(std::move(folder));
  return std::nullopt;
}

std::optional<InputItem> Inputs::Named(const std::string& name) {
  InputItem item;
  item.path = name;
  if (name == "-") return item;
  std::error_code error;
  // A folder named, or a link to one: it is walked (the link followed, as
  // it was named).
  if (fs::is_directory(fs::path(name), error)) {
    if (std::optional<InputItem> failed = Enter(name, "")) return failed;
    return std::nullopt;
  }
  std::string_view file_name = name;
  while (!file_name.empty() && IsSeparator(file_name.back())) file_name.remove_suffix(1);
  const std::size_t cut = file_name.find_last_of(
#ifdef _WIN32
      "\\/:"
#else
      "/"
#endif
  );
  item.below = std::string(cut == std::string_view::npos ? file_name : file_name.substr(cut + 1));
  // A pipe or a device named (tessark <(cat a.png)) is read once only.
  item.regular = fs::is_regular_file(fs::path(name), error);
  return item;
}

std::optional<InputItem> Inputs::Next() {
  for (;;) {
    while (!walk_.empty()) {
      Folder& folder = walk_.back();
      if (folder.next == folder.names.size()) {
        walk_.pop_back();
        continue;
      }
      const std::string& name = folder.names[folder.next++];
      const std::string path = JoinPath(folder.path, name);
      const std::string below = folder.below.empty() ? name : JoinPath(folder.below, name);
      std::error_code error;
      const fs::file_status link = fs::symlink_status(fs::path(path), error);
      const fs::file_status target = fs::status(fs::path(path), error);
      if (fs::is_directory(target)) {
        if (!request_.recursive) continue;
        if (fs::is_symlink(link)) {
          // A link to a folder is entered only when asked, and never into
          // a folder that is being walked already: a loop.
          const std::optional<FileId> id = FileIdOf(path);
          const bool loop = std::any_of(walk_.begin(), walk_.end(), [&](const Folder& open) {
            return id && open.id && *open.id == *id;
          });
          if (!request_.follow_links || loop) {
            ++links_not_followed_;
            continue;
          }
        }
        if (std::optional<InputItem> failed = Enter(path, below)) return failed;
        continue;
      }
      InputItem item;
      item.path = path;
      item.below = below;
      item.found = true;
      item.regular = fs::is_regular_file(target);
      return item;
    }
    std::optional<std::string> name;
    const bool from_list = next_file_ == request_.files.size();
    try {
      name = NextName();
    } catch (const std::system_error& e) {
      InputItem failed;
      failed.path = *request_.list == "-" ? std::string("standard input") : *request_.list;
      failed.failure = CauseOf(e.code(), failed.path);
      return failed;
    }
    if (!name) return std::nullopt;
    // In a list, "-" is a file of that name, not standard input.
    if (from_list && *name == "-") name = JoinPath(".", "-");
    if (std::optional<InputItem> item = Named(*name)) return item;
  }
}

}  // namespace tessark
