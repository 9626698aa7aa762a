// Benchmarks whose sides must not share a process (a GL driver's heap, caches and threads would
// carry over from one side to the next): the program starts itself once per benchmark and run,
// with KVR_BENCH_CHILD set, and the child prints the benchmark's time on a line of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench_process {

// In a child process: prints each benchmark's adjusted real time in ns on a line of its own.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double ns = run.real_accumulated_time * 1e9 / (double)std::max<benchmark::IterationCount>(1, run.iterations);
      std::printf("kvr_time %s %.1f\n", run.benchmark_name().c_str(), ns);
    }
    std::fflush(stdout);
  }
};

// Runs of each benchmark: KVR_BENCH_RUNS, default 5.
inline int Runs() {
  const char* text = std::getenv("KVR_BENCH_RUNS");
  return std::max(1, text ? std::atoi(text) : 5);
}

// Initializes the benchmark library and keeps its options, quoted, to hand to every child as
// given. In a child it runs the benchmark asked for and returns true (the caller then exits).
inline bool RunIfChild(int* argc, char** argv, std::string* options) {
  options->clear();
  for (int i = 1; i < *argc; ++i) *options += std::string(" '") + argv[i] + "'";
  benchmark::Initialize(argc, argv);
  if (!std::getenv("KVR_BENCH_CHILD")) return false;
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

// Runs `name` (with its arguments, "Name/1/2") alone in a new process of this program; its time
// in ns, or a negative number. The child's report is passed through to stdout.
inline double RunAlone(const char* self, const std::string& name, const std::string& options) {
  const std::string command = std::string("KVR_BENCH_CHILD=1 '") + self + "'" + options +
                              " --benchmark_color=false --benchmark_filter='^" + name + "(/.*)?$' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double time = -1;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    char found[128];
    double ns = 0;
    const char* mark = std::strstr(line, "kvr_time ");
    if (mark && std::sscanf(mark, "kvr_time %127s %lf", found, &ns) == 2 && std::string(found).rfind(name, 0) == 0)
      time = ns;
    else
      std::fputs(line, stdout);
  }
  pclose(pipe);
  return time;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

}  // namespace bench_process
