// The byte classes of GBK texts, shared by the text primitives, the MySQL support component and
// the programs.
//
// A byte 0x81-0xFE followed by a byte 0x40-0xFE other than 0x7F is one two-byte character; every
// other byte (ASCII, 0x80, 0xFF, a lead byte at the very end or before an invalid second byte) is
// a character of its own.  The second byte of a character can look like ASCII ("{", "}", "\",
// "_", a letter), so a scan that looks for such bytes must step over whole characters.
//
// Header only, with no dependency beyond the standard library: the support component, a shared
// library of its own, includes it as well.
#ifndef CMDSQL_TEXT_GBK_BYTES_H_
#define CMDSQL_TEXT_GBK_BYTES_H_

#include <cstddef>
#include <string_view>

namespace cmdsql::gbk {

// A byte that begins a two-byte character when a valid second byte follows.
constexpr bool isLeadByte(unsigned char b) {
  return b >= 0x81 && b <= 0xFE;
}

// A byte that can be the second byte of a two-byte character.
constexpr bool isTrailByte(unsigned char b) {
  return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// True when the byte at `i` and the one after it form one two-byte character.
constexpr bool startsTwoByteCharacter(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && isLeadByte(static_cast<unsigned char>(text[i])) &&
         isTrailByte(static_cast<unsigned char>(text[i + 1]));
}

// The ASCII digits "0"-"9"; no locale is consulted.
constexpr bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// An ASCII capital letter made small; every other byte as it is.
constexpr char foldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace cmdsql::gbk

#endif  // CMDSQL_TEXT_GBK_BYTES_H_
