// The benchmark program: connects and prepares the tables before any benchmark runs, so that a
// missing server is one clear message and not a benchmark failure each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>

#include "bench_server.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    cmdsql::bench::BenchServer::instance();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cmdsql_bench: %s\n", e.what());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
