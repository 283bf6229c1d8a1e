/*
 * Keeps one terminal line up to date by returning to its start and writing over it. StartFile and
 * RowsDone both draw through Show, which drops calls that come too soon, and Clear wipes what Show
 * left. The delay runs from construction, so it is waited out once and not again for each file.
 */
#include "cli/progress.h"

#include <cstdio>
#include <utility>

#include "cli/printable_name.h"

namespace tessark {

Progress::Progress(std::function<void(std::string_view)> write, std::function<double()> now,
                   bool enabled, double delay, double interval)
    : write_(std::move(write)),
      now_(std::move(now)),
      enabled_(enabled),
      delay_(delay),
      interval_(interval) {
  if (enabled_) start_ = now_();
}

void Progress::StartFile(std::string_view name, std::size_t index, std::size_t count,
                         std::int32_t rows) {
  name_ = PrintableName(name);
  index_ = index;
  count_ = count;
  rows_ = rows;
  if (enabled_) Show(0);
}


void Progress::RowsDone(std::int32_t rows_done) {
  if (enabled_) Show(rows_done);
}

void Progress::Show(std::int32_t rows_done) {
  const double t = now_();
  // A negative last_ means no line is up, so after Clear the next call draws without waiting for
  // the interval.
  if (t - start_ < delay_ || (last_ >= 0 && t - last_ < interval_)) return;
  last_ = t;
  // The long long product keeps 100 times a large row count from overflowing 32 bits; a picture of
  // no rows counts as done.
  const int percent = rows_ > 0 ? static_cast<int>(100LL * rows_done / rows_) : 100;
  char counter[96] = "";
  if (count_ > 1 && failed_ > 0) {
    std::snprintf(counter, sizeof counter, "[%zu/%zu, %zu failed] ", index_, count_, failed_);
  } else if (count_ > 1) {
    std::snprintf(counter, sizeof counter, "[%zu/%zu] ", index_, count_);
  }
  char percent_text[16];
  std::snprintf(percent_text, sizeof percent_text, " %d%%", percent);
  std::string text;
  text.reserve(name_.size() + 80);
  text.append("\rtessark: ").append(counter).append(name_).append(percent_text);
  // The leading \r takes no column. A line of 23 characters after one of 27 gets 4 blanks to cover
  // the old tail.
  const std::size_t length = text.size() - 1;
  if (length < shown_) text.append(shown_ - length, ' ');
  shown_ = length;
  write_(text);
}

void Progress::Clear() {
  if (shown_ == 0) return;
  std::string text = "\r";
  text.append(shown_, ' ');
  text += '\r';
  shown_ = 0;
  last_ = -1;
  write_(text);
}

}  // namespace tessark
