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

void Library::reload() {
  unload();
  load();
}

void Library::load() {
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  bind(handle_, CMDSQL_EXPORT_READ_PHOTO, readPhoto);
  bind(handle_, CMDSQL_EXPORT_UPDATE, update);
  bind(handle_, CMDSQL_EXPORT_SET_VARIABLES, setVariables);
  bind(handle_, CMDSQL_EXPORT_SET_RECORD, setRecord);
  bind(handle_, CMDSQL_EXPORT_DESTROY_WINDOW, destroyWindow);
  bind(handle_, CMDSQL_EXPORT_WRITE, write);
  bind(handle_, CMDSQL_EXPORT_LOAD_WINDOW, loadWindow);
  bind(handle_, CMDSQL_EXPORT_CALL, call);
  bind(handle_, CMDSQL_EXPORT_EXECUTE_INSERTS, executeInserts);
  bind(handle_, CMDSQL_EXPORT_READ, read);
}

void Library::unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace cmdsql::test
