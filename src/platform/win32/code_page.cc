// Code page conversion with MultiByteToWideChar and WideCharToMultiByte, through UTF-16.
#include <windows.h>

#include "platform/code_page.h"
#include "platform/win32/wide.h"

namespace cmdsql::platform {
namespace {

// Gives none when the bytes are not valid text of `codePage`, so a bad byte never turns into a
// replacement character.
std::optional<std::wstring> toWide(std::string_view text, unsigned codePage) {
  if (codePage == kCodePageUtf16) {
    // UTF-16 units take two bytes each, so an odd count means a cut-off unit.
    if (text.size() % 2 != 0) return std::nullopt;
    std::wstring wide(text.size() / 2, L'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
      // The low byte comes first: the bytes 2D 4E give the unit 0x4E2D.
      wide[i] = static_cast<wchar_t>(static_cast<uint8_t>(text[2 * i]) |
                                     static_cast<uint8_t>(text[2 * i + 1]) << 8);
    }
    return wide;
  }
  // MultiByteToWideChar reports a length of zero as an error, so without this line empty text
  // would count as a failed conversion.
  if (text.empty()) return std::wstring();
  // With no output buffer the call only counts the units needed; the second call, with the same
  // flags and input, then fills exactly that many.
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      wide.data(), length);
  return wide;
}

std::optional<std::string> fromWide(std::wstring_view wide, unsigned codePage) {
  if (codePage == kCodePageUtf16) {
    std::string bytes;
    for (wchar_t unit : wide) {
      bytes += static_cast<char>(unit & 0xff);
      bytes += static_cast<char>((unit >> 8) & 0xff);
    }
    return bytes;
  }
  if (wide.empty()) return std::string();
  // UTF-8 takes no default-character arguments; for a code page, a character that it lacks
  // would become "?", which is a failure here.
  BOOL lossy = FALSE;
  BOOL* usedDefault = codePage == CP_UTF8 ? nullptr : &lossy;
  // Without WC_NO_BEST_FIT_CHARS a character the code page lacks could become a similar one with
  // `lossy` still FALSE. For UTF-8, WC_ERR_INVALID_CHARS makes an unpaired surrogate fail.
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                          nullptr, usedDefault);
  // The measuring call already sets `lossy`, so a loss is found before anything is allocated, and
  // the second call need not ask again.
  if (length <= 0 || lossy) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), text.data(),
                      length, nullptr, nullptr);
  return text;
}

}  // namespace

CodePageConverter::CodePageConverter(unsigned from, unsigned to) : from_(from), to_(to) {}

CodePageConverter::~CodePageConverter() = default;

std::optional<std::string> CodePageConverter::convertWithTables(std::string_view text) {
  // 0 (and 1 to 3) would name the system's own code pages, which vary from one machine to the next.
  if (from_ <= 3 || to_ <= 3) return std::nullopt;
  const auto wide = toWide(text, from_);
  return wide ? fromWide(*wide, to_) : std::nullopt;
}

std::wstring widen(std::string_view utf8) {
  return toWide(utf8, CP_UTF8).value_or(std::wstring());
}

// An unpaired surrogate anywhere in `wide` gives the empty text, which a caller cannot tell from
// empty input.
std::string narrow(std::wstring_view wide) {
  return fromWide(wide, CP_UTF8).value_or(std::string());
}

}  // namespace cmdsql::platform
