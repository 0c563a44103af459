// The transaction guard of a connection (cmdsql_mysql_guard_transaction).
//
// A host that began a transaction it means to roll back (a dry run) must not go on once the
// server has ended that transaction: a rollback by the server (a deadlock, a lock-wait timeout, a
// conflict on a cluster) or an implicit commit would let the later statements run in a
// transaction of their own, and a commit keeps what ran before.  The guard watches every
// statement of the component's connection and, once the transaction is gone, refuses the rest.
#ifndef CMDSQL_SUPPORT_TRANSACTION_GUARD_H_
#define CMDSQL_SUPPORT_TRANSACTION_GUARD_H_

#include <cstdint>

namespace cmdsql::support {

struct Connection;

struct TransactionGuard {
  bool on = false;
  bool checkPending = false;  // the last statement failed: ask the server before the next one
  bool refused = false;       // the last statement was refused, not sent
  int64_t statements = 0;     // statements sent since the guard was switched on
  int64_t endedAt = 0;        // the statement after which the transaction was gone; 0: open
  unsigned errorNumber = 0;   // that statement's error, 0 when it ran
};

// Before a statement: false when the guard refuses it (the transaction has ended).
bool guardAdmits(Connection& c);

// After a statement was sent: `ran` tells whether it ran.  A success is judged from the status
// flags of the server's answer; a failure's answer has none, so the server is asked later (by
// guardAdmits or the state call), which keeps the failure's error readable until then.
void guardObserve(Connection& c, bool ran);

// After a result set was stored: its last packet carries the status flags.
void guardObserveStored(Connection& c);

// The message of a refused statement.
extern const char* const kGuardRefusal;

}  // namespace cmdsql::support

#endif  // CMDSQL_SUPPORT_TRANSACTION_GUARD_H_
