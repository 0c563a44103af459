/*
 * Runs RC4 over a buffer in place; encoding and decoding are the same call, so repeating it with
 * the same key restores the bytes.
 */
#include "dictionary/jet_format.h"

#include <array>
#include <utility>

namespace cmdsql::dictionary::jet {

void rc4(std::string_view key, char* data, std::size_t size) {
  std::array<uint8_t, 256> s;
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  // The key repeats over the 256 steps and must not be empty, because its length is the divisor.
  for (std::size_t i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<uint8_t>(key[i % key.size()])) & 0xff;
    std::swap(s[i], s[j]);
  }
  for (std::size_t n = 0, i = 0, j = 0; n < size; ++n) {
    i = (i + 1) & 0xff;
    j = (j + s[i]) & 0xff;
    std::swap(s[i], s[j]);
    data[n] = static_cast<char>(static_cast<uint8_t>(data[n]) ^ s[(s[i] + s[j]) & 0xff]);
  }
}

}  // namespace cmdsql::dictionary::jet
