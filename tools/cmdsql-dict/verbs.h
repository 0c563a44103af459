// The commands of cmdsql-dict, each a function of the parsed command line that returns the exit
// status: 0 done (check: no findings), 1 failure or findings.
#ifndef CMDSQL_TOOLS_CMDSQL_DICT_VERBS_H_
#define CMDSQL_TOOLS_CMDSQL_DICT_VERBS_H_

#include "arguments.h"

namespace cmdsql::dict {

int build(const Arguments& arguments);        // build IN.tsv OUT.mdb
int dump(const Arguments& arguments);         // dump FILE
int check(const Arguments& arguments);        // check FILE
int tables(const Arguments& arguments);       // tables FILE
int exportTable(const Arguments& arguments);  // export FILE TABLE
int edit(const Arguments& arguments);         // add, set and remove

}  // namespace cmdsql::dict

#endif  // CMDSQL_TOOLS_CMDSQL_DICT_VERBS_H_
