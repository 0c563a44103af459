/*
 * Translates text between UTF-8 and GBK with iconv and says in words why a text cannot be
 * translated. Both directions use one converter class that hands back the unconverted tail, and
 * its callers take an empty tail for success. Conversion for the library gives up at the first
 * failure, while output for the terminal escapes the failing byte and goes on behind it. Each
 * direction has one shared descriptor that every conversion changes, so two threads must not
 * convert the same way at once.
 */
#include "encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace cmdsql::tool {
namespace {

// One conversion descriptor per direction, opened on first use for the life of the program.
class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~Converter() {
    if (usable()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure as -1, not as null.
  bool usable() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of `in` as it can, appending to `out`; the bytes left over begin with the
  // first one that could not be converted.
  std::string_view convert(std::string_view in, std::string& out) const {
    // Puts the shared descriptor back into its initial state, so that a text abandoned halfway
    // cannot affect this one.
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    char* input = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* output = buffer;
      size_t outLeft = sizeof buffer;
      const size_t done = iconv(descriptor_, &input, &inLeft, &output, &outLeft);
      out.append(buffer, sizeof buffer - outLeft);
      // E2BIG only means that `buffer` is full: iconv has already advanced `input`, and the next
      // round goes on from there. Any other error, an invalid or a cut-off character, leaves
      // `input` at that character.
      if (done == static_cast<size_t>(-1) && errno != E2BIG) break;
    }
    return std::string_view(input, inLeft);
  }

 private:
  iconv_t descriptor_;
};

const Converter& utf8ToGbk() {
  static const Converter converter("GBK", "UTF-8");
  return converter;
}

const Converter& gbkToUtf8() {
  static const Converter converter("UTF-8", "GBK");
  return converter;
}

// Zero for a byte that cannot begin a character: 0x80 to 0xC1, and 0xF5 upwards.
int utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::optional<TerminalEncoding> encodingNamed(std::string_view name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "gbk") return TerminalEncoding::Gbk;
  if (lower == "utf-8" || lower == "utf8") return TerminalEncoding::Utf8;
  return std::nullopt;
}

std::optional<std::string> unconvertibleCharacter(std::string_view terminalText) {
  std::size_t i = 0;
  while (i < terminalText.size()) {
    const auto lead = static_cast<unsigned char>(terminalText[i]);
    const auto length = static_cast<std::size_t>(utf8Length(lead));
    // The length test comes first so that the loop below cannot read past the end of a cut-off
    // character.
    bool complete = length > 0 && i + length <= terminalText.size();
    for (std::size_t k = 1; complete && k < length; ++k) {
      complete = (static_cast<unsigned char>(terminalText[i + k]) & 0xC0) == 0x80;
    }
    if (!complete) {
      char escaped[48];
      std::snprintf(escaped, sizeof escaped, "the text is not valid UTF-8 (byte \\x%02x)", lead);
      std::string message(escaped);
      std::string asUtf8;
      // The whole text is tried, not just the part from the bad byte on. D6 D0 fails above because
      // D0 is no continuation byte, but it converts as one GBK character, so the hint is added.
      if (gbkToUtf8().usable() && gbkToUtf8().convert(terminalText, asUtf8).empty()) {
        message += "; it reads as GBK: give --encoding gbk";
      }
      return message;
    }
    const std::string_view character = terminalText.substr(i, length);
    std::string out;
    if (!utf8ToGbk().usable() || !utf8ToGbk().convert(character, out).empty()) {
      return "the text holds \"" + std::string(character) + "\", which GBK cannot encode";
    }
    i += length;
  }
  return std::nullopt;
}

std::optional<std::string> notGbkText(std::string_view text) {
  bool valid = true;
  bool wideCharacter = false;
  for (std::size_t i = 0; valid && i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto length = static_cast<std::size_t>(utf8Length(lead));
    valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    // Two-byte sequences do not count, since the same bytes can be an ordinary GBK pair; E4 BD A0
    // has length 3 and does.
    wideCharacter = wideCharacter || length >= 3;
    i += length;
  }
  if (valid && wideCharacter) {
    return "the text is UTF-8, not GBK as --encoding gbk says: leave out --encoding gbk on a "
           "UTF-8 terminal";
  }
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // A lead byte at the very end gets trail 0, which the range test below refuses.
    const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (lead == 0x80 || lead == 0xFF || trail < 0x40 || trail == 0x7F || trail == 0xFF) {
      char escaped[40];
      std::snprintf(escaped, sizeof escaped, "the text is not valid GBK (byte \\x%02x)", lead);
      return std::string(escaped);
    }
    i += 2;
  }
  return std::nullopt;
}

std::optional<std::string> TextCodec::toLibrary(std::string_view terminalText) const {
  if (encoding_ == TerminalEncoding::Gbk) return std::string(terminalText);
  if (!utf8ToGbk().usable()) return std::nullopt;
  std::string out;
  if (!utf8ToGbk().convert(terminalText, out).empty()) return std::nullopt;
  return out;
}

std::string TextCodec::toTerminal(std::string_view libraryText) const {
  if (encoding_ == TerminalEncoding::Gbk) return std::string(libraryText);
  std::string out;
  std::string_view rest = libraryText;
  // Each round appends what converts and then escapes one byte, so the loop ends even without a
  // usable converter, when every byte is escaped. 41 FF 42 becomes A, \xff, B.
  while (!rest.empty()) {
    rest = gbkToUtf8().usable() ? gbkToUtf8().convert(rest, out) : rest;
    if (rest.empty()) break;
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(rest[0]));
    out += escaped;
    rest.remove_prefix(1);
  }
  return out;
}

}  // namespace cmdsql::tool
