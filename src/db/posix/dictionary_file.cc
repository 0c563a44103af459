#include "db/posix/dictionary_file.h"

#include <mdbtools.h>

#include <cstdio>
#include <cstdlib>

#include "db/posix/charset.h"

namespace cmdsql::db {
namespace {

// "命令表", "中文名称" and "英文名称" as libmdb hands names out (UTF-8).
constexpr const char* kTableName = "\xe5\x91\xbd\xe4\xbb\xa4\xe8\xa1\xa8";
constexpr const char* kKeyColumn = "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";
constexpr const char* kValueColumn = "\xe8\x8b\xb1\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";

// The charset that text of the file is stored in, as iconv names it.
std::string storedCharset(const AccessHeader& header) {
  if (header.version != kJet3) return "UCS-2LE";
  if (const char* charset = std::getenv("MDB_JET3_CHARSET"); charset != nullptr && *charset) {
    return charset;
  }
  return header.codePage == 0 ? "CP1252" : "CP" + std::to_string(header.codePage);
}

// Makes libmdb hand texts out as UTF-8 whatever MDBICONV says in the host's environment.
void handOutUtf8(MdbHandle* mdb, const AccessHeader& header) {
  iconv_t in = iconv_open("UTF-8", storedCharset(header).c_str());
  if (in == reinterpret_cast<iconv_t>(-1)) return;
  iconv_close(mdb->iconv_in);
  mdb->iconv_in = in;
}

// Whether libmdb will find a catalog: whole pages, and a table definition on page 2.  Checked
// first so that a file that is no dictionary does not make libmdb complain on stderr.
bool hasCatalog(const std::string& path, const AccessHeader& header) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  const auto pageSize = static_cast<long>(header.pageSize);
  ok = size >= 3 * pageSize && size % pageSize == 0 &&
       std::fseek(file, 2 * pageSize, SEEK_SET) == 0 && std::fgetc(file) == 0x02;
  std::fclose(file);
  return ok;
}

bool readRecords(MdbHandle* mdb, std::vector<DictionaryRecord>& records) {
  MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(kTableName), MDB_TABLE);
  if (table == nullptr) return false;
  bool ok = mdb_read_columns(table) != nullptr;
  std::vector<char> key(mdb->bind_size + 1), value(mdb->bind_size + 1);
  ok =
      ok && mdb_bind_column_by_name(table, const_cast<gchar*>(kKeyColumn), key.data(), nullptr) > 0;
  ok = ok &&
       mdb_bind_column_by_name(table, const_cast<gchar*>(kValueColumn), value.data(), nullptr) > 0;
  if (ok) {
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) records.push_back({key.data(), value.data()});
  }
  mdb_free_tabledef(table);
  return ok;
}

}  // namespace

std::optional<AccessHeader> readDictionaryHeader(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes(kAccessHeaderBytes, '\0');
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  bytes.resize(got);
  return readAccessHeader(bytes);
}

bool dictionaryPasswordOpens(const AccessHeader& header, std::string_view password) {
  if (header.storedPassword.empty()) return true;
  const std::string charset = header.version == kJet3 ? storedCharset(header) : "UTF-16LE";
  const auto encoded = convertCharset(password, "UTF-8", charset.c_str());
  return encoded && accessPasswordMatches(header, *encoded);
}

std::optional<std::vector<DictionaryRecord>> readDictionaryRecords(const std::string& path,
                                                                   const AccessHeader& header) {
  if (!hasCatalog(path, header)) return std::nullopt;
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) return std::nullopt;
  handOutUtf8(mdb, header);
  std::vector<DictionaryRecord> records;
  const bool ok = readRecords(mdb, records);
  mdb_close(mdb);
  if (!ok) return std::nullopt;
  return records;
}

}  // namespace cmdsql::db
