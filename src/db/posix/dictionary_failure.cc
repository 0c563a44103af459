#include "db/dictionary_failure.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "db/access_header.h"
#include "db/dictionary_reader.h"
#include "db/posix/charset.h"

namespace cmdsql::db {
namespace {

// The system's reason in the C locale's words, whatever locale the host set.
std::string systemReason(int error) {
  const char* text = strerrordesc_np(error);
  return text != nullptr ? text : "error " + std::to_string(error);
}

std::string why(const std::string& path, std::string_view password) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return systemReason(errno);
  if (S_ISDIR(info.st_mode)) return systemReason(EISDIR);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  std::ifstream in(path, std::ios::binary);
  if (!in) return systemReason(errno != 0 ? errno : EACCES);
  std::string firstBytes(4096, '\0');
  in.read(firstBytes.data(), static_cast<std::streamsize>(firstBytes.size()));
  firstBytes.resize(static_cast<std::size_t>(in.gcount()));
  const std::optional<AccessHeader> header = readAccessHeader(firstBytes);
  if (!header) return "not an Access file";
  if (!dictionaryPasswordOpens(*header, password)) return "wrong password";
  return "no table \xe5\x91\xbd\xe4\xbb\xa4\xe8\xa1\xa8 with the columns "
         "\xe4\xb8\xad\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0 and "
         "\xe8\x8b\xb1\xe6\x96\x87\xe5\x90\x8d\xe7\xa7\xb0 (or a damaged file)";
}

}  // namespace

std::string dictionaryFailure(const std::string& path, std::string_view password) {
  const std::string reason = why(path, password);
  // Paths are UTF-8 on this system, the reason is GBK like every text of the library; a path
  // GBK cannot hold is given in ASCII-safe form.
  const std::string text = path + ": " + reason;
  if (std::optional<std::string> converted = convertCharset(text, "UTF-8", "GBK")) {
    return *converted;
  }
  std::string escaped;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      escaped += c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      escaped += "\\x";
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace cmdsql::db
