/* SP_Stubs: a neutral default for every row (result 0 or null, nothing
 * written). The rows the library models are defined strongly in the other
 * files and replace these at link time. */
#include "SP.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

template <typename R>
static R _Neutral() {
  return R{};
}
template <>
void _Neutral<void>() {}

#define SP_STUB_ROW(Name, Ret, Params, Args, M, P, C) \
  __attribute__((weak)) Ret SPI_##Name Params { return _Neutral<Ret>(); }
ZELVO_API_FUNCS(SP_STUB_ROW)
