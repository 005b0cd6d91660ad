// The benchmarks' main: Google Benchmark's console output, then for every
// workload run on the table database and on SQLite (names "Workload/Tdb",
// "Workload/SqlitePrepared", "Workload/SqliteParsed", "Workload/SqliteChecked")
// the ratio of the times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Passes finished runs on to the console output and keeps their times by workload and engine, so
// that one table of ratios can be printed at the end. The table reads only what the runs have
// stored, so it must come after them.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Failed runs and aggregates such as means store nothing; a failed peer shows as "-".
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      // The engine must be the last part: "A/B/Tdb" gives workload "A/B", engine "Tdb".
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      // A repeated run overwrites the earlier time. Times are in the run's own unit, so a
      // workload's engines must share one.
      times[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedRealTime();
    }
  }

  void PrintRatios() const {
    bool header = false;
    for (const auto& [workload, engines] : times) {
      const auto tdb = engines.find("Tdb");
      if (tdb == engines.end() || engines.size() < 2) continue;
      if (!header) {
        std::printf("\nTable database time / SQLite time (below 1: the table database is faster; -: no such run)\n");
        std::printf("%-40s %18s %18s %18s\n", "workload", "vs prepared", "vs parsed each call", "vs checked image");
        header = true;
      }
      std::printf("%-40s", workload.c_str());
      // With Tdb at 2.0 and a peer at 4.0, the column shows 0.50.
      for (const char* peer : {"SqlitePrepared", "SqliteParsed", "SqliteChecked"}) {
        const auto found = engines.find(peer);
        if (found == engines.end())
          std::printf(" %18s", "-");
        else
          std::printf(" %18.2f", tdb->second / found->second);
      }
      std::printf("\n");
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
