#include "session.h"

#include <cstdio>
#include <cstring>

#include "cmdsql/mysql_support.h"

namespace cmdsql::tool {
namespace {

void printLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

void complain(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "cmdsql: %s\n", message.c_str());
}

Session::Session(const Exports& exports, const TextCodec& codec, int32_t connection,
                 SessionSettings settings)
    : exports_(exports), codec_(codec), connection_(connection), settings_(settings) {}

Session::~Session() {
  if (currentRecord_ != 0) cmdsql_mysql_free(currentRecord_);
}

ExitStatus Session::execute(const VerbLine& line) {
  const std::optional<std::string> text = codec_.toLibrary(line.text);
  const std::optional<std::string> value = codec_.toLibrary(line.value.value_or(""));
  if (!text || !value) {
    complain("the text is not valid UTF-8 or holds a character that GBK cannot encode");
    return ExitStatus::kUsage;
  }
  switch (line.verb) {
    case Verb::kRead:
      return read(*text);
    case Verb::kPhoto:
      return photo(*text, line.outputFile);
    case Verb::kWrite:
      return write(*text, *value);
    case Verb::kInsert:
      return insert();
    case Verb::kUpdate:
      return update(*text, *value);
    case Verb::kCall:
      return call(*text);
    case Verb::kVars:
      return vars(*text);
    case Verb::kRecord:
      return record(*text);
    case Verb::kRun:
    case Verb::kRepl:
      break;
  }
  complain("run and repl cannot be nested");
  return ExitStatus::kUsage;
}

ExitStatus Session::printText(const char* text) {
  const bool empty = text == nullptr || *text == '\0';
  if (empty && settings_.interactive) {
    printLine(text == nullptr ? "(no text: the routine answered a null pointer)"
                              : "(empty text; start cmdsql with --trace to see why)");
  } else if (text != nullptr) {
    printLine(codec_.toTerminal(text));
  }
  return empty && settings_.failEmpty ? ExitStatus::kFalse : ExitStatus::kSuccess;
}

ExitStatus Session::printBoolean(int32_t result) {
  printLine(result != 0 ? "true" : "false");
  return result != 0 ? ExitStatus::kSuccess : ExitStatus::kFalse;
}

ExitStatus Session::read(const std::string& command) {
  return printText(exports_.read(command.c_str(), connection_));
}

ExitStatus Session::photo(const std::string& command, const std::string& file) {
  int32_t length = 0;
  const char* bytes = exports_.readPhoto(command.c_str(), connection_, &length);
  if (bytes == nullptr) {
    complain("no photo: the command's embedded query selected no BLOB column");
    return ExitStatus::kFalse;
  }
  // The block's head, just before the bytes, holds 1 and the count; the length argument is not
  // written for an empty block.
  int32_t count = 0;
  std::memcpy(&count, bytes - sizeof count, sizeof count);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) {
    complain("cannot write " + file + ": " + std::strerror(errno));
    return ExitStatus::kFalse;
  }
  const bool written =
      std::fwrite(bytes, 1, static_cast<size_t>(count), out) == static_cast<size_t>(count);
  if (std::fclose(out) != 0 || !written) {
    complain("cannot write " + file + ": " + std::strerror(errno));
    return ExitStatus::kFalse;
  }
  printLine(std::to_string(count) + " bytes");
  if (count == 0 && settings_.failEmpty) return ExitStatus::kFalse;
  return ExitStatus::kSuccess;
}

ExitStatus Session::write(const std::string& command, const std::string& value) {
  return printBoolean(exports_.write(connection_, command.c_str(), value.c_str()));
}

ExitStatus Session::insert() {
  return printBoolean(exports_.executeInserts(connection_));
}

ExitStatus Session::update(const std::string& command, const std::string& value) {
  return printBoolean(exports_.update(connection_, command.c_str(), value.c_str()));
}

ExitStatus Session::call(const std::string& command) {
  return printText(exports_.call(connection_, command.c_str()));
}

ExitStatus Session::vars(const std::string& values) {
  printLine(std::to_string(exports_.setVariables(values.c_str())));
  return ExitStatus::kSuccess;
}

ExitStatus Session::record(const std::string& sql) {
  const int32_t recordSet = cmdsql_mysql_query(connection_, sql.c_str());
  if (recordSet == 0) {
    const char* message = cmdsql_mysql_last_error(connection_);
    complain("the query gave no record: " + (message != nullptr && *message != '\0'
                                                 ? codec_.toTerminal(message)
                                                 : std::string("it has no result set")));
    return ExitStatus::kFalse;
  }
  std::string fields;
  const char* value = nullptr;
  size_t length = 0;
  int32_t index = 0;
  while (cmdsql_mysql_read_field(recordSet, index, nullptr, CMDSQL_MYSQL_TEXT, &value, &length)) {
    if (index > 0) fields += '\t';
    fields += codec_.toTerminal(std::string_view(value, length));
    ++index;
  }
  if (index == 0) {
    cmdsql_mysql_free(recordSet);
    complain("the query gave no row; the current record is unchanged");
    return ExitStatus::kFalse;
  }
  exports_.setRecord(recordSet);
  if (currentRecord_ != 0) cmdsql_mysql_free(currentRecord_);
  currentRecord_ = recordSet;
  printLine(fields);
  return ExitStatus::kSuccess;
}

}  // namespace cmdsql::tool
