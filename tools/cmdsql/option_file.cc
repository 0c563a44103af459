/*
 * Collects the settings of option files into a flat list whose order decides which one wins.
 * readOptionFiles builds one Reader over the caller's vector and feeds it the named or the usual
 * files, then the extra one. Reader::read drops lines outside the known groups and hands "!" lines
 * to include, which calls read again one level deeper. All levels append to the same vector, so an
 * included file's entries land where its include line stands.
 */
#include "option_file.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cmdsql::tool {
namespace {

// The first file has depth 0 and includes are dropped at depth 10, so a file with one line that
// includes itself is read 11 times.
constexpr int kMaxIncludeDepth = 10;

bool isOurGroup(const std::string& group) {
  return group == "client" || group == "client-server" || group == "client-mariadb" ||
         group == "cmdsql";
}

std::string trimmed(const std::string& text) {
  // Carriage returns count as blanks because the files are opened in binary mode and may end lines
  // with CR LF.
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

std::string unquoted(std::string value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

class Reader {
 public:
  explicit Reader(std::vector<OptionFileEntry>& entries) : entries_(entries) {}

  // False with the reason in `error` when the file cannot be read.
  bool read(const std::string& path, int depth, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    std::string group;
    for (std::string line; std::getline(in, line);) {
      line = trimmed(line);
      if (line.empty() || line[0] == '#' || line[0] == ';') continue;
      if (line[0] == '!') {
        // Includes are followed in whatever group they stand; the included file starts with no
        // group, and this file's group still holds afterwards.
        include(line, depth);
        continue;
      }
      if (line[0] == '[') {
        const std::size_t close = line.find(']');
        // For "[client]" close is 7, so 6 characters from index 1 are taken; without a "]" the
        // rest of the line is the name.
        group = trimmed(line.substr(1, close == std::string::npos ? line.npos : close - 1));
        continue;
      }
      if (!isOurGroup(group)) continue;
      const std::size_t equals = line.find('=');
      OptionFileEntry entry;
      entry.key = trimmed(line.substr(0, equals));
      std::replace(entry.key.begin(), entry.key.end(), '_', '-');
      // Trimming comes before unquoting, so blanks inside the quotes survive. "key=" gives an
      // empty value, a bare "key" none.
      if (equals != std::string::npos) entry.value = unquoted(trimmed(line.substr(equals + 1)));
      entry.group = group;
      entry.file = path;
      entries_.push_back(std::move(entry));
    }
    return true;
  }

 private:
  // Included files that cannot be read are skipped, as the client library skips them.
  void include(const std::string& line, int depth) {
    if (depth >= kMaxIncludeDepth) return;
    std::string ignored;
    // The longer word is tested first, since "!includedir" also begins with "!include".
    if (line.rfind("!includedir", 0) == 0) {
      const std::string dir = trimmed(line.substr(11));
      DIR* listing = opendir(dir.c_str());
      if (listing == nullptr) return;
      std::vector<std::string> files;
      while (dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cnf") == 0) {
          files.push_back(dir + "/" + name);
        }
      }
      closedir(listing);
      // readdir promises no order, and a later entry wins, so sorting keeps the result stable.
      std::sort(files.begin(), files.end());
      for (const std::string& file : files) read(file, depth + 1, ignored);
    } else if (line.rfind("!include", 0) == 0) {
      read(trimmed(line.substr(8)), depth + 1, ignored);
    }
  }

  std::vector<OptionFileEntry>& entries_;
};

bool exists(const std::string& path) {
  std::ifstream in(path);
  return static_cast<bool>(in);
}

std::vector<std::string> usualFiles() {
  std::vector<std::string> files = {"/etc/my.cnf", "/etc/mysql/my.cnf"};
  const char* home = std::getenv("MARIADB_HOME");
  if (home == nullptr || *home == '\0') home = std::getenv("MYSQL_HOME");
  if (home != nullptr && *home != '\0') files.push_back(std::string(home) + "/my.cnf");
  const char* user = std::getenv("HOME");
  if (user != nullptr && *user != '\0') files.push_back(std::string(user) + "/.my.cnf");
  return files;
}

}  // namespace

bool readOptionFiles(const std::optional<std::string>& defaultsFile,
                     const std::optional<std::string>& extraFile,
                     std::vector<OptionFileEntry>& entries, std::string& error) {
  Reader reader(entries);
  if (defaultsFile) {
    if (!reader.read(*defaultsFile, 0, error)) return false;
  } else {
    std::string ignored;
    for (const std::string& file : usualFiles()) {
      if (exists(file)) reader.read(file, 0, ignored);
    }
  }
  return !extraFile || reader.read(*extraFile, 0, error);
}

}  // namespace cmdsql::tool
