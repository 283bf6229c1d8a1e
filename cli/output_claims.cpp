/*
 * Reduces each output path to a string key, so that asking whether two paths name one file becomes
 * a string comparison. The list check and the running claims both rely on a hash map whose emplace
 * leaves an existing entry alone, so the first holder of a key is the one reported.
 */
#include "cli/output_claims.h"

#include <string_view>
#include <unordered_map>

#include "platform/same_file_name.h"
#include "platform/file_source.h"
#include "platform/path_name.h"

namespace tessark {
namespace {

// The folder's identity where it exists, else its spelling ("." for none),
// then the file name as the platform compares names: equal keys, one file.
std::string KeyOf(const std::string& path) {
  const PathSyntax syntax = NativePathSyntax();
  const std::string_view name = FileNameOf(path, syntax);
  const std::string folder =
      name.size() < path.size() ? path.substr(0, path.size() - name.size()) : std::string(".");
  std::string key;
  if (const std::optional<FileId> id = FileIdOf(folder)) {
    key = "id " + std::to_string(id->volume) + " " + std::to_string(id->file);
  } else {
    key = "path " + folder;
  }
  // Ends the folder part: without it, folder id 2 with name "3.txt" and folder id 23 with name
  // ".txt" would give one key.
  key += '\0';
#ifdef _WIN32
  key += FoldedFileName(name, syntax.is_lead_byte);
#else
  key += name;
#endif
  return key;
}

}  // namespace

std::vector<std::optional<std::size_t>> FindSharedOutputs(
    const std::vector<std::optional<std::string>>& outputs) {
  std::vector<std::optional<std::size_t>> shared(outputs.size());
  std::unordered_map<std::string, std::size_t> claimed;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (!outputs[i]) continue;
    // A repeat points at the first holder, not the previous one: for outputs a, b, a, a, entries 2
    // and 3 both get index 0.
    const auto [at, fresh] = claimed.emplace(KeyOf(*outputs[i]), i);
    if (!fresh) shared[i] = at->second;
  }
  return shared;
}

bool NameOneFile(const std::string& a, const std::string& b) { return KeyOf(a) == KeyOf(b); }

std::optional<std::string> OutputClaims::Claim(const std::string& output,
                                               const std::string& input) {
  const auto [at, fresh] = claimed_.emplace(KeyOf(output), input);
  if (fresh) return std::nullopt;
  return at->second;
}

}  // namespace tessark
