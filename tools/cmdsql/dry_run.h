// The dry run (--dry-run): every statement runs inside one transaction that is rolled back at the
// end, so that nothing changes.
//
// Autocommit is off and the MySQL support component guards the transaction: once the server has
// ended it -- rolled it back after a deadlock, a lock-wait timeout or a conflict with another node
// of a cluster, or committed it with a statement that commits implicitly -- no further statement
// is sent, so nothing runs outside it.  A marker row in a temporary table, written inside the
// transaction, shows at the end whether anything was committed: it survives a commit and not a
// rollback.  That also catches a statement the guard cannot see (START TRANSACTION or BEGIN of the
// commands themselves, which commit and begin anew at once).
#ifndef CMDSQL_TOOLS_CMDSQL_DRY_RUN_H_
#define CMDSQL_TOOLS_CMDSQL_DRY_RUN_H_

#include "connection.h"

namespace cmdsql::tool {

class DryRun {
 public:
  explicit DryRun(const Connection& connection) : connection_(connection) {}

  // Begins the transaction; false, with a message on stderr, when it cannot.
  bool begin();

  // Rolls back and says on stderr what became of the statements: "rolled back, nothing changed",
  // or which statements were (or may have been) committed.  False when the transaction did not
  // last to the end or could not be rolled back.
  bool end();

 private:
  enum class Marker { Unknown, RolledBack, Committed };
  Marker readMarker();

  const Connection& connection_;
  bool marked_ = false;  // the marker row was written inside the transaction
};

}  // namespace cmdsql::tool

#endif  // CMDSQL_TOOLS_CMDSQL_DRY_RUN_H_
