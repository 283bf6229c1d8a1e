#include "platform/output_path.h"

#include "platform/path_name.h"

namespace tessark {

std::string MakeOutputPath(std::string_view full_path, std::string_view file_name,
                           std::string_view file_title) {
  std::string_view folder;
  if (full_path.ends_with(file_name)) {
    folder = full_path.substr(0, full_path.size() - file_name.size());
  } else {
    folder = full_path.substr(0, full_path.size() - FileNameOf(full_path).size());
  }
  std::string result;
  result.reserve(folder.size() + file_title.size() + 4);
  result.append(folder).append(file_title).append(".txt");
  return result;
}

}  // namespace tessark
