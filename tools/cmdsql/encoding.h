// Conversion between the terminal's texts and the library's GBK texts.
#ifndef CMDSQL_TOOLS_CMDSQL_ENCODING_H_
#define CMDSQL_TOOLS_CMDSQL_ENCODING_H_

#include <optional>
#include <string>
#include <string_view>

namespace cmdsql::tool {

enum class TerminalEncoding { Utf8, Gbk };

// "utf-8", "utf8" or "gbk", in any letter case; none for another name.
std::optional<TerminalEncoding> encodingNamed(std::string_view name);

// Where `terminalText` cannot become GBK: the first character that is no UTF-8 ("\xNN") or has
// no GBK form (the character itself); none when the whole text converts.
// A text that is no UTF-8 but reads as GBK says so, with the option that takes it.
std::optional<std::string> unconvertibleCharacter(std::string_view terminalText);

// For the GBK terminal encoding: why `text` cannot be passed on as GBK, or none.  That is a byte
// that begins no GBK character, or text that is UTF-8 with a character of three or four bytes
// (as a UTF-8 terminal types Chinese), which as GBK bytes would name other tables and store
// other values.  A GBK text of Chinese characters is hardly ever also such UTF-8.
std::optional<std::string> notGbkText(std::string_view text);

class TextCodec {
 public:
  explicit TextCodec(TerminalEncoding encoding) : encoding_(encoding) {}

  // The terminal's text as GBK; none when it is not valid UTF-8 or holds a character that GBK
  // cannot encode.  With the GBK terminal encoding the bytes pass unchanged.
  std::optional<std::string> toLibrary(std::string_view terminalText) const;

  // A GBK text for the terminal.  Bytes that are no GBK character are shown as \xNN, so a
  // broken text is visible and never garbles the terminal.  Unchanged for a GBK terminal.
  std::string toTerminal(std::string_view libraryText) const;

  TerminalEncoding encoding() const { return encoding_; }

 private:
  TerminalEncoding encoding_;
};

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_ENCODING_H_
