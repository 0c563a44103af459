// Instructions and allocations of one typical read, in a process of its own:
//
//   valgrind --tool=callgrind --collect-atstart=no cmdsql_bench_instructions [CALLS]
//
// runs the typical command (bench/commands.h) CALLS times (default 1000) after a warm-up, with
// callgrind collecting only around those calls, and prints one JSON object with the calls, the
// command's size and the C++ allocations per call (the library's and the host's, counted by the
// replaced operator new).  The instructions per call are callgrind's total over CALLS, which
// scripts/bench reads from callgrind's output.  Run without valgrind it prints the allocations
// only.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "bench_server.h"
#include "commands.h"

namespace {

long long allocations = 0;

void* allocate(std::size_t size) {
  ++allocations;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

int main(int argc, char** argv) {
  using namespace cmdsql::bench;
  const long calls = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  if (calls <= 0) {
    std::fprintf(stderr, "usage: %s [CALLS]\n", argv[0]);
    return 2;
  }
  try {
    BenchServer& server = BenchServer::instance();
    cmdsql::test::Library& library = server.library();
    const std::string command = rewriteCommandText();
    for (int i = 0; i < 10; ++i) library.read(command.c_str(), server.connection());
    const std::string expected = library.read(command.c_str(), server.connection());
    if (expected.empty() || expected.find("(1)") != std::string::npos) {
      throw std::runtime_error("the typical command was not rewritten");
    }
    const long long before = allocations;
    CALLGRIND_TOGGLE_COLLECT;
    for (long i = 0; i < calls; ++i) library.read(command.c_str(), server.connection());
    CALLGRIND_TOGGLE_COLLECT;
    const long long made = allocations - before;
    std::printf("{\"calls\": %ld, \"bytes\": %zu, \"allocations_per_call\": %.2f}\n", calls,
                command.size(), static_cast<double>(made) / static_cast<double>(calls));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cmdsql_bench_instructions: %s\n", e.what());
    return 1;
  }
}
