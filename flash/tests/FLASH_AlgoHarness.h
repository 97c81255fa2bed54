/*
 * A harness that drives an algorithm type through its operations table the
 * way the flash engine will: the create parameters from the MCU database
 * (or edited by the test), the six handlers installed (error and log texts
 * and progress calls recorded, an is-cancelled switch, the target
 * information of the device, reads through the probe's memory read), then
 * Create, Prepare, the work operations, Restore and Destroy, on the
 * simulated library's emulated Cortex-M with its flash controller.
 *
 *   AlgoHarness H;  H.Start();  ASSERT_EQ(H.Load("SIM-CM4F", 0, "KFL"), 0);
 *   H.Ctx.Kind = FLASH_KIND_ERASE;  H.Ops->pfEraseSectors(&H.Ctx, 1, 3);
 */
#ifndef FLASH_ALGOHARNESS_H
#define FLASH_ALGOHARNESS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FLASH_ENGINE.h"
#include "MCUDB.h"
#include "RAMCODE_TestSupport.h"

namespace flashtest {

/* One call of the progress handler. */
struct ProgressCall {
  uint32_t    Stage;
  std::string Text;  /* "" for none */
  uint32_t    Addr;
  uint32_t    Count;
  bool operator==(const ProgressCall& o) const {
    return Stage == o.Stage && Text == o.Text && Addr == o.Addr && Count == o.Count;
  }
};
inline std::ostream& operator<<(std::ostream& o, const ProgressCall& c) {
  return o << "{" << c.Stage << ", \"" << c.Text << "\", 0x" << std::hex << c.Addr << ", 0x" << c.Count << std::dec
           << "}";
}

/* What the handlers saw (the handlers have no context: one record). */
struct HandlerRecord {
  std::vector<std::string>  Log;
  std::vector<ProgressCall> Progress;
  int                       CancelAfter = -1;  /* the is-cancelled handler says yes from this call on */
  int                       CancelCalls = 0;
  FLASH_TARGET_INFO         Target = {};
  int                       TargetResult = 0;
};
inline HandlerRecord& Handled() {
  static HandlerRecord r;
  return r;
}

inline void OnProgress(uint32_t Stage, const char* sText, uint32_t Addr, uint32_t Count, uint32_t) {
  Handled().Progress.push_back({Stage, sText != nullptr ? sText : "", Addr, Count});
}
inline void OnLog(const char* s) { Handled().Log.push_back(s != nullptr ? s : "(null)"); }
inline int OnIsCanceled(void*) {
  HandlerRecord& r = Handled();
  return r.CancelAfter >= 0 && r.CancelCalls++ >= r.CancelAfter ? 1 : 0;
}
inline int OnTargetInfo(FLASH_TARGET_INFO* p) {
  *p = Handled().Target;
  return Handled().TargetResult;
}

/* Does any text of v contain s? */
inline bool HasText(const std::vector<std::string>& v, const std::string& s) {
  return std::any_of(v.begin(), v.end(), [&](const std::string& t) { return t.find(s) != std::string::npos; });
}
inline std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& t : v) {
    s += (s.empty() ? "" : " | ") + t;
  }
  return s;
}

class AlgoHarness {
 public:
  RamTarget               T;
  FLASH_ALGO_CREATE_PARA  Para;
  MCUDB_LOADER_INFO       Loader;
  MCUDB_CMSIS_INFO        Cmsis;
  FLASH_OP_CONTEXT        Ctx;
  const FLASH_ALGO_OPS*   Ops = nullptr;
  uint64_t                aTicks[FLASH_NUM_KINDS] = {};

  AlgoHarness() {
    T.Target()["flash_busy_polls"] = 1;  /* one status read per operation: the tests do not wait for busy time */
    std::memset(&Para, 0, sizeof(Para));
    std::memset(&Loader, 0, sizeof(Loader));
    std::memset(&Cmsis, 0, sizeof(Cmsis));
    std::memset(&Ctx, 0, sizeof(Ctx));
  }
  ~AlgoHarness() {
    Destroy();
    MCUDB_FreeCMSISInfo(&Cmsis);
    MCUDB_Exit();
  }
  AlgoHarness(const AlgoHarness&) = delete;
  AlgoHarness& operator=(const AlgoHarness&) = delete;

  nlohmann::json& Config() { return T.Sim.Config; }
  nlohmann::json& Target() { return T.Target(); }
  nlohmann::json& FlashCtrl() { return T.Target()["flash_ctrl"]; }
  /* A loader of a device's bank in the configuration, by name. */
  nlohmann::json& LoaderConf(const std::string& sDevice, uint32_t Bank, const std::string& sName) {
    for (nlohmann::json& l : T.Sim.Device(sDevice)["banks"][Bank]["loaders"]) {
      if (l["name"] == sName) {
        return l;
      }
    }
    throw std::runtime_error("no loader " + sName);
  }
  /* The first target runs the device (the board's default is the first device). */
  void UseDevice(const std::string& sDevice) { Target()["device"] = sDevice; }

