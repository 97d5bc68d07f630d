# One static library per source folder, and the rule of which folders each may use.
#
# ostrel_module(<name> DIR <folder> [SEALED] [USES <module>...] [LIBS <target>...] SOURCES <file>...)
# makes the library ostrel_<name> from the files of <folder> (relative to the
# project) and links it to the libraries of the modules it USES. What a module
# may include is its own folder, the folders of the modules it uses, and what
# those may include in turn: nothing declared after it, nothing it does not name.
# A SEALED module is included only by the modules that name it in USES, not by
# their users in turn (os/linux: only parts/ names it).

set(OSTREL_MODULE_RULES_FILE ${CMAKE_BINARY_DIR}/module_rules.txt CACHE INTERNAL "The rules of the include check")
set_property(GLOBAL PROPERTY OSTREL_MODULE_RULES "")
set_property(GLOBAL PROPERTY OSTREL_MODULE_FILES "")

function(ostrel_module name)
  cmake_parse_arguments(PARSE_ARGV 1 MODULE "SEALED" "DIR" "USES;LIBS;SOURCES")
  if(MODULE_SOURCES)
    add_library(ostrel_${name} STATIC ${MODULE_SOURCES})
    set(scope PUBLIC)
  else()
    add_library(ostrel_${name} INTERFACE)  # headers only: interfaces and value types
    set(scope INTERFACE)
  endif()
  # A module's files are compiled a few at a time in one unit: each Qt header is
  # read once for several of them, a third of the time of one by one.
  set_target_properties(ostrel_${name} PROPERTIES UNITY_BUILD ON)
  target_include_directories(ostrel_${name} ${scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  set(allowed ${MODULE_DIR})
  set(sealed "")  # the folders of the sealed modules it uses: not passed on
  foreach(used IN LISTS MODULE_USES)
    if(NOT TARGET ostrel_${used})
      message(FATAL_ERROR "module ${name} uses ${used}, which is not declared before it")
    endif()
    target_link_libraries(ostrel_${name} ${scope} ostrel_${used})
    get_property(used_allowed GLOBAL PROPERTY OSTREL_PASSED_${used})
    list(APPEND allowed ${used_allowed})
    get_property(used_sealed GLOBAL PROPERTY OSTREL_SEALED_${used})
    if(used_sealed)
      get_property(used_dir GLOBAL PROPERTY OSTREL_DIR_${used})
      list(APPEND sealed ${used_dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  if(MODULE_LIBS)
    target_link_libraries(ostrel_${name} ${scope} ${MODULE_LIBS})
  endif()
  set(passed ${allowed})
  if(sealed)
    list(REMOVE_ITEM passed ${sealed})
  endif()
  set_property(GLOBAL PROPERTY OSTREL_PASSED_${name} ${passed})
  set_property(GLOBAL PROPERTY OSTREL_SEALED_${name} ${MODULE_SEALED})
  set_property(GLOBAL PROPERTY OSTREL_DIR_${name} ${MODULE_DIR})
  string(REPLACE ";" "," allowed_text "${allowed}")
  set_property(GLOBAL APPEND PROPERTY OSTREL_MODULE_RULES "${MODULE_DIR}=${allowed_text}")
  file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${MODULE_DIR}/*.h ${PROJECT_SOURCE_DIR}/${MODULE_DIR}/*.cpp
       ${PROJECT_SOURCE_DIR}/${MODULE_DIR}/*.inl)
  set_property(GLOBAL APPEND PROPERTY OSTREL_MODULE_FILES ${files})
endfunction()

# Writes the rules and checks every include line of the modules whenever one of
# their files changes; the check runs before the entry points are built.
function(ostrel_module_directions_check)
  get_property(rules GLOBAL PROPERTY OSTREL_MODULE_RULES)
  get_property(files GLOBAL PROPERTY OSTREL_MODULE_FILES)
  string(REPLACE ";" "\n" rules_text "${rules}")
  file(WRITE ${OSTREL_MODULE_RULES_FILE} "${rules_text}\n")
  set(stamp ${CMAKE_BINARY_DIR}/module_directions.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DRULES_FILE=${OSTREL_MODULE_RULES_FILE} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/ModuleDirections.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${OSTREL_MODULE_RULES_FILE} ${PROJECT_SOURCE_DIR}/cmake/ModuleDirections.cmake
    COMMENT "Checking that every module includes only what it may use"
    VERBATIM)
  add_custom_target(ostrel_module_directions ALL DEPENDS ${stamp})
  add_dependencies(ostrel_app ostrel_module_directions)
endfunction()
