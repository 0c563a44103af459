// The exports.  Every one runs inside one envelope (call() below), which holds the library's lock
// for the whole call, builds the library state on first use, copies the text arguments, traces
// the call and its result, and keeps the reason of a failure for the host.  Nothing escapes to
// the host: an exception (memory exhausted, say) ends the call with the export's failure result.
// An answer of failure (the empty text, no block) never takes the value of the previous call
// away: the host may still read it, unchanged.
//
// On Linux each function gets its export name through an assembler label; the Windows build
// names them in a module-definition file instead and keeps the plain names here.  Both come from
// the one list of the exports in cmdsql.h.
#include <array>
#include <initializer_list>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "boundary/dictionary_window.h"
#include "boundary/library_state.h"
#include "boundary/reason.h"
#include "boundary/trace.h"
#include "cmdsql/cmdsql.h"
#include "db/mysql.h"
#include "dictionary/settings.h"
#include "exec/executors.h"
#include "text/text.h"

#if defined(_WIN32)
#define CMDSQL_EXPORT_NAME(name)
#define CMDSQL_VISIBLE
#else
#define CMDSQL_EXPORT_NAME(name) __asm__(name)
#define CMDSQL_VISIBLE __attribute__((visibility("default")))
#endif

extern "C" {
#define CMDSQL_DECLARE_EXPORT(ordinal, NAME, function, member, kind, result, parameters) \
  CMDSQL_VISIBLE result CMDSQL_STDCALL function parameters CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_##NAME);
CMDSQL_EXPORT_LIST(CMDSQL_DECLARE_EXPORT)
#undef CMDSQL_DECLARE_EXPORT
}  // extern "C"

