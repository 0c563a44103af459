/* A tiny host built against an installed cmdsql: it links the MySQL support component, loads
 * libcmdsql.so, reads a command that needs the installed sample dictionary and one the server
 * refuses, and prints both answers and the reason of the refusal.  The login comes from the
 * environment of the private test server. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "cmdsql/cmdsql.h"
#include "cmdsql/mysql_support.h"

int main(int argc, char** argv) {
#ifdef CMDSQL_HOST_LIBRARY
  const char* library = CMDSQL_HOST_LIBRARY;
#else
  const char* library = argc > 1 ? argv[1] : "libcmdsql.so";
#endif
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    fprintf(stderr, "host: %s\n", dlerror());
    return 1;
  }
  cmdsql_read_fn read = (cmdsql_read_fn)dlsym(handle, CMDSQL_EXPORT_READ);
  const int32_t connection = cmdsql_mysql_connect(
      NULL, 0, getenv("CMDSQL_TEST_USER"), getenv("CMDSQL_TEST_PASSWORD"),
      getenv("CMDSQL_TEST_DATABASE"), getenv("CMDSQL_TEST_SOCKET"));
  if (read == NULL || connection == 0) {
    fprintf(stderr, "host: %s\n", read == NULL ? "no read export" : cmdsql_mysql_last_error(0));
    return 1;
  }
  /* 数学_绝对值, in GBK */
  printf("%s\n", read("{&R&select \xca\xfd\xd1\xa7_\xbe\xf8\xb6\xd4\xd6\xb5(-3)}", connection));
  printf("[%s]\n", read("{&R&select nosuch}", connection));
  printf("%s\n", cmdsql_mysql_last_reason());
  cmdsql_mysql_disconnect(connection);
  printf("version %s\n", CMDSQL_VERSION);
  return 0;
}
