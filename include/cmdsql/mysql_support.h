/*
 * cmdsql MySQL support component (libcmdsql_mysql.so).
 *
 * No function throws.  A call that cannot complete, for want of memory too, gives its documented
 * failure (0, (size_t)-1, or nothing done) and leaves every handle as it was.
 *
 * The host opens its MySQL connections and record sets through this component and hands their
 * handles to libcmdsql; libcmdsql in turn reaches MySQL only through the operations in the second
 * section below, on the handles it was given.  The component sits on MariaDB Connector/C.
 *
 * Handles are signed 32-bit numbers issued from one table of the component: a connection and a
 * record set never share a number, 0 is never issued, and a number is not issued again while the
 * component is loaded (the counter would have to pass 2^31 first, and even then live numbers are
 * skipped).  A handle that is 0, unknown, of the other kind or already released is refused like 0:
 * the call fails or does nothing, and nothing behind it is touched.
 *
 * Texts are zero-terminated byte strings in the connection's character set; connections opened
 * with cmdsql_mysql_connect use gbk.  Values that are not text (numbers, dates) read as MySQL's
 * text form; a NULL value reads as the empty text (and as 0 bytes).
 *
 * The table of handles is safe to use from several threads; a single connection, like any
 * Connector/C connection, must be used by one thread at a time.
 */
#ifndef CMDSQL_MYSQL_SUPPORT_H_
#define CMDSQL_MYSQL_SUPPORT_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define CMDSQL_MYSQL_API
#else
#define CMDSQL_MYSQL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- For hosts -------------------------------------------------------------------------- */

/* Opens a connection with character set gbk and returns its handle, or 0 on failure (see
 * cmdsql_mysql_last_error(0)).  A null host with a socket path connects through that socket; a
 * null socket and a host connect over TCP to `port` (0: the default port). */
CMDSQL_MYSQL_API int32_t cmdsql_mysql_connect(const char* host, unsigned int port, const char* user,
                                              const char* password, const char* database,
                                              const char* unix_socket);

/* Registers a connection that the host opened itself with Connector/C (a MYSQL*) and returns its
 * handle; the same connection registered twice keeps its first handle.  0 for a null pointer.
 * The host keeps ownership: cmdsql_mysql_disconnect forgets the handle without closing it. */
CMDSQL_MYSQL_API int32_t cmdsql_mysql_adopt(void* mysql);

/* The last error message of the connection, or of the last failed cmdsql_mysql_connect when
 * `connection` is 0; the empty text when there was none.  For an unknown handle a fixed message.
 * The text stays valid until the next call on the same connection (for 0: the next failed
 * connect). */
CMDSQL_MYSQL_API const char* cmdsql_mysql_last_error(int32_t connection);

/* Why the last call of a libcmdsql export gave its failure result (the empty text, 0 or a null
 * pointer), for a host that tells its user what went wrong without turning the library's trace
 * on: the server's error with its number and SQLSTATE ("error 1054 (42S22): Unknown column 'x'
 * in 'field list'"), "the command dictionary cannot be opened: PATH: No such file or directory"
 * (the path tried; never the password), "a variable beyond the values set (2 set, 取变量值(3)
 * used)", "the routine library libx.so has no entry grade" and the like.  The empty text after a
 * call that succeeded, or that failed for no reason beyond its documented result (a write command
 * without Insert statements, say).  The library writes it whether or not its trace is on; the text
 * is GBK and stays valid until the next call of an export.  The library's own export
 * cmdsql_last_reason (cmdsql.h) gives the same text, on Linux and in the Windows DLL, which has no
 * support component.
 *
 * The warnings of the last call follow the reason's terminating NUL: what the call skipped or
 * left as written without failing ("a statement of the wrong shape is skipped: ..."), and with
 * the setting CMDSQL_SERVER_WARNINGS=1 the server's warnings of each statement it sent ("Warning
 * (Code 1292): ..."), each a GBK text ended by a NUL, the list closed by an empty text.  So the
 * reason reads as a C string as ever, and after a call without warnings the byte after its NUL is a
 * NUL too:
 *
 *   const char* reason = cmdsql_mysql_last_reason();
 *   for (const char* w = reason + strlen(reason) + 1; *w != '\0'; w += strlen(w) + 1) ... */
