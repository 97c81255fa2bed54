# Writes the base names of the rows that have a model, one a line, sorted:
# the rows with a strong SPI_<Name> in the library's objects (the defaults of
# SP_Stubs.cpp are weak). The stub test checks the library's own
# "not modelled" notes against this list.
#   cmake -DNM=<nm> -DOUT=<file> "-DOBJECTS=<a.o|b.o|...>" -P modelled_rows.cmake
string(REPLACE "|" ";" objects "${OBJECTS}")
execute_process(COMMAND ${NM} --defined-only -C ${objects} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on the simprobe objects")
endif()
string(REGEX MATCHALL " T SPI_[A-Za-z0-9_]+\\(" found "${text}")
set(names "")
foreach(f ${found})
  string(REGEX REPLACE " T SPI_([A-Za-z0-9_]+)\\(" "\\1" n "${f}")
  list(APPEND names ${n})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
list(JOIN names "\n" lines)
file(WRITE ${OUT} "${lines}\n")
