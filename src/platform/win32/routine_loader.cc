// Routine binding on Windows: LoadLibraryW and GetProcAddress.
//
// File names are GBK, like every text of a command; they are converted to UTF-16 for
// LoadLibraryW, so a Chinese name loads whatever the system's ANSI code page is.  A name that is
// not GBK text is handed to LoadLibraryA as its bytes, as the system's code page reads them.
//
// Entry names are looked up exactly as written, so a __stdcall routine must be exported under
// its plain name (a .def file or -Wl,--kill-at), not as "_Name@12".
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/routine_loader.h"
#include "platform/win32/wide.h"
#include "text/text.h"

namespace cmdsql {
namespace {

// LoadLibrary wants "\" between folders.  A "/" byte is never the second byte of a GBK
// character, so every one of them is a separator.
std::string systemPath(std::string path) {
  for (char& byte : path) {
    if (byte == '/') byte = '\\';
  }
  return path;
}

// The libraries loaded so far, by the name they were asked for, in the order of loading.  The
// table is a static object of this DLL, destroyed when the DLL is detached from the process; it
// then releases every routine library.  During process exit the system ignores these releases
// and detaches every DLL itself.
class LoadedLibraries {
 public:
  LoadedLibraries() = default;
  LoadedLibraries(const LoadedLibraries&) = delete;
  LoadedLibraries& operator=(const LoadedLibraries&) = delete;

  ~LoadedLibraries() {
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) FreeLibrary(it->second);
  }

  // The module of `file`, loading it on first use; null when it cannot be loaded.
  HMODULE open(const std::string& file, std::string* failure) {
    auto found = std::find_if(libraries_.begin(), libraries_.end(),
                              [&](const auto& entry) { return entry.first == file; });
    if (found != libraries_.end()) return found->second;
    const std::string path = systemPath(file);
    const std::optional<std::string> utf8 =
        platform::convertCodePage(path, platform::kCodePageGbk, platform::kCodePageUtf8);
    HMODULE module =
        utf8 ? LoadLibraryW(platform::widen(*utf8).c_str()) : LoadLibraryA(path.c_str());
    if (module == nullptr) {
      const DWORD error = GetLastError();
      if (failure != nullptr) {
        *failure =
            concatTexts("the routine library ", file, " cannot be loaded (system: Windows error ",
                        numberToText(static_cast<int64_t>(error)), ")");
      }
      return nullptr;
    }
    libraries_.emplace_back(file, module);
    return module;
  }

 private:
  std::vector<std::pair<std::string, HMODULE>> libraries_;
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
  if (!usableName(libraryFile) || !usableName(entryName)) {
    if (failure != nullptr) *failure = "a Call statement without a library file or an entry name";
    return nullptr;
  }
  HMODULE library = loadedLibraries().open(std::string(libraryFile), failure);
  if (library == nullptr) return nullptr;
  FARPROC entry = GetProcAddress(library, std::string(entryName).c_str());
  if (entry == nullptr) {
    if (failure != nullptr) {
      *failure = concatTexts("the routine library ", libraryFile, " has no entry ", entryName);
    }
    return nullptr;
  }
  // FARPROC is a generic function pointer; going through void (*)() states that the entry is
  // called with the routine contract, not with FARPROC's own signature.
  return reinterpret_cast<RoutineEntry>(reinterpret_cast<void (*)()>(entry));
}

}  // namespace cmdsql
