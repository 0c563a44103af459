// The command table of a dictionary file: table "命令表" with the Text or Memo columns
// 中文名称 (the key, for instance "数学_绝对值()") and 英文名称 (the SQL function with its
// argument list, for instance "ABS(X)").
#ifndef CMDSQL_DICTIONARY_COMMAND_TABLE_H_
#define CMDSQL_DICTIONARY_COMMAND_TABLE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/access_file.h"

namespace cmdsql::dictionary {

struct DictionaryRecord {
  std::string chineseName;  // 中文名称; NULL reads as empty
  std::string englishName;  // 英文名称; NULL reads as empty
};

// The records of the command table in table order, texts in `options.outputCodePage`; nullopt,
// with the reason in `error` when given, when the file has no such table or a text of it does
// not read.  The password is not checked here (see AccessFile::passwordOpens).
std::optional<std::vector<DictionaryRecord>> readCommandTable(const AccessFile& file,
                                                              const AccessReadOptions& options,
                                                              std::string* error = nullptr);

// The same record by record, without keeping the records: `use` gets the 中文名称 and 英文名称
// of each row in turn (NULL as empty) and returns false to stop, which fails the read.  False
// where readCommandTable gives nullopt.
bool forEachCommandRecord(const AccessFile& file, const AccessReadOptions& options,
                          const std::function<bool(std::string_view, std::string_view)>& use,
                          std::string* error = nullptr);

}  // namespace cmdsql::dictionary

#endif  // CMDSQL_DICTIONARY_COMMAND_TABLE_H_
