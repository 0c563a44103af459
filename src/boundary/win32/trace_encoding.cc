/*
 * Converts by way of UTF-16 and appends to the output only after both steps succeed.
 */
#include "boundary/trace_encoding.h"

#include <windows.h>

namespace cmdsql::trace {

bool appendGbkCharacterAsUtf8(std::string_view character, std::string& out) {
  constexpr UINT kGbkCodePage = 936;
  wchar_t wide[2];
  // Without MB_ERR_INVALID_CHARS, invalid bytes would become a default character instead of
  // returning 0.
  int wideLength = MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, character.data(),
                                       static_cast<int>(character.size()), wide, 2);
  if (wideLength <= 0) return false;
  // Two UTF-16 units need at most 6 bytes of UTF-8.
  char output[8];
  int length =
      WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, output, sizeof output, nullptr, nullptr);
  if (length <= 0) return false;
  out.append(output, static_cast<size_t>(length));
  return true;
}

}  // namespace cmdsql::trace
