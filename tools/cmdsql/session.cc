/*
 * Runs one verb at a time against the library and reports the outcome on standard output, standard
 * error and in an ExitStatus. execute wraps run, which checks and converts the texts to the
 * library's encoding and hands them to the method for the verb; these answer through printText or
 * printBoolean, or format a record set themselves. Texts coming back are converted to the
 * terminal's encoding before they are shown. Between verbs the session keeps the current record,
 * the last variable values and the fields of pending inserts, which stateText describes.
 */
#include "session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cmdsql/mysql_support.h"
#include "output.h"

namespace cmdsql::tool {
namespace {

// fwrite may only fill the buffer, so an error such as a full disk can show up first at the flush;
// both must succeed.
bool writeAll(std::FILE* out, const char* bytes, std::size_t count) {
  return std::fwrite(bytes, 1, count, out) == count && std::fflush(out) == 0;
}

}  // namespace

void Session::printLine(const std::string& text) const {
  if (!quiet_) writeOutput(text + "\n");
}

void complain(const std::string& message) {
  // Standard output is buffered; flushing it first keeps the message after the results printed
  // before it when both go to the same place.
  std::fflush(stdout);
  std::fprintf(stderr, "cmdsql: %s\n", message.c_str());
}

Session::Session(const Exports& exports, const TextCodec& codec,
                 std::function<int32_t()> connection, SessionSettings settings,
                 std::function<bool()> lost)
    : exports_(exports),
      codec_(codec),
      connection_(std::move(connection)),
      lost_(std::move(lost)),
      settings_(settings) {}

Session::~Session() {
  // From the moment record() accepts a record set, the session owns it; 0 means there is none.
  if (currentRecord_ != 0) cmdsql_mysql_free(currentRecord_);
}

void Session::complain(const std::string& message) const {
  tool::complain(location_.empty() ? message : location_ + ": " + message);
}

std::string Session::libraryReason() const {
  const char* reason = cmdsql_mysql_last_reason();
  // A null reason and an empty one both come back as empty text, which callers take as "no reason
  // given".
  return reason != nullptr && *reason != '\0' ? codec_.toTerminal(reason) : std::string();
}

void Session::printWarnings() const {
  const char* reason = cmdsql_mysql_last_reason();
  if (reason == nullptr) return;
  // The warnings lie behind the reason in the same block, each ended by a zero byte, with an empty
  // text after the last. For "r", "w1", "w2", "" the walk starts at "w1" and stops after "w2"; an
  // empty reason still has its own zero byte to step over.
  for (const char* warning = reason + std::strlen(reason) + 1; *warning != '\0';
       warning += std::strlen(warning) + 1) {
    // The server's own ("Warning (Code 1292): ...", "Note (Code 1051): ...") say what they are.
    const bool fromServer =
        std::strstr(warning, " (Code ") != nullptr &&
        (std::strncmp(warning, "Warning", 7) == 0 || std::strncmp(warning, "Note", 4) == 0 ||
         std::strncmp(warning, "Error", 5) == 0);
    complain((fromServer ? "" : "warning: ") + codec_.toTerminal(warning));
  }
}

void Session::printServerWarnings() const {
  // Saves a round trip to the server when there is nothing to show.
  if (cmdsql_mysql_warning_count(connection_()) == 0) return;
  const int32_t recordSet = cmdsql_mysql_query(connection_(), "show warnings");
  if (recordSet == 0) return;
  do {
    const char* value = nullptr;
    size_t length = 0;
    // The columns of "show warnings" are level, code and message. Declared inside the loop, the
    // texts start empty for each row, so a field that cannot be read does not show the previous
    // row's.
    std::string fields[3];
    for (int32_t index = 0; index < 3; ++index) {
      if (cmdsql_mysql_read_field(recordSet, index, nullptr, CMDSQL_MYSQL_TEXT, &value, &length)) {
        fields[index] = codec_.toTerminal(std::string_view(value, length));
      }
    }
    if (!fields[0].empty()) complain(fields[0] + " (Code " + fields[1] + "): " + fields[2]);
  } while (cmdsql_mysql_next_row(recordSet) != 0);
  cmdsql_mysql_free(recordSet);
}

ExitStatus Session::execute(const VerbLine& line) {
  const ExitStatus status = run(line);
  // The library gives the warnings of the statements it sent with its own (printWarnings); the
  // statements of query and record are the tool's.
  const bool toolStatement = line.verb == Verb::Query || line.verb == Verb::Record;
  // Usage is left out because run returns it before anything is sent, so warnings on the
  // connection would belong to an earlier statement.
  if (settings_.showWarnings && toolStatement && status != ExitStatus::Usage) {
    printServerWarnings();
  }
  // A plain failure is raised to CannotConnect when the connection is gone, which makes a script
  // stop even with force.
  if (status == ExitStatus::False && lost_ && lost_()) return ExitStatus::CannotConnect;
  return status;
}

ExitStatus Session::run(const VerbLine& line) {
  const std::string noValue;
  // Both texts are checked before either is used, so a character without a GBK form is named in a
  // complaint and nothing is sent. A missing value is checked as an empty text.
  for (const std::string* text : {&line.text, line.value ? &*line.value : &noValue}) {
    if (std::optional<std::string> problem = codec_.encoding() == TerminalEncoding::Utf8
                                                 ? unconvertibleCharacter(*text)
                                                 : notGbkText(*text)) {
      complain(*problem);
      return ExitStatus::Usage;
    }
  }
  const std::string text = codec_.toLibrary(line.text).value_or("");
  // A missing value and an empty one reach the library alike, as an empty text.
  const std::string value = codec_.toLibrary(line.value.value_or("")).value_or("");
  switch (line.verb) {
    case Verb::Read:
      return read(text);
    case Verb::Photo:
      return photo(text, line.outputFile);
    case Verb::Write:
      return write(text, value);
    case Verb::Insert:
      return insert();
    case Verb::Update:
      return update(text, value);
    case Verb::Call:
      return call(text);
    case Verb::Vars:
      return vars(text);
    case Verb::Record:
      return record(text, line.vertical);
    case Verb::Query:
      return query(text, line.vertical);
    case Verb::Translate:
    case Verb::Run:
    // These verbs do not run inside a session; they go on to the complaint below.
    case Verb::Repl:
      break;
  }
  complain("run and repl cannot be nested");
  return ExitStatus::Usage;
}

ExitStatus Session::printText(const char* text) {
  // Warnings go out before the answer and whether or not there is one.
  printWarnings();
  const bool empty = text == nullptr || *text == '\0';
  if (!empty) {
    printLine(codec_.toTerminal(text));
    return ExitStatus::Success;
  }
  // Empty text alone is not a failure: it is one when the library also gives a reason, or below
  // when failEmpty asks for that.
  if (const std::string reason = libraryReason(); !reason.empty()) {
    if (settings_.interactive) printLine("(empty text)");
    complain(reason);
    return ExitStatus::False;
  }
  // On a terminal an empty answer is told apart from a blank line; a pipe gets the blank line.
  if (settings_.interactive || isatty(STDOUT_FILENO) != 0) {
    printLine(text == nullptr ? "(no text: the routine answered a null pointer)" : "(empty text)");
  } else if (text != nullptr) {
    printLine("");
  }
  if (!settings_.failEmpty) return ExitStatus::Success;
  complain("the answer is empty (--fail-empty)");
  return ExitStatus::False;
}

ExitStatus Session::printBoolean(int32_t result, const char* meaning) {
  printLine(result != 0 ? "true" : "false");
  // The word true or false is printed first, then the warnings, then the reason for a failure.
  // `meaning` is used only when the library gives no reason of its own.
  printWarnings();
  if (result != 0) return ExitStatus::Success;
  const std::string reason = libraryReason();
  complain(reason.empty() ? std::string(meaning) : reason);
  return ExitStatus::False;
}

ExitStatus Session::read(const std::string& command) {
  return printText(exports_.read(command.c_str(), connection_()));
}

ExitStatus Session::photo(const std::string& command, const std::string& file) {
  int32_t length = 0;
  const char* bytes = exports_.readPhoto(command.c_str(), connection_(), &length);
  printWarnings();
  if (bytes == nullptr) {
    const std::string reason = libraryReason();
    complain(reason.empty() ? "no photo: the command's query gave no row or selected no BLOB column"
                            : reason);
    return ExitStatus::False;
  }
  // The block's head, just before the bytes, holds 1 and the count; the length argument is not
  // written for an empty block.
  int32_t count = 0;
  // Copied byte by byte because the address need not be aligned for an int32_t. `length` is not
  // consulted afterwards.
  std::memcpy(&count, bytes - sizeof count, sizeof count);
  if (count == 0) {
    complain("no photo: the value is NULL or empty; nothing written");
    return ExitStatus::False;
  }
  const auto size = static_cast<std::size_t>(count);
  // Standard output carries the photo itself here, so the byte count goes to standard error, and
  // only when verbose.
  if (file == "-") {
    if (!writeAll(stdout, bytes, size)) {
      complain(std::string("cannot write to standard output: ") + std::strerror(errno));
      return ExitStatus::False;
    }
    if (settings_.verbose) complain(std::to_string(count) + " bytes");
    return ExitStatus::Success;
  }
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    complain("cannot write " + file + ": " + std::strerror(errno));
    return ExitStatus::False;
  }
  const bool written = writeAll(out, bytes, size);
  // Kept because fclose may change errno, and the message should give the reason of the failed
  // write.
  const int savedErrno = errno;
  // fclose stands first in the condition so that the file is closed even after a failed write. A
  // failed close counts as a failed write, since the last bytes may be lost there.
  if (std::fclose(out) != 0 || !written) {
    complain("cannot write " + file + ": " + std::strerror(written ? errno : savedErrno));
    // Opening with "wb" has already emptied any earlier file of that name, so what is removed is
    // an incomplete photo.
    unlink(file.c_str());
    return ExitStatus::False;
  }
  printLine(std::to_string(count) + " bytes");
  return ExitStatus::Success;
}

