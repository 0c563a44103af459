// The dictionary window: the library's one window, which carries the database component of the
// command dictionary.  On Linux there is no real window: loading and destroying it only change
// whether it counts as loaded.  The dictionary itself opens whether or not the window is loaded,
// so a host that never loads the window still gets its function names translated.
#ifndef CMDSQL_BOUNDARY_DICTIONARY_WINDOW_H_
#define CMDSQL_BOUNDARY_DICTIONARY_WINDOW_H_

namespace cmdsql {

bool isDictionaryWindowLoaded();
// Loads the window unless it is loaded; returns at once (the window is never modal).
void loadDictionaryWindow();
// Destroys the window when it is loaded; otherwise does nothing.
void destroyDictionaryWindow();

}  // namespace cmdsql

#endif  // CMDSQL_BOUNDARY_DICTIONARY_WINDOW_H_
