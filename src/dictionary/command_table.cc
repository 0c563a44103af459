/*
 * Reads the command table by its fixed UTF-8 names, converted first to the caller's output code
 * page. The row-by-row function does the work and hands out views; the collecting one runs on top
 * of it and copies them into records.
 */
#include "dictionary/command_table.h"

#include "platform/code_page.h"

namespace cmdsql::dictionary {
namespace {

// "命令表", "中文名称" and "英文名称" (UTF-8).
constexpr const char* kTableName = "\xe5\x91\xbd\xe4\xbb\xa4\xe8\xa1\xa8";
constexpr const char* kKeyColumn = "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";
constexpr const char* kValueColumn = "\xe8\x8b\xb1\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";

}  // namespace

std::optional<std::vector<DictionaryRecord>> readCommandTable(const AccessFile& file,
                                                              const AccessReadOptions& options,
                                                              std::string* error) {
  std::vector<DictionaryRecord> records;
  const bool read = forEachCommandRecord(
      file, options,
      [&](std::string_view key, std::string_view value) {
        records.push_back({std::string(key), std::string(value)});
        // Never stops early, so a false result here means that the read itself failed.
        return true;
      },
      error);
  // Rows gathered before a failure are dropped, so callers never get a partial table.
  if (!read) return std::nullopt;
  return records;
}

bool forEachCommandRecord(const AccessFile& file, const AccessReadOptions& options,
                          const std::function<bool(std::string_view, std::string_view)>& use,
                          std::string* error) {
  CodePageConverter toOutput(kCodePageUtf8, options.outputCodePage);
  const auto table = toOutput.convert(kTableName);
  const auto key = toOutput.convert(kKeyColumn);
  const auto value = toOutput.convert(kValueColumn);
  // Without all three names the table cannot be looked up, so this fails before touching the file.
  if (!table || !key || !value) {
    if (error != nullptr) *error = "the output code page has no form of the command table's names";
    return false;
  }
  return file.forEachRowOfColumns(
      *table, {*key, *value},
      [&](std::vector<AccessValue>& row) {
        // Cells follow the order of the column list above: key, then value.
        return use(row[0] ? std::string_view(*row[0]) : std::string_view(),
                   row[1] ? std::string_view(*row[1]) : std::string_view());
      },
      options, error);
}

}  // namespace cmdsql::dictionary