// Each export has the type its function-pointer type in the header says.
#define CMDSQL_CHECK_EXPORT(ordinal, NAME, function, member, kind, result, parameters) \
  static_assert(std::is_same_v<decltype(&function), function##_fn>);
CMDSQL_EXPORT_LIST(CMDSQL_CHECK_EXPORT)
#undef CMDSQL_CHECK_EXPORT

namespace cmdsql {
namespace {

using Field = trace::Field;

// Taken by every export call, from its start to its end: calls from several threads are whole
// and one at a time.  A plain mutex, constant-initialised, so it needs no start-up of its own.
std::mutex callLock;

// Set while this thread runs an export call: a routine that a Call statement runs and that calls
// back into the library is refused instead of waiting for itself or changing the state under the
// call that runs it.
thread_local bool insideCall = false;

// What an export hands back, and whether that is its failure result.  A result the library
// keeps is kept only after the result line is written, which may fail for want of memory: a call
// that fails leaves the result of the call before it as it was.
template <typename R>
struct Answer {
  R value;
  bool failed;
  std::optional<Field> traced = std::nullopt;  // the result line of the trace, if it has one
  std::string* keepIn = nullptr;  // value becomes a pointer to it once `kept` is in (and traced)
  std::string kept = {};
  bool keepPhoto = false;  // value becomes a pointer into the photo block built for the call
};

// The text arguments of a call, copied before the executor runs; the host's strings are never
// written or kept.
using Copies = std::array<std::string, 2>;

struct Export {
  std::string_view name;  // GBK
  bool traced;            // the window exports receive nothing worth a line
};

// Keeps a text result in `slot` and hands out a pointer to it; the empty text needs no slot, so
// the previous result stays readable.  Never throws.
const char* keep(std::string& slot, std::string&& result) {
  if (result.empty()) return "";
  slot.swap(result);
  return slot.c_str();
}

constexpr std::size_t kPhotoHeadBytes = 2 * sizeof(int32_t);

// Keeps the photo block built in the spare block and hands out its first byte.  Never throws.
const char* keepPhoto() {
  LibraryState& state = libraryState();
  if (!state.keptPhotoResult) state.keptPhotoResult.emplace();
  state.keptPhotoResult->swap(state.sparePhotoBlock);
  // The block before is kept spare only when it is small: a large photo's memory goes back at
  // once, so that the library holds one large photo, the one handed out, between calls.
  constexpr std::size_t kLargestSpareBlock = std::size_t{4} << 20;
  if (state.sparePhotoBlock.capacity() > kLargestSpareBlock)
    std::string().swap(state.sparePhotoBlock);
  return state.keptPhotoResult->data() + kPhotoHeadBytes;
}

// The envelope of every export.  `arguments` are the call's arguments as the trace writes them,
// texts as the host passed them; `body` gets the copies of the text arguments in their order.
template <typename R, typename Body>
R call(const Export& e, std::initializer_list<Field> arguments, R failure, Body&& body,
       void (*onException)() = nullptr) {
  if (insideCall) {
    reason::give("the library was called back from a routine of a Call statement");
    return failure;
  }
  std::unique_lock<std::mutex> lock(callLock, std::defer_lock);
  try {
    lock.lock();
  } catch (...) {  // the system refused the lock: nothing of the state may be touched
    return failure;
  }
  insideCall = true;
  struct Leave {
    ~Leave() { insideCall = false; }
  } leave;
  reason::beginCall();
  const dictionary::CallSettingsScope settings;
  try {
    libraryState();
    Copies copies;
    std::array<Field, 3> copied{Field::null(""), Field::null(""), Field::null("")};
    std::size_t count = 0;
    std::size_t texts = 0;
    for (const Field& argument : arguments) {
      Field field = argument;
      if (field.kind == Field::Kind::Text) {
        copies.at(texts).assign(field.textValue);
        field.textValue = copies[texts++];
      }
      copied.at(count++) = field;
    }
    if (e.traced) trace::command(e.name, std::span<const Field>(copied.data(), count));
    Answer<R> answer = body(static_cast<const Copies&>(copies));
    if (answer.keepIn != nullptr) {
      trace::result(e.name, Field::text("", answer.kept));
    } else if (answer.traced) {
      trace::result(e.name, *answer.traced);
    }
    if constexpr (std::is_same_v<R, const char*>) {
      if (answer.keepIn != nullptr) answer.value = keep(*answer.keepIn, std::move(answer.kept));
      if (answer.keepPhoto) answer.value = keepPhoto();
    }
    reason::endCall(answer.failed);
    return answer.value;
  } catch (const std::bad_alloc&) {
    reason::give("out of memory");
  } catch (...) {
    reason::give("an unexpected internal failure");
  }
  if (onException != nullptr) onException();
  reason::endCall(true);
  return failure;
}

Answer<int32_t> boolean(bool done) {
  return {done ? 1 : 0, !done, Field::boolean("", done)};
}

}  // namespace
}  // namespace cmdsql

using cmdsql::Answer;
using cmdsql::Copies;
using cmdsql::Export;
using cmdsql::Field;
using cmdsql::libraryState;
using cmdsql::LibraryState;

extern "C" {

const char* CMDSQL_STDCALL cmdsql_read_photo(const char* command, int32_t connection,
                                             int32_t* length) {
  return cmdsql::call<const char*>(
      {CMDSQL_EXPORT_READ_PHOTO, true},
      {Field::text("command", cmdsql::hostText(command)), Field::number("connection", connection)},
      nullptr, [&](const Copies& copies) -> Answer<const char*> {
        LibraryState& state = libraryState();
        // Built in the memory of the block before the last one, so that a host reading photo
        // after photo costs one copy of the bytes and no allocation, and the last block stays as
        // it was until this call has one to replace it with.
        std::string& block = state.sparePhotoBlock;
        if (!cmdsql::readPhoto(copies[0], connection, length, block)) {
          return {nullptr, true, Field::null("")};
        }
        const auto bytes = static_cast<int64_t>(block.size() - cmdsql::kPhotoHeadBytes);
        if (!state.keptPhotoResult) state.keptPhotoResult.emplace();  // before: it may throw
        Answer<const char*> answer{nullptr, false, Field::number("bytes", bytes)};
        answer.keepPhoto = true;
        return answer;
      });
}

int32_t CMDSQL_STDCALL cmdsql_update(int32_t connection, const char* command, const char* value) {
  return cmdsql::call<int32_t>(
      {CMDSQL_EXPORT_UPDATE, true},
      {Field::number("connection", connection), Field::text("command", cmdsql::hostText(command)),
       Field::text("value", cmdsql::hostText(value))},
      0, [&](const Copies& copies) {
        return cmdsql::boolean(cmdsql::runUpdateStatements(connection, copies[0], copies[1]));
      });
}

int32_t CMDSQL_STDCALL cmdsql_set_variables(const char* values) {
  return cmdsql::call<int32_t>({CMDSQL_EXPORT_SET_VARIABLES, true},
                               {Field::text("values", cmdsql::hostText(values))}, 0,
                               [](const Copies& copies) -> Answer<int32_t> {
                                 LibraryState& state = libraryState();
                                 state.variableValues.clear();
                                 state.variableValues = cmdsql::splitText(copies[0], ",");
                                 return {static_cast<int32_t>(state.variableValues.size()), false};
                               });
}

int32_t CMDSQL_STDCALL cmdsql_set_record(int32_t record_set) {
  return cmdsql::call<int32_t>({CMDSQL_EXPORT_SET_RECORD, true},
                               {Field::number("record_set", record_set)}, 0,
                               [&](const Copies&) -> Answer<int32_t> {
                                 cmdsql::db::forgetRecordSetPositions();
                                 if (record_set == 0) {
                                   cmdsql::reason::give("the record set 0 is no record set");
                                   return {0, true};
                                 }
                                 libraryState().recordSet = record_set;
                                 return {1, false};
                               });
}

void CMDSQL_STDCALL cmdsql_destroy_window(void) {
  cmdsql::call<int>({CMDSQL_EXPORT_DESTROY_WINDOW, false}, {}, 0, [](const Copies&) {
    cmdsql::destroyDictionaryWindow();
    return Answer<int>{0, false};
  });
}

int32_t CMDSQL_STDCALL cmdsql_write(int32_t connection, const char* command, const char* value) {
  return cmdsql::call<int32_t>(
      {CMDSQL_EXPORT_WRITE, true},
      {Field::number("connection", connection), Field::text("command", cmdsql::hostText(command)),
       Field::text("value", cmdsql::hostText(value))},
      0,
      [&](const Copies& copies) {
        return cmdsql::boolean(cmdsql::collectInsertStatements(connection, copies[0], copies[1]));
      },
      // Ended halfway, the call may have collected part of its statements: like any write that
      // could not collect them all, it makes the execution of the buffer answer false.
      [] {
        try {
          libraryState().insertBufferIncomplete = true;
        } catch (...) {
        }
      });
}

void CMDSQL_STDCALL cmdsql_load_window(void) {
  cmdsql::call<int>({CMDSQL_EXPORT_LOAD_WINDOW, false}, {}, 0, [](const Copies&) {
    cmdsql::loadDictionaryWindow();
    return Answer<int>{0, false};
  });
}

const char* CMDSQL_STDCALL cmdsql_call(int32_t connection, const char* command) {
  return cmdsql::call<const char*>(
      {CMDSQL_EXPORT_CALL, true},
      {Field::number("connection", connection), Field::text("command", cmdsql::hostText(command))},
      "", [&](const Copies& copies) -> Answer<const char*> {
        LibraryState& state = libraryState();
        std::optional<std::string> result = cmdsql::runCallStatements(connection, copies[0]);
        if (!result) {
          state.keptCallResult.reset();
          return {nullptr, true, Field::null("")};
        }
        if (result->empty()) return {"", true, Field::text("", "")};
        if (!state.keptCallResult) state.keptCallResult.emplace();
        Answer<const char*> answer{nullptr, false};
        answer.kept = std::move(*result);
        answer.keepIn = &*state.keptCallResult;
        return answer;
      });
}

int32_t CMDSQL_STDCALL cmdsql_execute_inserts(int32_t connection) {
  return cmdsql::call<int32_t>(
      {CMDSQL_EXPORT_EXECUTE_INSERTS, true}, {Field::number("connection", connection)}, 0,
      [&](const Copies&) { return cmdsql::boolean(cmdsql::executeInsertBuffer(connection)); });
}

const char* CMDSQL_STDCALL cmdsql_read(const char* command, int32_t connection) {
  return cmdsql::call<const char*>(
      {CMDSQL_EXPORT_READ, true},
      {Field::text("command", cmdsql::hostText(command)), Field::number("connection", connection)},
      "", [&](const Copies& copies) -> Answer<const char*> {
        Answer<const char*> answer{"", false};
        answer.kept = cmdsql::readCommand(copies[0], connection);
        answer.failed = answer.kept.empty();
        answer.keepIn = &libraryState().keptReadResult;
        return answer;
      });
}

// Reads what the last call left; under the lock, so that it never sees a call halfway.  Not a
// call of its own: the reason stays for the next caller too.
const char* CMDSQL_STDCALL cmdsql_last_reason(void) {
  if (cmdsql::insideCall) return "";
  std::unique_lock<std::mutex> lock(cmdsql::callLock, std::defer_lock);
  try {
    lock.lock();
  } catch (...) {
    return "";
  }
  return cmdsql::reason::last();
}

}  // extern "C"
