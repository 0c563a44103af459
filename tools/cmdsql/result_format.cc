/*
 * Turns a result held in memory into the text of one of three layouts. formatResult picks the
 * layout, and table and vertical measure names and values with displayWidth so that columns line
 * up on the terminal, while batch joins values with tabs and measures nothing. The functions keep
 * no state and write nothing themselves; the caller prints the returned text.
 */
#include "result_format.h"

#include <algorithm>

namespace cmdsql::tool {
namespace {

// Ranges of code points drawn two columns wide. The range from 0xFF00 stops at 0xFF60 because the
// half-width forms after it take one column.
bool isWide(unsigned codePoint) {
  return (codePoint >= 0x1100 && codePoint <= 0x115F) ||
         (codePoint >= 0x2E80 && codePoint <= 0xA4CF) ||
         (codePoint >= 0xAC00 && codePoint <= 0xD7A3) ||
         (codePoint >= 0xF900 && codePoint <= 0xFAFF) ||
         (codePoint >= 0xFE30 && codePoint <= 0xFE4F) ||
         (codePoint >= 0xFF00 && codePoint <= 0xFF60) ||
         (codePoint >= 0xFFE0 && codePoint <= 0xFFE6) ||
         (codePoint >= 0x20000 && codePoint <= 0x3FFFD);
}

// An unescaped tab or newline in a value would read as the end of a field or row. Doubling the
// backslash lets a reader tell a backslash followed by "t" from an escaped tab.
std::string escapedForBatch(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A NULL and a value holding the text "NULL" come out alike.
std::string shown(const std::optional<std::string>& value) {
  return value ? *value : std::string("NULL");
}

// Pads by terminal columns, not bytes. A text wider than the width is returned whole, and the test
// keeps the unsigned subtraction from wrapping.
std::string padded(const std::string& text, std::size_t width, TerminalEncoding encoding) {
  const std::size_t used = displayWidth(text, encoding);
  return text + std::string(width > used ? width - used : 0, ' ');
}

std::string batch(const ResultTable& result, const FormatSettings& settings) {
  std::string out;
  // Serves both the names, which are plain strings, and the rows, which are optionals; `text`
  // turns either into a string.
  auto line = [&](const auto& values, auto text) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out += '\t';
      out += settings.raw ? text(values[i]) : escapedForBatch(text(values[i]));
    }
    out += '\n';
  };
  if (settings.columnNames) line(result.names, [](const std::string& name) { return name; });
  for (const auto& row : result.rows) line(row, shown);
  return out;
}

std::string table(const ResultTable& result, const FormatSettings& settings) {
  // The number of names fixes the number of columns: a shorter row gets blank cells and values
  // past the last name are not shown.
  std::vector<std::size_t> widths(result.names.size(), 0);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // With the names left out they must not widen the columns, so the widths then come from the
    // values alone.
    if (settings.columnNames) widths[i] = displayWidth(result.names[i], settings.encoding);
    for (const auto& row : result.rows) {
      if (i < row.size()) {
        widths[i] = std::max(widths[i], displayWidth(shown(row[i]), settings.encoding));
      }
    }
  }
  std::string rule = "+";
  // The two extra dashes stand over the spaces around a cell: widths 2 and 4 give "+----+------+".
  for (std::size_t width : widths) rule += std::string(width + 2, '-') + "+";
  rule += '\n';
  auto line = [&](auto cell) {
    std::string text = "|";
    for (std::size_t i = 0; i < widths.size(); ++i) {
      text += " " + padded(cell(i), widths[i], settings.encoding) + " |";
    }
    return text + "\n";
  };
  std::string out = rule;
  if (settings.columnNames) {
    out += line([&](std::size_t i) { return result.names[i]; });
    out += rule;
  }
  for (const auto& row : result.rows) {
    out += line([&](std::size_t i) { return i < row.size() ? shown(row[i]) : std::string(); });
  }
  return out + rule;
}

std::string vertical(const ResultTable& result, const FormatSettings& settings) {
  // Names are right-aligned to the widest one, so the colons line up: with "id" and "title" the
  // width is 5 and "id" gets 3 spaces before it. Names are shown even when columnNames is off.
  std::size_t width = 0;
  for (const std::string& name : result.names) {
    width = std::max(width, displayWidth(name, settings.encoding));
  }
  std::string out;
  for (std::size_t r = 0; r < result.rows.size(); ++r) {
    out += "*************************** " + std::to_string(r + 1) +
           ". row ***************************\n";
    for (std::size_t i = 0; i < result.names.size(); ++i) {
      const std::string& name = result.names[i];
      out += std::string(width - std::min(width, displayWidth(name, settings.encoding)), ' ') +
             name + ": " + (i < result.rows[r].size() ? shown(result.rows[r][i]) : "") + "\n";
    }
  }
  return out;
}

}  // namespace

std::size_t displayWidth(const std::string& text, TerminalEncoding encoding) {
  if (encoding == TerminalEncoding::Gbk) return text.size();
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells the length of the UTF-8 sequence.
    std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is measured with the bytes that remain, so the
    // loop below does not read past the end.
    length = std::min(length, text.size() - i);
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For E5
    // 91 BD it leaves 5, and adding six bits from both following bytes gives 0x151, then 0x547D,
    // which is wide and counts 2.
    unsigned codePoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    width += isWide(codePoint) ? 2 : 1;
    i += length;
  }
  return width;
}

std::string formatResult(const ResultTable& result, const FormatSettings& settings) {
  switch (settings.format) {
    case ResultFormat::Table:
      return table(result, settings);
    case ResultFormat::Vertical:
      return vertical(result, settings);
    // Batch leaves the switch for the return below, so the function ends with a value on every
    // path.
    case ResultFormat::Batch:
      break;
  }
  return batch(result, settings);
}

}  // namespace cmdsql::tool