  /* Fresh library, open and connected; handlers' record cleared; the
   * target information of the device; Keep* cleared. */
  void Start() {
    T.Start();
    ASSERT_EQ(MCUDB_Init(), 0);
    Handled() = HandlerRecord();
    Errors().clear();
    Ctx.KeepRegisters = 0;
    Ctx.KeepRAM = 0;
    Ctx.paStartTicks = nullptr;
  }

  /* The create parameters of a loader from the database (a CMSIS-type
   * loader parsed into Cmsis) and the device's target information: 0 or -1. */
  int Lookup(const std::string& sDevice, uint32_t Bank, const std::string& sLoader) {
    int Dev = MCUDB_FindDevice(sDevice.c_str());
    if (Dev < 0) {
      return -1;
    }
    MCUDB_FreeCMSISInfo(&Cmsis);
    Reports Rep;
    int r = MCUDB_GetAlgoInfo(Dev, Bank, sLoader.c_str(), &Loader, &Cmsis, Reports::Fn, &Rep);
    if (r != 0) {
      ADD_FAILURE() << "loader " << sLoader << ": " << Rep.Joined();
      return -1;
    }
    const MCUDB_BANK_INFO* pBank = MCUDB_GetBankInfo(Dev, Bank);
    std::memset(&Para, 0, sizeof(Para));
    Para.AlgoType = Loader.AlgoType;
    Para.paRegions = Loader.paRegions;
    Para.pAlgoInfo = Loader.pAlgoInfo;
    Para.BaseAddr = pBank != nullptr ? pBank->BaseAddr : 0;
    Para.BankSize = (uint32_t)FLASH_GetRegionsSize(Loader.paRegions, 1, 1);
    if (Loader.AlgoType == FLASH_ALGO_TYPE_CMSIS_FILE || Loader.AlgoType == FLASH_ALGO_TYPE_CMSIS_DLL) {
      MCUDB_GetLoaderPara(&Cmsis, &Para);
      Ops = &FLASH_CMSIS_Ops;
    } else {
      Ops = &FLASH_INTERN_Ops;
    }
    ZELVO_DEVICE_INFO Dev2 = {};
    Dev2.SizeOfStruct = sizeof(Dev2);
    VEZOREVI_DEVICE_GetInfo(Dev, &Dev2);
    FLASH_TARGET_INFO& I = Handled().Target;
    std::memset(&I, 0, sizeof(I));
    I.CoreId = Dev2.Core;
    I.RAMAddr = Dev2.RAMAddr;
    I.RAMSize = Dev2.RAMSize;
    return 0;
  }
  /* Create with the parameters and install the handlers: Create's result. */
  int Create() {
    Destroy();
    int r = Ops->pfCreate(&Para, CollectError);
    if (r != 0) {
      return r;
    }
    Ctx.pInst = Para.pInst;
    Ops->pfSetProgressHandler(&Ctx, OnProgress);
    Ops->pfSetErrorHandler(&Ctx, CollectError);
    Ops->pfSetIsCanceledHandler(&Ctx, OnIsCanceled);
    Ops->pfSetGetTargetInfoHandler(&Ctx, OnTargetInfo);
    Ops->pfSetReadMemHandler(&Ctx, ReadThroughProbe);
    Ops->pfSetLogHandler(&Ctx, OnLog);
    return 0;
  }
  int Load(const std::string& sDevice, uint32_t Bank, const std::string& sLoader) {
    return Lookup(sDevice, Bank, sLoader) < 0 ? -1 : Create();
  }
  void Destroy() {
    if (Ctx.pInst != nullptr && Ops != nullptr) {
      Ops->pfDestroy(&Ctx);
    }
    Ctx.pInst = nullptr;
  }

  /* An optional function of the instance, or null. */
  FLASH_OPT_FUNC* Func(uint32_t Id) { return reinterpret_cast<FLASH_OPT_FUNC*>(Ops->pfGetFunc(&Ctx, Id)); }
  int Call(uint32_t Id, void* pPara) {
    FLASH_OPT_FUNC* pf = Func(Id);
    return pf != nullptr ? pf(&Ctx, pPara) : -100;
  }

  /* The flash (or RAM) through the back door. */
  Bytes Peek(uint32_t Addr, uint32_t n) const { return T.Peek(Addr, n); }
  void Poke(uint32_t Addr, const Bytes& v) const { T.Poke(Addr, v); }
  /* Counts the trace lines of a numbered entry since the last mark. */
  size_t EntryCalls(uint32_t Entry) const { return T.Sim.CountTrace("{\"entry\":" + std::to_string(Entry) + ","); }
  /* Where the loader was downloaded: the values written to the PC since the mark. */
  std::vector<uint32_t> PCWrites() const {
    std::vector<uint32_t> v;
    for (auto& w : T.RegWrites()) {
      if (w.first == 15) {
        v.push_back(w.second);
      }
    }
    return v;
  }
};

/* A pattern of n bytes that is never 0xFF in a whole word. */
inline Bytes Pattern(uint32_t n, uint8_t Seed = 1) {
  Bytes v(n);
  for (uint32_t i = 0; i < n; ++i) {
    v[i] = (uint8_t)((Seed + i * 7 + (i >> 8)) % 0xFF);
  }
  return v;
}

}  // namespace flashtest

#endif
