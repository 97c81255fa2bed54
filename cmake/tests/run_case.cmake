# Configures and builds the shape fixture (shape/) for one CASE in its own
# folder and checks the outcome:
#   cmake -DCASE=<case> -DEXPECT=ok|configure-error|build-error|symbols-error -DMATCH=<regex>
#         -DWORK=<folder> [-DCHECK_SYMBOLS=<check_symbols.py>] -P run_case.cmake
# EXPECT says which step must fail (or none); MATCH must appear in its output.
# With CHECK_SYMBOLS the built libraries also go through the symbol check.
foreach(v CASE EXPECT WORK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "run_case.cmake needs -D${v}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/shape -B ${WORK} -G Ninja -DCASE=${CASE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(step configure)
if(rc EQUAL 0)
  set(step build)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
if(rc EQUAL 0 AND DEFINED CHECK_SYMBOLS)
  set(step symbols)
  execute_process(COMMAND python3 ${CHECK_SYMBOLS} ${WORK}/zelvo_libraries.txt
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
endif()
if(rc EQUAL 0)
  set(step ok)
elseif(step STREQUAL "symbols")
  set(step symbols-error)
elseif(step STREQUAL "configure")
  set(step configure-error)
else()
  set(step build-error)
endif()
if(NOT step STREQUAL EXPECT)
  message(FATAL_ERROR "${CASE}: expected ${EXPECT}, got ${step}:\n${out}")
endif()
if(DEFINED MATCH AND NOT out MATCHES "${MATCH}")
  message(FATAL_ERROR "${CASE}: the output lacks '${MATCH}':\n${out}")
endif()
file(REMOVE_RECURSE ${WORK})
message(STATUS "${CASE}: ${step} as expected")