ExitStatus Session::write(const std::string& command, const std::string& value) {
  const int32_t done = exports_.write(connection_(), command.c_str(), value.c_str());
  // The TABLE.FIELD of each Insert statement, for status.
  for (std::size_t at = command.find("{&I&"); done != 0 && at != std::string::npos;
       at = command.find("{&I&", at + 4)) {
    const std::size_t end = command.find('&', at + 4);
    if (end != std::string::npos) {
      // For "{&I&user.name&Bob}" at is 0 and end is 13, so the 9 characters from 4 on,
      // "user.name", are kept. The list serves the display only.
      pendingFields_.push_back(codec_.toTerminal(command.substr(at + 4, end - at - 4)));
    }
  }
  return printBoolean(done, "the command has no Insert statements ({&I&TABLE.FIELD&VALUE})");
}

ExitStatus Session::insert() {
  // The list is emptied before the inserts run, so status shows an empty buffer afterwards
  // whatever their result.
  pendingFields_.clear();
  return printBoolean(exports_.executeInserts(connection_()), "an INSERT failed");
}

std::string Session::stateText() const {
  // Labels are padded to 17 columns to line up with the lines that the REPL's status puts before
  // this text.
  std::string text = "variables        ";
  text += variableCount_ == 0 ? "(none)" : variables_ + " (" + std::to_string(variableCount_) + ")";
  text += "\ncurrent record   ";
  text += currentRecord_ == 0 ? "(none)" : recordFields_ + "   (" + recordQuery_ + ")";
  text += "\ninsert buffer    ";
  if (pendingFields_.empty()) text += "(empty)";
  for (std::size_t i = 0; i < pendingFields_.size(); ++i) {
    text += (i == 0 ? "" : ", ") + pendingFields_[i];
  }
  return text + "\n";
}

