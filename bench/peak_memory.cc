// Peak memory of one scaling command, in a process of its own:
//
//   cmdsql_bench_memory SHAPE BYTES
//
// prints one JSON object with the command's size and two peaks measured across the one call:
// "heap_peak", the most bytes that C++ allocations (the library's and the host's) held at once
// beyond what they held before the call, and "rss_growth", how far the process's peak resident
// size grew, which also counts Connector/C's buffers.  The same shape is first run once at 1 KiB
// so that what is set up on first use is not counted.
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "bench_server.h"
#include "commands.h"

namespace {

std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  long long live = liveBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return p;
}

void release(void* p) {
  if (p == nullptr) return;
  liveBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}

long long peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

// Three photo reads of a BLOB of `bytes` bytes: the heap held after them (the photo handed out
// and whatever the library keeps besides) and the peak across them.
int photos(std::size_t bytes) {
  using namespace cmdsql::bench;
  BenchServer& server = BenchServer::instance();
  server.exec("DROP TABLE IF EXISTS photo_memory");
  server.exec("CREATE TABLE photo_memory (id int, p longblob)");
  server.exec("INSERT INTO photo_memory VALUES (1, repeat('x', " + std::to_string(bytes) + "))");
  const std::string command = "{&R&select p from photo_memory where id=1}";
  const long long heapBefore = liveBytes.load();
  peakBytes = heapBefore;
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    int32_t length = 0;
    server.library().readPhoto(command.c_str(), server.connection(), &length);
    ok = ok && length == static_cast<int32_t>(bytes);
  }
  std::printf(
      "{\"shape\": \"photos\", \"bytes\": %zu, \"ok\": %s, \"held_after\": %lld, "
      "\"heap_peak\": %lld}\n",
      bytes, ok ? "true" : "false", liveBytes.load() - heapBefore, peakBytes.load() - heapBefore);
  return ok ? 0 : 1;
}

// The command dictionary at `path` opened by the library (a read after the setting names it): the
// heap held afterwards and the peak while it was read, beside the file's size.
int dictionary(const char* path) {
  using namespace cmdsql::bench;
  BenchServer& server = BenchServer::instance();
  setenv("CMDSQL_DICTIONARY", path, 1);
  const long long heapBefore = liveBytes.load();
  peakBytes = heapBefore;
  const char* value = server.library().read("\"x\"#\"y\"", server.connection());
  const bool ok = value != nullptr && std::strcmp(value, "xy") == 0;
  FILE* file = std::fopen(path, "rb");
  long size = 0;
  if (file != nullptr) {
    std::fseek(file, 0, SEEK_END);
    size = std::ftell(file);
    std::fclose(file);
  }
  std::printf(
      "{\"shape\": \"dictionary\", \"bytes\": %ld, \"ok\": %s, \"held_after\": %lld, "
      "\"heap_peak\": %lld}\n",
      size, ok ? "true" : "false", liveBytes.load() - heapBefore, peakBytes.load() - heapBefore);
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  using namespace cmdsql::bench;
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SHAPE|photos BYTES, or %s dictionary FILE\n", argv[0], argv[0]);
    return 2;
  }
  if (std::strcmp(argv[1], "dictionary") == 0) {
    try {
      return dictionary(argv[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cmdsql_bench_memory: %s\n", e.what());
      return 1;
    }
  }
  if (std::strcmp(argv[1], "photos") == 0) {
    try {
      return photos(std::strtoull(argv[2], nullptr, 10));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "cmdsql_bench_memory: %s\n", e.what());
      return 1;
    }
  }
  Shape shape = Shape::Statements;
  bool known = false;
  for (Shape s : kShapes) {
    if (std::strcmp(argv[1], shapeName(s)) == 0) {
      shape = s;
      known = true;
    }
  }
  if (!known) {
    std::fprintf(stderr, "unknown shape: %s\n", argv[1]);
    return 2;
  }
  try {
    BenchServer& server = BenchServer::instance();
    cmdsql::test::Library& library = server.library();
    auto run = [&](const std::string& command) {
      if (isWrite(shape)) return library.write(server.connection(), command.c_str(), "") == 1;
      const char* value = library.read(command.c_str(), server.connection());
      return value != nullptr && *value != '\0';
    };
    if (!run(scalingCommand(shape, 1024))) throw std::runtime_error("warm-up command refused");
    if (shape == Shape::Statements) library.executeInserts(server.connection());
    if (isWrite(shape) && shape != Shape::Statements) server.reloadLibrary();

    const std::string command = scalingCommand(shape, std::strtoull(argv[2], nullptr, 10));
    long long heapBefore = liveBytes.load();
    peakBytes = heapBefore;
    long long residentBefore = peakResidentBytes();
    bool ok = run(command);
    long long heapPeak = peakBytes.load() - heapBefore;
    long long residentGrowth = peakResidentBytes() - residentBefore;
    std::printf(
        "{\"shape\": \"%s\", \"bytes\": %zu, \"ok\": %s, \"heap_peak\": %lld, \"rss_growth\": "
        "%lld}\n",
        shapeName(shape), command.size(), ok ? "true" : "false", heapPeak, residentGrowth);
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cmdsql_bench_memory: %s\n", e.what());
    return 1;
  }
}
