/*
 * A routine for a Call statement that calls back into the library that runs it: `first` is the
 * path of that library, already loaded.  It answers "refused" when the library's read export
 * answered the empty text at once, "entered" when it ran the command.
 */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <string.h>

#include "cmdsql/cmdsql.h"

__attribute__((visibility("default"))) const char* CallBack(int32_t connection, const char* first,
                                                            const char* second) {
  void* library = dlopen(first, RTLD_NOW | RTLD_NOLOAD);
  cmdsql_read_fn read = NULL;
  const char* answer;
  (void)second;
  if (library == NULL) return "not loaded";
  {
    void* symbol = dlsym(library, CMDSQL_EXPORT_READ);
    if (symbol != NULL) memcpy(&read, &symbol, sizeof read);
  }
  answer = read == NULL ? "no read export" : read("entered", connection);
  answer = strcmp(answer, "") == 0 ? "refused" : "entered";
  dlclose(library);
  return answer;
}
