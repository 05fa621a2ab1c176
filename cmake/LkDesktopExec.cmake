# lk_desktop_exec_program(OUT PATH): PATH as the program of a desktop entry's
# Exec key. A path of plain characters is written as it is: some link
# openers (xdg-open of xdg-utils 1.1.3 on a desktop it does not recognise)
# keep the quotes of a quoted program and then run nothing. Any other path
# is quoted by the desktop-entry rules: inside double quotes, `"`, "`", "$"
# and "\" take a backslash, and the key's string escapes then double every
# backslash. In both forms "%" is written "%%". A line break cannot be
# written and stops the install.
include_guard(GLOBAL)

function(lk_desktop_exec_program out path)
  if(path MATCHES "[\n\r]")
    message(FATAL_ERROR "the program path holds a line break: ${path}")
  endif()
  if(NOT path MATCHES "[ \t\"'\\><~|&;$*?#()`]")
    set(program "${path}")
  else()
    string(REPLACE "\\" "\\\\" program "${path}")
    string(REPLACE "\"" "\\\"" program "${program}")
    string(REPLACE "`" "\\`" program "${program}")
    string(REPLACE "$" "\\$" program "${program}")
    string(REPLACE "\\" "\\\\" program "\"${program}\"")
  endif()
  string(REPLACE "%" "%%" program "${program}")
  set(${out} "${program}" PARENT_SCOPE)
endfunction()
