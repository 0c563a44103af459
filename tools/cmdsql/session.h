// Runs verbs against the library: converts texts, calls the exports, prints the results.
//
// Results go to standard output, one per verb: a read or call prints its text (a call whose
// routine answered a null pointer prints nothing), photo "N bytes", write, insert and update
// "true" or "false", vars the number of values, record the fields of the current record
// separated by tabs.  Explanations go to standard error, prefixed with "cmdsql: ".
#ifndef CMDSQL_TOOLS_CMDSQL_SESSION_H_
#define CMDSQL_TOOLS_CMDSQL_SESSION_H_

#include <cstdint>
#include <string>

#include "encoding.h"
#include "exit_status.h"
#include "library.h"
#include "verb_line.h"

namespace cmdsql::tool {

struct SessionSettings {
  bool failEmpty = false;
  bool interactive = false;  // the REPL: an empty result is shown as "(empty)" with a hint
};

class Session {
 public:
  Session(const Exports& exports, const TextCodec& codec, int32_t connection,
          SessionSettings settings);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one verb (not run or repl) and prints its result.
  ExitStatus execute(const VerbLine& line);

 private:
  ExitStatus read(const std::string& command);
  ExitStatus photo(const std::string& command, const std::string& file);
  ExitStatus write(const std::string& command, const std::string& value);
  ExitStatus insert();
  ExitStatus update(const std::string& command, const std::string& value);
  ExitStatus call(const std::string& command);
  ExitStatus vars(const std::string& values);
  ExitStatus record(const std::string& sql);

  ExitStatus printText(const char* text);
  ExitStatus printBoolean(int32_t result);

  const Exports& exports_;
  const TextCodec& codec_;
  int32_t connection_;
  SessionSettings settings_;
  int32_t currentRecord_ = 0;  // the record set the library reads fields from, kept open
};

// Prints "cmdsql: " and the message on standard error.
void complain(const std::string& message);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_SESSION_H_