CMDSQL_MYSQL_API const char* cmdsql_mysql_last_reason(void);

/* Runs a statement and returns a record set standing on its first row (a result without rows
 * gives a record set with no current row).  0 when the statement failed or gave no result set. */
CMDSQL_MYSQL_API int32_t cmdsql_mysql_query(int32_t connection, const char* sql);

/* Moves the record set to its next row: 1 when it moved, 0 at the end (or for a bad handle). */
CMDSQL_MYSQL_API int cmdsql_mysql_next_row(int32_t record_set);

/* Releases a record set.  Record sets stay readable after their connection is closed. */
CMDSQL_MYSQL_API void cmdsql_mysql_free(int32_t record_set);

/* Closes a connection that cmdsql_mysql_connect opened, or forgets an adopted one. */
CMDSQL_MYSQL_API void cmdsql_mysql_disconnect(int32_t connection);

/* Switches the transaction guard of a connection on (1) or off (0); 1 on success, 0 for a bad
 * handle.  A host switches it on right after beginning a transaction that it means to roll back
 * (a dry run).  While it is on, every statement run through this component is checked: once the
 * server has ended the transaction -- rolled it back with a failed statement (a deadlock, a
 * lock-wait timeout with innodb_rollback_on_timeout, a conflict on a cluster) or committed it
 * (a statement that commits implicitly, such as CREATE TABLE or SET autocommit=1) -- every later
 * statement is refused without being sent: the call fails, cmdsql_mysql_last_error says so and
 * cmdsql_mysql_statement_outcome gives the error number 0.  A statement that ran is judged from
 * the status flags of the server's answer, without a further round trip; after a failed one,
 * whose answer has no flags, the server is asked (SELECT @@in_transaction) just before the next
 * statement or when the state is read, so the failure's error stays readable until then.
 * Switching the guard on or off starts it afresh.  It cannot see a statement that ends the
 * transaction and at once begins another (START TRANSACTION, BEGIN, COMMIT AND CHAIN). */
CMDSQL_MYSQL_API int cmdsql_mysql_guard_transaction(int32_t connection, int on);

/* What the guard has seen since it was switched on: *statements, the statements sent; *ended_at,
 * the number (from 1) of the statement after which the transaction was gone, or 0 while it is
 * open; *error_number, that statement's error, or 0 when it ran (it committed the transaction).
 * 0 for a bad handle or a guard that is off, 1 otherwise. */
CMDSQL_MYSQL_API int cmdsql_mysql_guard_state(int32_t connection, int64_t* statements,
                                              int64_t* ended_at, unsigned* error_number);

/* ---- The operations that libcmdsql calls ------------------------------------------------ */

/* Runs one statement of `length` bytes.  Results still pending on the connection from an earlier
 * statement (a result set never stored, further results of a multi-statement) are read and
 * dropped first, so the connection is always ready for the statement.  1 when it ran, else 0. */
CMDSQL_MYSQL_API int32_t cmdsql_mysql_execute_statement(int32_t connection, const char* sql,
                                                        size_t length);

/* The record set of the result of the last statement run by cmdsql_mysql_execute_statement,
 * standing on its first row; 0 when that statement gave no result set, or it was stored already. */
CMDSQL_MYSQL_API int32_t cmdsql_mysql_store_result(int32_t connection);

/* Output forms of cmdsql_mysql_read_field. */
#define CMDSQL_MYSQL_TEXT 0  /* the value up to its first zero byte; NULL is the empty text */
#define CMDSQL_MYSQL_BYTES 1 /* the exact bytes, zero bytes included; NULL is 0 bytes */

/* Reads a field of the current row: by column name when `name` is not null (the exact name first,
 * else the first column whose name matches ignoring ASCII letter case), else by 0-based `index`.
 * On success returns 1 and sets *value (zero-terminated, owned by the record set, valid until it
 * moves or is freed) and *length.  Returns 0 when there is no current row, no such column, or the
 * handle is bad; *value and *length are then set to "" and 0. */
