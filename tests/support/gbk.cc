/*
 * Converts text between UTF-8 and GBK through one iconv helper, throwing when a conversion cannot
 * be done.
 */
#include "support/gbk.h"

#include <iconv.h>

#include <stdexcept>

namespace cmdsql::test {
namespace {

std::string convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  // The extra room covers growth towards UTF-8: two Chinese characters take 4 bytes in GBK and 6
  // in UTF-8, and get 16 here.
  std::string out(text.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("text not convertible");
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string gbk(std::string_view utf8Text) {
  return convert(utf8Text, "GBK", "UTF-8");
}
std::string utf8(std::string_view gbkText) {
  return convert(gbkText, "UTF-8", "GBK");
}

}  // namespace cmdsql::test
