/*
 * Opens the shared library with dlopen and fills one typed function pointer for each entry of the
 * export list, throwing at the first symbol not found.
 */
#include "support/library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace cmdsql::test {
namespace {

template <typename Fn>
void bind(void* handle, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (fn == nullptr) throw std::runtime_error(std::string("export missing: ") + name);
}

}  // namespace

Library::Library(const std::string& path) : path_(path) {
  load();
}

Library::~Library() {
  unload();
}

// The exports must be bound again after the reopening, since the old pointers lead into the
// mapping that dlclose gave up.
void Library::reload() {
  unload();
  load();
}

void Library::load() {
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
#define CMDSQL_TEST_BIND_EXPORT(ordinal, NAME, function, member, kind, result, parameters) \
  bind(handle_, CMDSQL_EXPORT_##NAME, member);
  CMDSQL_EXPORT_LIST(CMDSQL_TEST_BIND_EXPORT)
#undef CMDSQL_TEST_BIND_EXPORT
}

void Library::unload() {
  // The null handle makes a second unload harmless.
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace cmdsql::test
