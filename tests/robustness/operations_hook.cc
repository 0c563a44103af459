// Built only into the fault tests' copy of the library, never into libcmdsql.so: two functions
// more than the ten exports, through which a test puts a table of database operations of its own
// in force (see db/operations.h).  The table is passed as an untyped pointer so that the hooks
// stay plain C functions; both sides are built from the same header.
#include "db/operations.h"

#define CMDSQL_TEST_HOOK extern "C" __attribute__((visibility("default")))

// The table in force.
CMDSQL_TEST_HOOK const void* cmdsql_test_operations() {
  return &cmdsql::db::currentOperations();
}

// Makes a copy of the db::Operations at `table` the table in force.
CMDSQL_TEST_HOOK void cmdsql_test_set_operations(const void* table) {
  cmdsql::db::setOperations(*static_cast<const cmdsql::db::Operations*>(table));
}
