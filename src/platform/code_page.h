// Converting texts from one code page to another, with the platform's own tables (iconv on
// Linux, the code page functions on Windows).
//
// Code pages are numbered as Windows numbers them; kCodePageUtf16 is UTF-16LE.  A converter is
// made for one pair and used for many texts, so a table of many texts costs one set-up.
#ifndef CMDSQL_PLATFORM_CODE_PAGE_H_
#define CMDSQL_PLATFORM_CODE_PAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace cmdsql::platform {

inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageWestern = 1252;
inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr unsigned kCodePageUtf16 = 1200;

class CodePageConverter {
 public:
  CodePageConverter(unsigned from, unsigned to);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // The text in the target code page; nullopt when either code page is unknown, the text is
  // not valid in the source or a character has no form in the target (never a replacement).
  std::optional<std::string> convert(std::string_view text);

 private:
  // The platform's part: texts that are not plain ASCII on both sides.
  std::optional<std::string> convertWithTables(std::string_view text);

  unsigned from_;
  unsigned to_;
  void* handle_ = nullptr;  // the platform's, opened on first use
  bool opened_ = false;
};

// One text converted; for a single text, a converter of its own.
std::optional<std::string> convertCodePage(std::string_view text, unsigned from, unsigned to);

}  // namespace cmdsql::platform

#endif  // CMDSQL_PLATFORM_CODE_PAGE_H_
