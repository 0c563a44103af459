/*
 * Keeps one process-wide flag that loading sets and destroying clears; repeating either call
 * changes nothing.
 */
#include "boundary/dictionary_window.h"

namespace cmdsql {
namespace {

bool windowLoaded = false;

}  // namespace

void loadDictionaryWindow() {
  if (!windowLoaded) windowLoaded = true;
}

void destroyDictionaryWindow() {
  if (windowLoaded) windowLoaded = false;
}

}  // namespace cmdsql
