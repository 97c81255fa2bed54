/*
 * Test support of the RAM-code engines: the simulated library with its
 * executing Cortex-M target (SimParvi's configuration, target "board1"
 * with the emulated core, open and connected), the test images assembled at
 * build time (bin/flash-test-target/), the back door into target memory,
 * the handlers an engine context gets (errors collected, reads through the
 * probe, a cancel switch), algorithm descriptions around an image, and the
 * library's call trace as parsed records.
 *
 *   RamTarget T;  T.Start();  ALGO_INFO Info = T.Algo(Image("rc_basic"));
 */
#ifndef RAMCODE_TESTSUPPORT_H
#define RAMCODE_TESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FLASH_SimParvi.h"
#include "PROBEDLL.h"
#include "RAMCODE.h"

namespace flashtest {

const uint32_t kRAM = 0x20000000u;  /* SIM-CM4F's work RAM (64 KB) */
const uint32_t kRAMSize = 0x10000u;

/* A test image assembled from tests/target/<sName>.S. */
inline Bytes Image(const std::string& sName) {
  Bytes v = ReadBytes(BinDir() + "/flash-test-target/" + sName + ".bin");
  EXPECT_FALSE(v.empty()) << sName;
  return v;
}

/* Texts the engines report (FLASH_TEXT_FUNC has no context: one sink). */
inline std::vector<std::string>& Errors() {
  static std::vector<std::string> v;
  return v;
}
inline void CollectError(const char* s) { Errors().push_back(s != nullptr ? s : "(null)"); }
inline int ReadThroughProbe(uint32_t Addr, uint32_t NumBytes, void* pBuffer) {
  return VEZOREVI_ReadMemEx(Addr, NumBytes, pBuffer, 0);
}
/* The owner of a context is an int: non-zero once the user "cancelled". */
inline int IsCanceled(void* pOwner) { return pOwner != nullptr && *static_cast<int*>(pOwner) != 0; }

inline RAMCODE_HANDLERS Handlers(int* pCancel) {
  RAMCODE_HANDLERS h = {IsCanceled, CollectError, ReadThroughProbe, pCancel};
  return h;
}

/* An algorithm description whose (first and second) image is v. */
inline ALGO_INFO AlgoFor(const Bytes& v, uint32_t ExtraRAM = 128, uint32_t PageShift = 2, uint16_t Flags = 0) {
  ALGO_INFO a;
  std::memset(&a, 0, sizeof(a));
  a.pImageLE = v.empty() ? nullptr : v.data();
  a.SizeImageLE = (uint32_t)v.size();
  a.pImageLE2 = a.pImageLE;
  a.SizeImageLE2 = a.SizeImageLE;
  a.ExtraRAM = ExtraRAM;
  a.PageSizeShift = PageShift;
  a.Flags = Flags;
  return a;
}

/* Commands as their after-callback saw them, in order of completion. */
struct Done {
  uint32_t       Seq;
  uint32_t       Type;  /* the record's type when the callback ran */
  RAMCODE_RESULT Result;
};
inline std::vector<Done>& Completed() {
  static std::vector<Done> v;
  return v;
}
inline int RecordAfter(RAMCODE_CMD* pCmd, void*) {
  Completed().push_back({pCmd->SeqNo, pCmd->Params.CmdType, pCmd->Result});
  return 0;
}
/* A cleared request of a type whose completion lands in Completed(). */
inline RAMCODE_CMD Request(uint32_t Type, const char* sMsg = "programming sector", uint32_t TimeoutMs = 1000) {
  RAMCODE_CMD r;
  std::memset(&r, 0, sizeof(r));
  r.sMessage = sMsg;
  r.Phase = -1;
  r.Params.CmdType = Type;
  r.TimeoutMs = TimeoutMs;
  r.pfAfter = RecordAfter;
  return r;
}

/* One call of the library's trace. */
struct Call {
  std::string    Fn;    /* without the prefix */
  nlohmann::json Args;
  nlohmann::json Result;
  uint64_t Arg(size_t i) const { return Args.at(i).get<uint64_t>(); }
};

class RamTarget {
 public:
  SimParvi Sim;

