#include "boundary/reason.h"

#include <string>

namespace cmdsql::reason {
namespace {

constexpr std::string_view kOutOfMemory = "out of memory";

struct Reason {
  std::string text;      // of the call in progress, once given
  std::string lastText;  // of the last call that ended
  bool given = false;
  bool published = false;  // the platform holds a non-empty reason
  int quiet = 0;           // Quiet alive
};

Reason& state() {
  static Reason theReason;
  return theReason;
}

}  // namespace

void give(std::string_view why) {
  Reason& r = state();
  if (r.given || r.quiet > 0 || why.empty()) return;
  try {
    r.text.assign(why);
  } catch (...) {
    r.text.clear();
  }
  if (r.text.empty()) r.text.assign(kOutOfMemory);  // fits the small-string buffer: no allocation
  r.given = true;
}

Quiet::Quiet() {
  ++state().quiet;
}

Quiet::~Quiet() {
  --state().quiet;
}

void beginCall() {
  Reason& r = state();
  r.given = false;
  r.quiet = 0;
}

void endCall(bool failed) {
  Reason& r = state();
  if (failed && r.given) {
    r.lastText.swap(r.text);  // no allocation: the text of the call moves over
    publish(r.lastText);
    r.published = true;
  } else {
    r.lastText.clear();
    if (r.published) publish({});
    r.published = false;
  }
  r.text.clear();
  r.given = false;
}

const char* last() {
  return state().lastText.c_str();
}

}  // namespace cmdsql::reason
