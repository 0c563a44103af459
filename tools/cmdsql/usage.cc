// The text of cmdsql --help.
#include "options.h"

namespace cmdsql::tool {

// Returns the complete help as one constant text, ready to print as it stands. The literal lives
// as long as the program, so the caller must not free it. Nothing is generated from the option
// parser or the verb table: the text only describes them, and a verb, option, default or exit
// status that changes elsewhere has to be changed here by hand. The shorter summary in
// commandsHelp is a separate text and needs the same care.
const char* usageText() {
  return R"(Usage: cmdsql [OPTIONS] VERB [ARGUMENTS]
       cmdsql [OPTIONS] -e "VERB ARGUMENTS" [-e ...]
       cmdsql [OPTIONS] < SCRIPT        (no verb: the REPL on a terminal)

Runs commands through libcmdsql on a MySQL or MariaDB connection.

Verbs (cmdsql help VERB, cmdsql VERB --help):
  read CMD                  evaluates a read command and prints its text
  photo CMD -o FILE         saves the BLOB a read command selects to FILE (- : standard output)
  write CMD [--value V]     collects the Insert statements of CMD in the insert buffer
  insert                    executes the insert buffer
  update CMD [--value V]    runs the Update statements of CMD
  call CMD                  runs the Call statements of CMD and prints the last answer
  vars A,B,C                sets the variable values
  record SQL                runs a query and makes its first row the current record
  query SQL                 runs a query and shows its whole result
  translate CMD             shows CMD after function-name translation (and --vars); no server
  run FILE                  runs a script of such lines ("#" begins a comment line; - reads
                            standard input); it stops at the first line that fails
  repl                      the same verbs interactively

Connection (as the mysql client; the [client] and [cmdsql] groups of the option files):
  -h, --host=HOST  -P, --port=PORT  -u, --user=USER  -p, --password[=PASSWORD]
  -D, --database=NAME  -S, --socket=PATH  --defaults-file=FILE  --defaults-extra-file=FILE
  --no-defaults  --print-defaults

Other options:
  -e, --execute=LINE  run LINE ("VERB ARGUMENTS"); several -e run in order as a script
  -f, --force         a script goes on after a line that fails
  -v, --verbose       --vars and --record print their results too
  --trace[=FILE]      trace commands, stages and SQL to stderr (or append them to FILE)
  --encoding=E        utf-8 (default: texts are converted to and from GBK) or gbk (unchanged)
  --fail-empty        exit with 1 when a command yields the empty text
  --show-warnings     print the server's warnings of each statement a verb sent
  -t, --table         query and record as a table (the default on a terminal)
  -B, --batch         ... as tab-separated lines, NULL as NULL, \t \n \\ escaped (the default
                      otherwise)
  -E, --vertical      ... one "name: value" line a column (also SQL\G)
  -N, --skip-column-names  ... without the column names
  -r, --raw           ... batch values unescaped
  --tee=FILE          append what cmdsql prints on standard output to FILE too
  --dry-run           run inside a transaction that is rolled back at the end
  --echo              print each line of a script (run FILE, -e lines, standard input) before
                      its result
  --vars=A,B,C        set the variable values before the verb runs
  --record=SQL        set the current record before the verb runs
  --library=PATH      the libcmdsql.so to load (default: the setting CMDSQL_LIBRARY, else the
                      one cmdsql was built with)
  --print-settings    show the settings and the dictionary in use, then exit
  -V, --version       show the version, then exit

Settings (environment):
  CMDSQL_DICTIONARY           the command dictionary file (default: 命令库.mdb in the current
                              directory, else beside libcmdsql.so)
  CMDSQL_DICTIONARY_PASSWORD  the dictionary's password
  CMDSQL_DICTIONARY_CODEPAGE  the code page of Jet 3 dictionaries whose header says 1252
                              (default: 936, GBK)
  CMDSQL_TRACE                stderr or a file: the library's trace (as --trace)
  CMDSQL_HISTORY              the REPL's history file (default ~/.cmdsql_history; empty: none)

Exit status: 0 success, 1 a command failed or yielded false (or the empty text with
--fail-empty), 2 usage error, 3 cannot connect or lost the connection.
)";
}

}  // namespace cmdsql::tool
