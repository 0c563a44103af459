/*
 * Reads and replaces whole files, splits tab-separated text into entries, escapes a row for
 * printing and finds characters that GBK lacks. sequenceLength is a strict UTF-8 decoder on which
 * both parseTsv, through isUtf8, and characterWithoutGbk step through a text. Failures come back
 * as an empty or false result with the reason in an output argument. No state is kept between
 * calls.
 */
#include "entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/code_page.h"

namespace cmdsql::dict {
namespace {

// The length of the UTF-8 sequence at `at`, 0 when there is none (overlong forms, surrogates
// and values over U+10FFFF included).
std::size_t sequenceLength(std::string_view text, std::size_t at, uint32_t* codePoint = nullptr) {
  // `at` must lie inside the text, because the lead byte is read before any length check; the
  // loops of both callers see to that.
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[at + i]); };
  const uint8_t lead = byte(0);
  std::size_t length;
  uint32_t value;
  if (lead < 0x80) {
    length = 1, value = lead;
  } else if (lead >= 0xc2 && lead < 0xe0) {
    length = 2, value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead < 0xf0) {
    length = 3, value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead < 0xf5) {
    length = 4, value = lead & 0x07;
  } else {
    // Continuation bytes, the leads C0 and C1, which could only begin overlong forms, and F5
    // upwards, which would pass U+10FFFF.
    return 0;
  }
  // Has to come before the loop, which reads the following bytes unchecked.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: E4 B8 AD goes from 4 to 0x138 to 0x4E2D.
    value = value << 6 | (byte(i) & 0x3f);
  }
  // Indexed by length, the smallest value that needs so many bytes. E0 9F BF decodes to 0x7FF,
  // below 0x800, and is refused.
  constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10ffff || (value >= 0xd800 && value < 0xe000)) {
    return 0;
  }
  if (codePoint != nullptr) *codePoint = value;
  return length;
}

bool isUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Call it straight after the failing call, before another one can change errno.
std::string reason() {
  return std::strerror(errno);
}

}  // namespace

std::optional<std::string> readFile(const std::string& path, std::string& error) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    error = reason();
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
  // Taken before close, which may set errno itself.
  if (got < 0) error = reason();
  close(file);
  if (got < 0) return std::nullopt;
  return bytes;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  // In the same directory as the target, because rename cannot move a file to another file system.
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    error = reason();
    return false;
  }
  // On the disk before the rename, so that a crash leaves the old file or the new one whole.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                       std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  if (!written) error = reason();
  // The file is closed in every case, and before the rename. A close error is reported only if the
  // writing went well, so that an earlier reason is not overwritten.
  if (std::fclose(file) != 0 && written) {
    error = reason();
  } else if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
    return true;
  } else if (written) {
    error = reason();
  }
  // Every failure after the open ends here, with the target not replaced.
  std::remove(temporary.c_str());
  return false;
}

std::optional<std::vector<Entry>> parseTsv(std::string_view text,
                                           std::vector<std::string>& problems) {
  // Left in, the mark would become part of the first key.
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  std::vector<Entry> entries;
  std::size_t found = 0;
  auto problem = [&](int line, const std::string& what) {
    // Counting goes on after the 20th: 23 bad lines give 20 messages and then "... 3 more lines
    // like these".
    if (++found <= 20) problems.push_back(std::to_string(line) + ": " + what);
  };
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before empty lines are skipped, so the numbers agree with those of an editor.
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (!isUtf8(line)) {
      problem(number, "not UTF-8 text; convert it with iconv -f GBK -t UTF-8");
      continue;
    }
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) {
      problem(number, "expected 中文名称<TAB>英文名称");
      continue;
    }
    // Either field may be empty; only the single tab is required.
    entries.push_back(
        {std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)), number});
  }
  if (found > 20)
    problems.push_back("... " + std::to_string(found - 20) + " more lines like these");
  if (found > 0) return std::nullopt;
  return entries;
}

// The escapes keep a row on one line and its fields apart. NULL and an empty text come out alike,
// and no line end is added.
std::string exportLine(const std::vector<std::optional<std::string>>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    for (char c : fields[i].value_or("")) {
      switch (c) {
        case '\\':
          line += "\\\\";
          break;
        case '\t':
          line += "\\t";
          break;
        case '\n':
          line += "\\n";
          break;
        case '\r':
          line += "\\r";
          break;
        default:
          line += c;
      }
    }
  }
  return line;
}

std::optional<std::string> characterWithoutGbk(std::string_view utf8) {
  // GBK as the library converts to it: Windows code page 936, which has the euro sign too.
  if (platform::convertCodePage(utf8, platform::kCodePageUtf8, platform::kCodePageGbk))
    return std::nullopt;
  // The whole text was refused, so each character is tried alone to find the first culprit.
  for (std::size_t at = 0; at < utf8.size();) {
    uint32_t codePoint = 0;
    const std::size_t length = sequenceLength(utf8, at, &codePoint);
    if (length == 0) return "a byte that is not UTF-8";
    const std::string_view character = utf8.substr(at, length);
    if (!platform::convertCodePage(character, platform::kCodePageUtf8, platform::kCodePageGbk)) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", codePoint);
      return std::string(character) + " (" + name + ")";
    }
    at += length;
  }
  // Reached when every character converts by itself although the text as a whole did not.
  return "a character";
}

}  // namespace cmdsql::dict
