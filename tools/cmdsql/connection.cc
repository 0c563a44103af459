#include "connection.h"

#include <fcntl.h>
#include <mysql.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "cmdsql/mysql_support.h"

namespace cmdsql::tool {
namespace {

const char* orNull(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

// Wipes a secret before its memory is given back.
void wipe(std::string& secret) {
  volatile char* bytes = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

std::optional<std::string> readLine(int fd) {
  std::string line;
  char c = 0;
  ssize_t n = 0;
  while ((n = read(fd, &c, 1)) == 1 && c != '\n') {
    if (c != '\r') line += c;
  }
  if (n < 0 || (n == 0 && line.empty())) return std::nullopt;
  return line;
}

// "error 2002 (HY000): Can't connect ...": the number and SQLSTATE say what the text may not.
std::string describeError(MYSQL* mysql) {
  return "error " + std::to_string(mysql_errno(mysql)) + " (" + mysql_sqlstate(mysql) +
         "): " + mysql_error(mysql);
}

// A client connected with `options`; null with the reason in `error`.
MYSQL* connect(const ConnectionOptions& options, std::string& error) {
  MYSQL* mysql = mysql_init(nullptr);
  if (mysql == nullptr) {
    error = "out of memory";
    return nullptr;
  }
  if (!options.noDefaults) {
    if (options.defaultsFile) {
      mysql_optionsv(mysql, MYSQL_READ_DEFAULT_FILE, options.defaultsFile->c_str());
    }
    mysql_optionsv(mysql, MYSQL_READ_DEFAULT_GROUP, "client");
  }
  mysql_optionsv(mysql, MYSQL_SET_CHARSET_NAME, "gbk");

  std::string password = options.password.value_or("");
  const bool connected =
      mysql_real_connect(mysql, orNull(options.host), orNull(options.user),
                         options.password ? password.c_str() : nullptr, orNull(options.database),
                         options.port.value_or(0), orNull(options.socket), 0) != nullptr;
  wipe(password);
  // An option file's default-character-set would have won over the option set above.
  if (!connected || mysql_set_character_set(mysql, "gbk") != 0) {
    error = describeError(mysql);
    mysql_close(mysql);
    return nullptr;
  }
  return mysql;
}

}  // namespace

Connection::~Connection() {
  close();
}

void Connection::close() {
  if (handle_ != 0) cmdsql_mysql_disconnect(handle_);
  if (mysql_ != nullptr) mysql_close(mysql_);
  handle_ = 0;
  mysql_ = nullptr;
}

bool Connection::open(const ConnectionOptions& options, std::string& error) {
  mysql_ = connect(options, error);
  if (mysql_ == nullptr) return false;
  threadId_ = mysql_thread_id(mysql_);
  handle_ = cmdsql_mysql_adopt(mysql_);
  if (handle_ == 0) {
    error = "the MySQL support component refused the connection";
    return false;
  }
  return true;
}

bool Connection::reopen(const ConnectionOptions& options, std::string& error) {
  close();
  return open(options, error);
}

bool Connection::lost() const {
  if (mysql_ == nullptr) return true;
  const unsigned number = mysql_errno(mysql_);
  // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, ER_CONNECTION_KILLED, ER_CLIENT_INTERACTION_TIMEOUT
  return number == 2006 || number == 2013 || number == 1927 || number == 4031;
}

std::string Connection::lastError() const {
  return mysql_ != nullptr ? describeError(mysql_) : "not connected";
}

bool cancelStatement(const ConnectionOptions& options, unsigned long threadId, std::string& error) {
  MYSQL* killer = connect(options, error);
  if (killer == nullptr) return false;
  const std::string statement = "KILL QUERY " + std::to_string(threadId);
  const bool done = mysql_real_query(killer, statement.data(), statement.size()) == 0;
  if (!done) error = describeError(killer);
  mysql_close(killer);
  return done;
}

std::optional<std::string> askPassword() {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return readLine(STDIN_FILENO);
  // Echo goes off before the prompt shows: switching it off discards what was typed so far, so
  // a password typed as soon as the prompt appears must come after that.
  termios saved{};
  const bool isTerminal = tcgetattr(tty, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(tty, TCSAFLUSH, &quiet);
  }
  static const char kPrompt[] = "Enter password: ";
  if (write(tty, kPrompt, sizeof kPrompt - 1) < 0) {
    // The prompt is a courtesy; reading goes on without it.
  }
  std::optional<std::string> password = readLine(tty);
  if (isTerminal) tcsetattr(tty, TCSAFLUSH, &saved);
  close(tty);
  return password;
}

}  // namespace cmdsql::tool
