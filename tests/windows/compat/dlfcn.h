// The few <dlfcn.h> calls of the export-level tests, carried out with LoadLibraryA and
// GetProcAddress, so that the same test sources load cmdsql.dll on Windows.
//
// dlopen with RTLD_NOLOAD answers a module that is loaded already (taking a reference, as
// dlopen does) and null otherwise; dlsym finds an export by name; dlerror describes the last
// failure of dlopen or dlsym.
#ifndef CMDSQL_TESTS_WINDOWS_COMPAT_DLFCN_H_
#define CMDSQL_TESTS_WINDOWS_COMPAT_DLFCN_H_

#include <windows.h>

#include <cstdio>

#define RTLD_LAZY 0x1
#define RTLD_NOW 0x2
#define RTLD_LOCAL 0x0
#define RTLD_GLOBAL 0x100
#define RTLD_NOLOAD 0x4

namespace cmdsql::test::compat {

inline char* lastError(const char* operation, DWORD code) {
  static char message[128];
  if (operation == nullptr) return nullptr;
  std::snprintf(message, sizeof message, "%s failed with error %lu", operation,
                static_cast<unsigned long>(code));
  return message;
}

inline const char*& failedOperation() {
  static const char* operation = nullptr;
  return operation;
}

inline DWORD& failedCode() {
  static DWORD code = 0;
  return code;
}

inline void* failed(const char* operation) {
  failedOperation() = operation;
  failedCode() = GetLastError();
  return nullptr;
}

}  // namespace cmdsql::test::compat

inline void* dlopen(const char* file, int flags) {
  HMODULE module = nullptr;
  if (flags & RTLD_NOLOAD) {
    if (!GetModuleHandleExA(0, file, &module))
      return cmdsql::test::compat::failed("GetModuleHandleExA");
  } else {
    module = LoadLibraryA(file);
    if (module == nullptr) return cmdsql::test::compat::failed("LoadLibraryA");
  }
  return reinterpret_cast<void*>(module);
}

inline void* dlsym(void* handle, const char* name) {
  FARPROC entry = GetProcAddress(static_cast<HMODULE>(handle), name);
  if (entry == nullptr) return cmdsql::test::compat::failed("GetProcAddress");
  return reinterpret_cast<void*>(entry);
}

inline int dlclose(void* handle) {
  return FreeLibrary(static_cast<HMODULE>(handle)) ? 0 : -1;
}

inline char* dlerror() {
  char* message = cmdsql::test::compat::lastError(cmdsql::test::compat::failedOperation(),
                                                  cmdsql::test::compat::failedCode());
  cmdsql::test::compat::failedOperation() = nullptr;
  return message;
}

#endif  // CMDSQL_TESTS_WINDOWS_COMPAT_DLFCN_H_
