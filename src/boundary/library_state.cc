#include "boundary/library_state.h"

#include <memory>

namespace cmdsql {
namespace {

// Released by the static destructor when the library is unloaded (dlclose, FreeLibrary or
// process exit).  The handles in it belong to the host and are only dropped.
std::unique_ptr<LibraryState>& statePointer() {
  static std::unique_ptr<LibraryState> state;
  return state;
}

}  // namespace

const TextList& defaultCategoryPrefixes() {
  static const TextList prefixes = {
      "\xca\xfd\xd1\xa7\x5f",                  // 数学_ (mathematics)
      "\xbe\xdb\xba\xcf\x5f",                  // 聚合_ (aggregate)
      "\xcf\xb5\xcd\xb3\xd0\xc5\xcf\xa2\x5f",  // 系统信息_ (system information)
      "\xd7\xd6\xb7\xfb\xb4\xae\x5f",          // 字符串_ (string)
      "\xb8\xf1\xca\xbd\xbb\xaf\x5f",          // 格式化_ (formatting)
      "\xc8\xd5\xc6\xda\x5f",                  // 日期_ (date)
      "\xd7\xaa\xbb\xbb\xba\xaf\xca\xfd\x5f",  // 转换函数_ (conversion functions)
  };
  return prefixes;
}

LibraryState& libraryState() {
  std::unique_ptr<LibraryState>& state = statePointer();
  if (!state) {
    state = std::make_unique<LibraryState>();
    state->categoryPrefixes = defaultCategoryPrefixes();
  }
  return *state;
}

void resetLibraryState() {
  statePointer().reset();
}

}  // namespace cmdsql
