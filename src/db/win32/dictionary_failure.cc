#include "db/dictionary_failure.h"

namespace cmdsql::db {

// The Windows DLL hands no reason to its host (it has no support component); the trace says
// which file it tried.
std::string dictionaryFailure(const std::string& path, std::string_view) {
  return path;
}

}  // namespace cmdsql::db
