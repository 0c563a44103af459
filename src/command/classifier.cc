#include "command/classifier.h"

#include <utility>

#include "boundary/library_state.h"
#include "boundary/trace.h"
#include "text/text.h"

namespace cmdsql {
namespace {

struct KindInfo {
  const char* letter;
  StatementList LibraryState::*list;
};

KindInfo kindInfo(CommandKind kind) {
  switch (kind) {
    case CommandKind::Call:
      return {"Z", &LibraryState::callStatements};
    case CommandKind::Read:
      return {"R", &LibraryState::readStatements};
    case CommandKind::Update:
      return {"U", &LibraryState::updateStatements};
    case CommandKind::Insert:
      break;
  }
  return {"I", &LibraryState::insertStatements};
}

// Whether the command holds "&Z&", "&R&", "&I&" or "&U&", written exactly: one pass over its
// "&"s, which are never the second byte of a character.
bool hasKindMarker(std::string_view command) {
  for (std::size_t i = command.find('&'); i != std::string_view::npos && i + 2 < command.size();
       i = command.find('&', i + 1)) {
    const char letter = command[i + 1];
    if (command[i + 2] == '&' &&
        (letter == 'Z' || letter == 'R' || letter == 'I' || letter == 'U')) {
      return true;
    }
  }
  return false;
}

bool isKindLetter(std::string_view letter) {
  for (const char* kindLetter : {"Z", "R", "I", "U"}) {
    if (compareTextNoCase(letter, kindLetter) == 0) return true;
  }
  return false;
}

}  // namespace

bool classifyCommand(std::string_view command, CommandKind kind) {
  LibraryState& state = libraryState();
  state.rawCommand.clear();
  state.readStatements.clear();
  state.insertStatements.clear();
  state.updateStatements.clear();
  state.callStatements.clear();

  if (!hasKindMarker(command)) return true;

  const KindInfo info = kindInfo(kind);
  StatementList& list = state.*info.list;
  for (std::string& piece : splitText(command, ";")) {
    // A piece without "{" searches for "&" from the start; one without "&" has no kind letter,
    // since position 0 lies before the text.
    int brace = findText(piece, "{");
    int ampersand = findText(piece, "&", brace);
    std::string letter = midText(piece, static_cast<int64_t>(ampersand) + 1, 1);
    if (compareTextNoCase(letter, info.letter) != 0) {
      if (isKindLetter(letter)) {
        trace::warning(concatTexts("a statement of another kind is left out: ", piece));
      }
      continue;
    }
    if (kind == CommandKind::Call && (!piece.starts_with('{') || !piece.ends_with('}') ||
                                      !isCharacterStart(piece, piece.size() - 1))) {
      return false;
    }
    list.push_back(std::move(piece));  // the pieces are this call's own: no second copy
  }
  return false;
}

}  // namespace cmdsql
