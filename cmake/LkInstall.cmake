# cmake --install lays out what a release ships.
#
# Windows: the five programs side by side at the top of the prefix (the
# launcher finds its helpers beside itself), with the WebView2Loader.dll
# given to the build (src/bin/lklauncher) when there is one. The programs
# carry their icons and manifests and link only system libraries, so
# nothing else goes with them.
#
#   cmake --install build/windows-release --prefix C:/stage/LKLauncher
#
# Linux: the programs together in a folder of their own; the command
# bin/lklauncher, a link into that folder; the icon in the hicolor theme;
# and the desktop entry that registers the launcher as the handler of its
# sign-in link schemes.
#
#   cmake --install build/release --prefix ~/.local
#
# Every program of LK_INSTALLED_PROGRAMS that this build has is installed, so
# a helper joins the folder as soon as its lk_program() exists.
include_guard(GLOBAL)

set(LK_INSTALLED_PROGRAMS lklauncher selfrenew archthaw purgewell shiftover)
if(WIN32)
  set(lk_program_dir ".")
else()
  set(LK_INSTALL_PROGRAM_DIR "lib/lklauncher" CACHE STRING
      "Folder of the installed programs, below the install prefix")
  set(lk_program_dir "${LK_INSTALL_PROGRAM_DIR}")
endif()
set(lk_desktop_id com.vantor.lklauncher)

# Included once every program target exists; LK_PROGRAMS_TO_INSTALL names
# those this build installs.
set(LK_PROGRAMS_TO_INSTALL)
foreach(program IN LISTS LK_INSTALLED_PROGRAMS)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${lk_program_dir})
    list(APPEND LK_PROGRAMS_TO_INSTALL ${program})
  endif()
endforeach()

if(WIN32)
  if(TARGET lklauncher AND LK_WEBVIEW2_LOADER)
    install(FILES "${LK_WEBVIEW2_LOADER}" DESTINATION ${lk_program_dir} RENAME WebView2Loader.dll)
  endif()
  return()
endif()

# The command: a relative link, so the installed tree can be moved as a whole.
cmake_path(RELATIVE_PATH lk_program_dir BASE_DIRECTORY bin OUTPUT_VARIABLE program_dir_from_bin)
set(command_link "${PROJECT_BINARY_DIR}/install/bin/lklauncher")
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/install/bin")
file(CREATE_LINK "${program_dir_from_bin}/lklauncher" "${command_link}" SYMBOLIC)
install(PROGRAMS "${command_link}" DESTINATION bin)

foreach(size 32x32 128x128 256x256)
  set(source "${PROJECT_SOURCE_DIR}/icons/${size}.png")
  if(size STREQUAL "256x256")
    set(source "${PROJECT_SOURCE_DIR}/icons/128x128@2x.png")
  endif()
  install(FILES "${source}" DESTINATION share/icons/hicolor/${size}/apps RENAME ${lk_desktop_id}.png)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/icons/icon.svg" DESTINATION share/icons/hicolor/scalable/apps
        RENAME ${lk_desktop_id}.svg)

# The desktop entry names the command by its absolute path, which is known
# only when installing (--prefix), so it is written then (quoted only when
# the path needs it, cmake/LkDesktopExec.cmake). The handler cache
# that link openers read is refreshed when installing into the prefix itself.
set(desktop_template "${PROJECT_SOURCE_DIR}/src/bin/lklauncher/${lk_desktop_id}.desktop.in")
set(desktop_file "${PROJECT_BINARY_DIR}/install/${lk_desktop_id}.desktop")
install(CODE "
  include(\"${PROJECT_SOURCE_DIR}/cmake/LkDesktopExec.cmake\")
  lk_desktop_exec_program(LK_EXEC_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/bin/lklauncher\")
  configure_file(\"${desktop_template}\" \"${desktop_file}\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE FILES \"${desktop_file}\")
  find_program(LK_UPDATE_DESKTOP_DATABASE update-desktop-database)
  if(LK_UPDATE_DESKTOP_DATABASE AND NOT DEFINED ENV{DESTDIR})
    execute_process(COMMAND \"\${LK_UPDATE_DESKTOP_DATABASE}\" \"\${CMAKE_INSTALL_PREFIX}/share/applications\")
  endif()
")
