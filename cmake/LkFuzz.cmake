include_guard(GLOBAL)

# lk_fuzz_target(NAME SOURCES ... DEPS module ...)
#   A libFuzzer executable (fuzz preset, clang). The fuzz build instruments
#   every target for coverage and the sanitizers (see LkWarnings.cmake), so
#   the fuzzer sees into the modules named by DEPS and every other program of
#   the build still links; only the fuzz targets get libFuzzer's main.
function(lk_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE lk_build_flags)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${name} PRIVATE lk_${dep})
  endforeach()
endfunction()
