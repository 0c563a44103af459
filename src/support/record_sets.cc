// Record sets: moving through rows and reading fields.
#include <cstring>
#include <string_view>

#include "cmdsql/mysql_support.h"
#include "support/handle_table.h"
#include "support/no_throw.h"
#include "text/gbk_bytes.h"

namespace cmdsql::support {
namespace {

// Equal with ASCII letters compared regardless of case (column names are not case-sensitive); the
// second byte of a two-byte character may look like an ASCII letter and is not folded.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (gbk::startsTwoByteCharacter(a, i)) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (gbk::foldAscii(a[i]) != gbk::foldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// The number of the binary character set, which sets BLOB columns apart from TEXT columns: the
// server gives both the same types.
constexpr unsigned int kBinaryCharset = 63;

// True for a column of binary large objects.
bool isBlobField(enum_field_types type, unsigned int charset) {
  const bool blobType = type == MYSQL_TYPE_TINY_BLOB || type == MYSQL_TYPE_MEDIUM_BLOB ||
                        type == MYSQL_TYPE_LONG_BLOB || type == MYSQL_TYPE_BLOB;
  return blobType && charset == kBinaryCharset;
}

// The 0-based index of the named column, or -1.
int columnIndex(MYSQL_RES* result, std::string_view name) {
  unsigned int count = mysql_num_fields(result);
  MYSQL_FIELD* fields = mysql_fetch_fields(result);
  for (unsigned int i = 0; i < count; ++i) {
    if (std::string_view(fields[i].name, fields[i].name_length) == name) return static_cast<int>(i);
  }
  for (unsigned int i = 0; i < count; ++i) {
    if (equalsIgnoringCase(std::string_view(fields[i].name, fields[i].name_length), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace
}  // namespace cmdsql::support

using cmdsql::support::findRecordSet;
using cmdsql::support::noThrow;

extern "C" {

int cmdsql_mysql_next_row(int32_t record_set) {
  return noThrow(0, [&] {
    auto r = findRecordSet(record_set);
    if (r == nullptr || r->row == nullptr) return 0;
    return r->advance() ? 1 : 0;
  });
}

void cmdsql_mysql_free(int32_t record_set) {
  noThrow([&] { cmdsql::support::removeRecordSet(record_set); });
}

void cmdsql_mysql_free_result(int32_t record_set) {
  cmdsql_mysql_free(record_set);
}

int cmdsql_mysql_read_field(int32_t record_set, int32_t index, const char* name, int output,
                            const char** value, size_t* length) {
  const char* v = "";
  size_t n = 0;
  const bool read = noThrow(false, [&] {
    auto r = findRecordSet(record_set);
    if (r == nullptr || r->row == nullptr) return false;
    int column = name != nullptr ? cmdsql::support::columnIndex(r->result, name) : index;
    if (column < 0 || static_cast<unsigned int>(column) >= mysql_num_fields(r->result)) {
      return false;
    }
    if (const char* field = r->row[column]) {  // null for a NULL value
      v = field;
      n = output == CMDSQL_MYSQL_BYTES ? r->lengths[column] : strnlen(field, r->lengths[column]);
    }
    return true;
  });
  if (!read) {
    v = "";
    n = 0;
  }
  if (value != nullptr) *value = v;
  if (length != nullptr) *length = n;
  return read ? 1 : 0;
}

int cmdsql_mysql_column_is_blob(int32_t record_set, int32_t index) {
  return noThrow(0, [&] {
    auto r = findRecordSet(record_set);
    if (r == nullptr || index < 0) return 0;
    if (static_cast<unsigned int>(index) >= mysql_num_fields(r->result)) return 0;
    const MYSQL_FIELD* field = mysql_fetch_field_direct(r->result, static_cast<unsigned>(index));
    return cmdsql::support::isBlobField(field->type, field->charsetnr) ? 1 : 0;
  });
}

const char* cmdsql_mysql_column_name(int32_t record_set, int32_t index) {
  return noThrow(static_cast<const char*>(nullptr), [&]() -> const char* {
    auto r = findRecordSet(record_set);
    if (r == nullptr || index < 0) return nullptr;
    if (static_cast<unsigned int>(index) >= mysql_num_fields(r->result)) return nullptr;
    return mysql_fetch_field_direct(r->result, static_cast<unsigned>(index))->name;
  });
}

int cmdsql_mysql_field_is_null(int32_t record_set, int32_t index) {
  return noThrow(0, [&] {
    auto r = findRecordSet(record_set);
    if (r == nullptr || r->row == nullptr || index < 0) return 0;
    if (static_cast<unsigned int>(index) >= mysql_num_fields(r->result)) return 0;
    return r->row[index] == nullptr ? 1 : 0;
  });
}

int64_t cmdsql_mysql_row_count(int32_t record_set) {
  return noThrow(int64_t{-1}, [&]() -> int64_t {
    auto r = findRecordSet(record_set);
    return r == nullptr ? -1 : static_cast<int64_t>(mysql_num_rows(r->result));
  });
}

}  // extern "C"
