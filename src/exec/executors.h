// The command executors, one per command export.  Each takes its arguments as the export
// received them (texts already copied) and returns the export's result.  An executor may throw
// when memory runs out (std::bad_alloc from the texts it builds); the export envelope catches
// every exception and ends the call with the export's failure result and its reason, so nothing
// reaches the host.
#ifndef CMDSQL_EXEC_EXECUTORS_H_
#define CMDSQL_EXEC_EXECUTORS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "boundary/library_state.h"

namespace cmdsql {

// DLL_执行读命令处理: the value of a read command.  Stores the connection; 0 gives the empty text.
// The first Read statement passes through substitution, translation, embedded queries and the
// expression; a command without kind markers comes back as written unless it holds a "#".
std::string readCommand(std::string_view command, ConnectionHandle connection);
// DLL_读照片处理: the bytes of a BLOB column, or no block.  True when there is a block: it is
// built in `block`, whose memory is reused (the 32-bit integers 1 and the byte count, then the
// bytes).  Connection 0 or no Read statement: the empty block, length not written.  Otherwise the
// whole command is rewritten once (substitution, translation, embedded queries); when that meets
// a BLOB column, the bytes it read this call, with their count written through `length`; when it
// fails before meeting one, no block with 0 written (an earlier call's photo never comes back);
// when it leaves a text, no block and the length is not written.  A null `length` is not written.
// On false `block` holds nothing of use.
bool readPhoto(std::string_view command, ConnectionHandle connection, int32_t* length,
               std::string& block);
// DLL_写入命令处理: collects Insert statements in the insert buffer.
bool collectInsertStatements(ConnectionHandle connection, std::string_view command,
                             std::string_view value);
// DLL_执行插入语句: one INSERT per table of the insert buffer, which it empties.
bool executeInsertBuffer(ConnectionHandle connection);
// DLL_更新命令处理: runs the Update statements of a command.
bool runUpdateStatements(ConnectionHandle connection, std::string_view command,
                         std::string_view value);
// DLL_执行DLL命令处理: runs the Call statements of a command; none when the last routine
// returned a null pointer.
std::optional<std::string> runCallStatements(ConnectionHandle connection, std::string_view command);

}  // namespace cmdsql

#endif  // CMDSQL_EXEC_EXECUTORS_H_
