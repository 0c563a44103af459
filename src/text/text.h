// Text and list primitives.
//
// Texts are GBK byte strings held in std::string.  Lengths and positions count bytes, positions
// are 1-based, and a search that finds nothing yields -1.  Every primitive returns a new value
// and leaves its arguments alone.
//
// Searches, replacements and the case-insensitive comparison work on whole GBK characters: a
// match never begins inside a two-byte character, and only ASCII letters that stand as
// characters of their own fold case.  The second byte of a Chinese character can be "}", "_",
// "`" or "\", so a plain byte search would find such bytes inside names.  A byte 0x81-0xFE
// followed by a byte 0x40-0xFE other than 0x7F is one character; every other byte (ASCII, 0x80,
// 0xFF, a lead byte at the very end or before an invalid second byte) is a character of its own.
//
// Choices for arguments outside the usual range:
// - findText: a start below 1 (callers pass -1 and 0 after a failed search) searches from
//   position 1; a start beyond the end finds nothing.  A start inside a two-byte character moves
//   to the next character.  The empty sub is found at the start position.
// - midText: a start below 1 counts the missing positions against n (as if the text had bytes
//   there that are cut away); n <= 0 or a start beyond the end gives the empty text.
// - splitText: the empty text gives no pieces at all; otherwise empty pieces between adjacent
//   delimiters and at either end are kept, so "a,,b" gives three pieces.
// - Spaces for trimSpaces and removeSpaces are the ASCII space only.
// - textToNumber reads the longest leading decimal number (after leading spaces: optional sign,
//   digits, optional fraction, optional exponent); a text that does not begin with one is 0, as is
//   a number outside the range of a 64-bit real.
// - numberToText writes an integral real of magnitude below 1e15 as plain digits and any other
//   real in the shortest form that reads back as the same double ("12.5", "1e+20", "-1e-06");
//   MySQL reads each as a numeric literal.
// - replaceText is byte-exact unless asked to ignore case, as findText is: variable and field
//   references and function names are replaced only where they are written exactly so ("a" and
//   "A" are two fields).  The markers "&I&" and "&U&" are removed ignoring case (on whole
//   characters, as findText with ignoreCase matches), since the classifier accepts their kind
//   letter in either case.
#ifndef CMDSQL_TEXT_TEXT_H_
#define CMDSQL_TEXT_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cmdsql {

// A list of texts numbered from 1 by its callers; item N is at index N - 1.
using TextList = std::vector<std::string>;

// The text a host pointer stands for: a null pointer is the empty text.
inline std::string_view hostText(const char* text) {
  return text == nullptr ? std::string_view() : std::string_view(text);
}

// Number of bytes of the GBK character that begins at byte index i (0-based): 1 or 2.
int characterLength(std::string_view text, std::size_t i);

// Whether byte index i (0-based) begins a character: false for the second byte of a two-byte
// character, which may be "{", "}", "_", "`" or the backslash.
bool isCharacterStart(std::string_view text, std::size_t i);

// The first character boundary at or after byte index `target`, given `boundary`, a character
// boundary at or before it; only the run of bytes 0x81-0xFE just before `target` is looked at.
std::size_t boundaryFrom(std::string_view text, std::size_t boundary, std::size_t target);

int textLength(std::string_view text);
std::string leftText(std::string_view text, int64_t n);
std::string rightText(std::string_view text, int64_t n);
std::string midText(std::string_view text, int64_t start, int64_t n);

int findText(std::string_view text, std::string_view sub, int64_t start = 1,
             bool ignoreCase = false);
int findLastText(std::string_view text, std::string_view sub, bool ignoreCase = false);

double textToNumber(std::string_view text);
inline double textToNumber(int64_t value) {
  return static_cast<double>(value);
}
std::string numberToText(double value);
std::string numberToText(int64_t value);
inline std::string numberToText(int value) {
  return numberToText(static_cast<int64_t>(value));
}

std::string trimSpaces(std::string_view text);
std::string removeSpaces(std::string_view text);

// Replaces the occurrences of sub that begin at or after start, left to right and without
// overlap, up to count of them (count < 0: all).  A replacement is never searched again.  With
// ignoreCase, ASCII letters that stand as characters of their own match regardless of case.
std::string replaceText(std::string_view text, std::string_view sub,
                        std::string_view replacement = {}, int64_t start = 1, int64_t count = -1,
                        bool ignoreCase = false);

// 0 when equal with ASCII letters compared regardless of case, non-zero otherwise.
int compareTextNoCase(std::string_view a, std::string_view b);
inline bool textEquals(std::string_view a, std::string_view b) {
  return a == b;
}

TextList splitText(std::string_view text, std::string_view delimiter);

// Bytes are held in a std::string as well (any byte value, embedded zeros included).
inline int byteLength(std::string_view bytes) {
  return static_cast<int>(bytes.size());
}

template <typename... Texts>
std::string concatTexts(const Texts&... texts) {
  std::string result;
  result.reserve((std::string_view(texts).size() + ...));
  (result.append(std::string_view(texts)), ...);
  return result;
}

}  // namespace cmdsql

#endif  // CMDSQL_TEXT_TEXT_H_
