/* SP_Exports: the exported names. Every row of ZELVO_API.h is exported as
 * VEZOREVI_<Name> and ZELVO_<Name>; both run the same implementation
 * SPI_<Name> under the API lock (after the serialisation check), after
 * configured faults are applied, and write one trace line naming the
 * exported name that was called. */
#define ZELVO_API_EXPORT __attribute__((visibility("default")))

#include <chrono>
#include <cstdio>
#include <thread>
#include <tuple>
#include <type_traits>
#include <unistd.h>

#include "SP.h"

namespace {

void _FmtArg(std::string& s, const char* v) { SP_JsonString(s, v); }
template <typename T>
void _FmtArg(std::string& s, T* p) {
  if (p == nullptr) {
    s += "null";
  } else {
    char ac[32];
    std::snprintf(ac, sizeof(ac), "\"%p\"", reinterpret_cast<const void*>(p));
    s += ac;
  }
}
/* A data-event record is traced by its bytes, as hex digits. */
void _FmtArg(std::string& s, ZELVO_DATA_EVENT* p) {
  if (p == nullptr) {
    s += "null";
    return;
  }
  static const char acHex[] = "0123456789abcdef";
  const uint8_t* pb = reinterpret_cast<const uint8_t*>(p);
  s += '"';
  for (size_t i = 0; i < sizeof(*p); ++i) {
    s += acHex[pb[i] >> 4];
    s += acHex[pb[i] & 15];
  }
  s += '"';
}
template <typename T, typename std::enable_if<std::is_integral<T>::value, int>::type = 0>
void _FmtArg(std::string& s, T v) {
  if (std::is_signed<T>::value) {
    s += std::to_string((long long)v);
  } else {
    s += std::to_string((unsigned long long)v);
  }
}

template <typename Tuple, size_t... I>
void _FmtArgs(std::string& s, const Tuple& t, std::index_sequence<I...>) {
  int Dummy[] = {0, ((I > 0 ? (void)(s += ",") : (void)0), _FmtArg(s, std::get<I>(t)), 0)...};
  (void)Dummy;
}

/* A configured fault for this call: true and *pResult when it hits with a
 * result; a delaying fault sleeps first. Faults are looked up by the row's
 * base name (an export's name is that name behind its prefix), so a call
 * without faults costs one look-up of an empty index. */
bool _Fault(const char* sExport, const char* sName, long long* pResult, uint32_t* pCut = nullptr) {
  SP_SESSION& S = SP_Session();
  if (S.Config.Faults.empty()) {
    return false;
  }
  auto itList = S.Config.FaultsByName.find(sName);
  if (itList == S.Config.FaultsByName.end()) {
    return false;
  }
  for (size_t i : itList->second) {
    SP_FAULT& f = S.Config.Faults[i];
    if (f.Done || (f.sCall != sExport && f.sCall != sName) ||
        (f.ConnServerMode != 0 && f.ConnServerMode != S.ConnSrv.Mode)) {
      continue;  /* a child's fault waits until entry 81 made this process a child */
    }
    if (f.NumCalls++ < f.AfterN) {
      continue;
    }
    f.Done = f.Once;
    if (f.SetsError) {
      S.HasError = true;
    }
    if (f.DelayMs > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(f.DelayMs));  /* a slow probe: the lock stays held */
    }
    if (f.Cut > 0 && pCut != nullptr) {
      *pCut = f.Cut;
    }
    if (!f.HasResult) {
      return false;
    }
    *pResult = f.Result;
    return true;
  }
  return false;
}

/* Ends a call line with the process's and the calling thread's kernel ids: the trace file's
 * copy also gets the members the call added, the log callback's stays short. */
void _EndLine(std::string& sLine) {
  sLine += SP_TracePid() + ",\"thread\":" + std::to_string((long long)gettid());
  std::string sExtra = SP_TakeTraceCallExtra();
  SP_TraceLine(sExtra.empty() ? sLine + "}" : sLine + sExtra + "}");
  sLine += "}";
  SP_LogComOut(sLine);
}

/* The call's trace line up to its arguments. */
template <typename... A>
std::string _CallLine(const char* sExport, const std::tuple<A...>& Args) {
  std::string sLine = "{\"fn\":\"";
  sLine += sExport;
  sLine += "\",\"args\":[";
  _FmtArgs(sLine, Args, std::index_sequence_for<A...>());
  sLine += "]";
  return sLine;
}

/* Someone reads the call lines: the trace file or a log-com handler. */
bool _Listening() { return SP_Session().pfLogCom != nullptr || SP_TraceIsOn(); }

