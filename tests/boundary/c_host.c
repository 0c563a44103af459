/*
 * A host written in C99: both public headers compile as C with every warning an error, and each
 * library answers one call.  The support component opens a connection to the private server and
 * runs a query; libcmdsql, loaded by its path, evaluates a read command on that connection.
 * Exits 0 when every answer is the expected one.
 */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cmdsql/cmdsql.h"
#include "cmdsql/mysql_support.h"

static int failures = 0;

static void expect(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "c_host: %s\n", what);
    ++failures;
  }
}

static const char* setting(const char* name) {
  const char* value = getenv(name);
  return value != NULL ? value : "";
}

/* dlsym answers an object pointer; ISO C has no cast from it to a function pointer. */
static cmdsql_read_fn findRead(void* library) {
  cmdsql_read_fn read = NULL;
  void* symbol = dlsym(library, CMDSQL_EXPORT_READ);
  if (symbol != NULL) memcpy(&read, &symbol, sizeof read);
  return read;
}

int main(void) {
  int32_t connection;
  int32_t record_set;
  const char* value = NULL;
  size_t length = 0;
  void* library;
  cmdsql_read_fn read;

  expect(strcmp(CMDSQL_VERSION, CMDSQL_PROJECT_VERSION) == 0,
         "CMDSQL_VERSION is not the project's");

  connection =
      cmdsql_mysql_connect(NULL, 0, setting("CMDSQL_TEST_USER"), setting("CMDSQL_TEST_PASSWORD"),
                           setting("CMDSQL_TEST_DATABASE"), setting("CMDSQL_TEST_SOCKET"));
  if (connection == 0) {
    fprintf(stderr, "c_host: cannot connect: %s\n", cmdsql_mysql_last_error(0));
    return 1;
  }
  record_set = cmdsql_mysql_query(connection, "select 6 * 7");
  expect(cmdsql_mysql_read_field(record_set, 0, NULL, CMDSQL_MYSQL_TEXT, &value, &length) == 1 &&
             length == 2 && strcmp(value, "42") == 0,
         "the support component did not read 42");
  cmdsql_mysql_free(record_set);

  library = dlopen(CMDSQL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "c_host: cannot load the library: %s\n", dlerror());
    return 1;
  }
  read = findRead(library);
  expect(read != NULL, "the read export is missing");
  if (read != NULL) {
    const char* answer = read("{&R&select 6 * 7}", connection);
    expect(answer != NULL && strcmp(answer, "42") == 0, "the read export did not answer 42");
  }
  dlclose(library);
  cmdsql_mysql_disconnect(connection);
  return failures == 0 ? 0 : 1;
}
