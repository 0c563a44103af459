# The test programs of the Windows build, as triples: program name, sources (relative to tests/,
# separated by ";" inside the quotes), and the tests a Windows run leaves out ("-": none).  The
# Windows build compiles them; the Linux build runs each one under Wine.
#
# The export-level tests of the Linux build are among them, compiled unchanged: they reach
# cmdsql.dll through LoadLibraryA and GetProcAddress (windows/compat/dlfcn.h) and open their
# connections through the host side of the support component written for Windows hosts
# (windows/support/mysql_support.cc), whose handles are the MYSQL and MYSQL_RES pointers of
# libmariadb.dll.  Left out are the cases that pass a closed connection or a freed record set:
# on Windows such a handle is a dangling pointer, which a host must never pass.
set(CMDSQL_WINDOWS_TEST_PROGRAMS
  exports_test "boundary/exports_test.cc" -
  call_export_test "exec/call_export_test.cc" -
  read_test "exec/read_test.cc"
    "ReadCommand.GivesTheEmptyTextWithoutALiveConnection:ReadCommand.ReadsTheCurrentRecordsFields"
  photo_test "exec/photo_test.cc" "PhotoRead.NeverHandsBackAnEarlierCallsPhotoWhenThisOneFails"
  export_table_test "windows/export_table_test.cc" -
  write_exports_test "windows/write_exports_test.cc" -
  mysql_binding_test "windows/mysql_binding_test.cc" -
  dictionary_test "windows/dictionary_test.cc" -
  dictionary_change_test "windows/dictionary_change_test.cc" -
  access_samples_test "dictionary/access_samples_test.cc" -
)
