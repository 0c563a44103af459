/*
 * Finds the reason after the fact by repeating the steps of an open one at a time, from the file's
 * status to the reading of its table, and stopping at the first that fails. The order matters,
 * since each message takes the earlier checks as passed. The text is put together in UTF-8 and
 * turned into GBK once, at the end.
 */
#include "dictionary/open_failure.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "dictionary/access_file.h"
#include "dictionary/code_page.h"
#include "dictionary/settings.h"

namespace cmdsql::dictionary {
namespace {

constexpr const char* kTableUtf8 = "\xe5\x91\xbd\xe4\xbb\xa4\xe8\xa1\xa8";  // 命令表 (UTF-8)
constexpr const char* kKeyColumnUtf8 = "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";
constexpr const char* kValueColumnUtf8 = "\xe8\x8b\xb1\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0";

// The reason in UTF-8.
std::string why(const std::string& path, std::string_view password) {
  // Built from char8_t so that the path is taken as UTF-8 and not in the system's narrow encoding.
  const std::filesystem::path file(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (error) return error.message();
  if (std::filesystem::is_directory(status)) {
    return std::make_error_code(std::errc::is_a_directory).message();
  }
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  std::string problem;
  const std::optional<AccessFile> access = AccessFile::open(path, &problem);
  if (!access) return problem.empty() ? "not an Access file this reader reads" : problem;
  const AccessReadOptions options = dictionaryReadOptions(kCodePageUtf8);
  if (!access->passwordOpens(password, options)) return "wrong password";
  if (!access->readColumns(kTableUtf8, {kKeyColumnUtf8, kValueColumnUtf8}, options, &problem)) {
    return problem.empty() ? std::string("no table ") + kTableUtf8 + " with the columns " +
                                 kKeyColumnUtf8 + " and " + kValueColumnUtf8
                           : problem;
  }
  // Reached by elimination: the reading above asked for UTF-8 and succeeded, which leaves the
  // conversion to GBK.
  return "a text of the table has no GBK form";
}

}  // namespace

std::string dictionaryOpenFailure(const std::string& path, std::string_view password) {
  const std::string text = path + ": " + why(path, password);
  if (std::optional<std::string> converted = convertCodePage(text, kCodePageUtf8, kCodePageGbk)) {
    return *converted;
  }
  // A path that GBK cannot hold is given with its bytes above ASCII escaped.
  static const char kHex[] = "0123456789abcdef";
  // Bytes below 0x80 stay as they are; 0xE5 becomes the four characters \xe5, its high half 14
  // picking "e" and its low half 5 picking "5".
  std::string escaped;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
    } else {
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace cmdsql::dictionary
