/*
 * Converts texts between code pages by way of UTF-16. toWide decodes and fromWide encodes, both
 * strictly, so a text that does not fit gives nullopt rather than replaced characters. The public
 * functions chain these two or handle the UTF-16 bytes themselves; widen and narrow turn a failure
 * into an empty text.
 */
#include "db/win32/charset.h"

#include <windows.h>

namespace cmdsql::db {
namespace {

constexpr unsigned kGbk = 936;

std::optional<std::wstring> toWide(std::string_view text, unsigned codePage) {
  // The API reports a zero length as an error, so an empty text is answered before the call.
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

std::optional<std::string> fromWide(std::wstring_view wide, unsigned codePage) {
  if (wide.empty()) return std::string();
  // UTF-8 takes no default-character arguments; for a code page, a character that it lacks
  // would become "?", which is a failure here.
  BOOL lossy = FALSE;
  BOOL* usedDefault = codePage == CP_UTF8 ? nullptr : &lossy;
  // Without WC_NO_BEST_FIT_CHARS a similar character could stand in for a missing one and leave
  // lossy unset.
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                          nullptr, usedDefault);
  if (length <= 0 || lossy) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  // The measuring call has already settled lossy, so this one only fills the buffer.
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(),
                      length, nullptr, nullptr);
  return text;
}

}  // namespace

std::optional<std::string> jetTextToGbk(const JetText& text, unsigned codePage) {
  if (!text.utf16) {
    // Text already in GBK is returned byte for byte, without a validity check.
    if (codePage == kGbk) return text.bytes;
    const auto wide = toWide(text.bytes, codePage);
    return wide ? fromWide(*wide, kGbk) : std::nullopt;
  }
  std::wstring wide(text.bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // Low byte first: the bytes 2D 4E give the unit 0x4E2D.
    wide[i] = static_cast<wchar_t>(static_cast<uint8_t>(text.bytes[2 * i]) |
                                   static_cast<uint8_t>(text.bytes[2 * i + 1]) << 8);
  }
  return fromWide(wide, kGbk);
}

// An empty result means either empty input or invalid UTF-8; callers cannot tell which.
std::wstring widen(std::string_view utf8) {
  return toWide(utf8, CP_UTF8).value_or(std::wstring());
}

std::string narrow(std::wstring_view wide) {
  return fromWide(wide, CP_UTF8).value_or(std::string());
}

std::optional<std::string> utf8ToUtf16le(std::string_view utf8) {
  const auto wide = toWide(utf8, CP_UTF8);
  if (!wide) return std::nullopt;
  std::string bytes;
  for (wchar_t unit : *wide) {
    bytes += static_cast<char>(unit & 0xff);
    bytes += static_cast<char>((unit >> 8) & 0xff);
  }
  return bytes;
}

std::optional<std::string> utf8ToCodePage(std::string_view utf8, unsigned codePage) {
  const auto wide = toWide(utf8, CP_UTF8);
  return wide ? fromWide(*wide, codePage) : std::nullopt;
}

}  // namespace cmdsql::db
