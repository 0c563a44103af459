# Puts the dictionary files of the Windows test programs into BIN (cmake -P):
#   BIN/命令库.mdb                       the sample dictionary under its own name, beside the DLL
#   BIN/dictionaries/sample.mdb          the same file under a plain name, for the settings
#   BIN/dictionaries/sample-jet3.mdb     the same records in a Jet 3 file
#   BIN/dictionaries/open.mdb            the same records without a password
#   BIN/dictionaries/密码.mdb             the same records with the password "密码"
#   BIN/dictionaries/structured*.mdb     the same records (some values lengthened) in files with the
#                                        structures of edited files, and structured.tsv with
#                                        those records (see write_structured_dictionaries.cc)
# The sample is protected with the default dictionary password; so are the Jet 3 file and the
# structured ones.
file(MAKE_DIRECTORY ${BIN}/dictionaries)
file(COPY_FILE ${SAMPLE} ${BIN}/命令库.mdb)
file(COPY_FILE ${SAMPLE} ${BIN}/dictionaries/sample.mdb)
foreach(variant "sample-jet3.mdb|--jet3" "open.mdb|--no-password" "密码.mdb|--password|密码")
  string(REPLACE "|" ";" variant "${variant}")
  list(POP_FRONT variant name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CMDSQL_DICTIONARY_PASSWORD
                          ${DICT_PROGRAM} build ${SAMPLE_TSV} ${BIN}/dictionaries/${name} ${variant}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot build ${name}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=CMDSQL_DICTIONARY_PASSWORD
                        ${STRUCTURED_PROGRAM} ${SAMPLE_TSV} ${BIN}/dictionaries
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot write the structured dictionaries")
endif()
