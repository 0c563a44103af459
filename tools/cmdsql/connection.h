// The connection that cmdsql opens as the library's host.
//
// cmdsql opens it with Connector/C itself, so that option files are read as the mysql client
// reads them, switches it to gbk (the library's texts are GBK, whatever an option file says),
// and registers it with the MySQL support component, whose handle the library is given.
#ifndef CMDSQL_TOOLS_CMDSQL_CONNECTION_H_
#define CMDSQL_TOOLS_CMDSQL_CONNECTION_H_

#include <cstdint>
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

  // Connects; false with the server's (or the client library's) message in `error`.  The
  // password is used and then forgotten; it is never part of a message.
  bool open(const ConnectionOptions& options, std::string& error);

  int32_t handle() const { return handle_; }
  MYSQL* mysql() const { return mysql_; }

 private:
  MYSQL* mysql_ = nullptr;
  int32_t handle_ = 0;
};

// Asks for the password on the terminal without echo ("Enter password: "), reading standard
// input when there is no terminal.  None when nothing could be read.
std::optional<std::string> askPassword();

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_CONNECTION_H_
