# The test programs of the Windows build, as pairs of a program name and its sources (relative
# to tests/).  The Windows build compiles them; the Linux build runs each one under Wine.  The
# export-level tests of the Linux build are among them, compiled unchanged for Windows: they
# reach cmdsql.dll through LoadLibraryA and GetProcAddress (windows/compat/dlfcn.h).
set(CMDSQL_WINDOWS_TEST_PROGRAMS
  exports_test "boundary/exports_test.cc"
  call_export_test "exec/call_export_test.cc"
  export_table_test "windows/export_table_test.cc"
)
