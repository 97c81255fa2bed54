/* Every exported function survives null pointers and zero values, with the
 * probe closed and with a connected target (callers forward "buf or null"). */
#include <gtest/gtest.h>

#include <string>

#include "SP_TestLib.h"

namespace {

template <typename R, typename... A>
void CallWithZeros(R (*pf)(A...)) {
  pf(A{}...);
}

void CallEveryRow(const SimLib& Lib) {
#define CALL_ROW(Name, Ret, Params, Args, M, P, C) \
  if (std::string(#Name) != "Close") {             \
    CallWithZeros(SIM_FN(Lib, Name));              \
    CallWithZeros(SIM_ZFN(Lib, Name));             \
  }
  ZELVO_API_FUNCS(CALL_ROW)
#undef CALL_ROW
}

TEST(SimprobeRobustness, EveryRowAcceptsNullsAndZerosClosedAndConnected) {
  SimLib Lib("");
  CallEveryRow(Lib);
  SIM_FN(Lib, Close)();
  ASSERT_EQ(SIM_FN(Lib, SelectUSB)(0), 0);  /* the zero calls selected host "" and serial 0 */
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  CallEveryRow(Lib);
  /* Still usable afterwards. */
  while (SIM_FN(Lib, Unlock)() == 0) {
  }
  SIM_FN(Lib, SetRESET)();
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  EXPECT_EQ(SIM_FN(Lib, WriteU32)(0x20000000, 5), 0);
  uint32_t w = 0;
  EXPECT_EQ(SIM_FN(Lib, ReadMemU32)(0x20000000, 1, &w, nullptr), 1);
  EXPECT_EQ(w, 5u);
}

}  // namespace
