// The Access reader on damaged files: the input is the whole file, read in this process.
// Whatever it holds, every read either fails or gives texts; nothing crashes, hangs, leaks or
// reads outside the file.  Each input is read as the library reads a dictionary (GBK, the
// command table) and as the tools read any file (UTF-8, every table's Text and Memo columns).
#include <cstdint>
#include <string>

#include "dictionary/access_file.h"
#include "dictionary/command_table.h"

using namespace cmdsql::dictionary;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = AccessFile::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
  if (!file) return 0;
  (void)file->passwordOpens("580917");
  (void)readCommandTable(*file, {kCodePageGbk, kCodePageGbk});
  const AccessReadOptions western{kCodePageUtf8, kCodePageWestern};
  if (const auto tables = file->userTables(western)) {
    for (const std::string& table : *tables) (void)file->readTextColumns(table, western);
  }
  return 0;
}
