// The dictionary files on Windows, read with the Jet page reader of db/win32/jet_table.h.
#include "db/dictionary_reader.h"

#include <windows.h>

#include <cstdint>
#include <optional>

#include "db/access_header.h"
#include "db/win32/charset.h"
#include "db/win32/jet_table.h"

namespace cmdsql::db {
namespace {

// "命令表", "中文名称" and "英文名称" (GBK).
constexpr const char* kTableName = "\xc3\xfc\xc1\xee\xb1\xed";
constexpr const char* kKeyColumn = "\xd6\xd0\xce\xc4\xc3\xfb\xb3\xc6";
constexpr const char* kValueColumn = "\xd3\xa2\xce\xc4\xc3\xfb\xb3\xc6";

// The whole file in memory, since the page reader works on a view of all its bytes. An empty file
// gives an empty string; nullopt means that opening or a read failed.
std::optional<std::string> readFile(const std::string& path) {
  // Sharing for writing as well lets the open succeed while another process holds the file open
  // for writing.
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD got = 0;
  bool ok = true;
  // At the end of the file ReadFile succeeds with zero bytes, so `ok` stays true there and turns
  // false only on an error; bytes gathered before an error are dropped below.
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0) {
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace

// Paths are UTF-8 (see db/win32/charset.h).
std::optional<FileStamp> dictionaryFileStamp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  FileStamp stamp;
  // Widened before the shift, because shifting a 32-bit DWORD by 32 is undefined; high 1 and low 5
  // give 4294967301.
  stamp.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // The raw FILETIME count, in units of 100 nanoseconds since 1601.
  stamp.modifiedSeconds = static_cast<int64_t>(
      (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) | info.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

// The UTF-8 password in the encoding the file stores its own in.
bool dictionaryPasswordOpens(const AccessHeader& header, std::string_view password) {
  const auto stored =
      header.version == kJet3 ? utf8ToCodePage(password, header.codePage) : utf8ToUtf16le(password);
  // A password that does not convert to the file's encoding counts as not matching.
  return stored && accessPasswordMatches(header, *stored);
}

std::optional<DictionaryContents> readDictionaryContents(const std::string& path,
                                                         std::string_view password) {
  const auto file = readFile(path);
  if (!file) return std::nullopt;
  const auto header = readAccessHeader(*file);
  if (!header || !dictionaryPasswordOpens(*header, password)) return std::nullopt;
  const unsigned codePage = header->codePage;
  // The converter is applied to table and column names too, which is why the names asked for are
  // GBK constants.
  const auto rows =
      readJetTextColumns(*file, *header, kTableName, {kKeyColumn, kValueColumn},
                         [codePage](const JetText& text) { return jetTextToGbk(text, codePage); });
  if (!rows) return std::nullopt;
  DictionaryContents contents{*header, {}};
  for (const auto& row : *rows) {
    // Values come in the order the columns were asked for: key, then value. A NULL key arrives as
    // empty text and is skipped as well.
    if (!row[0].empty()) contents.names.emplace(row[0], row[1]);
  }
  return contents;
}

}  // namespace cmdsql::db
