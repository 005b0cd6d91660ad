// The benchmarks' main: Google Benchmark's console output, then for every
// workload run on the table database and on SQLite (names "Workload/Tdb",
// "Workload/SqlitePrepared", "Workload/SqliteParsed") the ratio of the times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      times[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
    }
  }

  void PrintRatios() const {
    bool header = false;
    for (const auto& [workload, engines] : times) {
      const auto tdb = engines.find("Tdb");
      const auto prepared = engines.find("SqlitePrepared");
      const auto parsed = engines.find("SqliteParsed");
      if (tdb == engines.end() || prepared == engines.end() || parsed == engines.end()) continue;
      if (!header) {
        std::printf("\nTable database time / SQLite time (below 1: the table database is faster)\n");
        std::printf("%-40s %18s %18s\n", "workload", "vs prepared", "vs parsed each call");
        header = true;
      }
      std::printf("%-40s %18.2f %18.2f\n", workload.c_str(), tdb->second / prepared->second, tdb->second / parsed->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
