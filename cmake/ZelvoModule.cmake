# Helpers shared by the module folders.
#
# zelvo_module_tests(<name> LIBS <libs...> [SOURCES <files...>])
#   Builds one GoogleTest executable <name>_tests from <dir>/tests/*.cpp (or the
#   given SOURCES) and registers each test case with CTest as its own process,
#   because many foundation values are process-wide and set on first use.
function(zelvo_module_tests name)
  if(NOT ZELVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;LABELS" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name}_tests PRIVATE
    ZELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZELVO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZELVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  set(labels ${name})
  if(ARG_LABELS)
    list(APPEND labels ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${labels}" TIMEOUT 300)
endfunction()
