// Each command through libcmdsql.so beside its twin: the statements that the language makes the
// command send, written by hand against Connector/C on a connection of the same kind.  The names
// pair/<command>/cmdsql and pair/<command>/direct are what scripts/bench pairs up.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_server.h"
#include "commands.h"

namespace cmdsql::bench {
namespace {

// Runs the statements one after another and keeps the first value of the first one.
bool directStatements(st_mysql* mysql, const std::vector<std::string>& statements,
                      std::string& firstValue) {
  std::string ignored;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    // Stops at the first failure, so later statements are not sent. Values after the first are
    // read and dropped, which still costs their transfer.
    if (!directQuery(mysql, statements[i], i == 0 ? firstValue : ignored)) return false;
  }
  return true;
}

void readCmdsql(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::string command = readCommandText();
  std::string expected;
  // The expected name comes from the server over the direct connection, before timing starts, so
  // the check does not depend on the library's own answer.
  directQuery(server.direct(), readCommandStatements()[0], expected);
  if (server.library().read(command.c_str(), server.connection()) != expected) {
    state.SkipWithError("the read command did not give the student's name");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(server.library().read(command.c_str(), server.connection()));
  }
}

void readDirect(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::vector<std::string> statements = readCommandStatements();
  std::string value;
  for (auto _ : state) {
    if (!directStatements(server.direct(), statements, value)) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(value.data());
  }
}

void photoCmdsql(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::string command = photoCommandText();
  int32_t length = 0;
  // One untimed read checks the length first; an error set before the loop keeps its body from
  // running.
  server.library().readPhoto(command.c_str(), server.connection(), &length);
  if (length != static_cast<int32_t>(kPhotoBytes)) state.SkipWithError("the photo was not read");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        server.library().readPhoto(command.c_str(), server.connection(), &length));
  }
  // Lets the report show bytes per second, at 1 MiB for each iteration.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPhotoBytes));
}

// A host reading a photo by hand: the query, the type query, and the bytes copied out of the
// result before it is freed.
void photoDirect(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::vector<std::string> statements = photoCommandStatements();
  std::string photo;
  for (auto _ : state) {
    // The photo is the first statement's value, so directQuery() copies it into this string before
    // freeing the result. The string is declared outside the loop so that its storage can be
    // reused.
    if (!directStatements(server.direct(), statements, photo)) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(photo.data());
  }
  // Checked after the loop, because only the loop fills the string; it holds the photo of the last
  // iteration.
  if (photo.size() != kPhotoBytes) state.SkipWithError("the photo was not read");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPhotoBytes));
}

void writeInsertCmdsql(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::string command = writeCommandText();
  test::Library& library = server.library();
  for (auto _ : state) {
    // write() comes first and executeInserts() follows only if it returned 1, so a refused command
    // sends no INSERT. Each iteration adds a row to the wide table, as the twin's does.
    if (library.write(server.connection(), command.c_str(), "") != 1 ||
        library.executeInserts(server.connection()) != 1) {
      state.SkipWithError("write and insert failed");
      // SkipWithError() only marks the run as failed; the break is what leaves the loop.
      break;
    }
  }
}

// The ten type queries and the INSERT, the values escaped as a careful host does.
void writeInsertDirect(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::vector<std::string> typeQueries = writeTypeQueries();
  const std::vector<std::string> names = writeFieldNames();
  const std::vector<std::string> values = writeValues();
  const std::string prefix = insertPrefix();
  std::string type;
  for (auto _ : state) {
    bool ok = true;
    // The call stands left of "&& ok" in the next statement, so the remaining queries are still
    // sent after one has failed, while the failure is kept.
    for (const std::string& query : typeQueries)
      ok = directQuery(server.direct(), query, type) && ok;
    std::string insert = prefix;
    // Builds `n1`=111,`n2`=222 and so on up to `s5`='文本10' behind the prefix. Names and values are
    // paired by index.
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) insert += ',';
      insert += '`' + names[i] + "`=";
      // The first letter tells the kind of column: n columns are int and go in bare, the others
      // are text and need quotes and escaping. Escaping happens inside the loop so that its cost
      // is timed too.
      if (names[i][0] == 'n') {
        insert += values[i];
      } else {
        insert += '\'' + directEscape(server.direct(), values[i]) + '\'';
      }
    }
    // The INSERT is skipped when a type query failed.
    if (!ok || !directExecute(server.direct(), insert)) {
      state.SkipWithError("write and insert failed");
      break;
    }
  }
}

