// The Nth allocation fails.  This program replaces operator new, which the library and the MySQL
// support component allocate through; a countdown makes the Nth allocation fail (once, or from
// there on as when memory is exhausted), for every N up to the number of allocations the call
// makes without faults.  Each time the export answers as without faults or with its documented
// failure and lets no exception out; when it answers the failure, the value it handed out on its
// previous call is still readable and unchanged, and the calls that build on it fail too; no row
// is written twice; the same command works again at once and stores what it stores without
// faults.  Built with the sanitizers, nothing leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cmdsql/mysql_support.h"
#include "robustness/fault_cases.h"
#include "support/gbk.h"

namespace {

// Allocations are counted only inside the export call under test (`armed`), not the test's own.
struct AllocationCountdown {
  bool armed = false;
  long failAt = 0;  // the allocation that fails first; 0 for none
  bool persistent = false;
  long count = 0;

  void set(long n, bool fromThereOn) {
    failAt = n;
    persistent = fromThereOn;
    count = 0;
  }
  bool failsNow() {
    if (!armed) return false;
    ++count;
    return failAt != 0 && (count == failAt || (persistent && count > failAt));
  }
  bool hit() const { return failAt != 0 && count >= failAt; }
};

AllocationCountdown allocations;

// Given to answerOf: arms the countdown for the export call alone.
void armedAround(bool entering) {
  allocations.armed = entering;
}

void* allocate(std::size_t size) noexcept {
  if (allocations.failsNow()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace cmdsql::test {
namespace {

// The fault points for a call that makes `total` allocations without faults: all of them, or
// for a long call a sample that keeps the first and the last.
std::vector<long> faultPoints(long total) {
  constexpr long kAll = 400;
  const long stride = total / kAll + 1;
  std::vector<long> points;
  for (long n = 1; n <= total; ++n) {
    if (n == 1 || n == total || n % stride == 0) points.push_back(n);
  }
  return points;
}

// The exports that keep the value they hand out until their next call.
bool keepsItsAnswer(Export what) {
  return what == Export::Read || what == Export::Photo || what == Export::Call;
}

// What an export handed out, as the host sees it, and a copy of it.
struct HandedOut {
  const char* bytes = nullptr;
  std::string copy;
};

HandedOut handOut(Library& lib, const Step& step, int32_t connection) {
  HandedOut out;
  const char* command = step.previous.empty() ? step.command.c_str() : step.previous.c_str();
  if (step.what == Export::Photo) {
    int32_t length = 0;
    out.bytes = lib.readPhoto(command, connection, &length);
    if (out.bytes != nullptr) out.copy.assign(out.bytes, length);
  } else {
    out.bytes =
        step.what == Export::Read ? lib.read(command, connection) : lib.call(connection, command);
    if (out.bytes != nullptr) out.copy = out.bytes;
  }
  return out;
}

class AllocationFault : public testing::TestWithParam<FaultCase> {
 protected:
  static void SetUpTestSuite() {
    lib = new Library();
    db = new FaultDatabase();
  }
  void SetUp() override { ASSERT_NE(db, nullptr) << "no database for the cases"; }
  static void TearDownTestSuite() {
    std::printf("%s\n", reasonTally().c_str());
    delete db;
    delete lib;
  }

  // Makes the calls before step `s`.  For an export that keeps its answer, first loads the
  // library afresh, so that the memory kept for the previous answer is only as large as that
  // answer, and makes the previous call, whose answer it returns.
  HandedOut setUp(std::size_t s) {
    const std::vector<Step>& steps = GetParam().steps;
    const bool keeps = keepsItsAnswer(steps[s].what);
    if (keeps) lib->reload();
    db->reset(*lib);
    for (std::size_t b = 0; b < s; ++b) answerOf(*lib, steps[b], db->connection());
    return keeps ? handOut(*lib, steps[s], db->connection()) : HandedOut{};
  }

  std::vector<std::string> runAll() {
    db->reset(*lib);
    std::vector<std::string> answers;
    for (const Step& step : GetParam().steps) {
      answers.push_back(answerOf(*lib, step, db->connection()));
    }
    return answers;
  }

  void failEach(bool persistent) {
    const std::vector<std::string> normal = runAll();
    const std::vector<std::string> after = db->state();
    const std::vector<Step>& steps = GetParam().steps;
    for (std::size_t s = 0; s < steps.size(); ++s) {
      SCOPED_TRACE(testing::Message() << "step " << s + 1);
      // The allocations of the step without faults, after the same setup as below.
      setUp(s);
      allocations.set(0, false);
      answerOf(*lib, steps[s], db->connection(), armedAround);
      for (std::size_t b = s + 1; b < steps.size(); ++b) answerOf(*lib, steps[b], db->connection());
      const long total = allocations.count;
      ASSERT_GT(total, 0) << "no allocation counted: operator new is not this program's";

      for (long n : faultPoints(total)) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << total << " fails"
                                        << (persistent ? " and every one after it" : ""));
        const HandedOut previous = setUp(s);
        allocations.set(n, persistent);
        const std::string answer = answerOf(*lib, steps[s], db->connection(), armedAround);
        expectReason(*lib, steps[s], answer, normal[s]);
        EXPECT_TRUE(allocations.hit()) << "the call took another way before the fault";
        EXPECT_TRUE(answer == normal[s] || answer == failureOf(steps[s].what))
            << "answered '" << answer << "'";
        if (answer == failureOf(steps[s].what) && previous.bytes != nullptr) {
          EXPECT_EQ(std::string(previous.bytes, previous.copy.size()), previous.copy)
              << "the previous answer changed";
        }
        // A failed step fails the steps that build on it (the inserts of a failed write).
        for (std::size_t b = s + 1; b < steps.size(); ++b) {
          const std::string later = answerOf(*lib, steps[b], db->connection());
          if (answer == failureOf(steps[s].what)) {
            EXPECT_EQ(later, failureOf(steps[b].what)) << "step " << b + 1 << " after the failure";
          }
        }
        // Inserts still waiting in the library are those of an execution that never began: a
        // later execution writes them whole, and nothing twice.
        const std::vector<std::string> held = db->state();
        lib->executeInserts(db->connection());
        const std::vector<std::string> later = db->state();
        for (std::size_t c = 0; c < later.size(); ++c) {
          EXPECT_TRUE(later[c] == held[c] || later[c] == after[c])
              << "a later execution made '" << held[c] << "' '" << later[c] << "'";
        }
        EXPECT_EQ(runAll(), normal) << "the same command again";
        EXPECT_EQ(db->state(), after);
      }
    }
  }

  static Library* lib;
  static FaultDatabase* db;
};
Library* AllocationFault::lib = nullptr;
FaultDatabase* AllocationFault::db = nullptr;

TEST_P(AllocationFault, OnceAtEachAllocation) {
  failEach(false);
}

TEST_P(AllocationFault, FromEachAllocationOn) {
  failEach(true);
}

INSTANTIATE_TEST_SUITE_P(Commands, AllocationFault, testing::ValuesIn(faultCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

// The first call after the library is loaded builds its state and reads the command dictionary;
// with each allocation of it failing in turn, the call fails cleanly and the next one works.
TEST(FirstCallAllocationFault, BuildsTheStateAndReadsTheDictionary) {
  FaultDatabase db;
  const std::string command = gbk("{&R&select 数学_绝对值(-5)}");
  const auto firstRead = [&](long failAt, std::string& next) {
    Library lib;
    db.reset(lib);
    allocations.set(failAt, false);
    allocations.armed = true;
    const char* answer = lib.read(command.c_str(), db.connection());
    allocations.armed = false;
    std::string text = answer != nullptr ? answer : "(null)";
    expectReason(lib, {Export::Read, command}, text, "5");
    next = lib.read(command.c_str(), db.connection());
    return text;
  };
  std::string next;
  ASSERT_EQ(firstRead(0, next), "5");
  const long total = allocations.count;
  for (long n : faultPoints(total)) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << total << " fails");
    const std::string answer = firstRead(n, next);
    EXPECT_TRUE(allocations.hit());
    EXPECT_TRUE(answer == "5" || answer.empty()) << "answered '" << answer << "'";
    EXPECT_EQ(next, "5") << "the next call";
  }
}

// The support component's functions for hosts, with every allocation they make failing in turn:
// each answers a handle or its failure, and what it answered works or is refused cleanly.
TEST(SupportAllocationFault, ConnectQueryReadEscape) {
  const ServerSettings s = ServerSettings::fromEnvironment();
  for (long n = 1;; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
    allocations.set(n, false);
    allocations.armed = true;
    const int32_t connection = cmdsql_mysql_connect(nullptr, 0, s.user.c_str(), s.password.c_str(),
                                                    s.database.c_str(), s.socket.c_str());
    const int32_t recordSet = cmdsql_mysql_query(connection, "select 'x''y'");
    const char* value = nullptr;
    size_t length = 0;
    const int read =
        cmdsql_mysql_read_field(recordSet, 0, nullptr, CMDSQL_MYSQL_TEXT, &value, &length);
    char escaped[8];
    const size_t written = cmdsql_mysql_escape_text(connection, "'", 1, escaped, sizeof escaped);
    allocations.armed = false;
    EXPECT_TRUE(connection != 0 || *cmdsql_mysql_last_error(0) != '\0');
    EXPECT_TRUE(recordSet == 0 || read == 1);
    EXPECT_TRUE(read == 0 || std::string(value, length) == "x'y");
    EXPECT_TRUE(connection == 0 || written == 2);
    cmdsql_mysql_free(recordSet);
    cmdsql_mysql_disconnect(connection);
    if (!allocations.hit()) {
      EXPECT_NE(connection, 0);
      EXPECT_NE(recordSet, 0);
      break;
    }
  }
}

}  // namespace
}  // namespace cmdsql::test
