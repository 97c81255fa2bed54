# The shape of every module and program of the suite.
#
# zelvo_module(<name> [OBJECT] [WORKER] [REPORTING] [NO_TESTS] [DEPS <targets...>]
#              [TEST_DEPS <targets...>] [TEST_LABELS <labels...>]
#              [TSAN | TSAN_FILTER <gtest filter>])
#   One library from the folder's *.cpp (except *_main.cpp), static unless
#   OBJECT is given. Its public include folder is the folder itself; headers
#   named *_Internal.h live in the folder's internal/ subfolder, which only the
#   module and its own tests see, so another module including one of them
#   fails to build. DEPS are linked PUBLIC. WORKER marks one of the worker
#   implementations, REPORTING one of the implementations of the flash
#   programmers' reporting functions (APP.h): a program may link only one of
#   each kind (checked when the project is configured). Unless NO_TESTS is
#   given, the folder's tests/*.cpp
#   become <name>_tests (see zelvo_tests).
#     zelvo_module(netbase DEPS foundation TSAN_FILTER "FIFO*:LOG*")
#
# zelvo_tests(<name> [LIBS <targets...>] [LABELS <labels...>]
#             [TSAN | TSAN_FILTER <gtest filter>])
#   One GoogleTest executable <name>_tests from the folder's tests/*.cpp,
#   linked with LIBS, testsupport and GoogleTest. The tests see the folder,
#   its internal/ and its tests/ folders. Each test case is its own CTest
#   process, because many foundation values are process-wide and set on first
#   use. Threaded code runs its tests under ThreadSanitizer too: TSAN selects
#   all cases, TSAN_FILTER the cases matching the gtest filter; in a build tree
#   configured with ZELVO_TSAN only the selected cases are registered (label
#   "tsan"), and target tsan_tests builds their executables.
#
# zelvo_gui_tests(<name> SOURCES <files...> [LIBS <targets...>]
#                 [TSAN | TSAN_FILTER <gtest filter>])
#   The Qt widget tests <name>_tests: as zelvo_tests, but from the given
#   SOURCES, with AUTOMOC, and linked with guitest, which supplies main()
#   (offscreen platform, a private HOME, the QApplication, failing Qt
#   warnings, a watchdog) in place of gtest_main. Each case runs as its own
#   CTest process on the offscreen platform with the two screens of
#   guikit/tests/offscreen.json, label "gui".
#
# zelvo_program(<name> SOURCES <files...> LIBS <targets...>)
#   A thin executable whose main lives in <name>_main.cpp (one of SOURCES),
#   linked with LIBS; it lands in bin/<name>.
#
# zelvo_use_reduced_printf(<executable>)
#   The executable links the reduced build of the full formatter instead of
#   the full one (foundation/printf/): foundation's link interface gives
#   every executable exactly one of the two builds.
#
# zelvo_use_internals(<target> <module>)
#   Lets a satellite of a module (a fuzz target or a benchmark driving the
#   module's inner parsers) see the module's internal/ folder. Never for
#   another module or a program.
#
# Layers: once all folders are read, the configuration walks the link graph
# of every library the suite defines (LINK_LIBRARIES and
# INTERFACE_LINK_LIBRARIES, every target a generator expression may name)
# and fails, naming the cycle, when a library reaches itself: a library
# links only the libraries below it. It also writes the list of the static
# libraries with what each reaches (zelvo_libraries.txt in the build tree)
# for the symbol check (cmake/check_symbols.py, CTest entry
# ZelvoLibraries.SymbolsResolveBelow): every symbol a library uses that some
# library of the suite defines must come from the library itself or one it
# reaches, except the program-chosen interfaces below, which each program
# links from the one implementation it chooses.
set(ZELVO_PROGRAM_CHOSEN_SYMBOLS
  HEXEDIT_   # the data window's any-thread functions: app_headless or the Qt kit
  PROGRESS_  # the progress record's functions: app_headless or the Qt kit
  QVIEW_Gui  # the Quorl viewer's window requests: its window, or a test's recorder
  CUSTTEXTVIEW_  # the text views' C functions, which a Qt-free core calls and the program's kit supplies
  CACHE INTERNAL "prefixes of the functions a program's chosen implementation supplies")

