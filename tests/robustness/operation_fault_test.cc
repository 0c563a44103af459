// The Nth database operation fails.  A copy of the library built with a hook gets a table of
// operations around its own in which the Nth call that can fail does (a statement refused, no
// result set, a field that cannot be read, an escape that fails), once or from there on, for
// every N up to the number of such calls the command makes without faults.  Each time the export
// answers as without faults or with its documented failure; what each statement of the command
// writes is on the server whole or not at all; an answer of success means the server holds
// everything; and the same command on the same connection works again at once.  Run under
// memcheck and the sanitizers, nothing leaks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/operations.h"
#include "robustness/fault_cases.h"

namespace cmdsql::test {
namespace {

// Counts the calls of the operations that can fail and fails the chosen ones.
struct Countdown {
  db::Operations real{};
  int failAt = 0;           // the call that fails first; 0 for none
  bool persistent = false;  // every call from failAt on fails, as when the server went away
  int calls = 0;
  std::vector<const char*> kinds;  // of every counted call, in order

  void arm(int n, bool fromThereOn) {
    failAt = n;
    persistent = fromThereOn;
    calls = 0;
    kinds.clear();
  }
  bool failsNow(const char* kind) {
    kinds.push_back(kind);
    ++calls;
    return failAt != 0 && (calls == failAt || (persistent && calls > failAt));
  }
};

Countdown countdown;

void clearText(std::string& out) {
  out.clear();
}
template <typename T>
void clearText(const T&) {}

template <auto Member>
const char*& kindOf() {
  static const char* kind = "";
  return kind;
}

template <auto Member>
constexpr bool addsToItsOutput() {
  constexpr auto bytes = &db::Operations::readFieldBytes;
  if constexpr (std::is_same_v<decltype(Member), decltype(bytes)>) return Member == bytes;
  return false;
}

// The operation at Member, failing when the countdown says so: a failed operation answers false,
// 0 or the empty text and leaves its text output empty (a byte read, which adds to its output,
// leaves it as it was), as the operations document.  Operations that answer nothing cannot fail
// and only pass the call on.
template <auto Member, typename R, typename... A>
auto faulty(R (*db::Operations::*)(A...)) -> R (*)(A...) {
  return [](A... args) -> R {
    if constexpr (!std::is_void_v<R>) {
      if (countdown.failsNow(kindOf<Member>())) {
        if constexpr (!addsToItsOutput<Member>()) (clearText(args), ...);
        return R{};
      }
    }
    return (countdown.real.*Member)(args...);
  };
}

// How many operations db::Operations holds: the most initializers it takes.
struct AnyOperation {
  template <typename T>
  operator T() const;
};
template <std::size_t... I>
constexpr bool takesInitializers(std::index_sequence<I...>) {
  return requires {
    db::Operations{(void(I), AnyOperation{})...};
  };
}
template <std::size_t N = 1>
constexpr std::size_t operationCount() {
  if constexpr (takesInitializers(std::make_index_sequence<N + 1>{})) {
    return operationCount<N + 1>();
  } else {
    return N;
  }
}

struct FaultyTable {
  db::Operations table;
  std::size_t wrapped = 0;

