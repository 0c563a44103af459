// Commands of 1 KiB to 16 MiB of each shape, through libcmdsql.so.  Named
// scale/<shape>/<bytes>; the counter "bytes" is the command's exact size, from which
// scripts/bench derives the time per byte.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_server.h"
#include "commands.h"

namespace cmdsql::bench {
namespace {

// Runs one scaling command; false when the command was refused.
bool runScalingCommand(Shape shape, const std::string& command) {
  BenchServer& server = BenchServer::instance();
  test::Library& library = server.library();
  if (isWrite(shape)) return library.write(server.connection(), command.c_str(), "") == 1;
  const char* value = library.read(command.c_str(), server.connection());
  return value != nullptr && *value != '\0';
}

void scaling(benchmark::State& state, Shape shape) {
  BenchServer& server = BenchServer::instance();
  const std::string command = scalingCommand(shape, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!runScalingCommand(shape, command)) {
      state.SkipWithError("the command was refused");
      break;
    }
    if (shape == Shape::Statements) {
      // The insert buffer is executed outside the timing, so that each write starts empty.
      state.PauseTiming();
      server.library().executeInserts(server.connection());
      state.ResumeTiming();
    } else if (isWrite(shape)) {
      // Buffers of tables and fields that do not exist are dropped with a fresh library instead.
      state.PauseTiming();
      server.reloadLibrary();
      state.ResumeTiming();
    }
  }
  state.counters["bytes"] = static_cast<double>(command.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * command.size()));
}

void registerScaling() {
  for (Shape shape : kShapes) {
    std::string name = std::string("scale/") + shapeName(shape);
    benchmark::RegisterBenchmark(name.c_str(), scaling, shape)
        ->Arg(1 << 10)
        ->Arg(64 << 10)
        ->Arg(1 << 20)
        ->Arg(16 << 20)
        ->Unit(benchmark::kMillisecond);
  }
}

const bool registered = (registerScaling(), true);

}  // namespace
}  // namespace cmdsql::bench
