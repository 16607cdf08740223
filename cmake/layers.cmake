# One static library per module of the native side (kt_<module>, "/" written "_"), each linked to
# exactly the modules that src/layers.txt allows it to include, so that the build and the
# include check (scripts/check_layers.py) read the same arrows.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/layers.txt kt_layer_lines REGEX "^[a-z0-9_/]+:")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/layers.txt)
foreach(line IN LISTS kt_layer_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCH "^([a-z0-9_/]+):(.*)$" unused "${line}")
  separate_arguments(allowed UNIX_COMMAND "${CMAKE_MATCH_2}")
  set(KT_ARROWS_${CMAKE_MATCH_1} "${allowed}")
  set(KT_KNOWN_${CMAKE_MATCH_1} TRUE)
  list(APPEND kt_modules ${CMAKE_MATCH_1})
endforeach()
# kt_module_target(MODULE OUT): the library target of MODULE.
function(kt_module_target module out)
  string(REPLACE "/" "_" id "${module}")
  set(${out} kt_${id} PARENT_SCOPE)
endfunction()

# kt_link_arrows(TARGET MODULE [WITHOUT modules...]): links TARGET to the libraries of the modules
# that MODULE may include, less those named after WITHOUT.
function(kt_link_arrows target module)
  cmake_parse_arguments(arg "" "" "WITHOUT" ${ARGN})
  if(NOT KT_KNOWN_${module})
    message(FATAL_ERROR "${module} is no module of src/layers.txt")
  endif()
  set(allowed ${KT_ARROWS_${module}})
  if(arg_WITHOUT)
    list(REMOVE_ITEM allowed ${arg_WITHOUT})
  endif()
  set(libraries "")
  foreach(other IN LISTS allowed)
    kt_module_target(${other} library)
    list(APPEND libraries ${library})
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${libraries})
  elseif(type STREQUAL "EXECUTABLE")
    target_link_libraries(${target} PRIVATE ${libraries})
  else()
    target_link_libraries(${target} PUBLIC ${libraries})
  endif()
endfunction()

# kt_quote_includes(TARGET SCOPE DIR): DIR is searched for #include "..." alone (-iquote), so that
# the project's own headers never answer an #include <...>, which is meant for outside headers.
# The flag and its folder are one argument (-iquoteDIR, which GCC and Clang both read): CMake then
# quotes it as a whole when the folder's path holds a space, and merges the copies that every
# linked module hands on without tearing a folder from its flag.
function(kt_quote_includes target scope dir)
  target_compile_options(${target} ${scope} "-iquote${dir}")
endfunction()

# kt_module(MODULE [SOURCES files...] [WITHOUT modules...] [LIBRARIES libraries...]): the library
# of MODULE, by default from every .cpp file of its folder (and the one beside it). WITHOUT leaves
# out arrows that the library's own sources do not take (the executables that need them link
# them); LIBRARIES are the outside libraries it uses.
function(kt_module module)
  cmake_parse_arguments(arg "" "" "SOURCES;WITHOUT;LIBRARIES" ${ARGN})
  if(arg_SOURCES)
    set(sources ${arg_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${module}/*.cpp)
    if(EXISTS ${CMAKE_SOURCE_DIR}/src/${module}.cpp)
      list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${module}.cpp)
    endif()
  endif()
  kt_module_target(${module} target)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  kt_quote_includes(${target} ${scope} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} ${scope} ${arg_LIBRARIES})
  kt_link_arrows(${target} ${module} WITHOUT ${arg_WITHOUT})
endfunction()
