// A progress line on standard error for work that takes a while: nothing
// for the first half second, then the file, its place in the batch and how
// far it is, redrawn in place a few times a second and wiped at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>


namespace tessark {

class Progress final {
 public:
  // `write` puts text on the terminal; `now` gives seconds from any start.
  // A disabled Progress (standard error is no terminal) writes nothing.
  Progress(std::function<void(std::string_view)> write, std::function<double()> now, bool enabled,
           double delay = 0.5, double interval = 0.1);

  // A new file, `index` (from 1) of `count`, with `rows` rows to write.
  void StartFile(std::string_view name, std::size_t index, std::size_t count, std::int32_t rows);
  // `rows_done` rows of the file are written.
  void RowsDone(std::int32_t rows_done);
  // How many files of the batch have failed so far, shown once there are any.
  void SetFailures(std::size_t failed) { failed_ = failed; }
  // Wipes the line, if one is shown, so that other text can follow.
  void Clear();

 private:
  void Show(std::int32_t rows_done);

  std::function<void(std::string_view)> write_;
  std::function<double()> now_;
  bool enabled_;
  double delay_;
  double interval_;
  double start_ = 0;
  double last_ = -1;
  std::string name_;
  std::size_t index_ = 0;
  std::size_t count_ = 0;
  std::size_t failed_ = 0;
  std::int32_t rows_ = 0;
  std::size_t shown_ = 0;  // length of the line on screen
};

}  // namespace tessark