void updateCmdsql(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::string command = updateCommandText();
  for (auto _ : state) {
    // One call covers the whole command of 100 statements. The value is the same in every
    // iteration, so after the first pass the rows already hold it, here and in the twin.
    if (server.library().update(server.connection(), command.c_str(), "") != 1) {
      state.SkipWithError("update failed");
      break;
    }
  }
}

void updateDirect(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::string typeQuery = updateTypeQuery();
  const std::string value = updateValue();
  std::string type;
  for (auto _ : state) {
    bool ok = true;
    // The type query is repeated for every row although its answer stays the same, since it stands
    // for what the command sends. One iteration is therefore 200 round trips.
    for (int row = 1; row <= kUpdateRows; ++row) {
      ok = directQuery(server.direct(), typeQuery, type) && ok;
      // As above, the call comes before "&& ok", so all rows are tried and one failure is enough
      // to fail the iteration.
      ok = directExecute(server.direct(),
                         updateStatement(row, directEscape(server.direct(), value))) &&
           ok;
    }
    if (!ok) {
      state.SkipWithError("update failed");
      break;
    }
  }
}

// The rewriting of a command that sends nothing to the server, and the round trip it is measured
// against: the cheapest statement there is, over the Unix socket and over TCP to 127.0.0.1.
void rewriteCmdsql(benchmark::State& state) {
  BenchServer& server = BenchServer::instance();
  const std::string command = rewriteCommandText();
  // An untimed run first makes sure that the references are really replaced; otherwise the loop
  // would time a command that was passed over.
  std::string result = server.library().read(command.c_str(), server.connection());
  if (result.empty() || result.find("(1)") != std::string::npos) {
    state.SkipWithError("the command was not rewritten");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(server.library().read(command.c_str(), server.connection()));
  }
  // A plain counter, not a rate: the size of the command, to relate the time to its length.
  state.counters["bytes"] = static_cast<double>(command.size());
}

// Shared by both round trips, so that they differ only in the connection they are given.
void roundTrip(benchmark::State& state, st_mysql* mysql) {
  std::string value;
  for (auto _ : state) {
    if (!directQuery(mysql, "select 1", value)) state.SkipWithError("query failed");
    benchmark::DoNotOptimize(value.data());
  }
}

void roundTripSocket(benchmark::State& state) {
  roundTrip(state, BenchServer::instance().direct());
}

void roundTripLoopback(benchmark::State& state) {
  roundTrip(state, BenchServer::instance().loopback());
}

// Registration runs before main() and only records the functions. The server is first touched when
// main() calls instance(), so its setup is not part of any timing.
BENCHMARK(readCmdsql)->Name("pair/read/cmdsql");
BENCHMARK(readDirect)->Name("pair/read/direct");
BENCHMARK(photoCmdsql)->Name("pair/photo/cmdsql");
BENCHMARK(photoDirect)->Name("pair/photo/direct");
BENCHMARK(writeInsertCmdsql)->Name("pair/write_insert/cmdsql");
BENCHMARK(writeInsertDirect)->Name("pair/write_insert/direct");
// Shown in milliseconds because an iteration is a hundred updates with their type queries, not a
// single command.
BENCHMARK(updateCmdsql)->Name("pair/update/cmdsql")->Unit(benchmark::kMillisecond);
BENCHMARK(updateDirect)->Name("pair/update/direct")->Unit(benchmark::kMillisecond);
// These last three have no twin, so their names stay outside the pair/ prefix.
BENCHMARK(rewriteCmdsql)->Name("rewrite/cmdsql");
BENCHMARK(roundTripSocket)->Name("roundtrip/socket");
BENCHMARK(roundTripLoopback)->Name("roundtrip/loopback");

}  // namespace
}  // namespace cmdsql::bench
