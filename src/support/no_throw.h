// The component's C functions never throw.
//
// A C function of the component is called by hosts written in C or another language, across a
// boundary no exception may cross.  Each body runs inside noThrow, which turns an exception (the
// memory exhausted while a handle is registered, say) into the function's documented failure.
// Whatever the body had acquired before the exception is released by its owners on the way out.
#ifndef CMDSQL_SUPPORT_NO_THROW_H_
#define CMDSQL_SUPPORT_NO_THROW_H_

#include <utility>

namespace cmdsql::support {

// body() when it returns normally, else `failure`.
template <typename Result, typename Body>
Result noThrow(Result failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return failure;
  }
}

// For the functions that answer nothing: an exception ends the call, and that is all.
template <typename Body>
void noThrow(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace cmdsql::support

#endif  // CMDSQL_SUPPORT_NO_THROW_H_
