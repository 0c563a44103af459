#include "text/text.h"

#include <charconv>
#include <cmath>

#include "text/gbk_bytes.h"

namespace cmdsql {
namespace {

using gbk::isLeadByte;
using gbk::isTrailByte;

unsigned char byteAt(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

// The first character boundary at or after byte index i.  GBK cannot be decoded backwards in
// general, so decoding restarts after the last byte before i that cannot begin a two-byte
// character, and therefore ends one (any byte outside 0x81-0xFE: ASCII, 0x80, 0xFF), or from the
// start.  In command texts such a byte is always near; only a long run of Chinese characters
// makes this walk long, which is why the searches below step from a known boundary instead.
std::size_t alignForward(std::string_view text, std::size_t i) {
  if (i == 0 || i >= text.size()) return i;
  // The usual cases, decided by one byte: a byte that is never a second byte starts a character,
  // and so does the byte after one that cannot begin a two-byte character.
  if (!isTrailByte(byteAt(text, i)) || !isLeadByte(byteAt(text, i - 1))) return i;
  std::size_t k = i;
  while (k > 0 && isLeadByte(byteAt(text, k - 1))) --k;
  while (k < i) k += characterLength(text, k);
  return k;
}

// The first character boundary at or after byte index target, given boundary, a character
// boundary at or before it.  Bytes 0x81-0xFE that follow a boundary pair up into characters, so
// only the run of such bytes just before target is looked at, and its length decides.
std::size_t stepToBoundary(std::string_view text, std::size_t boundary, std::size_t target) {
  if (target >= text.size()) return target;
  std::size_t k = target;
  while (k > boundary && isLeadByte(byteAt(text, k - 1))) --k;
  // k is a boundary: `boundary` itself, or the byte after one that cannot begin a character.
  if ((target - k) % 2 == 0) return target;
  // The run leaves a lead byte at target - 1, which takes target as its second byte if it can.
  return isTrailByte(byteAt(text, target)) ? target + 1 : target;
}

bool hasAsciiLetter(std::string_view text) {
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  }
  return false;
}

char foldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when sub matches text at byte index i.  With ignoreCase, only ASCII letters that stand as
// characters of their own fold: the second byte of a two-byte character is compared exactly.
bool matchesAt(std::string_view text, std::size_t i, std::string_view sub, bool ignoreCase) {
  if (sub.size() > text.size() - i) return false;
  if (!ignoreCase) return text.compare(i, sub.size(), sub) == 0;
  std::size_t k = 0;
  while (k < sub.size()) {
    int len = characterLength(sub, k);
    if (len == 2) {
      if (text[i + k] != sub[k] || text[i + k + 1] != sub[k + 1]) return false;
    } else if (foldAscii(text[i + k]) != foldAscii(sub[k])) {
      return false;
    }
    k += len;
  }
  return true;
}

// Byte index of the first match of sub at a character boundary at or after index i, which must
// itself be a character boundary, or npos.  Linear in the length of the text: the boundaries
// are decoded forward from i as the search goes, never again from the start.
std::size_t findFromBoundary(std::string_view text, std::string_view sub, std::size_t i,
                             bool ignoreCase) {
  if (i > text.size()) return std::string_view::npos;
  // Without ASCII letters in sub, ignoring case changes nothing, and the exact search is faster.
  if (ignoreCase && !hasAsciiLetter(sub)) ignoreCase = false;
  if (sub.empty()) return i;
  while (i + sub.size() <= text.size()) {
    if (!ignoreCase) {
      // A byte-exact search jumps over stretches that cannot match.
      std::size_t hit = text.find(sub, i);
      if (hit == std::string_view::npos) return hit;
      // Most hits are decided by the bytes at and before them; only a hit that may be the second
      // byte of a character is decoded forward from the last known boundary.
      if (hit == i || !isTrailByte(byteAt(text, hit)) || !isLeadByte(byteAt(text, hit - 1))) {
        return hit;
      }
      i = stepToBoundary(text, i, hit);
      if (i == hit) return hit;
      continue;
    }
    // Ignoring case: the candidates are the places of the first byte in either case, found by a
    // byte search as above, each then placed on a boundary and compared whole.
    const char first = sub[0];
    const char other = foldAscii(first) != first        ? foldAscii(first)
                       : (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A')
                                                        : first;
    const char pair[2] = {first, other};
    std::size_t hit =
        other == first ? text.find(first, i) : text.find_first_of(std::string_view(pair, 2), i);
    if (hit == std::string_view::npos || hit + sub.size() > text.size()) {
      return std::string_view::npos;
    }
    if (hit != i && isTrailByte(byteAt(text, hit)) && isLeadByte(byteAt(text, hit - 1))) {
      i = stepToBoundary(text, i, hit);
      if (i != hit) continue;
    }
    if (matchesAt(text, hit, sub, true)) return hit;
    i = hit + static_cast<std::size_t>(characterLength(text, hit));
  }
  return std::string_view::npos;
}

// Byte index of the first match of sub at a character boundary at or after index from, or npos.
std::size_t findFrom(std::string_view text, std::string_view sub, std::size_t from,
                     bool ignoreCase) {
  if (from > text.size()) return std::string_view::npos;
  return findFromBoundary(text, sub, alignForward(text, from), ignoreCase);
}

}  // namespace

int characterLength(std::string_view text, std::size_t i) {
  if (i + 1 < text.size() && isLeadByte(byteAt(text, i)) && isTrailByte(byteAt(text, i + 1))) {
    return 2;
  }
  return 1;
}

std::size_t boundaryFrom(std::string_view text, std::size_t boundary, std::size_t target) {
  return stepToBoundary(text, boundary, target);
}

bool isCharacterStart(std::string_view text, std::size_t i) {
  return alignForward(text, i) == i;
}

int textLength(std::string_view text) {
  return static_cast<int>(text.size());
}

std::string leftText(std::string_view text, int64_t n) {
  if (n <= 0) return std::string();
  return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string rightText(std::string_view text, int64_t n) {
  if (n <= 0) return std::string();
  if (static_cast<uint64_t>(n) >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<std::size_t>(n)));
}

std::string midText(std::string_view text, int64_t start, int64_t n) {
  if (start < 1) {
    n -= 1 - start;
    start = 1;
  }
  if (n <= 0 || static_cast<uint64_t>(start) > text.size()) return std::string();
  return std::string(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

int findText(std::string_view text, std::string_view sub, int64_t start, bool ignoreCase) {
  if (start < 1) start = 1;
  if (static_cast<uint64_t>(start - 1) > text.size()) return -1;
  std::size_t hit = findFrom(text, sub, static_cast<std::size_t>(start - 1), ignoreCase);
  return hit == std::string_view::npos ? -1 : static_cast<int>(hit + 1);
}

int findLastText(std::string_view text, std::string_view sub, bool ignoreCase) {
  if (sub.size() > text.size()) return -1;
  if (ignoreCase && !hasAsciiLetter(sub)) ignoreCase = false;
  // Search backwards; accept the first hit that stands on a character boundary.  Only the run of
  // lead bytes just before a hit is decoded to tell, so a search that finds its text near the end
  // stays short however long the text is.
  for (std::size_t from = text.size() - sub.size();;) {
    std::size_t hit = std::string_view::npos;
    if (!ignoreCase) {
      hit = text.rfind(sub, from);
    } else {
      for (std::size_t i = from + 1; i-- > 0;) {
        if (matchesAt(text, i, sub, true)) {
          hit = i;
          break;
        }
      }
    }
    if (hit == std::string_view::npos) return -1;
    if (alignForward(text, hit) == hit) return static_cast<int>(hit + 1);
    if (hit == 0) return -1;
    from = hit - 1;
  }
}

double textToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::size_t begin = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && gbk::isAsciiDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && gbk::isAsciiDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && gbk::isAsciiDigit(text[j])) {
      while (j < text.size() && gbk::isAsciiDigit(text[j])) ++j;
      i = j;
    }
  }
  // from_chars takes no "+" sign; it reads the same digits locale-independently otherwise.
  const char* first = text.data() + begin;
  const char* last = text.data() + i;
  bool negative = false;
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  double value = 0.0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || !std::isfinite(value)) return 0.0;
  return negative ? -value : value;
}

