/*
 * Converts one two-byte GBK character to UTF-8 through an iconv descriptor shared by all calls; on
 * failure it returns false and leaves the output text untouched.
 */
#include "boundary/trace_encoding.h"

#include <iconv.h>

namespace cmdsql::trace {
namespace {

// Opened on the first character the trace converts and closed when the library is unloaded.
struct Converter {
  iconv_t handle = iconv_open("UTF-8", "GBK");
  ~Converter() {
    if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
  }
};

}  // namespace

bool appendGbkCharacterAsUtf8(std::string_view character, std::string& out) {
  static Converter converterHolder;
  const iconv_t converter = converterHolder.handle;
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char input[2];
  if (character.size() != sizeof input) return false;
  input[0] = character[0];
  input[1] = character[1];
  char output[8];
  char* in = input;
  char* outPointer = output;
  size_t inLeft = sizeof input;
  size_t outLeft = sizeof output;
  // Returns the shared descriptor to its initial state, so an earlier failed character cannot
  // affect this one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
      inLeft != 0) {
    return false;
  }
  // outLeft counts the unused bytes: a three-byte character leaves 5 of 8, so 3 are appended.
  out.append(output, sizeof output - outLeft);
  return true;
}

}  // namespace cmdsql::trace
