# Compiler flags shared by every target of the project.
add_library(lk_build_flags INTERFACE)
target_compile_options(lk_build_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough)
if(LK_WARNINGS_AS_ERRORS)
  target_compile_options(lk_build_flags INTERFACE -Werror)
endif()
if(LK_DEVELOPMENT_BUILD)
  target_compile_definitions(lk_build_flags INTERFACE LK_DEVELOPMENT_BUILD=1)
else()
  target_compile_definitions(lk_build_flags INTERFACE LK_DEVELOPMENT_BUILD=0)
endif()
if(LK_SANITIZE)
  # The vptr check misfires on shared_ptr code that JavaScriptCore calls back
  # into from its own (uninstrumented) destructors; everything else stays on.
  target_compile_options(lk_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(lk_build_flags INTERFACE -fsanitize=address,undefined)
endif()
option(LK_TSAN "Build with ThreadSanitizer (clang)" OFF)
if(LK_TSAN)
  target_compile_options(lk_build_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(lk_build_flags INTERFACE -fsanitize=thread)
endif()
if(LK_BUILD_FUZZ)
  # The whole fuzz build carries coverage feedback and the sanitizers, so a
  # program linking a module that a fuzz target looks into links as well.
  target_compile_options(lk_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(lk_build_flags INTERFACE -fsanitize=address,undefined)
endif()
find_package(Threads REQUIRED)
target_link_libraries(lk_build_flags INTERFACE Threads::Threads)
