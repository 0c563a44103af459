/*
 * Converts a whole text in one iconv call, into a buffer sized beforehand, and gives either the
 * complete result or none.
 */
#include "db/posix/charset.h"

#include <iconv.h>

namespace cmdsql::db {

std::optional<std::string> convertCharset(std::string_view text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A two-byte GBK character becomes three UTF-8 bytes, well within the 16 reserved here.
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace cmdsql::db
