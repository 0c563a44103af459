# cmake --install BUILD --prefix P: the library, the MySQL support component, the public headers,
# the programs, the sample dictionary beside the library (where its default lookup finds it), a
# pkg-config file and a CMake package with imported targets:
#
#   find_package(cmdsql)   cmdsql::cmdsql_mysql  the support component, to link
#                          cmdsql::cmdsql        libcmdsql.so, to load: $<TARGET_FILE:cmdsql::cmdsql>
#   pkg-config cmdsql      --cflags --libs; --variable=library gives the libcmdsql.so to load
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(cmdsql_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/cmdsql)

# Installed libraries and programs find the libraries beside them, wherever the prefix is.  The
# run paths are the same in the build tree, so installing copies the files as they are: a path
# changed at install time would need the built one padded with empty elements, which the dynamic
# loader reads as the current folder (a routine library would then be looked for wherever the
# host runs).  In the build tree the libraries lie in src/, and the programs' route to the library
# folder leads there through a link.
file(RELATIVE_PATH cmdsql_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(cmdsql cmdsql_mysql PROPERTIES INSTALL_RPATH "$ORIGIN"
                                                     BUILD_WITH_INSTALL_RPATH ON)

install(TARGETS cmdsql cmdsql_mysql EXPORT cmdsqlTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/cmdsql DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET cmdsql_tool)
  set_target_properties(cmdsql_tool cmdsql-dict PROPERTIES
                        INSTALL_RPATH "$ORIGIN/${cmdsql_bin_to_lib}" BUILD_WITH_INSTALL_RPATH ON)
  # Both programs are built in a folder of their own under tools/.
  cmake_path(ABSOLUTE_PATH cmdsql_bin_to_lib BASE_DIRECTORY ${PROJECT_BINARY_DIR}/tools/cmdsql
             NORMALIZE OUTPUT_VARIABLE cmdsql_built_lib_route)
  cmake_path(GET cmdsql_built_lib_route PARENT_PATH cmdsql_built_lib_parent)
  file(MAKE_DIRECTORY ${cmdsql_built_lib_parent})
  file(CREATE_LINK ${PROJECT_BINARY_DIR}/src ${cmdsql_built_lib_route} SYMBOLIC)
  install(TARGETS cmdsql_tool cmdsql-dict RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(CMDSQL_SAMPLE_DICTIONARY)
  install(FILES ${CMDSQL_SAMPLE_DICTIONARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT cmdsqlTargets NAMESPACE cmdsql:: DESTINATION ${cmdsql_package_dir})
file(WRITE ${PROJECT_BINARY_DIR}/cmdsqlConfig.cmake
     "include(\${CMAKE_CURRENT_LIST_DIR}/cmdsqlTargets.cmake)\n")
write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmdsqlConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/cmdsqlConfig.cmake
              ${PROJECT_BINARY_DIR}/cmdsqlConfigVersion.cmake
        DESTINATION ${cmdsql_package_dir})

file(RELATIVE_PATH cmdsql_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cmdsql.pc.in ${PROJECT_BINARY_DIR}/cmdsql.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/cmdsql.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
