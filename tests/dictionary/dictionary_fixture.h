// Dictionary files for tests: written with the dictionary writer into a temporary directory of
// the test's own, removed with it.
#ifndef CMDSQL_TESTS_DB_DICTIONARY_FIXTURE_H_
#define CMDSQL_TESTS_DB_DICTIONARY_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dictionary/jet_writer.h"
#include "support/export_line.h"

namespace cmdsql::test {

using Records = std::vector<dictionary::DictionaryRecord>;

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cmdsql-dict-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes a dictionary file (UTF-8 records) and fails the test when that is not possible.
inline void writeDictionary(const std::string& path, const Records& records,
                            const std::string& password = "", uint8_t version = dictionary::kJet4) {
  dictionary::WriteOptions options;
  options.version = version;
  options.password = password;
  std::string bytes, error;
  ASSERT_TRUE(dictionary::buildDictionaryFile(records, options, bytes, error)) << error;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.flush());
}

// What a shell command prints on its standard output (mdbtools' programs, as the oracle).
inline std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  pclose(pipe);
  return output;
}

// The lines of a text, sorted: rows compared whatever order a reader gives them in.
inline std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Sets an environment variable for the life of the object, restoring the old value after.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace cmdsql::test

#endif  // CMDSQL_TESTS_DB_DICTIONARY_FIXTURE_H_
