// A console reporter that also prints, after the run, each benchmark's time
// as a ratio to a baseline benchmark measured in the same round, so figures
// stay comparable on a shared, noisy machine. Every benchmark runs in several
// rounds (repetitions), in a random interleaved order; a round's ratio is
// the benchmark's time in that round over the baseline's time in the same
// round, and the report gives the median and the spread (least and most)
// of the per-round ratios. A benchmark may also have a baseline of its own
// (say, the old way at the same size), named by a function of its name.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tessark {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // `baseline` is the benchmark name (as reported) that the others divide by.
  explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}
  // `baseline_of` names each benchmark's baseline, by the benchmark's name.
  explicit RatioReporter(std::function<std::string(const std::string&)> baseline_of)
      : baseline_of_(std::move(baseline_of)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times_[run.run_name.str()][run.repetition_index] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (baseline_of_) {
      std::printf("\nratio to its baseline, per round (median, least-most, rounds; baseline):\n");
    } else if (times_.count(baseline_) != 0) {
      std::printf("\nratio to %s, per round (median, least-most, rounds):\n", baseline_.c_str());
    } else {
      return;
    }
    for (const auto& [name, rounds] : times_) {
      const std::string baseline = baseline_of_ ? baseline_of_(name) : baseline_;
      const auto base = times_.find(baseline);
      if (base == times_.end()) continue;
      std::vector<double> ratios;
      for (const auto& [round, time] : rounds) {
        const auto b = base->second.find(round);
        if (b != base->second.end() && b->second > 0) ratios.push_back(time / b->second);
      }
      if (ratios.empty()) continue;
      std::sort(ratios.begin(), ratios.end());
      const std::size_t n = ratios.size();
      const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
      std::printf("  %-48s %6.2fx  %6.2f-%-6.2f %zu", name.c_str(), median, ratios.front(),
                  ratios.back(), n);
      std::printf(baseline_of_ ? "  %s\n" : "\n", baseline.c_str());
    }
  }

 private:
  std::string baseline_;
  std::function<std::string(const std::string&)> baseline_of_;
  // By benchmark, by round.
  std::map<std::string, std::map<std::int64_t, double>> times_;
};

// Runs the registered benchmarks with `reporter`: 7 interleaved rounds
// unless the arguments say otherwise.
inline int RunWithRatios(int argc, char** argv, RatioReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  auto given = [&](const char* flag) {
    return std::any_of(args.begin(), args.end(),
                       [&](const char* a) { return std::string(a).starts_with(flag); });
  };
  static char repetitions[] = "--benchmark_repetitions=7";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char no_aggregates[] = "--benchmark_report_aggregates_only=false";
  if (!given("--benchmark_repetitions")) args.push_back(repetitions);
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave);
  if (!given("--benchmark_report_aggregates_only")) args.push_back(no_aggregates);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

// The same against one `baseline` for all.
inline int RunWithRatios(int argc, char** argv, const std::string& baseline) {
  RatioReporter reporter(baseline);
  return RunWithRatios(argc, argv, reporter);
}

}  // namespace tessark
