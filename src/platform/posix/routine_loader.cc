// Routine binding on POSIX systems: dlopen and dlsym.
//
// Libraries are opened with RTLD_NOW, so a library whose own dependencies cannot all be resolved
// fails to load here (and the Call statement gets the empty text) instead of failing later in
// the middle of a call, and with RTLD_LOCAL, so its symbols do not leak into other libraries.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/routine_loader.h"
#include "text/text.h"

namespace cmdsql {
namespace {

// False for a file named by a path whose ELF program headers describe segments beyond the end of
// the file, as a truncated or half-copied library does: the system loader maps such a file and
// then touches the missing pages, which kills the process with SIGBUS instead of failing.  Any
// other file (not ELF, not there, a folder) is left to dlopen, which refuses it cleanly.  Names
// without a "/" are searched for by the loader and are not checked.
bool segmentsWithinFile(const std::string& file) {
  if (file.find('/') == std::string::npos) return true;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd == -1) return true;
  struct stat info {};
  bool fits = true;
  ElfW(Ehdr) header{};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      pread(fd, &header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
      header.e_phentsize == sizeof(ElfW(Phdr))) {
    const auto size = static_cast<uint64_t>(info.st_size);
    for (unsigned i = 0; fits && i < header.e_phnum; ++i) {
      ElfW(Phdr) segment{};
      const uint64_t at = header.e_phoff + uint64_t{i} * sizeof segment;
      if (pread(fd, &segment, sizeof segment, static_cast<off_t>(at)) !=
          static_cast<ssize_t>(sizeof segment)) {
        fits = false;
      } else if (segment.p_type == PT_LOAD &&
                 (segment.p_offset > size || segment.p_filesz > size - segment.p_offset)) {
        fits = false;
      }
    }
  }
  ::close(fd);
  return fits;
}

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
    if (!segmentsWithinFile(file)) {
      if (failure != nullptr) *failure = cannotLoad(file, "the file ends before its segments do");
      return nullptr;
    }
    dlerror();  // forget any earlier message so that the one read below is this call's
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (failure != nullptr) *failure = cannotLoad(file, loaderMessage());
      return nullptr;
    }
    libraries_.emplace_back(file, handle);
    return handle;
  }

  static std::string cannotLoad(const std::string& file, const std::string& why) {
    return "the routine library " + file + " cannot be loaded (system: " + why + ")";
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
    if (failure != nullptr) *failure = "a Call statement without a library file or an entry name";
    return nullptr;
  }
  void* library = loadedLibraries().open(std::string(libraryFile), failure);
  if (library == nullptr) return nullptr;
  void* entry = dlsym(library, std::string(entryName).c_str());
  if (entry == nullptr) {
    if (failure != nullptr) {
      *failure = concatTexts("the routine library ", libraryFile, " has no entry ", entryName);
    }
    return nullptr;
  }
  return reinterpret_cast<RoutineEntry>(entry);
}

}  // namespace cmdsql
