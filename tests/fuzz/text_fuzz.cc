// The text primitives on arbitrary bytes: no crash, and the rules every caller relies on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/text.h"

using namespace cmdsql;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte cuts the input into a text and a sub text.
  std::size_t cut = data[0] % size;
  std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The cut is at most size - 1, the length of all, so neither substr can throw. With size 5 and
  // first byte 7 the cut is 2: two bytes of text, two of sub.
  std::string_view text = all.substr(0, cut);
  std::string_view sub = all.substr(cut);
  if (sub.size() > 4) sub = sub.substr(0, 4);
  // Read as signed, so negative starts occur too: 0xFF gives -1.
  int64_t start = static_cast<int8_t>(data[0]);

  int found = findText(text, sub, start, data[0] & 1);
  if (found != -1 && !sub.empty()) {
    if (found < 1 || found + sub.size() - 1 > text.size()) std::abort();
    // Bytes are compared only for the exact search, since the other mode may match different
    // letter case.
    if (!(data[0] & 1) && text.substr(found - 1, sub.size()) != sub) std::abort();
  }
  int last = findLastText(text, sub, data[0] & 2);
  if (last != -1 && (last < 1 || static_cast<std::size_t>(last) > text.size() + 1)) std::abort();

  std::string replaced = replaceText(text, sub, "#", start, data[0] % 3 - 1);
  // The count passed above is -1, 0 or 1; whichever it is, a sub that occurs nowhere must leave
  // the text unchanged.
  if (!sub.empty() && findText(text, sub, 1, true) == -1 && replaced != text) std::abort();
  TextList pieces = splitText(text, sub.empty() ? std::string_view(",") : sub);
  // Only an empty text gives no pieces.
  if (text.empty() != pieces.empty()) std::abort();

  (void)midText(text, start, static_cast<int8_t>(data[size - 1]));
  (void)leftText(text, start);
  (void)rightText(text, start);
  (void)compareTextNoCase(text, sub);
  (void)trimSpaces(text);
  double number = textToNumber(text);
  // NaN differs from itself, so it would abort here as well.
  if (textToNumber(numberToText(number)) != number) std::abort();
  return 0;
}
