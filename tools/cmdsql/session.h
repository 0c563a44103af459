// Runs verbs against the library: converts texts, calls the exports, prints the results.
//
// Standard output holds the answers only, one per verb: a read or call prints its text (a call
// whose routine answered a null pointer prints nothing), photo "N bytes" (or, with "-o -", the
// bytes themselves), write, insert and update "true" or "false", vars the number of values,
// record the current record and query the whole result, in the format of result_format.h
// (record also says "row 1 of N" in the table and vertical formats).
//
// Every failed or empty answer says why on standard error, "cmdsql: " and, in a script or the
// REPL, "FILE:LINE: " before the reason: the library's reason of its last call (the server's
// error with its number and SQLSTATE, the dictionary that cannot be opened, ...), else what the
// verb's result means.  A read or call that gives the empty text with no reason succeeded: the
// empty text is its answer, an empty line (the REPL and a terminal show "(empty text)"); with
// --fail-empty it exits 1 and says so.  The library's warnings of each call (a statement it
// skipped, a reference it left as written) follow as "cmdsql: [FILE:LINE: ]warning: TEXT".
#ifndef CMDSQL_TOOLS_CMDSQL_SESSION_H_
#define CMDSQL_TOOLS_CMDSQL_SESSION_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encoding.h"
#include "exit_status.h"
#include "library.h"
#include "result_format.h"
#include "verb_line.h"

namespace cmdsql::tool {

struct SessionSettings {
  bool failEmpty = false;
  // The server's warnings of the statements of query and record (the library gives those of
  // the statements it sends, with CMDSQL_SERVER_WARNINGS set).
  bool showWarnings = false;
  FormatSettings format;     // of query and record
  bool interactive = false;  // the REPL: an empty result is shown as "(empty text)"
  bool verbose = false;
};

class Session {
 public:
  // `connection` gives the connection handle to use for each verb (it changes on a reconnect);
  // `lost`, asked after a verb that failed, reports a lost connection and says whether it was.
  Session(const Exports& exports, const TextCodec& codec, std::function<int32_t()> connection,
          SessionSettings settings, std::function<bool()> lost = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one verb (not run or repl) and prints its result.  kCannotConnect when the verb failed
  // because the connection was lost.
  ExitStatus execute(const VerbLine& line);

  // Where the verbs come from, "FILE:LINE" (empty: the command line), for the messages.
  void setLocation(std::string location) { location_ = std::move(location); }

  // Prints "cmdsql: ", the location and the message on standard error.
  void complain(const std::string& message) const;

  const TextCodec& codec() const { return codec_; }

  // Quiet, the answers are not printed (--vars and --record without --verbose); the reasons are.
  void setQuiet(bool quiet) { quiet_ = quiet; }

  // What status shows of the session: the variables set, the current record, and the tables and
  // fields that the write commands since the last insert named.
  std::string stateText() const;

 private:
  ExitStatus run(const VerbLine& line);
  ExitStatus read(const std::string& command);
  ExitStatus photo(const std::string& command, const std::string& file);
  ExitStatus write(const std::string& command, const std::string& value);
  ExitStatus insert();
  ExitStatus update(const std::string& command, const std::string& value);
  ExitStatus call(const std::string& command);
  ExitStatus vars(const std::string& values);
  ExitStatus record(const std::string& sql, bool vertical);
  ExitStatus query(const std::string& sql, bool vertical);
  std::string queryFailure(int32_t connection, const char* withoutResult) const;
  FormatSettings formatFor(bool vertical) const;
  void printOutput(const std::string& text) const;

  void printLine(const std::string& text) const;
  ExitStatus printText(const char* text);
  ExitStatus printBoolean(int32_t result, const char* meaning);
  // The library's reason of its last call, as the terminal shows it; empty when it gave none.
  std::string libraryReason() const;
  // The warnings of the library's last call, each as "cmdsql: [FILE:LINE: ]warning: TEXT".
  void printWarnings() const;
  // The warnings the server kept of the tool's last statement on the connection, as
  // "cmdsql: [FILE:LINE: ]Warning (Code 1292): Truncated incorrect INTEGER value: '12abc'".
  void printServerWarnings() const;

  const Exports& exports_;
  const TextCodec& codec_;
  std::function<int32_t()> connection_;
  std::function<bool()> lost_;
  SessionSettings settings_;
  std::string location_;
  bool quiet_ = false;
  int32_t currentRecord_ = 0;  // the record set the library reads fields from, kept open
  std::string variables_;      // as vars gave them, for status
  int variableCount_ = 0;
  std::string recordQuery_;  // the query of the current record, and its fields
  std::string recordFields_;
  std::vector<std::string> pendingFields_;  // "TABLE.FIELD" of the writes since the last insert
};

// Prints "cmdsql: " and the message on standard error.
void complain(const std::string& message);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_SESSION_H_
