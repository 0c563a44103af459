// The dictionary window that hosts load (DLL_载入窗口) and destroy (DLL_销毁窗口).  The library
// shows no window on any platform: the command dictionary is read by the library's own Access
// reader, and it opens whether or not the window counts as loaded, so a host that never loads the
// window still gets its function names translated.  Loading and destroying only change whether
// the window counts as loaded, which keeps both calls as cheap and harmless as hosts expect.
#ifndef CMDSQL_BOUNDARY_DICTIONARY_WINDOW_H_
#define CMDSQL_BOUNDARY_DICTIONARY_WINDOW_H_

namespace cmdsql {

// Loads the window unless it is loaded; returns at once (the window is never modal).
void loadDictionaryWindow();
// Destroys the window when it is loaded; otherwise does nothing.
void destroyDictionaryWindow();

}  // namespace cmdsql

#endif  // CMDSQL_BOUNDARY_DICTIONARY_WINDOW_H_
