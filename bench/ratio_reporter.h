// A console reporter that also prints, after the run, each benchmark's time
// as a ratio to a baseline benchmark measured in the same run, so figures
// stay comparable on a shared, noisy machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tessark {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // `baseline` is the benchmark name (as reported) that the others divide by.
  explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto base = times_.find(baseline_);
    if (base == times_.end() || base->second <= 0) return;
    std::printf("\nratio to %s (same run):\n", baseline_.c_str());
    for (const auto& [name, time] : times_) {
      std::printf("  %-48s %6.2fx\n", name.c_str(), time / base->second);
    }
  }

 private:
  std::string baseline_;
  std::map<std::string, double> times_;
};

// Runs the registered benchmarks with a RatioReporter against `baseline`.
inline int RunWithRatios(int argc, char** argv, const std::string& baseline) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(baseline);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tessark
