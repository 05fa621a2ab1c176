include_guard(GLOBAL)

# lk_fuzz_target(NAME SOURCES ... DEPS module ...)
#   A libFuzzer executable (fuzz preset, clang). The modules under test, named
#   by DEPS, are linked in and built with coverage feedback and the same
#   sanitizers as the target, so that the fuzzer sees into them.
function(lk_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(sanitizers -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${sanitizers})
  target_link_options(${name} PRIVATE ${sanitizers})
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${name} PRIVATE lk_${dep})
    target_compile_options(lk_${dep} PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  endforeach()
endfunction()
