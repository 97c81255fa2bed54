# Writes OUT: the typedef and both prefixed prototypes of every row of
# ZELVO_API_FUNCS, one declaration a line, as the preprocessor expands them
# from ZELVO_API.h (in API_DIR) with the C++ compiler CXX.
#   cmake -DCXX=<c++> -DAPI_DIR=<folder> -DOUT=<file> -P prototypes.cmake
get_filename_component(work ${OUT} DIRECTORY)
set(driver ${work}/ZELVO_API_Prototypes.cpp)
# Each row becomes three declarations between markers; the header's own
# declarations before the marker line are dropped.
file(WRITE ${driver} "#include \"ZELVO_API.h\"
#define ZELVO_PROTO_ROW(Name, Ret, Params, Args, Missing, Prog, Cons) \\
  @@typedef Ret ZELVO_PF_##Name Params; @@Ret VEZOREVI_##Name Params; @@Ret ZELVO_##Name Params; @@@
ZELVO_PROTOTYPES_START ZELVO_API_FUNCS(ZELVO_PROTO_ROW)
")
execute_process(COMMAND ${CXX} -E -P -x c++ -std=c++17 -I${API_DIR} ${driver}
  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "expanding ZELVO_API.h failed:\n${err}")
endif()
string(FIND "${text}" "ZELVO_PROTOTYPES_START" start)
if(start LESS 0)
  message(FATAL_ERROR "the expansion of ZELVO_API.h lacks its marker")
endif()
string(SUBSTRING "${text}" ${start} -1 text)
string(REPLACE "ZELVO_PROTOTYPES_START" "" text "${text}")
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
string(REPLACE " @@@" "\n" text "${text}")
string(REPLACE "@@@" "\n" text "${text}")
string(REPLACE " @@" "\n" text "${text}")
string(REPLACE "@@" "" text "${text}")
# "VEZOREVI_ReadMem (" reads better as "VEZOREVI_ReadMem(".
string(REGEX REPLACE "((ZELVO_PF|VEZOREVI|ZELVO)_[A-Za-z0-9_]+) \\(" "\\1(" text "${text}")
string(REGEX REPLACE "\n " "\n" text "${text}")
string(STRIP "${text}" text)
set(head "/* Written by the build from ZELVO_API.h: the declarations its function list
 * expands to, for grep and tags. Nothing includes this file. */
")
set(new "${head}\n${text}\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL new)
    return()
  endif()
endif()
file(WRITE ${OUT} "${new}")
