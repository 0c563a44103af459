#include "exec/statement_parts.h"

#include <string>

#include "boundary/trace.h"
#include "rewrite/embedded_query.h"
#include "rewrite/substitute.h"
#include "rewrite/translate.h"
#include "text/text.h"

namespace cmdsql {

namespace {

// The marker and the braces removed from a stretch of text outside the values.
std::string withoutMarkerAndBraces(std::string_view text, std::string_view marker) {
  std::string result = replaceText(text, marker, "", 1, -1, /*ignoreCase=*/true);  // "&i&" too
  result = replaceText(result, "{");
  return replaceText(result, "}");
}

// The text split at "&", the stretches between the values edited and split on their own and each
// value carried whole into the part it stands in.  Without values this is the edit and the split
// of the whole text.
std::vector<EvaluatedText> splitAroundValues(const EvaluatedText& evaluated,
                                             std::string_view marker) {
  const std::string_view text = evaluated.text;
  std::vector<EvaluatedText> parts(1);
  std::size_t done = 0;
  auto addOutside = [&](std::string_view stretch) {
    const TextList pieces = splitText(withoutMarkerAndBraces(stretch, marker), "&");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      if (i > 0) parts.emplace_back();
      parts.back().text += pieces[i];
    }
  };
  for (const PlacedValue& value : evaluated.values) {
    const auto first = static_cast<std::size_t>(value.position - 1);
    addOutside(text.substr(done, first - done));
    EvaluatedText& part = parts.back();
    part.values.push_back({textLength(part.text) + 1, value.length, value.fromDatabase});
    part.text += text.substr(first, static_cast<std::size_t>(value.length));
    done = first + static_cast<std::size_t>(value.length);
  }
  addOutside(text.substr(done));
  // An empty text has no parts, as splitText gives it.
  if (parts.size() == 1 && parts[0].text.empty()) parts.clear();
  return parts;
}

}  // namespace

std::optional<std::vector<EvaluatedText>> rewrittenStatementParts(std::string_view statement,
                                                                  std::string_view marker) {
  // The classifier hands over only statements that hold "{" and a kind marker, in whose place
  // the stages put nothing: a stage that leaves the empty text has given up on the statement.
  if (statement.empty()) return std::vector<EvaluatedText>();
  bool fieldUnread = false;
  PlacedText text = substituteReferences(statement, fieldUnread);
  if (fieldUnread) {
    trace::stage("statement", {}, "a field of the current record cannot be read");
    return std::nullopt;
  }
  if (text.text.empty()) return std::nullopt;
  text = translateFunctionNames(std::move(text));
  if (text.text.empty()) return std::nullopt;
  const PlacedText evaluated = evaluateEmbeddedQueries(std::move(text));
  if (evaluated.text.empty()) return std::nullopt;
  return splitAroundValues(evaluated, marker);
}

}  // namespace cmdsql