  RamTarget() {
    Sim.Config["targets"] = {{"board1", {{"core", "cortex-m"}, {"initial_state", "halted"}}}};
  }
  ~RamTarget() {
    if (m_Open) {
      VEZOREVI_Close();
    }
  }
  nlohmann::json& Target() { return Sim.Config["targets"]["board1"]; }
  nlohmann::json& Library() { return Sim.Config["library"]; }

  /* Fresh library state with the configuration, open and connected. */
  void Start() {
    if (m_Open) {
      VEZOREVI_Close();
      m_Open = false;
    }
    Sim.Start();
    const char* sErr = VEZOREVI_OpenEx(nullptr, nullptr);
    ASSERT_EQ(sErr, nullptr) << sErr;
    m_Open = true;
    ASSERT_EQ(VEZOREVI_Connect(), 0);
    m_pfRead = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
    m_pfWrite = reinterpret_cast<int (*)(uint32_t, uint32_t, const void*)>(PROBEDLL_GetFunc("SIMPROBE_WriteMem"));
    ASSERT_TRUE(m_pfRead != nullptr && m_pfWrite != nullptr);
    Errors().clear();
    Sim.MarkTrace();
  }

  /* Target memory through the back door (no trace, no filter). */
  Bytes Peek(uint32_t Addr, uint32_t n) const {
    Bytes v(n, 0);
    EXPECT_EQ(m_pfRead(Addr, n, v.data()), (int)n);
    return v;
  }
  uint32_t PeekU32(uint32_t Addr) const { return GetU32(Peek(Addr, 4), 0); }
  void Poke(uint32_t Addr, const Bytes& v) const { EXPECT_EQ(m_pfWrite(Addr, (uint32_t)v.size(), v.data()), (int)v.size()); }

  /* Calls since the last mark, optionally only those of one function. */
  std::vector<Call> Calls(const std::string& sFn = std::string()) const {
    std::vector<Call> v;
    for (const std::string& sLine : Sim.Trace()) {
      nlohmann::json j = nlohmann::json::parse(sLine, nullptr, false);
      if (!j.is_object() || !j.contains("fn")) {
        continue;
      }
      std::string sName = j["fn"].get<std::string>();
      sName = sName.substr(sName.find('_') + 1);
      if (sFn.empty() || sName == sFn) {
        v.push_back({sName, j.value("args", nlohmann::json::array()), j.value("result", nlohmann::json())});
      }
    }
    return v;
  }
  /* Register writes since the mark as {register, value}. */
  std::vector<std::pair<uint32_t, uint32_t>> RegWrites() const {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (const Call& c : Calls("WriteReg")) {
      v.push_back({(uint32_t)c.Arg(0), (uint32_t)c.Arg(1)});
    }
    return v;
  }
  /* The value last written to a register since the mark (or ~0). */
  uint32_t LastWrite(uint32_t Reg) const {
    uint32_t v = 0xFFFFFFFFu;
    for (auto& w : RegWrites()) {
      if (w.first == Reg) {
        v = w.second;
      }
    }
    return v;
  }
  /* Addresses of the memory calls of one function since the mark. */
  std::vector<uint32_t> Addrs(const std::string& sFn, uint32_t NumBytes = 0) const {
    std::vector<uint32_t> v;
    for (const Call& c : Calls(sFn)) {
      if (NumBytes == 0 || c.Arg(1) == NumBytes) {
        v.push_back((uint32_t)c.Arg(0));
      }
    }
    return v;
  }

 private:
  bool m_Open = false;
  int (*m_pfRead)(uint32_t, uint32_t, void*) = nullptr;
  int (*m_pfWrite)(uint32_t, uint32_t, const void*) = nullptr;
};

}  // namespace flashtest

#endif
