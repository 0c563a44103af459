/*
 * cmdsql: the library's whole boundary, ten exported functions and the reason of the last call.
 *
 * A host loads the library (dlopen on Linux, LoadLibraryA on Windows) and finds each export by
 * its GBK-encoded name, given below as a byte-string constant, then calls it through the
 * matching function-pointer type.  All texts are zero-terminated GBK byte strings; a null text
 * pointer is taken as the empty text.  Handles are the signed 32-bit numbers issued by the
 * host's MySQL support component; 0 means none.
 *
 * Text and byte results stay owned by the library until the next call of the same export (or
 * until the library is unloaded); the host must not free or change them.  A call that answers
 * its failure leaves the result of the previous call as it was.  No export throws or
 * aborts: every failure is a documented result (the empty text, 0, or a null pointer).
 *
 * Threads: the library keeps one state for the whole process, and every export call holds one
 * process-wide lock from its start to its end, so calls from any number of threads are each whole
 * and run one at a time.  A kept result is shared by all threads: it stays valid until the next
 * call of the same export from any thread, so a host that reads results on several threads
 * copies them (or orders its own calls) before another thread calls that export again.  A routine
 * that a Call statement runs must not call back into the library: such a call answers its
 * failure result at once and changes nothing.
 */
#ifndef CMDSQL_CMDSQL_H_
#define CMDSQL_CMDSQL_H_

#include <stdint.h>

/* The version of the library this header belongs to ("major.minor.patch"). */
#define CMDSQL_VERSION "0.1.0"

#if defined(_WIN32) && defined(__i386__)
#define CMDSQL_STDCALL __stdcall
#elif defined(_WIN32) && defined(_M_IX86)
#define CMDSQL_STDCALL __stdcall
#else
#define CMDSQL_STDCALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Ordinal 1, "DLL_读照片处理": reads a BLOB column (a photo).  Returns a pointer to the bytes, with
 * the 32-bit integers 1 and the byte count stored in the eight bytes just before it; writes the
 * count through `length` when the photo was read.  Null when the command selected no BLOB. */
#define CMDSQL_EXPORT_READ_PHOTO "DLL_\xb6\xc1\xd5\xd5\xc6\xac\xb4\xa6\xc0\xed"
typedef const char*(CMDSQL_STDCALL* cmdsql_read_photo_fn)(const char* command, int32_t connection,
                                                          int32_t* length);

/* Ordinal 2, "DLL_更新命令处理": runs the Update statements of a command.  1 when there were Update
 * statements and none failed, else 0.  A statement that cannot be written as asked (a rewriting
 * stage gave up, a field reference cannot be read, the column does not exist or takes no value, the
 * type lookup failed) is not sent and fails; statements of the wrong shape are skipped. */
#define CMDSQL_EXPORT_UPDATE "DLL_\xb8\xfc\xd0\xc2\xc3\xfc\xc1\xee\xb4\xa6\xc0\xed"
typedef int32_t(CMDSQL_STDCALL* cmdsql_update_fn)(int32_t connection, const char* command,
                                                  const char* value);

/* Ordinal 3, "DLL_加入变量值": replaces the variable values with the pieces of `values` split at
 * ","; returns their number. */
#define CMDSQL_EXPORT_SET_VARIABLES "DLL_\xbc\xd3\xc8\xeb\xb1\xe4\xc1\xbf\xd6\xb5"
typedef int32_t(CMDSQL_STDCALL* cmdsql_set_variables_fn)(const char* values);

/* Ordinal 4, "DLL_取当前记录": makes `record_set` the current record.  0 (and no change) for 0. */
#define CMDSQL_EXPORT_SET_RECORD "DLL_\xc8\xa1\xb5\xb1\xc7\xb0\xbc\xc7\xc2\xbc"
typedef int32_t(CMDSQL_STDCALL* cmdsql_set_record_fn)(int32_t record_set);

/* Ordinal 5, "DLL_销毁窗口": destroys the dictionary window when it is loaded. */
#define CMDSQL_EXPORT_DESTROY_WINDOW "DLL_\xcf\xfa\xbb\xd9\xb4\xb0\xbf\xda"
typedef void(CMDSQL_STDCALL* cmdsql_destroy_window_fn)(void);

/* Ordinal 6, "DLL_写入命令处理": collects the Insert statements of a command in the insert buffer.
 * 1 when the command had Insert statements and none failed to be rewritten, else 0 (the others
 * are collected all the same).  Nothing is written to the database yet. */
#define CMDSQL_EXPORT_WRITE "DLL_\xd0\xb4\xc8\xeb\xc3\xfc\xc1\xee\xb4\xa6\xc0\xed"
typedef int32_t(CMDSQL_STDCALL* cmdsql_write_fn)(int32_t connection, const char* command,
                                                 const char* value);

/* Ordinal 7, "DLL_载入窗口": loads the dictionary window when it is not loaded. */
#define CMDSQL_EXPORT_LOAD_WINDOW "DLL_\xd4\xd8\xc8\xeb\xb4\xb0\xbf\xda"
typedef void(CMDSQL_STDCALL* cmdsql_load_window_fn)(void);

