// Loading, using and unloading libcmdsql.so leaves nothing behind in the host: after dlclose
// the library and the routine libraries it loaded are gone from the process, and so are its
// files (trace, dictionary) and child processes.  Under memcheck, also no leaked memory.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "robustness/host.h"
#include "support/gbk.h"
#include "support/library.h"

namespace cmdsql::test {
namespace {

// The files the process has open, as their paths.
std::multiset<std::string> openFiles() {
  std::multiset<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // The listing's own descriptor points at the listing itself and differs each time.
    if (!error && target.rfind("/proc/", 0) != 0) files.insert(target);
  }
  return files;
}

bool loaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Every export once, with the dictionary, the trace and a routine library in use.
void useEverything(Library& lib, int32_t connection) {
  lib.loadWindow();
  lib.setVariables("2001,x");
  lib.setRecord(connection);
  EXPECT_STREQ(lib.read(gbk("{&R&select 数学_绝对值(-5)}").c_str(), connection), "5");
  int32_t length = 0;
  lib.readPhoto("{&R&select 1}", connection, &length);
  lib.write(connection, "{&I&unload_t.a&1}", "");
  lib.executeInserts(connection);
  lib.update(connection, "{&U&unload_t.a&2&a=1}", "");
  const std::string call = std::string("{&Z&call(") + CMDSQL_ROUTINES_PATH + ",grade,95?)}";
  EXPECT_STRNE(lib.call(connection, call.c_str()), "");
  lib.destroyWindow();
}

TEST(Unload, LeavesNothingBehind) {
  useOwnDatabase();
  TestDatabase().exec("drop table if exists unload_t; create table unload_t (a int)");
  HostConnection conn;
  const std::string trace = (std::filesystem::temp_directory_path() /
                             ("cmdsql-unload-" + std::to_string(getpid()) + ".log"))
                                .string();
  setenv("CMDSQL_TRACE", trace.c_str(), 1);
  const std::multiset<std::string> files = openFiles();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    {
      Library lib;
      useEverything(lib, conn.handle());
      EXPECT_TRUE(loaded(CMDSQL_ROUTINES_PATH));
    }
    EXPECT_FALSE(loaded(CMDSQL_LIBRARY_PATH)) << "dlclose left the library in the process";
    EXPECT_FALSE(loaded(CMDSQL_ROUTINES_PATH)) << "the routine library stayed loaded";
    EXPECT_EQ(openFiles(), files) << "a file of the library stayed open";
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child process is left";
    EXPECT_EQ(errno, ECHILD);
  }
  unsetenv("CMDSQL_TRACE");
  std::filesystem::remove(trace);
}

}  // namespace
}  // namespace cmdsql::test
