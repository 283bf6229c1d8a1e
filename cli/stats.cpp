/*
 * Builds the report text from finished counts: totals first, then a line per step, whose share is
 * taken of the counts' own sum, not of width times height.
 */
#include "cli/stats.h"

#include <cinttypes>
#include <cstdio>

namespace tessark {

std::string FormatStats(std::string_view name, PictureSize size, const CharMap& map,
                        const std::vector<std::uint64_t>& counts, std::uint64_t output_bytes) {
  // Appended outside the fixed line buffer, so a long name is not cut.
  std::string report(name);
  char line[128];
  std::snprintf(line, sizeof line,
                ": %" PRId32 " x %" PRId32 " characters, %" PRIu64 " bytes of output\n", size.width,
                size.height, output_bytes);
  report += line;
  report += "  step  char       count   share\n";
  std::uint64_t all = 0;
  for (std::uint64_t count : counts) all += count;
  for (std::size_t step = 0; step < counts.size(); ++step) {
    const double share =
        all == 0 ? 0.0 : 100.0 * static_cast<double>(counts[step]) / static_cast<double>(all);
    // The step also indexes the ramp, so `counts` must not be longer than it.
    std::snprintf(line, sizeof line, "  %4zu  \"%c\"  %10" PRIu64 "  %5.1f%%\n", step,
                  map.ramp()[step], counts[step], share);
    report += line;
  }
  return report;
}

}  // namespace tessark