/* Ordinal 8, "DLL_执行DLL命令处理": runs the Call statements of a command; returns the text of the
 * last routine called (null when that routine returned null). */
#define CMDSQL_EXPORT_CALL "DLL_\xd6\xb4\xd0\xd0\x44\x4c\x4c\xc3\xfc\xc1\xee\xb4\xa6\xc0\xed"
typedef const char*(CMDSQL_STDCALL* cmdsql_call_fn)(int32_t connection, const char* command);

/* Ordinal 9, "DLL_执行插入语句": executes the insert buffer, one INSERT per table, and empties it.
 * 1 when every INSERT ran with all its fields and every statement of the write commands since the
 * last execution was collected, else 0. */
#define CMDSQL_EXPORT_EXECUTE_INSERTS "DLL_\xd6\xb4\xd0\xd0\xb2\xe5\xc8\xeb\xd3\xef\xbe\xe4"
typedef int32_t(CMDSQL_STDCALL* cmdsql_execute_inserts_fn)(int32_t connection);

/* Ordinal 10, "DLL_执行读命令处理": evaluates a read command to a text. */
#define CMDSQL_EXPORT_READ "DLL_\xd6\xb4\xd0\xd0\xb6\xc1\xc3\xfc\xc1\xee\xb4\xa6\xc0\xed"
typedef const char*(CMDSQL_STDCALL* cmdsql_read_fn)(const char* command, int32_t connection);

/* Ordinal 11, "cmdsql_last_reason": why the last export call gave its failure result (the empty
 * text, 0 or a null pointer), for a host that tells its user what went wrong without turning the
 * trace on: the server's error with its number and SQLSTATE ("error 1054 (42S22): Unknown column
 * 'x' in 'field list'"), "the command dictionary cannot be opened: PATH: No such file or
 * directory" (never the password), "a variable beyond the values set (2 set, 取变量值(3) used)",
 * "the routine library libx.so has no entry grade" and the like; the empty text after a call
 * that succeeded.
 * A GBK text owned by the library, never null, valid until the next export call from any thread;
 * this call itself changes nothing.  The warnings of the last call follow the reason's NUL: what
 * it skipped or left as written without failing, and with the setting CMDSQL_SERVER_WARNINGS=1
 * the server's warnings of each statement it sent, in the order they ran ("Warning (Code 1292):
 * Truncated incorrect INTEGER value: '12abc'"); each a text ended by a NUL, at most 16, the list
 * closed by an empty text:
 *   for (const char* w = reason + strlen(reason) + 1; *w != '\0'; w += strlen(w) + 1) ... */
#define CMDSQL_EXPORT_LAST_REASON "cmdsql_last_reason"
typedef const char*(CMDSQL_STDCALL* cmdsql_last_reason_fn)(void);

/* The exports, listed once for the library, its loaders and its checks:
 *   X(ordinal, NAME, function, member, kind, result, parameters)
 * CMDSQL_EXPORT_<NAME> is the export's name; `function` its C name and the stem of its
 * function-pointer type (function##_fn); `member` a name for a host's table of the exports;
 * `kind` what the result is (TEXT, BYTES, BOOLEAN, COUNT or NOTHING); `result` and `parameters`
 * its C signature.  The ordinals follow the byte order of the names. */
#define CMDSQL_EXPORT_LIST(X)                                                                   \
  X(1, READ_PHOTO, cmdsql_read_photo, readPhoto, BYTES, const char*,                            \
    (const char* command, int32_t connection, int32_t* length))                                 \
  X(2, UPDATE, cmdsql_update, update, BOOLEAN, int32_t,                                         \
    (int32_t connection, const char* command, const char* value))                               \
  X(3, SET_VARIABLES, cmdsql_set_variables, setVariables, COUNT, int32_t, (const char* values)) \
  X(4, SET_RECORD, cmdsql_set_record, setRecord, BOOLEAN, int32_t, (int32_t record_set))        \
  X(5, DESTROY_WINDOW, cmdsql_destroy_window, destroyWindow, NOTHING, void, (void))             \
  X(6, WRITE, cmdsql_write, write, BOOLEAN, int32_t,                                            \
    (int32_t connection, const char* command, const char* value))                               \
  X(7, LOAD_WINDOW, cmdsql_load_window, loadWindow, NOTHING, void, (void))                      \
  X(8, CALL, cmdsql_call, call, TEXT, const char*, (int32_t connection, const char* command))   \
  X(9, EXECUTE_INSERTS, cmdsql_execute_inserts, executeInserts, BOOLEAN, int32_t,               \
    (int32_t connection))                                                                       \
  X(10, READ, cmdsql_read, read, TEXT, const char*, (const char* command, int32_t connection))  \
  X(11, LAST_REASON, cmdsql_last_reason, lastReason, TEXT, const char*, (void))

#ifdef __cplusplus
}
#endif

#endif /* CMDSQL_CMDSQL_H_ */
