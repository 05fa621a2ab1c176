# cmake -DBUILD=<build folder> "-DEXPECTED=<file;...>" -P windows_layout_test.cmake
#
# Installs the Windows build into a new folder of its own below the build
# folder and checks that the prefix holds exactly the expected files, then
# removes that folder.
string(RANDOM LENGTH 12 suffix)
set(prefix "${BUILD}/install-layout-test-${suffix}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}"
                RESULT_VARIABLE installed OUTPUT_QUIET ERROR_VARIABLE install_errors)
file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${prefix}" "${prefix}/*")
file(REMOVE_RECURSE "${prefix}")
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${installed}): ${install_errors}")
endif()
list(SORT files)
list(SORT EXPECTED)
if(NOT files STREQUAL EXPECTED)
  message(FATAL_ERROR "the install holds\n  ${files}\nnot\n  ${EXPECTED}")
endif()
