// Routine binding on POSIX systems: dlopen and dlsym.
//
// Libraries are opened with RTLD_NOW, so a library whose own dependencies cannot all be resolved
// fails to load here (and the Call statement gets the empty text) instead of failing later in
// the middle of a call, and with RTLD_LOCAL, so its symbols do not leak into other libraries.
#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/routine_loader.h"

namespace cmdsql {
namespace {

// The libraries loaded so far, by the name they were asked for, in the order of loading.  The
// table is a static object of this library, so it is destroyed when this library is unloaded
// (dlclose of the library, or the end of the process), and that closes every routine library.
class LoadedLibraries {
 public:
  LoadedLibraries() = default;
  LoadedLibraries(const LoadedLibraries&) = delete;
  LoadedLibraries& operator=(const LoadedLibraries&) = delete;

  ~LoadedLibraries() {
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) dlclose(it->second);
  }

  // The handle of `file`, loading it on first use; null when it cannot be loaded.
  void* open(const std::string& file, std::string* failure) {
    auto found = std::find_if(libraries_.begin(), libraries_.end(),
                              [&](const auto& entry) { return entry.first == file; });
    if (found != libraries_.end()) return found->second;
    dlerror();  // forget any earlier message so that the one read below is this call's
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (failure != nullptr) *failure = loaderMessage();
      return nullptr;
    }
    libraries_.emplace_back(file, handle);
    return handle;
  }

  static std::string loaderMessage() {
    const char* message = dlerror();
    return message == nullptr ? std::string() : std::string(message);
  }

 private:
  std::vector<std::pair<std::string, void*>> libraries_;
};

LoadedLibraries& loadedLibraries() {
  static LoadedLibraries libraries;
  return libraries;
}

bool usableName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos;
}

}  // namespace

RoutineEntry bindRoutine(std::string_view libraryFile, std::string_view entryName,
                         std::string* failure) {
  // The empty file name is refused: dlopen would hand back the main program itself.
  if (!usableName(libraryFile) || !usableName(entryName)) {
    if (failure != nullptr) *failure = "empty library file or entry name";
    return nullptr;
  }
  void* library = loadedLibraries().open(std::string(libraryFile), failure);
  if (library == nullptr) return nullptr;
  dlerror();
  void* entry = dlsym(library, std::string(entryName).c_str());
  if (entry == nullptr) {
    if (failure != nullptr) *failure = LoadedLibraries::loaderMessage();
    return nullptr;
  }
  return reinterpret_cast<RoutineEntry>(entry);
}

}  // namespace cmdsql
