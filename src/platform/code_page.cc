// The part of the conversion both platforms share: ASCII, which most texts of a dictionary are,
// is the same in every code page the reader meets, so it is copied without the tables.
#include "platform/code_page.h"

#include <algorithm>

namespace cmdsql::platform {
namespace {

// Code pages in which the bytes 0x00-0x7F are ASCII and never part of a longer character.
bool asciiCompatible(unsigned codePage) {
  switch (codePage) {
    case 874:
    case 936:
    case 949:
    case 950:
    case 65001:
      return true;
    default:
      return codePage >= 1250 && codePage <= 1258;
  }
}

bool plainAscii(std::string_view text, unsigned codePage) {
  if (codePage == kCodePageUtf16) {
    if (text.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
      if (static_cast<uint8_t>(text[i]) >= 0x80 || text[i + 1] != '\0') return false;
    }
    return true;
  }
  return asciiCompatible(codePage) && std::all_of(text.begin(), text.end(), [](char c) {
           return static_cast<uint8_t>(c) < 0x80;
         });
}

}  // namespace

std::optional<std::string> CodePageConverter::convert(std::string_view text) {
  if (plainAscii(text, from_) && (to_ == kCodePageUtf16 || asciiCompatible(to_))) {
    const bool wideIn = from_ == kCodePageUtf16;
    const bool wideOut = to_ == kCodePageUtf16;
    if (wideIn == wideOut) return std::string(text);
    std::string out;
    if (wideIn) {
      for (std::size_t i = 0; i < text.size(); i += 2) out += text[i];
    } else {
      for (char c : text) {
        out += c;
        out += '\0';
      }
    }
    return out;
  }
  return convertWithTables(text);
}

std::optional<std::string> convertCodePage(std::string_view text, unsigned from, unsigned to) {
  CodePageConverter converter(from, to);
  return converter.convert(text);
}

}  // namespace cmdsql::platform
