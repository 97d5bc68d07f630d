# The include check refuses a wrong-way include and lets the real tree through.
#
# cmake -DCHECK=<ModuleDirections.cmake> -DRULES_FILE=<the build's rules> -DSOURCE_DIR=<project>
#       -DWORK_DIR=<scratch folder> -P module_directions_test.cmake

cmake_minimum_required(VERSION 3.25)

function(run_check rules source result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DRULES_FILE=${rules} -DSOURCE_DIR=${source} -P ${CHECK}
                  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_QUIET)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# The tree as it stands keeps the direction.
run_check(${RULES_FILE} ${SOURCE_DIR} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the tree itself breaks the direction:\n${output}")
endif()

# A tree of two layers: src/os (the lower) and src/ui, which may use it.
set(tree ${WORK_DIR}/module_directions_tree)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/rules.txt "src/os=src/os\nsrc/ui=src/ui,src/os\n")
file(WRITE ${tree}/src/os/Clock.h "#pragma once\n")
file(WRITE ${tree}/src/ui/Window.h "#pragma once\n#include \"os/Clock.h\"\n")

# Downwards is allowed.
run_check(${tree}/rules.txt ${tree} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "an include downwards was refused:\n${output}")
endif()

# Upwards, even indented, is refused, and the message names the file and the include.
file(APPEND ${tree}/src/os/Clock.h "  #  include \"ui/Window.h\"\n")
run_check(${tree}/rules.txt ${tree} result output)
if(result EQUAL 0)
  message(FATAL_ERROR "an include from os/ up to ui/ was let through")
endif()
if(NOT output MATCHES "src/os/Clock.h includes \"ui/Window.h\"")
  message(FATAL_ERROR "the refusal does not name the wrong include:\n${output}")
endif()

# A module that is not among the allowed ones at all (a sibling) is refused too.
file(WRITE ${tree}/src/os/Clock.h "#pragma once\n")
file(WRITE ${tree}/src/settings/Store.h "#pragma once\n")
file(WRITE ${tree}/rules.txt "src/os=src/os\nsrc/settings=src/settings\nsrc/ui=src/ui,src/os\n")
file(APPEND ${tree}/src/ui/Window.h "#include \"settings/Store.h\"\n")
run_check(${tree}/rules.txt ${tree} result output)
if(result EQUAL 0)
  message(FATAL_ERROR "an include of a module that ui/ does not use was let through")
endif()
file(REMOVE_RECURSE ${tree})

# The build's own rules: os/linux is sealed, so parts/ includes it and the
# entry points, which use parts/, may not: a stray include from app/ fails.
set(tree ${WORK_DIR}/module_directions_sealed)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/src/os/linux/system/PosixWholeFiles.h "#pragma once\n")
file(WRITE ${tree}/src/parts/EntryPointParts.h "#pragma once\n#include \"os/linux/system/PosixWholeFiles.h\"\n")
file(WRITE ${tree}/src/app/main.cpp "#include \"parts/EntryPointParts.h\"\n")
run_check(${RULES_FILE} ${tree} result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "parts/ may not include os/linux by the build's rules:\n${output}")
endif()
file(APPEND ${tree}/src/app/main.cpp "#include \"os/linux/system/PosixWholeFiles.h\"\n")
run_check(${RULES_FILE} ${tree} result output)
if(result EQUAL 0)
  message(FATAL_ERROR "the build's rules let app/ include os/linux past parts/")
endif()
if(NOT output MATCHES "src/app/main.cpp includes \"os/linux/system/PosixWholeFiles.h\"")
  message(FATAL_ERROR "the refusal does not name the stray include:\n${output}")
endif()
file(REMOVE_RECURSE ${tree})
