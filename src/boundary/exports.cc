// The ten exports.  Each one builds the library state on first use, copies its text arguments,
// runs one executor on the copies and, for the three exports that hand back a value, keeps the
// value in the state until the next call of the same export.  Nothing escapes to the host: an
// exception (memory exhausted, say) ends the call with the export's failure result.  An answer
// of failure (the empty text, no block) never takes the value of the previous call away: the
// host may still read it, unchanged.  Each call ends by telling the trace whether it failed, so
// that the host can learn why (trace.h).
//
// On Linux each function gets its GBK export name through an assembler label; the Windows build
// names them in a module-definition file instead and keeps the plain names here.
#include <string>

#include "boundary/dictionary_window.h"
#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "cmdsql/cmdsql.h"
#include "db/mysql.h"
#include "exec/executors.h"
#include "text/text.h"

#if defined(_WIN32)
#define CMDSQL_EXPORT_NAME(gbk)
#define CMDSQL_VISIBLE
#else
#define CMDSQL_EXPORT_NAME(gbk) __asm__(gbk)
#define CMDSQL_VISIBLE __attribute__((visibility("default")))
#endif

using cmdsql::libraryState;
using cmdsql::LibraryState;
using Field = cmdsql::trace::Field;
namespace trace = cmdsql::trace;

extern "C" {

CMDSQL_VISIBLE const char* CMDSQL_STDCALL cmdsql_read_photo(const char* command, int32_t connection,
                                                            int32_t* length)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_READ_PHOTO);
CMDSQL_VISIBLE int32_t CMDSQL_STDCALL cmdsql_update(int32_t connection, const char* command,
                                                    const char* value)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_UPDATE);
CMDSQL_VISIBLE int32_t CMDSQL_STDCALL cmdsql_set_variables(const char* values)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_SET_VARIABLES);
CMDSQL_VISIBLE int32_t CMDSQL_STDCALL cmdsql_set_record(int32_t record_set)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_SET_RECORD);
CMDSQL_VISIBLE void CMDSQL_STDCALL cmdsql_destroy_window(void)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_DESTROY_WINDOW);
CMDSQL_VISIBLE int32_t CMDSQL_STDCALL cmdsql_write(int32_t connection, const char* command,
                                                   const char* value)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_WRITE);
CMDSQL_VISIBLE void CMDSQL_STDCALL cmdsql_load_window(void)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_LOAD_WINDOW);
CMDSQL_VISIBLE const char* CMDSQL_STDCALL cmdsql_call(int32_t connection, const char* command)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_CALL);
CMDSQL_VISIBLE int32_t CMDSQL_STDCALL cmdsql_execute_inserts(int32_t connection)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_EXECUTE_INSERTS);
CMDSQL_VISIBLE const char* CMDSQL_STDCALL cmdsql_read(const char* command, int32_t connection)
    CMDSQL_EXPORT_NAME(CMDSQL_EXPORT_READ);

const char* CMDSQL_STDCALL cmdsql_read_photo(const char* command, int32_t connection,
                                             int32_t* length) {
  try {
    LibraryState& state = libraryState();
    const std::string commandCopy(cmdsql::hostText(command));
    trace::command(CMDSQL_EXPORT_READ_PHOTO,
                   {Field::text("command", commandCopy), Field::number("connection", connection)});
    // Built in the memory of the block before the last one, so that a host reading photo after
    // photo costs one copy of the bytes and no allocation, and the last block stays as it was
    // until this call has one to replace it with.
    std::string& block = state.sparePhotoBlock;
    if (!cmdsql::readPhoto(commandCopy, connection, length, block)) {
      trace::result(CMDSQL_EXPORT_READ_PHOTO, Field::null(""));
      trace::endCall(true);
      return nullptr;
    }
    constexpr std::size_t kHeadBytes = 2 * sizeof(int32_t);
    trace::result(CMDSQL_EXPORT_READ_PHOTO,
                  Field::number("bytes", static_cast<int64_t>(block.size() - kHeadBytes)));
    trace::endCall(false);
    if (!state.keptPhotoResult) state.keptPhotoResult.emplace();
    state.keptPhotoResult->swap(block);
    // The block before is kept spare only when it is small: a large photo's memory goes back at
    // once, so that the library holds one large photo, the one handed out, between calls.
    constexpr std::size_t kLargestSpareBlock = std::size_t{4} << 20;
    if (block.capacity() > kLargestSpareBlock) std::string().swap(block);
    return state.keptPhotoResult->data() + kHeadBytes;
  } catch (...) {
    return nullptr;
  }
}

