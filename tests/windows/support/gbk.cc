// GBK conversion for the Windows test programs, with the code page functions (code page 936).
#include <windows.h>

#include <stdexcept>

#include "support/gbk.h"

namespace cmdsql::test {
namespace {

// Converts by way of UTF-16, measuring each step with a null buffer before filling one of exactly
// that size.
std::string convert(std::string_view text, UINT from, UINT to) {
  // A zero length makes MultiByteToWideChar fail, so empty text would otherwise throw below.
  if (text.empty()) return std::string();
  // With MB_ERR_INVALID_CHARS, bytes malformed in the source code page give 0 and so throw.
  const int wideLength = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0);
  if (wideLength <= 0) throw std::runtime_error("text not convertible");
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), wideLength);
  // Unlike the first step, a character that the target code page lacks is replaced, not reported.
  const int length =
      WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) throw std::runtime_error("text not convertible");
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wideLength, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace

// "密码" goes from 6 UTF-8 bytes through 2 UTF-16 units to 4 GBK bytes.
std::string gbk(std::string_view utf8Text) {
  return convert(utf8Text, CP_UTF8, 936);
}
std::string utf8(std::string_view gbkText) {
  return convert(gbkText, 936, CP_UTF8);
}

}  // namespace cmdsql::test
