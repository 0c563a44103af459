// The reason of libcmdsql's last failed call, kept here so that the host can read it: the host
// reaches the library only through its ten exports, but both load this component.
#include <mutex>
#include <string>

#include "cmdsql/mysql_support.h"

namespace {

// The text is kept with one NUL more at its end than a C string has, so that a reader of the
// warnings after the reason (see mysql_support.h) always finds the empty one that ends them.
struct LastReason {
  std::mutex mutex;
  std::string text = std::string(1, '\0');
};

LastReason& lastReason() {
  static LastReason reason;
  return reason;
}

}  // namespace

extern "C" {

const char* cmdsql_mysql_last_reason(void) {
  LastReason& reason = lastReason();
  std::lock_guard lock(reason.mutex);
  return reason.text.c_str();
}

void cmdsql_mysql_set_reason(const char* text, size_t length) {
  LastReason& reason = lastReason();
  std::lock_guard lock(reason.mutex);
  try {
    if (text == nullptr || length == 0) {
      reason.text.assign(1, '\0');
    } else {
      reason.text.assign(text, length);
      reason.text.push_back('\0');
    }
  } catch (...) {
    reason.text.assign(1, '\0');  // out of memory: no reason rather than a broken one
  }
}

}  // extern "C"
