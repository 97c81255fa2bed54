/*
 * PROBEDLL_Bind: the generator of binding functions, for the modules that
 * build a binding from the rows of ZELVO_API.h (PROBEDLL_Bindings.cpp, the
 * console binding in netbase). Include it in exactly those files.
 *
 *   #define PROBE_ROW(N, R, P, A, M, Prog, Cons) PROBEDLL_BIND_##Cons(N, R, P, A, M)
 *   ZELVO_API_FUNCS(PROBE_ROW)
 *
 * A generated function resolves its name on its first call and keeps the
 * address; while the library lacks the function every call shows the
 * "DLL function" message again and returns the row's missing value.
 */
#ifndef PROBEDLL_BIND_H
#define PROBEDLL_BIND_H

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "PROBEDLL.h"

/* Resolves sName once *pCache is empty and stores the result; the address or null. */
void* PROBEDLL_ResolveCached(std::atomic<void*>* pCache, const char* sName);

/* The row's missing value as the row's result type (a number or a text). */
template <typename R, typename V>
inline R PROBEDLL_MissingValue(V Value) {
  if constexpr (std::is_void<R>::value) {
    (void)Value;
  } else if constexpr (std::is_integral<V>::value) {
    return (R)(intptr_t)Value;
  } else {
    return (R)Value;
  }
}

#define PROBEDLL_DEFINE_BINDING(Prefix, Name, Ret, Params, Args, Missing)   \
  extern "C" Ret Prefix##Name Params {                                       \
    static std::atomic<void*> s_pfFunc{nullptr};                             \
    void* pfFunc = PROBEDLL_ResolveCached(&s_pfFunc, #Prefix #Name);         \
    if (pfFunc == nullptr) {                                                 \
      return PROBEDLL_MissingValue<Ret>(Missing);                            \
    }                                                                        \
    return reinterpret_cast<ZELVO_PF_##Name*>(pfFunc) Args;                  \
  }

/* One per binding column value of ZELVO_API.h. */
#define PROBEDLL_BIND__(N, R, P, A, M)
#define PROBEDLL_BIND_V(N, R, P, A, M) PROBEDLL_DEFINE_BINDING(VEZOREVI_, N, R, P, A, M)
#define PROBEDLL_BIND_Z(N, R, P, A, M) PROBEDLL_DEFINE_BINDING(ZELVO_, N, R, P, A, M)
#define PROBEDLL_BIND_VZ(N, R, P, A, M) \
  PROBEDLL_DEFINE_BINDING(VEZOREVI_, N, R, P, A, M) PROBEDLL_DEFINE_BINDING(ZELVO_, N, R, P, A, M)

#endif
