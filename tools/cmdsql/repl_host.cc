/*
 * Gathers what the interactive loop tells about where it is connected and puts it into
 * ReplSettings. describeReplHost asks the server for its facts once for the banner, reads the
 * function names of the dictionary for completion, and installs two callbacks that run later, when
 * the user types status or use. The status callback asks the server and looks up the dictionary
 * again, so its answer can differ from the banner. Both callbacks work on the caller's connection,
 * options and session by reference.
 */
#include "repl_host.h"

#include <sys/stat.h>

#include <cstdlib>

#include "cmdsql/mysql_support.h"
#include "dictionary/access_file.h"
#include "dictionary/command_table.h"
#include "dictionary/settings.h"

namespace cmdsql::tool {
namespace {

// The bytes are UTF-8 whatever encoding the terminal uses, and the bare name is looked up relative
// to the current directory.
constexpr const char* kDictionaryFileName =
    "\xe5\x91\xbd\xe4\xbb\xa4\xe5\xba\x93.mdb";  // 命令库.mdb

// stat follows symbolic links, so a link to a regular file counts; a directory or a missing path
// gives false.
bool isFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct ServerFacts {
  std::string version, user, database, connectionId;
};

// Asked of the server on the session's connection; empty texts when it cannot answer.
ServerFacts serverFacts(const Connection& connection, const TextCodec& codec) {
  ServerFacts facts;
  const int32_t recordSet = cmdsql_mysql_query(
      connection.handle(), "select version(), current_user(), database(), connection_id()");
  if (recordSet == 0) return facts;
  // The order must match the select list above, because the fields are read by index.
  std::string* fields[] = {&facts.version, &facts.user, &facts.database, &facts.connectionId};
  for (int32_t index = 0; index < 4; ++index) {
    const char* value = nullptr;
    size_t length = 0;
    // A field that cannot be read leaves its text empty, which orNone later shows as "(none)".
    if (cmdsql_mysql_read_field(recordSet, index, nullptr, CMDSQL_MYSQL_TEXT, &value, &length)) {
      *fields[index] = codec.toTerminal(std::string_view(value, length));
    }
  }
  cmdsql_mysql_free(recordSet);
  return facts;
}

std::string orNone(const std::string& text) {
  return text.empty() ? "(none)" : text;
}

}  // namespace

std::vector<std::string> dictionaryFunctionNames(const std::string& path,
                                                 TerminalEncoding encoding) {
  namespace d = cmdsql::dictionary;
  std::vector<std::string> names;
  const std::optional<d::AccessFile> file = d::AccessFile::open(path);
  // The code page follows the terminal's encoding, so the names are used below without a further
  // conversion.
  const d::AccessReadOptions options = d::dictionaryReadOptions(
      encoding == TerminalEncoding::Gbk ? d::kCodePageGbk : d::kCodePageUtf8);
  // An unopened file, a refused password and an unreadable table all give an empty list, so
  // completion merely lacks these names and the REPL still starts.
  if (!file || !file->passwordOpens(d::dictionaryPassword(), options)) return names;
  const auto records = d::readCommandTable(*file, options);
  if (!records) return names;
  for (const d::DictionaryRecord& record : *records) {
    // A byte search is enough in both encodings: "(" is 0x28, while the second byte of a GBK
    // character starts at 0x40 and UTF-8 continuation bytes at 0x80. The "(" is kept in the name,
    // and a record without one, or beginning with one, is skipped.
    const std::size_t open = record.chineseName.find('(');
    if (open != std::string::npos && open > 0)
      names.push_back(record.chineseName.substr(0, open + 1));
  }
  return names;
}

std::string dictionaryInUse(const std::string& libraryFile) {
  const char* setting = std::getenv("CMDSQL_DICTIONARY");
  // The setting is returned without a check that the file exists; status makes that check and adds
  // "(not found)".
  if (setting != nullptr && *setting != '\0') return setting;
  if (isFile(kDictionaryFileName)) return kDictionaryFileName;
  const std::size_t slash = libraryFile.rfind('/');
  // For "/opt/lib/libx.so" the last slash is at 8, so the first 9 characters, "/opt/lib/", come
  // before the file name.
  return slash == std::string::npos ? kDictionaryFileName
                                    : libraryFile.substr(0, slash + 1) + kDictionaryFileName;
}

void describeReplHost(ReplSettings& settings, Options& options, const Library& library,
                      Connection& connection, const Session& session, const TraceSwitch* trace) {
  const ServerFacts facts = serverFacts(connection, session.codec());
  settings.functionNames =
      dictionaryFunctionNames(dictionaryInUse(library.path()), session.codec().encoding());
  settings.banner = "connected to " + orNone(facts.version) + " as " + orNone(facts.user) +
                    ", database " + orNone(facts.database) + " (connection " +
                    orNone(facts.connectionId) + ")";
  // The trace pointer is copied and the rest is held by reference, so a trace switched or an
  // encoding changed later shows in the next status.
  settings.status = [&library, &connection, &session, trace, &options] {
    const ServerFacts now = serverFacts(connection, session.codec());
    const std::string dictionary = dictionaryInUse(library.path());
    std::string text;
    text += "server           " + orNone(now.version) + "\n";
    text += "user             " + orNone(now.user) + "\n";
    text += "database         " + orNone(now.database) + "\n";
    text += "connection id    " + orNone(now.connectionId) + "\n";
    text += "library          " + library.path() + "\n";
    text += "dictionary       " + dictionary + (isFile(dictionary) ? "" : " (not found)") + "\n";
    text += std::string("encoding         ") +
            (options.encoding == TerminalEncoding::Gbk ? "gbk" : "utf-8") + "\n";
    text += std::string("trace            ") +
            (trace == nullptr ? "set from outside (CMDSQL_TRACE)"
             : trace->on()    ? "on"
                              : "off") +
            "\n";
    text += session.stateText();
    return text;
  };
  settings.use = [&connection, &options, &session](const std::string& database,
                                                   std::string& error) {
    const std::optional<std::string> name = session.codec().toLibrary(database);
    // toLibrary gives nothing for a name that has no GBK form; nothing is sent to the server in
    // that case or for an empty name.
    if (!name || database.empty()) {
      error = database.empty() ? "use needs a database name" : "the name cannot be written in GBK";
      return false;
    }
    std::string quoted = "`";
    for (char c : *name) quoted += c == '`' ? std::string("``") : std::string(1, c);
    const std::string sql = "use " + quoted + "`";
    if (cmdsql_mysql_execute_statement(connection.handle(), sql.data(), sql.size()) != 1) {
      error = session.codec().toTerminal(cmdsql_mysql_last_error(connection.handle()));
      return false;
    }
    // Set only after the server accepted the name, so a failed use leaves the reconnect database
    // as it was. The name is stored as typed, not in its converted form.
    options.connection.database = database;
    return true;
  };
}

}  // namespace cmdsql::tool
