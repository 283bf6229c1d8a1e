// Which inputs of one run would write the same output file. Checked before
// any conversion starts, so that two inputs (a.bmp and a.BMP, or the same
// file named twice) never write one output in turn, the second silently
// replacing the first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessark {

// For each output path (nothing for an input that writes no file), the
// index of the earliest earlier entry that names the same file, or nothing.
// Two paths name the same file when their folders are one folder (the same
// file identity; the same spelling where the folder does not exist) and
// their file names are equal as the platform compares them: byte for byte
// on POSIX, ignoring the case of ASCII letters on Windows.
std::vector<std::optional<std::size_t>> FindSharedOutputs(
    const std::vector<std::optional<std::string>>& outputs);

// Whether two paths name one file, as FindSharedOutputs tells it.
bool NameOneFile(const std::string& a, const std::string& b);

// The outputs claimed so far by the inputs of one run, reached one at a
// time (a batch of any size, read as it goes): an output is claimed when its
// input is reached, before that input converts, and a later input that
// names the same file (as FindSharedOutputs tells it) is refused. Each claim
// keeps the output's key (its folder's identity and its file name) and the
// name of the input that holds it: memory grows by about those two names
// per output, and nothing else per input.
class OutputClaims {
 public:
  // Claims `output` for `input`: nothing when it was free, else the name of
  // the input that holds it.
  std::optional<std::string> Claim(const std::string& output, const std::string& input);

 private:
  std::unordered_map<std::string, std::string> claimed_;
};

}  // namespace tessark
