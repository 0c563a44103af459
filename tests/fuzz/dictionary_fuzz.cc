// The dictionary reader on damaged files: the input is the file.  Whatever it holds, opening
// either fails or gives a dictionary that answers queries; nothing crashes, hangs or leaks.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/dictionary.h"

using namespace cmdsql;

namespace {

const std::string& filePath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/cmdsql-dictionary-fuzz.XXXXXX";
    int fd = mkstemp(pattern);
    if (fd == -1) std::abort();
    close(fd);
    return std::string(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = filePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  // A new file each time: the reader reads a changed file again.
  if (db::openDictionary(path, "580917")) {
    for (const char* key : {"\xca\xfd\xd1\xa7_\xbe\xf8\xb6\xd4\xd6\xb5()", "", "x"}) {
      db::DictionaryRecordSet records = db::queryDictionary(key);
      if (db::moveToFirstRecord(records)) (void)db::readDictionaryColumn(records, 1);
      (void)db::readDictionaryColumn(records, 2);
      db::closeDictionaryRecordSet(records);
    }
  }
  db::closeDictionary();
  return 0;
}
