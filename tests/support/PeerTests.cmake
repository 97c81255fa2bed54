# The python peer tests of a program (a module's tests/peers): one CTest
# entry per case, <module>.<script without test_>.<case>, run as
#   python3 <folder>/<script> <case>
# with ZELVO_BIN_DIR set, exit code 77 meaning "cannot run here" (skipped).
# In a ThreadSanitizer tree only the cases listed after TSAN run, against
# the TSan-built program; cases listed after SLOW get the label slow. With
# NETNS_PORT every case runs in a network namespace of its own (NetNs.cmake),
# for programs that listen on that fixed port.
#
#   zelvo_peer_tests(remoteserver ${dir}/tests/peers test_session.py CASES greeting lock TSAN lock)
function(zelvo_peer_tests module folder script)
  cmake_parse_arguments(ARG "" "NETNS_PORT" "CASES;TSAN;SLOW" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(env "ZELVO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;PYTHONDONTWRITEBYTECODE=1")
  set(labels ${module})
  set(cases ${ARG_CASES})
  if(ZELVO_TSAN)
    set(cases ${ARG_TSAN})
    list(APPEND labels tsan)
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  endif()
  set(prefix "")
  if(ARG_NETNS_PORT)
    zelvo_netns_command(prefix)
  endif()
  get_filename_component(group ${script} NAME_WE)
  string(REGEX REPLACE "^test_" "" group ${group})
  foreach(case ${cases})
    set(test ${module}.${group}.${case})
    add_test(NAME ${test} COMMAND ${prefix} ${Python3_EXECUTABLE} ${folder}/${script} ${case}
             WORKING_DIRECTORY ${folder})
    set(case_labels ${labels})
    if(case IN_LIST ARG_SLOW)
      list(APPEND case_labels slow)
    endif()
    set_tests_properties(${test} PROPERTIES LABELS "${case_labels}" TIMEOUT 120 ENVIRONMENT "${env}"
                         SKIP_RETURN_CODE 77)
    if(ARG_NETNS_PORT)
      zelvo_netns_test(${test} ${ARG_NETNS_PORT})
    endif()
  endforeach()
endfunction()