if(ZELVO_TSAN AND ZELVO_TESTS AND NOT TARGET tsan_tests)
  add_custom_target(tsan_tests)
endif()

function(zelvo_module name)
  cmake_parse_arguments(ARG "OBJECT;WORKER;REPORTING;NO_TESTS;TSAN" "TSAN_FILTER" "DEPS;TEST_DEPS;TEST_LABELS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zelvo_module(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_main\\.cpp$")
  if(NOT srcs)
    message(FATAL_ERROR "zelvo_module(${name}): no *.cpp in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  if(ARG_OBJECT)
    add_library(${name} OBJECT ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/internal)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  endif()
  _zelvo_check_internal_names(${name})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  set_target_properties(${name} PROPERTIES ZELVO_MODULE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  _zelvo_defer_checks()
  if(ARG_WORKER)
    set_target_properties(${name} PROPERTIES ZELVO_WORKER ON)
  endif()
  if(ARG_REPORTING)
    set_target_properties(${name} PROPERTIES ZELVO_REPORTING ON)
  endif()
  if(NOT ARG_NO_TESTS)
    set(tsan "")
    if(ARG_TSAN)
      set(tsan TSAN)
    elseif(ARG_TSAN_FILTER)
      set(tsan TSAN_FILTER "${ARG_TSAN_FILTER}")
    endif()
    zelvo_tests(${name} LIBS ${name} ${ARG_TEST_DEPS} LABELS ${ARG_TEST_LABELS} ${tsan})
  endif()
endfunction()

# Internal headers are found only through internal/, never beside the public
# ones; a misplaced one would be visible to every module.
function(_zelvo_check_internal_names name)
  file(GLOB stray ${CMAKE_CURRENT_SOURCE_DIR}/*_Internal.h)
  if(stray)
    message(FATAL_ERROR "zelvo_module(${name}): move ${stray} into ${CMAKE_CURRENT_SOURCE_DIR}/internal/")
  endif()
  file(GLOB misnamed ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.h)
  list(FILTER misnamed EXCLUDE REGEX "_Internal\\.h$")
  if(misnamed)
    message(FATAL_ERROR "zelvo_module(${name}): headers in internal/ end in _Internal.h: ${misnamed}")
  endif()
endfunction()

# A test executable that sees its folder, the folder's tests/ and internal/,
# and the tree's paths (ZELVO_SOURCE_DIR, ZELVO_BINARY_DIR, ZELVO_BIN_DIR).
function(_zelvo_add_test_executable target)
  add_executable(${target} ${ARGN})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/internal)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  endif()
  target_compile_definitions(${target} PRIVATE
    ZELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZELVO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZELVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  _zelvo_register_executable(${target})
endfunction()

function(zelvo_tests name)
  if(NOT ZELVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "TSAN" "TSAN_FILTER" "LIBS;LABELS" ${ARGN})
  if(ZELVO_TSAN AND NOT ARG_TSAN AND NOT ARG_TSAN_FILTER)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  _zelvo_add_test_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} testsupport GTest::gtest GTest::gtest_main Threads::Threads)
  set(labels ${name} ${ARG_LABELS})
  set(env "")
  if(ZELVO_TSAN)
    list(APPEND labels tsan)
    set(env ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
  endif()
  _zelvo_discover_tests(${name}_tests "${ARG_TSAN_FILTER}" LABELS "${name}" TIMEOUT 300 ${env})
  # The discovery script hands its properties on as one flat list, which
  # cannot carry a list value such as several labels; a script that CTest
  # reads after the discovered cases sets the whole label list.
  list(LENGTH labels num_labels)
  if(num_labels GREATER 1)
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_labels.cmake)
    file(WRITE ${label_file}
      "foreach(t IN LISTS ${name}_tests_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()

# Registers each case of <target> as a CTest entry of its own with the given
# properties; in a ZELVO_TSAN tree only the cases of <filter> (all when it is
# empty), built by target tsan_tests.
function(_zelvo_discover_tests target filter)
  set(extra "")
  if(ZELVO_TSAN)
    if(filter)
      set(extra TEST_FILTER "${filter}")
    endif()
    add_dependencies(tsan_tests ${target})
  endif()
  gtest_discover_tests(${target}
    ${extra}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${ARGN})
endfunction()

function(zelvo_gui_tests name)
  if(NOT ZELVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "TSAN" "TSAN_FILTER" "LIBS;SOURCES" ${ARGN})
  if(ZELVO_TSAN AND NOT ARG_TSAN AND NOT ARG_TSAN_FILTER)
    return()
  endif()
  _zelvo_add_test_executable(${name}_tests ${ARG_SOURCES})
  set_target_properties(${name}_tests PROPERTIES AUTOMOC ON)
  target_link_libraries(${name}_tests PRIVATE ${ARG_LIBS} guitest testsupport GTest::gtest Threads::Threads)
  # Each variable in a property of its own, and one label: the discovery
  # script flattens list values.
  set(platform "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/guikit/tests/offscreen.json")
  set(label gui)
  if(ZELVO_TSAN)
    set(label tsan)  # a report fails the case through TSan's exit code
  endif()
  _zelvo_discover_tests(${name}_tests "${ARG_TSAN_FILTER}" LABELS ${label} TIMEOUT 120
                        ENVIRONMENT "${platform}" ENVIRONMENT_MODIFICATION "LANG=set:C.UTF-8")
endfunction()

function(zelvo_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zelvo_program(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  set(has_main FALSE)
  foreach(src ${ARG_SOURCES})
    get_filename_component(file ${src} NAME)
    if(file STREQUAL "${name}_main.cpp")
      set(has_main TRUE)
    endif()
  endforeach()
  if(NOT has_main)
    message(FATAL_ERROR "zelvo_program(${name}): its main belongs in ${name}_main.cpp, one of SOURCES")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin OUTPUT_NAME ${name})
  _zelvo_register_executable(${name})
endfunction()

function(zelvo_use_internals target module)
  get_target_property(dir ${module} ZELVO_MODULE_DIR)
  if(NOT dir)
    message(FATAL_ERROR "zelvo_use_internals(${target} ${module}): ${module} is not a zelvo_module")
  endif()
  target_include_directories(${target} PRIVATE ${dir}/internal)
endfunction()

function(zelvo_use_reduced_printf target)
  set_target_properties(${target} PROPERTIES ZELVO_REDUCED_PRINTF ON)
endfunction()

# Every executable made here is checked, once all folders are read, for
# linking more than one worker implementation or more than one reporting
# implementation: two of a kind export the same names, so a static link would
# silently take whichever comes first.
function(_zelvo_register_executable target)
  set_property(GLOBAL APPEND PROPERTY ZELVO_EXECUTABLES ${target})
  _zelvo_defer_checks()
endfunction()

# The checks that need every folder read, run once at the end of the
# top-level folder.
function(_zelvo_defer_checks)
  get_property(deferred GLOBAL PROPERTY ZELVO_CHECKS_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY ZELVO_CHECKS_DEFERRED ON)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zelvo_check_workers)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zelvo_check_layers)
  endif()
endfunction()

# The link closure of <target>: every CMake target it links, directly or
# through the libraries it links (<target> itself included).
function(_zelvo_link_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    _zelvo_direct_links(${t} links)
    list(APPEND todo ${links})
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The targets that target <t> links directly: its link items, and of a
# generator expression every name in it that is a target (the expression
# may choose any of them).
function(_zelvo_direct_links t out)
  get_target_property(type ${t} TYPE)
  set(items "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${t} LINK_LIBRARIES)
    if(direct)
      list(APPEND items ${direct})
    endif()
  endif()
  get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
  if(iface)
    list(APPEND items ${iface})
  endif()
  set(found "")
  foreach(item ${items})
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${item}")
    foreach(n ${names})
      if(TARGET ${n} AND NOT n STREQUAL t)
        list(APPEND found ${n})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every library target defined in folder <dir> and the folders below it.
function(_zelvo_libraries_below dir out)
  set(libs "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "_LIBRARY$")
      list(APPEND libs ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    _zelvo_libraries_below(${d} below)
    list(APPEND libs ${below})
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# Depth-first walk from <t>: fails at the first link back onto the path.
function(_zelvo_walk_layers t path)
  get_property(done GLOBAL PROPERTY ZELVO_LAYER_DONE_${t})
  if(done)
    return()
  endif()
  list(APPEND path ${t})
  _zelvo_direct_links(${t} links)
  foreach(l ${links})
    get_target_property(type ${l} TYPE)
    if(NOT type MATCHES "_LIBRARY$")
      continue()
    endif()
    list(FIND path ${l} at)
    if(at GREATER_EQUAL 0)
      list(SUBLIST path ${at} -1 loop)
      list(APPEND loop ${l})
      list(JOIN loop " -> " names)
      message(FATAL_ERROR "The libraries form a cycle: ${names}. A library links only the libraries below it; "
                          "move what both need down, or let the upper one hand a table of functions down.")
    endif()
    _zelvo_walk_layers(${l} "${path}")
  endforeach()
  set_property(GLOBAL PROPERTY ZELVO_LAYER_DONE_${t} ON)
endfunction()

function(_zelvo_check_layers)
  _zelvo_libraries_below(${CMAKE_SOURCE_DIR} libs)
  foreach(t ${libs})
    _zelvo_walk_layers(${t} "")
  endforeach()
  # The static libraries with their objects' archive and what each reaches,
  # for the symbol check; object libraries contribute their objects.
  set(lines "CHOSEN\t${ZELVO_PROGRAM_CHOSEN_SYMBOLS}\n")
  foreach(t ${libs})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      _zelvo_link_closure(${t} closure)
      list(REMOVE_ITEM closure ${t})
      string(APPEND lines "LIB\t${t}\t$<TARGET_FILE:${t}>\t${closure}\n")
    elseif(type STREQUAL "OBJECT_LIBRARY")
      string(APPEND lines "OBJ\t${t}\t$<JOIN:$<TARGET_OBJECTS:${t}>,|>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zelvo_libraries.txt CONTENT "${lines}")
endfunction()

# Likewise for the implementations of the program-chosen functions
# (ZELVO_PROGRAM_CHOSEN_SYMBOLS): a library that defines them carries the
# property ZELVO_CHOSEN_IMPL (zelvo_chosen_implementation), and a program
# links at most one such library; with two, the linker would take whichever
# definition it meets first, or fail on duplicate symbols.
function(zelvo_chosen_implementation target)
  set_target_properties(${target} PROPERTIES ZELVO_CHOSEN_IMPL ON)
endfunction()

# The targets of a link closure that carry the property set ON.
function(_zelvo_targets_with property closure out)
  set(found "")
  foreach(t ${closure})
    get_target_property(is_one ${t} ${property})
    if(is_one)
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(_zelvo_check_workers)
  get_property(executables GLOBAL PROPERTY ZELVO_EXECUTABLES)
  foreach(exe ${executables})
    _zelvo_link_closure(${exe} closure)
    foreach(kind "WORKER|worker" "REPORTING|reporting implementation")
      string(REPLACE "|" ";" kind "${kind}")
      list(GET kind 0 property)
      list(GET kind 1 what)
      _zelvo_targets_with(ZELVO_${property} "${closure}" found)
      list(LENGTH found n)
      if(n GREATER 1)
        list(JOIN found ", " names)
        message(FATAL_ERROR "${exe} links more than one ${what} (${names}); a program links exactly one of them")
      endif()
    endforeach()
    _zelvo_targets_with(ZELVO_CHOSEN_IMPL "${closure}" impls)
    list(LENGTH impls n)
    if(n GREATER 1)
      list(JOIN impls " and " names)
      message(FATAL_ERROR "${exe} links both ${names}, which both define the PROGRESS_* and the any-thread "
                          "HEXEDIT_* functions; a program links exactly one of them (app_headless without a GUI, "
                          "guikit with Qt)")
    endif()
  endforeach()
endfunction()
