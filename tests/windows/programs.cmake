# The test programs of the Windows build.  The Windows build compiles each one; the Linux build
# runs each one under Wine.  Both define cmdsql_windows_test(NAME SOURCES files... [LEAVE_OUT
# tests...]) before including this list: SOURCES are relative to tests/, LEAVE_OUT names the
# GoogleTest cases a Windows run leaves out.
#
# The export-level tests of the Linux build are among them, compiled unchanged: they reach
# cmdsql.dll through LoadLibraryA and GetProcAddress (windows/compat/dlfcn.h) and open their
# connections through the host side of the support component written for Windows hosts
# (windows/support/mysql_support.cc), whose handles are the MYSQL and MYSQL_RES pointers of
# libmariadb.dll.  Left out are the cases that pass a closed connection or a freed record set:
# on Windows such a handle is a dangling pointer, which a host must never pass.
cmdsql_windows_test(exports_test SOURCES boundary/exports_test.cc)
# Windows looks for a DLL named without a folder in the current folder too, as LoadLibrary does
# for every program: the run-path case is the Linux library's.
cmdsql_windows_test(call_export_test SOURCES exec/call_export_test.cc
  LEAVE_OUT CallExportSearchTest.NeverLooksInTheCurrentFolder)
cmdsql_windows_test(read_test SOURCES exec/read_test.cc
  LEAVE_OUT ReadCommand.GivesTheEmptyTextWithoutALiveConnection
            ReadCommand.ReadsTheCurrentRecordsFields)
cmdsql_windows_test(photo_test SOURCES exec/photo_test.cc
  LEAVE_OUT PhotoRead.NeverHandsBackAnEarlierCallsPhotoWhenThisOneFails)
cmdsql_windows_test(export_table_test SOURCES windows/export_table_test.cc)
cmdsql_windows_test(write_exports_test SOURCES windows/write_exports_test.cc)
cmdsql_windows_test(mysql_binding_test SOURCES windows/mysql_binding_test.cc)
cmdsql_windows_test(dictionary_test SOURCES windows/dictionary_test.cc)
cmdsql_windows_test(dictionary_change_test SOURCES windows/dictionary_change_test.cc)
cmdsql_windows_test(access_samples_test SOURCES dictionary/access_samples_test.cc)
cmdsql_windows_test(statement_trace_test SOURCES db/statement_trace_test.cc)
cmdsql_windows_test(current_row_test SOURCES db/current_row_test.cc)
cmdsql_windows_test(routine_library_test SOURCES windows/routine_library_test.cc)