constexpr bool _SameName(const char* a, const char* b) {
  return *a == *b && (*a == '\0' || _SameName(a + 1, b + 1));
}
/* Rows that write a trace line of their own in place of the call line: the
 * JTAG bit streams (jtag/SP_JtagRaw.cpp), which merge when they repeat. */
constexpr bool _OwnTraceLine(const char* sName) {
  return _SameName(sName, "JTAG_StoreGetRaw") || _SameName(sName, "JTAG_StoreRaw");
}
/* The sampling reads pass time of their own (a read's span, not the quantum). */
constexpr bool _OwnsTime(const char* sName) {
  return _SameName(sName, "HSS_Read") || _SameName(sName, "QUORLTERMINAL_Read");
}

/* Runs one call: the quantum of time (the core runs, the target's
 * activities and sampling act), a configured fault or the implementation,
 * then the trace line. The line is built only while someone listens; its
 * arguments are taken before the call (as the caller passed them), or
 * after it when the call itself started the listening. */
template <typename R, bool OwnLine, bool OwnsTime, typename F, typename... A>
R _Dispatch(const char* sExport, const char* sName, F&& Fn, const std::tuple<A...>& Args) {
  SP_SESSION& S = SP_Session();
  SP_CALL_CHECK Check(sExport);
  std::lock_guard<std::recursive_mutex> Guard(S.Lock);
  Check.Report();
  if (!S.Config.sControlFile.empty()) {
    SP_PollControlFile();
  }
  if (!OwnsTime && S.pTarget != nullptr && S.Connected && S.pTarget->pCore) {
    SP_PassQuantum(S.pTarget);
  }
  std::string sLine;
  bool Built = !OwnLine && _Listening();
  if (Built) {
    sLine = _CallLine(sExport, Args);
  }
  auto Finish = [&](const char* sTail) {
    if (!Built && !OwnLine && _Listening()) {
      sLine = _CallLine(sExport, Args);
      Built = true;
    }
    if (Built) {
      sLine += sTail;
      _EndLine(sLine);
    }
  };
  if constexpr (std::is_void<R>::value) {
    long long Ignored;
    if (!_Fault(sExport, sName, &Ignored)) {
      Fn();
    }
    Finish("");
  } else {
    R r{};
    long long FaultResult = 0;
    uint32_t Cut = 0;
    bool Faulted = false;
    if constexpr (std::is_arithmetic<R>::value) {
      Faulted = _Fault(sExport, sName, &FaultResult, &Cut);
    }
    if constexpr (std::is_same<R, const char*>::value) {
      Faulted = _Fault(sExport, sName, &FaultResult);  /* an open that fails: its text */
    }
    if (Faulted) {
      if constexpr (std::is_arithmetic<R>::value) {
        r = (R)FaultResult;
      } else if constexpr (std::is_same<R, const char*>::value) {
        S.sOpenError = std::string("Simulated fault of ") + sExport;
        r = S.sOpenError.c_str();
      }
    } else {
      r = Fn();
      if constexpr (std::is_arithmetic<R>::value) {
        if (Cut > 0 && r > 0) {
          r = (R)(r > (R)Cut ? r - (R)Cut : 0);  /* the probe delivered a partial record */
        }
      }
    }
    if (Built || (!OwnLine && _Listening())) {
      std::string sTail = Faulted ? ",\"fault\":true,\"result\":" : Cut > 0 ? ",\"cut\":" + std::to_string(Cut) + ",\"result\":" : ",\"result\":";
      _FmtArg(sTail, r);
      Finish(sTail.c_str());
    }
    return r;
  }
}

}  // namespace

bool SP_CheckFault(const char* sCall, long long* pResult) { return _Fault(sCall, sCall, pResult); }

#define SP_EXPORT_ONE(Prefix, Name, Ret, Params, Args)                                         \
  extern "C" Ret Prefix##Name Params {                                                         \
    return _Dispatch<Ret, _OwnTraceLine(#Name), _OwnsTime(#Name)>(                             \
        #Prefix #Name, #Name, [&]() -> Ret { return SPI_##Name Args; }, std::make_tuple Args); \
  }
#define SP_EXPORT_ROW(Name, Ret, Params, Args, M, P, C) \
  SP_EXPORT_ONE(VEZOREVI_, Name, Ret, Params, Args)     \
  SP_EXPORT_ONE(ZELVO_, Name, Ret, Params, Args)
ZELVO_API_FUNCS(SP_EXPORT_ROW)