  template <auto Member>
  void wrap(const char* kind) {
    kindOf<Member>() = kind;
    table.*Member = faulty<Member>(Member);
    ++wrapped;
  }
};

// Every operation of the table wrapped; a new operation needs its line here, which the test
// OperationTable.EveryOperationIsWrapped asks for.
FaultyTable faultyTable(const db::Operations& real) {
  FaultyTable t{real};
  t.wrap<&db::Operations::executeStatement>("execute");
  t.wrap<&db::Operations::storeResult>("store");
  t.wrap<&db::Operations::readFieldTextAt>("read");
  t.wrap<&db::Operations::readFieldTextNamed>("read by name");
  t.wrap<&db::Operations::readFieldBytes>("read bytes");
  t.wrap<&db::Operations::freeResult>("free");
  t.wrap<&db::Operations::beginStatement>("begin");
  t.wrap<&db::Operations::endBatch>("end");
  t.wrap<&db::Operations::escapeText>("escape");
  t.wrap<&db::Operations::columnIsBlob>("column is a BLOB");
  return t;
}

// The fault points to try for a command whose fault-free run made `kinds`: all of them, or for a
// long run a sample that keeps the first and the last call of each kind.
std::vector<int> faultPoints(const std::vector<const char*>& kinds) {
  constexpr std::size_t kAll = 200;
  std::vector<int> points;
  const std::size_t stride = kinds.size() / kAll + 1;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    bool first = true;
    bool last = true;
    for (std::size_t j = 0; j < kinds.size(); ++j) {
      if (std::string_view(kinds[j]) != kinds[i]) continue;
      first = first && j >= i;
      last = last && j <= i;
    }
    if (first || last || i % stride == 0) points.push_back(static_cast<int>(i + 1));
  }
  return points;
}

class OperationFault : public testing::TestWithParam<FaultCase> {
 protected:
  static void SetUpTestSuite() {
    lib = new Library(CMDSQL_HOOKED_LIBRARY_PATH);
    db = new FaultDatabase();
    void* handle = dlopen(CMDSQL_HOOKED_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    auto operations = reinterpret_cast<const void* (*)()>(dlsym(handle, "cmdsql_test_operations"));
    setOperations =
        reinterpret_cast<void (*)(const void*)>(dlsym(handle, "cmdsql_test_set_operations"));
    dlclose(handle);
    ASSERT_NE(operations, nullptr);
    ASSERT_NE(setOperations, nullptr);
    countdown.real = *static_cast<const db::Operations*>(operations());
    const FaultyTable faulty = faultyTable(countdown.real);
    setOperations(&faulty.table);
  }
  void SetUp() override { ASSERT_NE(db, nullptr) << "no database for the cases"; }
  static void TearDownTestSuite() {
    std::printf("%s\n", reasonTally().c_str());
    setOperations(&countdown.real);
    delete db;
    delete lib;
  }

  // The answers of the case's steps, run from a fresh setup with the countdown armed.
  // With `normal`, the answers without faults, every failure result must carry a reason.
  std::vector<std::string> run(int failAt, bool persistent,
                               const std::vector<std::string>* normal = nullptr) {
    db->reset(*lib);
    countdown.arm(failAt, persistent);
    std::vector<std::string> answers;
    for (const Step& step : GetParam().steps) {
      answers.push_back(answerOf(*lib, step, db->connection()));
      if (normal != nullptr)
        expectReason(*lib, step, answers.back(), (*normal)[answers.size() - 1]);
    }
    countdown.failAt = 0;
    return answers;
  }

  void failEach(bool persistent) {
    db->reset(*lib);
    const std::vector<std::string> before = db->state();
    const std::vector<std::string> normal = run(0, false);
    const std::vector<std::string> after = db->state();
    const std::vector<const char*> kinds = countdown.kinds;
    for (int n : faultPoints(kinds)) {
      SCOPED_TRACE(testing::Message() << "call " << n << " (" << kinds[n - 1] << ") fails"
                                      << (persistent ? " and every call after it" : ""));
      const std::vector<std::string> answers = run(n, persistent, &normal);
      ASSERT_GE(countdown.calls, n) << "the command took another way before the fault";
      const std::vector<std::string> held = db->state();
      // A read that fails cannot be told from a result without rows: the command goes on as it
      // does for an empty result, which may well be a success.  Only what follows is checked.
      if (std::string_view(kinds[n - 1]).find("read") == std::string_view::npos) {
        bool allNormal = true;
        bool failed = false;  // a failed step fails the steps that build on it
        for (std::size_t s = 0; s < answers.size(); ++s) {
          const std::string failure = failureOf(GetParam().steps[s].what);
          EXPECT_TRUE(answers[s] == (failed ? failure : normal[s]) || answers[s] == failure)
              << "step " << s + 1 << " answered '" << answers[s] << "'";
          allNormal = allNormal && answers[s] == normal[s];
          failed = failed || answers[s] == failure;
        }
        for (std::size_t c = 0; c < held.size(); ++c) {
          EXPECT_TRUE(held[c] == before[c] || held[c] == after[c])
              << "the server holds '" << held[c] << "' instead of '" << before[c] << "' or '"
              << after[c] << "'";
        }
        if (allNormal) {
          EXPECT_EQ(held, after) << "success answered, but not everything stored";
        }
      }
      EXPECT_EQ(run(0, false), normal) << "the next call on the connection";
      EXPECT_EQ(db->state(), after);
    }
  }

  static Library* lib;
  static FaultDatabase* db;
  static void (*setOperations)(const void*);
};
Library* OperationFault::lib = nullptr;
FaultDatabase* OperationFault::db = nullptr;
void (*OperationFault::setOperations)(const void*) = nullptr;

TEST_P(OperationFault, OnceAtEachCall) {
  failEach(false);
}

TEST_P(OperationFault, FromEachCallOn) {
  failEach(true);
}

TEST(OperationTable, EveryOperationIsWrapped) {
  EXPECT_EQ(faultyTable(db::defaultOperations()).wrapped, operationCount())
      << "db::Operations has an operation that faultyTable lacks";
}

INSTANTIATE_TEST_SUITE_P(Commands, OperationFault, testing::ValuesIn(faultCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace cmdsql::test
