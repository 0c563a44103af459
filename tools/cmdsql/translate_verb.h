// cmdsql translate CMD: the command as the library's stages rewrite it before anything reaches
// the server, for the people who keep the dictionary.  It runs the library's own substitution
// (the values of --vars; a field reference stays as written, there is no current record) and
// function-name translation, needs no server, and names each function name the dictionary does
// not hold: "cmdsql: not in the dictionary: 数学_没有()", exit status 1.  A dictionary that
// cannot be opened is said so, with exit status 1.
#ifndef CMDSQL_TOOLS_CMDSQL_TRANSLATE_VERB_H_
#define CMDSQL_TOOLS_CMDSQL_TRANSLATE_VERB_H_

#include <string>

#include "exit_status.h"
#include "options.h"

namespace cmdsql::tool {

// `dictionary` is the file the library would open (the tool's own copy of the stages would look
// beside the program instead).
ExitStatus translateCommand(const Options& options, const std::string& dictionary);

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_TRANSLATE_VERB_H_
