// Binding the external routine of a Call statement: a named entry of another dynamic library.
//
// Every routine follows one contract: three 32-bit arguments (the host's connection handle and
// two zero-terminated GBK texts that belong to the caller and are valid only during the call)
// and a zero-terminated GBK text, or a null pointer, as its result.  The caller copies the
// result right after the call and never writes or releases the routine's memory.  On 32-bit
// Windows the routine is __stdcall (it removes its twelve bytes of arguments); elsewhere it is
// the platform's C convention.  Entries that follow another contract are not detected.
//
// Where a library file is looked for: the name is handed to the system as its bytes.
// - Linux (dlopen): a name that holds a "/" is opened as given, a relative one against the
//   process's current directory; any other name goes through the usual search (the run path of
//   the library, LD_LIBRARY_PATH, the loader cache, the system directories), and a library
//   loaded already under that name (its soname) is found without searching.
// - Windows (LoadLibraryW): "/" is taken as "\"; a full path is opened as given, any other name
//   (a relative path too) goes through the system's standard search order for DLLs.  Names are
//   GBK and converted to UTF-16, so they load whatever the system's ANSI code page is.
//
// A library that was loaded stays loaded, so a routine keeps its own state (static data)
// between calls and between commands.  All libraries loaded here are released when this
// library is unloaded from the process (or the process ends), in the reverse order of loading.
#ifndef CMDSQL_PLATFORM_ROUTINE_LOADER_H_
#define CMDSQL_PLATFORM_ROUTINE_LOADER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "cmdsql/cmdsql.h"

namespace cmdsql {

// The routine contract as a function-pointer type.
using RoutineEntry = const char*(CMDSQL_STDCALL*)(int32_t connection, const char* first,
                                                  const char* second);

// Loads `libraryFile` (or finds it loaded already) and looks up the entry named `entryName`,
// byte-exact.  Returns the entry, or a null pointer when the file cannot be loaded, has no entry
// of that name, or either name is empty or holds a zero byte.  On failure `failure`, when given,
// receives the reason, which names the file and the entry in the same words on every platform:
// "the routine library F cannot be loaded (system: ...)", with the system loader's own words
// last, or "the routine library F has no entry E".  A file that failed to load is tried again
// by the next call.
RoutineEntry bindRoutine(std::string_view libraryFile, std::string_view entryName,
                         std::string* failure = nullptr);

}  // namespace cmdsql

#endif  // CMDSQL_PLATFORM_ROUTINE_LOADER_H_
