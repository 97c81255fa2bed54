/* SP_Stubs: a row gets its real implementation by defining SPI_<Name> in
 * another simprobe source file, which replaces the weak default below at
 * link time.
 *
 * The default of a row that is not modelled yet answers the row's "value
 * when missing" from ZELVO_API_FUNCS (what a caller sees when the library
 * lacks the function, so it takes its "not supported" path instead of
 * believing the work was done), writes nothing through its arguments and
 * writes the trace line {"note":"<Name>: not modelled"}. */
#include "SP.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {
void _NotModelled(const char* sName) {
  SP_TraceLine(std::string("{\"note\":\"") + sName + ": not modelled\"}");
}
}  // namespace

#define SP_STUB_ROW(Name, Ret, Params, Args, Missing, P, C) \
  __attribute__((weak)) Ret SPI_##Name Params {             \
    _NotModelled(#Name);                                    \
    return (Ret)(Missing);                                  \
  }
ZELVO_API_FUNCS(SP_STUB_ROW)
