/*
 * Shows what a command becomes after variable substitution and function-name translation, without
 * a connection. The texts are checked and converted to the library's encoding, passed through the
 * two stages, and converted back for printing. The stages share the library's state, so the
 * dictionary path and the variable values are set before they run. The result is then scanned for
 * names the translation left behind, and one such name is enough for a failing status.
 */
#include "translate_verb.h"

#include <cstdlib>
#include <cstring>

#include "boundary/library_state.h"
#include "boundary/reason.h"
#include "boundary/trace.h"
#include "cmdsql/mysql_support.h"
#include "output.h"
#include "rewrite/substitute.h"
#include "rewrite/translate.h"
#include "session.h"
#include "text/text.h"

namespace cmdsql::tool {
namespace {

bool isNameByte(unsigned char c) {
  return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == '_' || c == '$';
}

// The function names left in a translated text: a category prefix, name bytes, then "(".  Each
// once, in the order met.
std::vector<std::string> namesLeft(const std::string& text) {
  std::vector<std::string> names;
  const TextList& prefixes = libraryState().categoryPrefixes;
  // With a prefix "ab_", the text "ab_x(1)+ab_x(2)" gives the single entry "ab_x()". Elsewhere the
  // scan moves by whole characters, because the second byte of a GBK character can look like an
  // ASCII letter.
  for (std::size_t i = 0; i < text.size();) {
    std::size_t prefix = 0;
    for (const std::string& p : prefixes) {
      if (!p.empty() && text.compare(i, p.size(), p) == 0) prefix = p.size();
    }
    if (prefix == 0) {
      i += static_cast<std::size_t>(characterLength(text, i));
      continue;
    }
    std::size_t end = i + prefix;
    while (end < text.size() && isNameByte(static_cast<unsigned char>(text[end]))) {
      end += static_cast<std::size_t>(characterLength(text, end));
    }
    if (end < text.size() && text[end] == '(') {
      const std::string name = text.substr(i, end - i) + "()";
      bool seen = false;
      for (const std::string& n : names) seen = seen || n == name;
      if (!seen) names.push_back(name);
    }
    i = end;
  }
  return names;
}

}  // namespace

ExitStatus translateCommand(const Options& options, const std::string& dictionary) {
  setenv("CMDSQL_DICTIONARY", dictionary.c_str(), 1);
  const TextCodec codec(options.encoding);
  // Without variables the list holds the verb's text twice, which only repeats the check.
  for (const std::string* text :
       {&options.verb.text, options.variables ? &*options.variables : &options.verb.text}) {
    const std::optional<std::string> problem = options.encoding == TerminalEncoding::Utf8
                                                   ? unconvertibleCharacter(*text)
                                                   : notGbkText(*text);
    if (problem) {
      complain(*problem);
      return ExitStatus::Usage;
    }
  }
  const std::string command = codec.toLibrary(options.verb.text).value_or("");
  reason::beginCall();
  trace::command("translate", {});
  if (options.variables) {
    libraryState().variableValues =
        splitText(codec.toLibrary(*options.variables).value_or(""), ",");
  }
  const std::string translated = translateFunctionNames(substituteVariablesAndFields(command));
  // An empty result counts as failure only when the command was not empty.
  const bool failed = translated.empty() && !command.empty();
  reason::endCall(failed);
  const char* reason = cmdsql_mysql_last_reason();
  if (failed) {
    complain(*reason != '\0' ? codec.toTerminal(reason) : "the command cannot be translated");
    return ExitStatus::False;
  }
  writeOutput(codec.toTerminal(translated) + "\n");
  // The reason is followed by the warnings, each ended by a null byte, and an empty string closes
  // the list. With no reason and warnings A and B, the bytes are \0 A \0 B \0 \0, and the loop
  // starts at A.
  for (const char* w = reason + std::strlen(reason) + 1; *w != '\0'; w += std::strlen(w) + 1) {
    complain("warning: " + codec.toTerminal(w));
  }
  const std::vector<std::string> missing = namesLeft(translated);
  for (const std::string& name : missing) {
    complain("not in the dictionary: " + codec.toTerminal(name));
  }
  return missing.empty() ? ExitStatus::Success : ExitStatus::False;
}

}  // namespace cmdsql::tool