int32_t CMDSQL_STDCALL cmdsql_update(int32_t connection, const char* command, const char* value) {
  try {
    libraryState();
    const std::string commandCopy(cmdsql::hostText(command));
    const std::string valueCopy(cmdsql::hostText(value));
    trace::command(CMDSQL_EXPORT_UPDATE,
                   {Field::number("connection", connection), Field::text("command", commandCopy),
                    Field::text("value", valueCopy)});
    const bool done = cmdsql::runUpdateStatements(connection, commandCopy, valueCopy);
    trace::result(CMDSQL_EXPORT_UPDATE, Field::boolean("", done));
    trace::endCall(!done);
    return done ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int32_t CMDSQL_STDCALL cmdsql_set_variables(const char* values) {
  try {
    LibraryState& state = libraryState();
    state.variableValues.clear();
    trace::command(CMDSQL_EXPORT_SET_VARIABLES, {Field::text("values", cmdsql::hostText(values))});
    state.variableValues = cmdsql::splitText(cmdsql::hostText(values), ",");
    trace::endCall(false);
    return static_cast<int32_t>(state.variableValues.size());
  } catch (...) {
    return 0;
  }
}

int32_t CMDSQL_STDCALL cmdsql_set_record(int32_t record_set) {
  try {
    LibraryState& state = libraryState();
    trace::command(CMDSQL_EXPORT_SET_RECORD, {Field::number("record_set", record_set)});
    cmdsql::db::forgetRecordSetPositions();
    trace::endCall(false);
    if (record_set == 0) return 0;
    state.recordSet = record_set;
    return 1;
  } catch (...) {
    return 0;
  }
}

void CMDSQL_STDCALL cmdsql_destroy_window(void) {
  try {
    libraryState();
    cmdsql::destroyDictionaryWindow();
  } catch (...) {
  }
}

int32_t CMDSQL_STDCALL cmdsql_write(int32_t connection, const char* command, const char* value) {
  try {
    libraryState();
    const std::string commandCopy(cmdsql::hostText(command));
    const std::string valueCopy(cmdsql::hostText(value));
    trace::command(CMDSQL_EXPORT_WRITE,
                   {Field::number("connection", connection), Field::text("command", commandCopy),
                    Field::text("value", valueCopy)});
    const bool done = cmdsql::collectInsertStatements(connection, commandCopy, valueCopy);
    trace::result(CMDSQL_EXPORT_WRITE, Field::boolean("", done));
    trace::endCall(!done);
    return done ? 1 : 0;
  } catch (...) {
    // Ended halfway, the call may have collected part of its statements: like any write that
    // could not collect them all, it makes the execution of the buffer answer false.
    try {
      libraryState().insertBufferIncomplete = true;
    } catch (...) {
    }
    return 0;
  }
}

void CMDSQL_STDCALL cmdsql_load_window(void) {
  try {
    libraryState();
    cmdsql::loadDictionaryWindow();
  } catch (...) {
  }
}

const char* CMDSQL_STDCALL cmdsql_call(int32_t connection, const char* command) {
  try {
    LibraryState& state = libraryState();
    const std::string commandCopy(cmdsql::hostText(command));
    trace::command(CMDSQL_EXPORT_CALL,
                   {Field::number("connection", connection), Field::text("command", commandCopy)});
    std::optional<std::string> result = cmdsql::runCallStatements(connection, commandCopy);
    trace::result(CMDSQL_EXPORT_CALL, result ? Field::text("", *result) : Field::null(""));
    trace::endCall(!result || result->empty());
    if (result && result->empty()) return "";
    state.keptCallResult = std::move(result);
    return state.keptCallResult ? state.keptCallResult->c_str() : nullptr;
  } catch (...) {
    return "";
  }
}

int32_t CMDSQL_STDCALL cmdsql_execute_inserts(int32_t connection) {
  try {
    libraryState();
    trace::command(CMDSQL_EXPORT_EXECUTE_INSERTS, {Field::number("connection", connection)});
    const bool done = cmdsql::executeInsertBuffer(connection);
    trace::result(CMDSQL_EXPORT_EXECUTE_INSERTS, Field::boolean("", done));
    trace::endCall(!done);
    return done ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

const char* CMDSQL_STDCALL cmdsql_read(const char* command, int32_t connection) {
  try {
    LibraryState& state = libraryState();
    const std::string commandCopy(cmdsql::hostText(command));
    trace::command(CMDSQL_EXPORT_READ,
                   {Field::text("command", commandCopy), Field::number("connection", connection)});
    std::string result = cmdsql::readCommand(commandCopy, connection);
    trace::result(CMDSQL_EXPORT_READ, Field::text("", result));
    trace::endCall(result.empty());
    if (result.empty()) return "";
    state.keptReadResult = std::move(result);
    return state.keptReadResult.c_str();
  } catch (...) {
    return "";
  }
}

}  // extern "C"
