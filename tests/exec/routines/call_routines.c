/*
 * Routines for the tests of Call statements, following the routine contract: a connection
 * handle and two texts in, a text (or a null pointer) out.
 *
 * The echoing entries answer "Entry(connection,first,second)" and add that answer and a ";" to
 * a journal, so a test can see which routines ran, in which order and with which arguments.
 * Journal answers the journal so far and starts a new one; it is not journaled itself.
 * NullAnswer journals its call and answers a null pointer.  CountCalls answers how often it has
 * been called since this library was loaded.
 *
 * Every answer lives in this library's static memory and is overwritten by the next call.
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "cmdsql/cmdsql.h"

#ifdef _WIN32
#define ROUTINE __declspec(dllexport) const char* CMDSQL_STDCALL
#else
#define ROUTINE __attribute__((visibility("default"))) const char* CMDSQL_STDCALL
#endif

static char answer[1024];
static char journal[8192];
static char journalCopy[8192];
static unsigned long callCount;

static const char* echo(const char* entry, int32_t connection, const char* first,
                        const char* second) {
  snprintf(answer, sizeof answer, "%s(%ld,%s,%s)", entry, (long)connection, first, second);
  size_t used = strlen(journal);
  snprintf(journal + used, sizeof journal - used, "%s;", answer);
  return answer;
}

#define ECHO_ROUTINE(name)                                                  \
  ROUTINE name(int32_t connection, const char* first, const char* second) { \
    return echo(#name, connection, first, second);                          \
  }

ECHO_ROUTINE(GetName)
ECHO_ROUTINE(Begin)
ECHO_ROUTINE(End)
ECHO_ROUTINE(Fmt)
ECHO_ROUTINE(A)
ECHO_ROUTINE(B)

ROUTINE NullAnswer(int32_t connection, const char* first, const char* second) {
  echo("NullAnswer", connection, first, second);
  return NULL;
}

ROUTINE CountCalls(int32_t connection, const char* first, const char* second) {
  (void)connection;
  (void)first;
  (void)second;
  snprintf(answer, sizeof answer, "%lu", ++callCount);
  return answer;
}

ROUTINE Journal(int32_t connection, const char* first, const char* second) {
  (void)connection;
  (void)first;
  (void)second;
  memcpy(journalCopy, journal, sizeof journal);
  journal[0] = '\0';
  return journalCopy;
}
