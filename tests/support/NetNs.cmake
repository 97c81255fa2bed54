# Tests of servers on fixed ports, each in a network namespace of its own
# (netns_run.sh). Whether this machine grants one is probed once at
# configure time; where it does not, the tests of one port take a
# RESOURCE_LOCK named after it and run one after the other.
#
# zelvo_netns_command(<out variable>): the command prefix to start a test
#   through (a list: sh, netns_run.sh).
# zelvo_netns_test(<test> <port>): after add_test, the lock where needed.
# zelvo_netns_gtests(<gtest target> <port>): called before the folder's
#   zelvo_module; every test program of the folder (its discovered cases)
#   runs through the wrapper, and takes the lock where needed. The wrapper
#   is the test programs' launcher (CROSSCOMPILING_EMULATOR, which the case
#   discovery reads when the target is made).
set(ZELVO_NETNS_RUN ${CMAKE_CURRENT_LIST_DIR}/netns_run.sh CACHE INTERNAL "network-namespace wrapper of the tests")
if(NOT DEFINED ZELVO_NETNS_WORKS)
  execute_process(COMMAND unshare -n sh -c "ip link set lo up" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(works ON)
  else()
    set(works OFF)
    message(STATUS "No private network namespaces here: tests of fixed ports take resource locks")
  endif()
  set(ZELVO_NETNS_WORKS ${works} CACHE INTERNAL "unshare -n works on this machine")
endif()

function(zelvo_netns_command out)
  set(${out} sh ${ZELVO_NETNS_RUN} PARENT_SCOPE)
endfunction()

function(zelvo_netns_test test port)
  if(NOT ZELVO_NETNS_WORKS)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK port_${port})
  endif()
endfunction()

macro(zelvo_netns_gtests target port)
  set(CMAKE_CROSSCOMPILING_EMULATOR sh ${ZELVO_NETNS_RUN})
  if(NOT ZELVO_NETNS_WORKS)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${target}_netns_lock.cmake
      "foreach(t IN LISTS ${target}_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES RESOURCE_LOCK port_${port})\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}_netns_lock.cmake)
  endif()
endmacro()
