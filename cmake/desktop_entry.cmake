# The application's desktop entry, written from config/kestro-theme.desktop.in for an executable
# at a given path. Included by the install rules; also runs on its own:
#   cmake -DTEMPLATE=IN -DOUTPUT=OUT -DEXECUTABLE=PATH -DIDENTIFIER=ID -P desktop_entry.cmake

# kt_desktop_exec_argument(OUT PATH): PATH as one argument of the Exec key.
function(kt_desktop_exec_argument out path)
  if(path MATCHES "[\r\n]")
    message(FATAL_ERROR "a desktop entry cannot start a program whose path holds a line break: ${path}")
  endif()
  set(quoted "${path}")
  # An argument with a reserved character is quoted: the whole argument in double quotes, with a
  # backslash before each double quote, backtick, dollar sign and backslash. Others stay bare,
  # because xdg-open's generic mode takes the program as the Exec key's first word, quotes and all.
  if(path MATCHES "[ \t\"'\\<>~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    string(REPLACE "\"" "\\\"" quoted "${quoted}")
    string(REPLACE "`" "\\`" quoted "${quoted}")
    string(REPLACE "$" "\\$" quoted "${quoted}")
    # The key's value is a string, whose escapes are undone before the quoting: every backslash
    # is written twice once more.
    string(REPLACE "\\" "\\\\" quoted "${quoted}")
    set(quoted "\"${quoted}\"")
  endif()
  # A percent sign would start a field code.
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

# kt_desktop_exec_program(OUT PATH): the Exec key's program and its arguments before the link's
# field code, for the program at PATH.
function(kt_desktop_exec_program out path)
  kt_desktop_exec_argument(argument "${path}")
  # GLib refuses an entry whose program it cannot find, and looks before it undoes the doubled
  # percent signs; as an argument of a shell that runs it, the path reaches the program whole.
  if(path MATCHES "%")
    # The shell's script as the rules quote it, every backslash written twice for the string.
    set(shell [==[sh -c "exec \\"\\$0\\" \\"\\$@\\""]==])
    set(argument "${shell} ${argument}")
  endif()
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

# kt_write_desktop_entry(TEMPLATE OUTPUT EXECUTABLE IDENTIFIER)
function(kt_write_desktop_entry template output executable identifier)
  kt_desktop_exec_program(EXEC "${executable}")
  set(IDENTIFIER "${identifier}")
  file(READ "${template}" content)
  string(CONFIGURE "${content}" content @ONLY)
  file(WRITE "${output}" "${content}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  kt_write_desktop_entry("${TEMPLATE}" "${OUTPUT}" "${EXECUTABLE}" "${IDENTIFIER}")
endif()
