# Refuses an include that goes the wrong way between modules.
#
# cmake -DRULES_FILE=<file> -DSOURCE_DIR=<project> -P ModuleDirections.cmake
# RULES_FILE has one line per module: "<folder>=<folder>,<folder>...", the
# module's folder relative to SOURCE_DIR, then every folder it may include from
# (its own among them). An include "a/b/C.h" names src/a/b/C.h or, failing
# that, a/b/C.h; the module it belongs to is the one whose folder holds it,
# the nearest one where a module's folder holds another's (os/linux in os), so
# that a module's subfolders (os/linux/serial) are the module's own.
# Every include of ours that leaves the allowed folders is listed, and the
# script fails.

cmake_minimum_required(VERSION 3.25)

if(NOT RULES_FILE OR NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DRULES_FILE=<file> -DSOURCE_DIR=<project> -P ModuleDirections.cmake")
endif()

file(STRINGS ${RULES_FILE} rule_lines REGEX "=")
set(module_dirs "")
foreach(line IN LISTS rule_lines)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${line}")
  set(dir ${CMAKE_MATCH_1})
  string(REPLACE "," ";" allowed "${CMAKE_MATCH_2}")
  string(MAKE_C_IDENTIFIER "${dir}" key)
  set(ALLOWED_${key} ${allowed})
  list(APPEND module_dirs ${dir})
endforeach()

# The module folder that holds `folder`, the nearest one; empty for none.
function(owning_module folder out)
  set(current "${folder}")
  while(current)
    if(current IN_LIST module_dirs)
      set(${out} "${current}" PARENT_SCOPE)
      return()
    endif()
    get_filename_component(current "${current}" DIRECTORY)
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

set(violations "")
foreach(dir IN LISTS module_dirs)
  string(MAKE_C_IDENTIFIER "${dir}" key)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${dir}/*.h ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.inl)
  foreach(file IN LISTS files)
    file(RELATIVE_PATH relative ${SOURCE_DIR} ${file})
    get_filename_component(file_dir "${relative}" DIRECTORY)
    owning_module("${file_dir}" file_module)
    if(NOT file_module STREQUAL dir)
      continue()  # a module of its own inside this one's folder
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(include_line IN LISTS includes)
      string(REGEX MATCH "\"([^\"]+)\"" _ "${include_line}")
      set(included ${CMAKE_MATCH_1})
      if(EXISTS ${SOURCE_DIR}/src/${included})
        get_filename_component(included_dir src/${included} DIRECTORY)
      else()
        get_filename_component(included_dir ${included} DIRECTORY)
      endif()
      owning_module("${included_dir}" included_module)
      if(included_module)
        set(included_dir "${included_module}")
      endif()
      if(NOT included_dir IN_LIST ALLOWED_${key})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        string(REPLACE ";" " " allowed_text "${ALLOWED_${key}}")
        list(APPEND violations "${shown} includes \"${included}\": ${dir} may include only from ${allowed_text}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes against the direction of the modules:\n  ${text}")
endif()