std::string numberToText(int64_t value) {
  return std::to_string(value);
}

std::string numberToText(double value) {
  if (!std::isfinite(value)) return "0";
  if (value == 0.0) return "0";  // also -0.0, which MySQL would read back as 0 anyway
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    return std::to_string(static_cast<int64_t>(value));
  }
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string trimSpaces(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string();
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

std::string removeSpaces(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c != ' ') result.push_back(c);
  }
  return result;
}

std::string replaceText(std::string_view text, std::string_view sub, std::string_view replacement,
                        int64_t start, int64_t count, bool ignoreCase) {
  if (sub.empty() || count == 0) return std::string(text);
  if (start < 1) start = 1;
  if (static_cast<uint64_t>(start - 1) > text.size()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  std::size_t i = alignForward(text, static_cast<std::size_t>(start - 1));
  int64_t done = 0;
  while (count < 0 || done < count) {
    std::size_t hit = findFromBoundary(text, sub, i, ignoreCase);
    if (hit == std::string_view::npos) break;
    result.append(text.substr(copied, hit - copied));
    result.append(replacement);
    copied = hit + sub.size();
    i = stepToBoundary(text, hit, copied);
    ++done;
  }
  result.append(text.substr(copied));
  return result;
}

int compareTextNoCase(std::string_view a, std::string_view b) {
  std::size_t k = 0;
  while (k < a.size() && k < b.size()) {
    int len = characterLength(a, k);
    if (len != characterLength(b, k)) return a[k] < b[k] ? -1 : 1;
    if (len == 2) {
      if (a.compare(k, 2, b.substr(k, 2)) != 0) return a.compare(k, 2, b.substr(k, 2));
    } else if (foldAscii(a[k]) != foldAscii(b[k])) {
      return foldAscii(a[k]) < foldAscii(b[k]) ? -1 : 1;
    }
    k += len;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

TextList splitText(std::string_view text, std::string_view delimiter) {
  TextList pieces;
  if (text.empty()) return pieces;
  if (delimiter.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t begin = 0;
  std::size_t boundary = 0;
  while (true) {
    std::size_t hit = findFromBoundary(text, delimiter, boundary, false);
    if (hit == std::string_view::npos) break;
    pieces.emplace_back(text.substr(begin, hit - begin));
    begin = hit + delimiter.size();
    boundary = stepToBoundary(text, hit, begin);
  }
  pieces.emplace_back(text.substr(begin));
  return pieces;
}

}  // namespace cmdsql
