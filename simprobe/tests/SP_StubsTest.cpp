/* Rows the library does not model yet: each answers its row's value when
 * missing (so no caller mistakes it for work done) and says so in the trace.
 * Which rows have a model comes from the library's objects (the build lists
 * the strong SPI_<Name> definitions), so the walk stays right as rows get
 * their models. */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <type_traits>

#include "SP_TestLib.h"

namespace {

const char* const kRows[] = {
#define ROW_NAME(Name, Ret, Params, Args, M, P, C) #Name,
    ZELVO_API_FUNCS(ROW_NAME)
#undef ROW_NAME
};

template <typename R, typename... A>
R CallWithZeros(R (*pf)(A...)) {
  return pf(A{}...);
}

bool IsValue(const char* sGot, const char* sMissing) {
  return sMissing == nullptr ? sGot == nullptr : sGot != nullptr && std::strcmp(sGot, sMissing) == 0;
}
template <typename R>
bool IsValue(R Got, R Missing) {
  return Got == Missing;
}

std::string Show(const char* s) { return s == nullptr ? "null" : '"' + std::string(s) + '"'; }
template <typename R>
std::string Show(R v) {
  if constexpr (std::is_pointer<R>::value) {
    return v == nullptr ? "null" : "non-null";
  } else {
    return std::to_string(+v);
  }
}

class StubWalk {
 public:
  explicit StubWalk(const SimLib& Lib) : m_Lib(Lib) {}

  /* Calls one row with zeros and reports whether it answered from its stub;
   * a stub's result must be the row's value when missing. */
  template <typename R, typename Call, typename Missing>
  void Row(const char* sName, Call&& fCall, Missing&& fMissing) {
    size_t n = m_Lib.Trace().size();
    if constexpr (std::is_void<R>::value) {
      fCall();
    } else {
      R r = fCall();
      if (IsStub(sName, n)) {
        /* where the missing value is not 0, this is also "no false success" */
        R m = fMissing();
        EXPECT_TRUE(IsValue(r, m)) << sName << " answered " << Show(r) << " instead of " << Show(m);
      }
      return;
    }
    IsStub(sName, n);
  }

  std::set<std::string> Stubbed;

 private:
  /* The first trace line after the first n is the row's note when it has
   * no model; the call line follows. */
  bool IsStub(const char* sName, size_t n) {
    std::vector<std::string> v = m_Lib.Trace();
    std::string sNote = std::string("{\"note\":\"") + sName + ": not modelled\"}";
    bool Stub = v.size() > n && v[n] == sNote;
    if (Stub) {
      Stubbed.insert(sName);
      EXPECT_EQ(v.size(), n + 2) << sName;
      EXPECT_EQ(v.back().rfind(std::string("{\"fn\":\"VEZOREVI_") + sName + "\"", 0), 0u) << v.back();
    }
    return Stub;
  }

  const SimLib& m_Lib;
};

TEST(SimprobeStubs, EveryUnmodelledRowAnswersItsMissingValue) {
  SimLib Lib("");
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  StubWalk Walk(Lib);
#define WALK_ROW(Name, Ret, Params, Args, Missing, P, C)                                           \
  if (std::string(#Name) != "Close") {                                                             \
    Walk.Row<Ret>(#Name, [&]() -> Ret { return CallWithZeros(SIM_FN(Lib, Name)); },                \
                  []() -> Ret { return (Ret)(Missing); });                                         \
  }
  ZELVO_API_FUNCS(WALK_ROW)
#undef WALK_ROW
  /* The rows that said "not modelled" are exactly those without a model. */
  std::set<std::string> Modelled;
  std::ifstream f(SIMPROBE_MODELLED_LIST);
  ASSERT_TRUE(f.good()) << SIMPROBE_MODELLED_LIST;
  for (std::string s; std::getline(f, s);) {
    Modelled.insert(s);
  }
  ASSERT_EQ(Modelled.count("ReadMem"), 1u);
  std::set<std::string> Expected;
  for (const char* s : kRows) {
    if (Modelled.count(s) == 0) {
      Expected.insert(s);
    }
  }
  EXPECT_EQ(Walk.Stubbed, Expected);
}

}  // namespace