ExitStatus Session::update(const std::string& command, const std::string& value) {
  return printBoolean(exports_.update(connection_(), command.c_str(), value.c_str()),
                      "the command has no Update statements ({&U&TABLE.FIELD&VALUE&CONDITION})");
}

ExitStatus Session::call(const std::string& command) {
  return printText(exports_.call(connection_(), command.c_str()));
}

ExitStatus Session::vars(const std::string& values) {
  // Needs no connection and cannot fail here. The count is also what status goes by: at 0 it shows
  // "(none)" instead of the values.
  variableCount_ = exports_.setVariables(values.c_str());
  variables_ = codec_.toTerminal(values);
  printLine(std::to_string(variableCount_));
  return ExitStatus::Success;
}

namespace {

// The columns' names and the fields of the record set's rows: the current one only, or it and
// every row after it.
ResultTable readRows(int32_t recordSet, bool allRows, const TextCodec& codec) {
  ResultTable table;
  // The number of columns is not asked for; the first index without a name ends the list.
  for (int32_t index = 0;; ++index) {
    const char* name = cmdsql_mysql_column_name(recordSet, index);
    if (name == nullptr) break;
    table.names.push_back(codec.toTerminal(name));
  }
  // Reads before moving on, because a new record set already stands on its first row.
  do {
    const char* value = nullptr;
    size_t length = 0;
    std::vector<std::optional<std::string>> row;
    for (int32_t index = 0; index < static_cast<int32_t>(table.names.size()); ++index) {
      // A failed read drops the row being built, so a result without rows returns its column names
      // and no rows.
      if (!cmdsql_mysql_read_field(recordSet, index, nullptr, CMDSQL_MYSQL_BYTES, &value,
                                   &length)) {
        return table;  // no current row
      }
      // Asked separately because a NULL and an empty value must stay apart: NULL becomes an empty
      // optional, which is shown as "NULL".
      if (cmdsql_mysql_field_is_null(recordSet, index)) {
        row.emplace_back();
      } else {
        row.emplace_back(codec.toTerminal(std::string_view(value, length)));
      }
    }
    table.rows.push_back(std::move(row));
  } while (allRows && cmdsql_mysql_next_row(recordSet) != 0);
  return table;
}

std::string rowsInSet(std::size_t rows) {
  return rows == 0 ? "Empty set\n"
                   : std::to_string(rows) + (rows == 1 ? " row" : " rows") + " in set\n";
}

}  // namespace

