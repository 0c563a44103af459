# The Windows build of the test programs: GoogleTest compiled from Debian's sources, the
# Connector/C for Windows that scripts/windows-connector-c built (CMDSQL_WINDOWS_CONNECTOR), the
# test support of the Linux build where it is portable, and Windows versions of the rest.
set(CMDSQL_WINDOWS_CONNECTOR "" CACHE PATH "Connector/C for Windows, as scripts/windows-connector-c installs it")
if(NOT EXISTS ${CMDSQL_WINDOWS_CONNECTOR}/include/mysql.h)
  message(FATAL_ERROR "CMDSQL_WINDOWS_CONNECTOR must name a Connector/C for Windows (scripts/build-windows builds one)")
endif()

# GoogleTest's own sources do not build with this project's warning options.
set_property(DIRECTORY PROPERTY COMPILE_OPTIONS "")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set(warnings ${CMDSQL_WARNING_OPTIONS})

add_library(cmdsql_windows_mariadb SHARED IMPORTED)
set_target_properties(cmdsql_windows_mariadb PROPERTIES
  IMPORTED_LOCATION ${CMDSQL_WINDOWS_CONNECTOR}/bin/libmariadb.dll
  IMPORTED_IMPLIB ${CMDSQL_WINDOWS_CONNECTOR}/lib/libmariadb.dll.a
  INTERFACE_INCLUDE_DIRECTORIES ${CMDSQL_WINDOWS_CONNECTOR}/include)
# The programs find the connector beside them, as a host ships it.
file(COPY ${CMDSQL_WINDOWS_CONNECTOR}/bin/libmariadb.dll DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

add_subdirectory(${PROJECT_SOURCE_DIR}/tests/exec/routines ${CMAKE_CURRENT_BINARY_DIR}/routines)

set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
add_library(cmdsql_windows_test_support STATIC
  ${tests_dir}/support/library.cc ${tests_dir}/support/test_db.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/support/gbk.cc ${CMAKE_CURRENT_SOURCE_DIR}/support/mysql_support.cc)
target_compile_options(cmdsql_windows_test_support PRIVATE ${warnings})
target_include_directories(cmdsql_windows_test_support BEFORE PUBLIC
  ${CMAKE_CURRENT_SOURCE_DIR}/compat ${tests_dir})
target_link_libraries(cmdsql_windows_test_support PUBLIC cmdsql_core gtest cmdsql_windows_mariadb)
target_compile_definitions(cmdsql_windows_test_support PUBLIC
  CMDSQL_LIBRARY_PATH="$<TARGET_FILE:cmdsql>"
  CMDSQL_TEST_DATA_DIR="${tests_dir}/data"
  CMDSQL_BUILD_DIR="${PROJECT_BINARY_DIR}"
  CMDSQL_TEST_ROUTINES_FILE="$<TARGET_FILE:cmdsql_test_routines>"
  CMDSQL_TEST_ROUTINES_NAME="$<TARGET_FILE_NAME:cmdsql_test_routines>")

# One program of programs.cmake, built with the test support and linked statically.
function(cmdsql_windows_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LEAVE_OUT" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND ${tests_dir}/)
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${warnings})
  target_link_libraries(${name} PRIVATE cmdsql_windows_test_support gtest_main)
  # Only system DLLs and the connector beside the program: the runtime is linked in.
  target_link_options(${name} PRIVATE -static-libgcc -static-libstdc++ -static)
  add_dependencies(${name} cmdsql cmdsql_test_routines)
endfunction()
include(${CMAKE_CURRENT_SOURCE_DIR}/programs.cmake)
