/*
 * Chooses which libcmdsql.so to load, loads it and resolves its exports into a table of function
 * pointers. The result of libraryPath goes to open, and the table is complete only once open has
 * returned true. The pointers lead into the loaded library, so they must not be used after the
 * Library object is destroyed.
 */
#include "library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace cmdsql::tool {
namespace {

template <typename Function>
bool find(void* handle, int ordinal, const char* name, Function& function, std::string& error) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  // The names are GBK; the message names the export by its ordinal instead.
  if (function == nullptr) error = "the library lacks its export " + std::to_string(ordinal);
  return function != nullptr;
}

}  // namespace

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

bool Library::open(const std::string& path, std::string& error) {
  // RTLD_NOW makes an unresolved function fail here, with a message, rather than at its first
  // call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* message = dlerror();
    error = message != nullptr ? message : "cannot load " + path;
    return false;
  }
  Exports& e = exports_;
  // The first missing export stops the search, so `error` names that one and the later members
  // stay null.
  bool found = true;
#define CMDSQL_TOOL_FIND_EXPORT(ordinal, NAME, function, member, kind, result, parameters) \
  found = found && find(handle_, ordinal, CMDSQL_EXPORT_##NAME, e.member, error);
  CMDSQL_EXPORT_LIST(CMDSQL_TOOL_FIND_EXPORT)
#undef CMDSQL_TOOL_FIND_EXPORT
  return found;
}

std::string Library::path() const {
  Dl_info info{};
  // Any address inside the library would do for dladdr; `read` is null until open has found it.
  if (exports_.read == nullptr || dladdr(reinterpret_cast<void*>(exports_.read), &info) == 0 ||
      info.dli_fname == nullptr) {
    return "";
  }
  return info.dli_fname;
}

std::string libraryPath(const std::string& option) {
  if (!option.empty()) return option;
  const char* setting = std::getenv("CMDSQL_LIBRARY");
  if (setting != nullptr && *setting != '\0') return setting;
#ifdef CMDSQL_BIN_TO_LIB
  // Installed: PREFIX/bin/cmdsql loads PREFIX/lib/libcmdsql.so, whatever else is around.
  char self[4096];
  // readlink writes no terminating zero, so the text is built from `length`.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string directory(self, static_cast<std::size_t>(length));
    directory.erase(directory.rfind('/'));
    const std::string installed = directory + "/" CMDSQL_BIN_TO_LIB "/libcmdsql.so";
    // realpath yields null when the file does not exist, and the next choice is tried.
    if (char* resolved = realpath(installed.c_str(), nullptr)) {
      std::string path(resolved);
      std::free(resolved);
      if (access(path.c_str(), R_OK) == 0) return path;
    }
  }
#endif
#ifdef CMDSQL_BUILT_LIBRARY
  if (access(CMDSQL_BUILT_LIBRARY, R_OK) == 0) return CMDSQL_BUILT_LIBRARY;
#endif
  return "libcmdsql.so";
}

}  // namespace cmdsql::tool
