// Code page conversion through iconv, whose names for the Windows code pages are "CP" and the
// number.
#include <iconv.h>

#include "platform/code_page.h"

namespace cmdsql::platform {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string iconvName(unsigned codePage) {
  switch (codePage) {
    case kCodePageUtf16:
      return "UTF-16LE";
    case 65001:
      return "UTF-8";
    default:
      return "CP" + std::to_string(codePage);
  }
}

}  // namespace

CodePageConverter::CodePageConverter(unsigned from, unsigned to) : from_(from), to_(to) {}

CodePageConverter::~CodePageConverter() {
  if (opened_ && handle_ != kNoConverter) iconv_close(static_cast<iconv_t>(handle_));
}

std::optional<std::string> CodePageConverter::convertWithTables(std::string_view text) {
  if (!opened_) {
    opened_ = true;
    // Code page 0 is no code page at all.
    handle_ = from_ == 0 || to_ == 0 ? kNoConverter
                                     : iconv_open(iconvName(to_).c_str(), iconvName(from_).c_str());
  }
  if (handle_ == kNoConverter) return std::nullopt;
  const auto cd = static_cast<iconv_t>(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each text
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outAt = out.data();
  std::size_t outLeft = out.size();
  if (iconv(cd, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
      iconv(cd, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace cmdsql::platform