// "error 1146 (42S02): Table ... doesn't exist", or why a query gave no record set.
std::string Session::queryFailure(int32_t connection, const char* withoutResult) const {
  const char* message = cmdsql_mysql_last_error(connection);
  // Without an error message the statement did run, and the caller's text says why there is no
  // record set.
  if (message == nullptr || *message == '\0') return withoutResult;
  unsigned number = 0;
  int hasResultSet = 0;
  int64_t count = 0;
  // Only the error number is used; the other two are filled because the call takes them.
  cmdsql_mysql_statement_outcome(connection, &number, &hasResultSet, &count);
  return "error " + std::to_string(number) + " (" + cmdsql_mysql_sqlstate(connection) +
         "): " + codec_.toTerminal(message);
}

FormatSettings Session::formatFor(bool vertical) const {
  FormatSettings format = settings_.format;
  // Overrides the session's format for this one statement; settings_ stays as it is.
  if (vertical) format.format = ResultFormat::Vertical;
  format.encoding = codec_.encoding();
  return format;
}

void Session::printOutput(const std::string& text) const {
  // Adds no line end, unlike printLine, because formatted results already end their lines.
  if (!quiet_) writeOutput(text);
}

ExitStatus Session::record(const std::string& sql, bool vertical) {
  // Fetched once so that the error is read from the same connection the query ran on.
  const int32_t connection = connection_();
  const int32_t recordSet = cmdsql_mysql_query(connection, sql.c_str());
  if (recordSet == 0) {
    complain(queryFailure(connection, "the query gave no record: it has no result set"));
    return ExitStatus::False;
  }
  // Reads the current row without moving, so the record set still stands on its first row when the
  // library gets it.
  const ResultTable row = readRows(recordSet, false, codec_);
  // The new set is freed and the old record stays in use, here as after a failed query above.
  if (row.rows.empty()) {
    cmdsql_mysql_free(recordSet);
    complain("the query gave no row; the current record is unchanged");
    return ExitStatus::False;
  }
  // The library is given the new record before the old one is freed, so it is not left holding a
  // freed record set.
  exports_.setRecord(recordSet);
  if (currentRecord_ != 0) cmdsql_mysql_free(currentRecord_);
  currentRecord_ = recordSet;
  recordQuery_ = codec_.toTerminal(sql);
  recordFields_.clear();
  for (std::size_t i = 0; i < row.names.size(); ++i) {
    // Builds the line status shows, such as "id=7  name=NULL". Row 0 exists because an empty
    // result has returned above.
    recordFields_ += (i == 0 ? "" : "  ") + row.names[i] + "=" + row.rows[0][i].value_or("NULL");
  }
  const FormatSettings format = formatFor(vertical);
  std::string text = formatResult(row, format);
  // Batch output holds only the data, so a program reading it meets no summary line.
  if (format.format != ResultFormat::Batch) {
    text += "row 1 of " + std::to_string(cmdsql_mysql_row_count(recordSet)) + "\n";
  }
  printOutput(text);
  return ExitStatus::Success;
}

ExitStatus Session::query(const std::string& sql, bool vertical) {
  const int32_t connection = connection_();
  const int32_t recordSet = cmdsql_mysql_query(connection, sql.c_str());
  const FormatSettings format = formatFor(vertical);
  // 0 means either a failed statement or one without a result set; only the connection's error
  // message tells them apart.
  if (recordSet == 0) {
    const char* message = cmdsql_mysql_last_error(connection);
    if (message != nullptr && *message != '\0') {
      complain(queryFailure(connection, ""));
      return ExitStatus::False;
    }
    // A statement without a result set ran.
    unsigned number = 0;
    int hasResultSet = 0;
    int64_t count = 0;
    cmdsql_mysql_statement_outcome(connection, &number, &hasResultSet, &count);
    if (format.format != ResultFormat::Batch) {
      // A negative count is shown as 0 rows, and only exactly 1 takes the singular.
      printOutput("Query OK, " + std::to_string(count < 0 ? 0 : count) +
                  (count == 1 ? " row" : " rows") + " affected\n");
    }
    return ExitStatus::Success;
  }
  const ResultTable table = readRows(recordSet, true, codec_);
  // Can be freed here because readRows has copied the names and values into the table.
  cmdsql_mysql_free(recordSet);
  std::string text = table.rows.empty() && format.format == ResultFormat::Vertical
                         ? std::string()
                         : formatResult(table, format);
  if (format.format != ResultFormat::Batch) {
    // Without rows the box is dropped and only "Empty set" is printed, whereas batch output still
    // gives the line of column names if they are wanted.
    text = (table.rows.empty() ? std::string() : text) + rowsInSet(table.rows.size());
  }
  printOutput(text);
  return ExitStatus::Success;
}

}  // namespace cmdsql::tool
