// The connection that cmdsql opens as the library's host.
//
// cmdsql opens it with Connector/C itself, so that option files are read as the mysql client
// reads them, switches it to gbk (the library's texts are GBK, whatever an option file says),
// and registers it with the MySQL support component, whose handle the library is given.
#ifndef CMDSQL_TOOLS_CMDSQL_CONNECTION_H_
#define CMDSQL_TOOLS_CMDSQL_CONNECTION_H_

#include <cstdint>
#include <optional>
#include <string>

#include "options.h"

typedef struct st_mysql MYSQL;

namespace cmdsql::tool {

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects; false with the server's (or the client library's) error, "error 1045 (28000):
  // Access denied ...", in `error`.  The password is never part of a message.
  bool open(const ConnectionOptions& options, std::string& error);

  // Closes the connection (after it was lost) and opens it again with the same options.
  bool reopen(const ConnectionOptions& options, std::string& error);

  // True when the last statement failed because the connection is gone (the server went away,
  // the connection was killed or timed out).
  bool lost() const;
  // The client library's message of the last failure.
  std::string lastError() const;

  int32_t handle() const { return handle_; }
  MYSQL* mysql() const { return mysql_; }
  // The server's id of the connection, for KILL QUERY.
  unsigned long threadId() const { return threadId_; }

 private:
  void close();

  MYSQL* mysql_ = nullptr;
  int32_t handle_ = 0;
  unsigned long threadId_ = 0;
};

// Opens a second connection with `options` and cancels the statement that connection `threadId`
// runs (KILL QUERY); false with the reason in `error`.
bool cancelStatement(const ConnectionOptions& options, unsigned long threadId, std::string& error);

// Asks for the password on the terminal without echo ("Enter password: "), reading standard
// input when there is no terminal.  None when nothing could be read.
std::optional<std::string> askPassword();

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_CONNECTION_H_