CMDSQL_MYSQL_API int cmdsql_mysql_read_field(int32_t record_set, int32_t index, const char* name,
                                             int output, const char** value, size_t* length);

/* Whether column `index` (0-based) of the record set holds binary large objects, as the
 * server describes the result: 1 for a column of a BLOB type (TINYBLOB to LONGBLOB) and for an
 * expression the server types so, both in the binary character set; 0 for any other column
 * (TEXT columns, which share the BLOB types but not the character set, among them) and for a bad
 * handle or index.  A record set without rows describes its columns all the same. */
CMDSQL_MYSQL_API int cmdsql_mysql_column_is_blob(int32_t record_set, int32_t index);

/* The name of column `index` (0-based) of the record set, as the server gives it (GBK), valid
 * while the record set lives; null for a bad handle or index. */
CMDSQL_MYSQL_API const char* cmdsql_mysql_column_name(int32_t record_set, int32_t index);

/* 1 when field `index` (0-based) of the current row is NULL; 0 otherwise, also when there is no
 * current row or for a bad handle or index. */
CMDSQL_MYSQL_API int cmdsql_mysql_field_is_null(int32_t record_set, int32_t index);

/* The number of rows of the record set, wherever it stands; -1 for a bad handle. */
CMDSQL_MYSQL_API int64_t cmdsql_mysql_row_count(int32_t record_set);

/* For traces: what the last statement on the connection did.  Sets *error_number (0 when it ran),
 * *has_result_set (1 when it gave one) and *count: the affected rows, or for a result set its
 * number of rows once it has been stored (-1 before).  0 for a bad handle, 1 otherwise. */
CMDSQL_MYSQL_API int cmdsql_mysql_statement_outcome(int32_t connection, unsigned* error_number,
                                                    int* has_result_set, int64_t* count);

/* The number of warnings, notes and errors the server counted for the last statement on the
 * connection (mysql_warning_count): known once the statement ran, and for a statement with a
 * result set once the result is stored.  Reads what the server already sent, sends nothing.  0
 * for a bad handle and for a statement the transaction guard refused. */
CMDSQL_MYSQL_API unsigned int cmdsql_mysql_warning_count(int32_t connection);

/* Releases a record set; the same as cmdsql_mysql_free. */
CMDSQL_MYSQL_API void cmdsql_mysql_free_result(int32_t record_set);

/* Called before each statement of a batch of INSERTs or UPDATEs: reads and drops any results still
 * pending on the connection, so the statement meets a connection in a clean state. */
CMDSQL_MYSQL_API void cmdsql_mysql_begin_statement(int32_t connection);

/* Called once at the end of a batch.  Drops pending results like cmdsql_mysql_begin_statement and
 * leaves transactions alone: committing or rolling back stays with the host, which owns the
 * connection (with autocommit, the default, every statement is already final). */
CMDSQL_MYSQL_API void cmdsql_mysql_end_batch(int32_t connection);

/* Escapes `length` bytes of `text` for a single-quoted string literal in the connection's
 * character set (mysql_real_escape_string), so a multi-byte character whose second byte is "\" is
 * never split and a quote cannot end the literal early.  Writes the result and a terminating zero
 * to `out`, which must hold 2 * length + 1 bytes (`out_size`), and returns the number of bytes
 * written before the zero; (size_t)-1 for a bad handle or a too small buffer. */
CMDSQL_MYSQL_API size_t cmdsql_mysql_escape_text(int32_t connection, const char* text,
                                                 size_t length, char* out, size_t out_size);

/* The SQLSTATE of the last statement on the connection ("00000" when it ran), for the reason
 * texts; "HY000" for a bad handle. */
CMDSQL_MYSQL_API const char* cmdsql_mysql_sqlstate(int32_t connection);

/* Replaces the text cmdsql_mysql_last_reason returns with `length` bytes of `text` (0: the empty
 * text), which may hold the NULs before and between warnings.  libcmdsql calls it at the end of
 * an export call that failed or gave warnings, and with 0 after the next call that did neither. */
CMDSQL_MYSQL_API void cmdsql_mysql_set_reason(const char* text, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* CMDSQL_MYSQL_SUPPORT_H_ */
