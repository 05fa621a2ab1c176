# lk_module(NAME SOURCES ... [DEPS module ...] [LIBS target ...])
#   One library target per module, named lk_<NAME>. DEPS names the project's
#   own modules this one may include; the layering guard reads these calls, so
#   a module that includes another module's header must list it here.
#   LIBS are outside libraries (imported targets), which the guard ignores.
function(lk_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  if(ARG_SOURCES)
    add_library(lk_${name} STATIC ${ARG_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(lk_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(lk_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(lk_${name} ${scope} lk_build_flags)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(lk_${name} ${scope} lk_${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(lk_${name} ${scope} ${ARG_LIBS})
  endif()
endfunction()

# lk_program(NAME [WINDOWS_GUI] [WINDOWS_ELEVATED] SOURCES ... [DEPS module ...] [LIBS target ...])
#   An executable of the project (the launcher, a helper program or a tool).
#   Built for Windows, it carries the icon and an application manifest
#   (lk_windows_program_resources); WINDOWS_GUI makes it a program of the
#   GUI subsystem, without a console, WINDOWS_ELEVATED one that asks for an
#   administrator's rights. Neither changes anything on Linux.
function(lk_program name)
  cmake_parse_arguments(ARG "WINDOWS_GUI;WINDOWS_ELEVATED" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE lk_build_flags)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${name} PRIVATE lk_${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  if(WIN32)
    lk_windows_program_resources(${name} ${ARG_WINDOWS_GUI} ${ARG_WINDOWS_ELEVATED})
  endif()
endfunction()

# lk_windows_program_resources(NAME gui elevated)
#   Compiles the resources of a Windows program from one template
#   (cmake/windows/): the icon, and a manifest that declares Windows 10, the
#   UTF-8 code page (the narrow texts the C runtime hands to the system are
#   UTF-8) and the execution level: requireAdministrator when `elevated`,
#   asInvoker otherwise. A `gui` program gets the GUI subsystem and is aware
#   of each monitor's DPI.
function(lk_windows_program_resources name gui elevated)
  set(templates "${PROJECT_SOURCE_DIR}/cmake/windows")
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${name}_resources")
  set(icon "${PROJECT_SOURCE_DIR}/icons/icon.ico")
  set(manifest "${folder}/${name}.manifest")
  if(elevated)
    set(execution_level requireAdministrator)
  else()
    set(execution_level asInvoker)
  endif()
  set(dpi_settings "")
  if(gui)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE ON)
    string(CONCAT dpi_settings
      "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
      "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
  endif()
  configure_file("${templates}/program.manifest.in" "${manifest}" @ONLY)
  configure_file("${templates}/program.rc.in" "${folder}/${name}.rc" @ONLY)
  # windres reads both files while compiling the script: rebuild when they change.
  set_source_files_properties("${folder}/${name}.rc" PROPERTIES OBJECT_DEPENDS "${icon};${manifest}")
  target_sources(${name} PRIVATE "${folder}/${name}.rc")
endfunction()

# How long one test may run before CTest stops it, in seconds, so that a hung
# window, browser or child fails fast. Slower builds (ThreadSanitizer)
# stretch every limit by LK_TEST_TIMEOUT_FACTOR.
set(LK_TEST_TIMEOUT 60 CACHE STRING "Default CTest TIMEOUT of a test, in seconds")
set(LK_TEST_TIMEOUT_FACTOR 1 CACHE STRING "Multiplier of every test's TIMEOUT (slow builds)")

# lk_test_timeout(OUT seconds): `seconds` stretched by LK_TEST_TIMEOUT_FACTOR.
function(lk_test_timeout out seconds)
  math(EXPR scaled "${seconds} * ${LK_TEST_TIMEOUT_FACTOR}")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()

# lk_test(NAME SOURCES ... [DEPS module ...] [LIBS target ...] [LABELS label ...] [TIMEOUT seconds]
#         [WINDOWS_REGISTRY] [WINDOWS_CREDENTIALS] [ALONE])
#   A GoogleTest executable; each test case becomes a CTest test with a
#   TIMEOUT (LK_TEST_TIMEOUT unless given). WINDOWS_REGISTRY: the cases write
#   the game's registry keys, which on Windows (the test prefix's registry)
#   all tests share, so there they run one at a time; on Linux each test's
#   home has its own registry emulation. WINDOWS_CREDENTIALS: the same for
#   the Credential Manager's entries (on Linux each test has its own Secret
#   Service or shares one in its process). ALONE: no other test runs beside a
#   case (one that leaves the game's uninstall entry in place for a while,
#   which every reading of an installed game on Windows would find).
function(lk_test name)
  cmake_parse_arguments(ARG "WINDOWS_REGISTRY;WINDOWS_CREDENTIALS;ALONE" "TIMEOUT" "SOURCES;DEPS;LIBS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${LK_TEST_TIMEOUT})
  endif()
  lk_test_timeout(timeout ${ARG_TIMEOUT})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE lk_build_flags GTest::gtest GTest::gmock GTest::gtest_main)
  foreach(dep IN LISTS ARG_DEPS)
    target_link_libraries(${name} PRIVATE lk_${dep})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  target_compile_definitions(${name} PRIVATE
    LK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    LK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  # Parameterised cases are named by their index; their values show in failure messages.
  set(properties TIMEOUT ${timeout})
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  if(ARG_WINDOWS_REGISTRY AND WIN32)
    list(APPEND properties RESOURCE_LOCK windows-registry)
  endif()
  if(ARG_WINDOWS_CREDENTIALS AND WIN32)
    list(APPEND properties RESOURCE_LOCK windows-credentials)
  endif()
  if(ARG_ALONE)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  # A cross build lists the cases when the tests run, under the emulator
  # that the test command has set up (wine with its own prefix).
  if(CMAKE_CROSSCOMPILING)
    set(discovery_mode PRE_TEST)
  else()
    set(discovery_mode POST_BUILD)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery_mode} NO_PRETTY_VALUES
                       PROPERTIES ${properties})
endfunction()

# Adds every direct subfolder of DIR that has a CMakeLists.txt.
function(lk_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/${dir}
       ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(child STREQUAL "bin")
      continue()
    endif()
    if(WIN32 AND NOT "${dir}/${child}" IN_LIST LK_WINDOWS_FOLDERS)
      continue()
    endif()
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()
