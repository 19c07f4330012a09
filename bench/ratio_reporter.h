// A console reporter that, after the runs, prints each named pair's rates
// and the ratio of our time to the raw baseline's time.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qiro_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Each pair: (our benchmark's name, the raw baseline's name, target ratio).
  struct Pair {
    std::string ours;
    std::string raw;
    double target;
  };
  explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const auto items = r.counters.find("items_per_second");
      if (items != r.counters.end()) rates_[r.run_name.function_name] = items->second.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const Pair& p : pairs_) {
      const auto ours = rates_.find(p.ours);
      const auto raw = rates_.find(p.raw);
      if (ours == rates_.end() || raw == rates_.end() || ours->second <= 0) continue;
      const double ratio = raw->second / ours->second;
      std::printf("%s: %.0f ops/s; raw baseline %s: %.0f ops/s; ratio %.2fx (target <= %.1fx)%s\n",
                  p.ours.c_str(), ours->second, p.raw.c_str(), raw->second, ratio, p.target,
                  ratio <= p.target ? "" : "  ABOVE TARGET");
    }
  }

 private:
  std::vector<Pair> pairs_;
  std::map<std::string, double> rates_;
};

// Runs the registered benchmarks with a RatioReporter over `pairs`.
inline int run_with_ratios(int argc, char** argv, std::vector<RatioReporter::Pair> pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace qiro_bench
