#include "boundary/reason.h"

#include <string>

namespace cmdsql::reason {
namespace {

constexpr std::string_view kOutOfMemory = "out of memory";

struct Reason {
  std::string text;      // of the call in progress, once given
  std::string warnings;  // of the call in progress, each ended by a NUL
  int warningCount = 0;
  std::string lastText;  // of the last call that ended: its reason, a NUL, its warnings
  bool given = false;
  bool published = false;  // the platform holds a reason or warnings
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

bool warn(std::string_view what) {
  Reason& r = state();
  if (r.quiet > 0 || what.empty() || r.warningCount >= kMaxWarnings) return false;
  const std::size_t before = r.warnings.size();
  try {
    r.warnings.append(what);
    r.warnings.push_back('\0');
  } catch (...) {
    r.warnings.resize(before);
    return false;
  }
  ++r.warningCount;
  return true;
}

Quiet::Quiet() {
  ++state().quiet;
}

Quiet::~Quiet() {
  --state().quiet;
}

void beginCall() {
  Reason& r = state();
  r.text.clear();
  r.warnings.clear();
  r.warningCount = 0;
  r.given = false;
  r.quiet = 0;
}

void endCall(bool failed) {
  Reason& r = state();
  const bool withReason = failed && r.given;
  if (!withReason) r.text.clear();
  // The reason, its NUL and the warnings, built in the call's text; the string's own NUL closes
  // the list.
  bool whole = true;
  try {
    r.text.push_back('\0');
    r.text += r.warnings;
  } catch (...) {
    whole = false;  // the reason alone, its warnings dropped
  }
  r.lastText.swap(r.text);
  if (withReason || r.warningCount > 0) {
    // The warnings go along only when there are any.
    const std::size_t length = whole && r.warningCount > 0
                                   ? r.lastText.size()
                                   : std::char_traits<char>::length(r.lastText.c_str());
    publish(std::string_view(r.lastText.data(), length));
    r.published = true;
  } else if (r.published) {
    publish({});
    r.published = false;
  }
  r.text.clear();
  r.warnings.clear();
  r.warningCount = 0;
  r.given = false;
}

const char* last() {
  return state().lastText.c_str();
}

}  // namespace cmdsql::reason
