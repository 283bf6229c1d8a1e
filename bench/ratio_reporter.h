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
#include <utility>
#include <vector>

namespace tessark {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Names a benchmark's baseline, by the benchmark's name (as reported).
  using BaselineOf = std::function<std::string(const std::string&)>;

  // `baseline` is the benchmark name (as reported) that the others divide by.
  explicit RatioReporter(std::string baseline)
      : RatioReporter(std::vector<std::string>{std::move(baseline)}) {}
  // The same against each of `baselines` in turn.
  explicit RatioReporter(const std::vector<std::string>& baselines) {
    for (const std::string& b : baselines) {
      tables_.push_back({b, [b](const std::string&) { return b; }});
    }
  }
  // Each benchmark against a baseline of its own, named by `baseline_of`.
  explicit RatioReporter(BaselineOf baseline_of) : tables_{{"", std::move(baseline_of)}} {}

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
    for (const Table& table : tables_) PrintRatios(table);
  }

 private:
  // One table of ratios: against the benchmark `title` names, or, with no
  // title, against each benchmark's own baseline, named on its line.
  struct Table {
    std::string title;
    BaselineOf baseline_of;
  };

  void PrintRatios(const Table& table) {
    bool headed = false;
    for (const auto& [name, rounds] : times_) {
      const std::string baseline = table.baseline_of(name);
      const auto base = times_.find(baseline);
      if (base == times_.end()) continue;
      std::vector<double> ratios;
      for (const auto& [round, time] : rounds) {
        const auto b = base->second.find(round);
        if (b != base->second.end() && b->second > 0) ratios.push_back(time / b->second);
      }
      if (ratios.empty()) continue;
      if (!headed) {
        if (table.title.empty()) {
          std::printf("\nratio to its baseline, per round (median, least-most, rounds; baseline):\n");
        } else {
          std::printf("\nratio to %s, per round (median, least-most, rounds):\n",
                      table.title.c_str());
        }
        headed = true;
      }
      std::sort(ratios.begin(), ratios.end());
      const std::size_t n = ratios.size();
      const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
      std::printf("  %-48s %6.2fx  %6.2f-%-6.2f %zu", name.c_str(), median, ratios.front(),
                  ratios.back(), n);
      std::printf(table.title.empty() ? "  %s\n" : "\n", baseline.c_str());
    }
  }

  std::vector<Table> tables_;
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

// The same against each of `baselines` in turn.
inline int RunWithRatios(int argc, char** argv, const std::vector<std::string>& baselines) {
  RatioReporter reporter(baselines);
  return RunWithRatios(argc, argv, reporter);
}

inline int RunWithRatios(int argc, char** argv, const std::string& baseline) {
  return RunWithRatios(argc, argv, std::vector<std::string>{baseline});
}

}  // namespace tessark
