/*
 * A recording probe for the core families the emulator cannot run: it
 * takes the place of the program binding in the RAM-code engines' probe
 * table while it lives, logs every call as a line of text, keeps registers
 * and memory as storage, halts after a given number of polls (or never) and
 * then shows the register values of the stop it was told.
 *
 *   FakeProbe F;  F.Stop[9] = 0x1000;  ...RAMCODE_Run(...)...;  F.Setup()
 *
 * Lines: "WriteReg(8,0xFF)", "ReadReg(8)", "WriteICEReg(12,0x100)",
 * "WriteRegs64(30=0x1,32=0x2)", "ReadRegs64(33)", "ReadMemEx(0x20000000,4)",
 * "WriteMemEx(0x20000000,4)", "WriteU32(0x20000100,0xBE00BE00)", "Go",
 * "GoIntDis", "Halt", "ReadRegs(16,20)", "WriteRegs(16=0x1000000)",
 * "WA_AddRange(0x20000000,64)", "WA_Restore" (the saved bytes are written back),
 * "SetBP(0,0x2000000C)", "ClrBP(0)" (IsHalted polls are counted,
 * not logged; MeasureCPUSpeedEx answers CPUHz, GetpFunc null).
 */
#ifndef RAMCODE_FAKEPROBE_H
#define RAMCODE_FAKEPROBE_H

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RAMCODE_Internal.h"

namespace flashtest {

class FakeProbe {
 public:
  std::vector<std::string>     Log;
  std::map<uint32_t, uint64_t> Regs;    /* register storage (0 when never written) */
  std::map<uint32_t, uint64_t> Stop;    /* register values once the core stopped */
  std::map<uint32_t, uint8_t>  Mem;     /* byte storage of target memory (0 when never written) */
  std::map<uint32_t, uint8_t>  Saved;   /* work RAM kept by WA_AddRange until WA_Restore */
  int  HaltAfterPolls = 1;              /* the poll that sees the core halted; -1: never */
  int  Polls = 0;
  bool Running = false;
  uint32_t CPUHz = 64000000;            /* what MeasureCPUSpeedEx answers */

  FakeProbe() {
    s_pThis = this;
    RAMCODE_SetProbeAPI(&s_API);
  }
  ~FakeProbe() {
    RAMCODE_SetProbeAPI(nullptr);
    s_pThis = nullptr;
  }
  FakeProbe(const FakeProbe&) = delete;
  FakeProbe& operator=(const FakeProbe&) = delete;

  /* The register writes before the core was started, in order. */
  std::vector<std::string> Setup() const {
    std::vector<std::string> v;
    for (const std::string& s : Log) {
      if (s == "Go" || s == "GoIntDis") {
        break;
      }
      if (s.compare(0, 5, "Write") == 0) {
        v.push_back(s);
      }
    }
    return v;
  }
  /* The log lines after the stop (from the first Halt, or after the last poll). */
  std::vector<std::string> After(const std::string& sFrom) const {
    std::vector<std::string> v;
    bool On = false;
    for (const std::string& s : Log) {
      On = On || s == sFrom;
      if (On) {
        v.push_back(s);
      }
    }
    return v;
  }
  bool Logged(const std::string& sLine) const {
    for (const std::string& s : Log) {
      if (s == sLine) {
        return true;
      }
    }
    return false;
  }
  static std::string Hex(uint64_t v) {
    char ac[24];
    std::snprintf(ac, sizeof(ac), "0x%llX", (unsigned long long)v);
    return ac;
  }

 private:
  static FakeProbe* s_pThis;
  static const RAMCODE_PROBE_API s_API;

  void _Add(const std::string& s) { Log.push_back(s); }
  void _Halted() {
    Running = false;
    for (auto& kv : Stop) {
      Regs[kv.first] = kv.second;
    }
  }

  static int _ReadMemEx(uint32_t Addr, uint32_t n, void* p, uint32_t) {
    s_pThis->_Add("ReadMemEx(" + Hex(Addr) + "," + std::to_string(n) + ")");
    for (uint32_t i = 0; i < n; ++i) {
      static_cast<uint8_t*>(p)[i] = s_pThis->Mem[Addr + i];
    }
    return (int)n;
  }
  static int _WriteMemEx(uint32_t Addr, uint32_t n, const void* p, uint32_t) {
    s_pThis->_Add("WriteMemEx(" + Hex(Addr) + "," + std::to_string(n) + ")");
    for (uint32_t i = 0; i < n; ++i) {
      s_pThis->Mem[Addr + i] = static_cast<const uint8_t*>(p)[i];
    }
    return (int)n;
  }
  static int _WriteU32(uint32_t Addr, uint32_t v) {
    s_pThis->_Add("WriteU32(" + Hex(Addr) + "," + Hex(v) + ")");
    for (uint32_t i = 0; i < 4; ++i) {
      s_pThis->Mem[Addr + i] = (uint8_t)(v >> (8 * i));
    }
    return 0;
  }
  static uint32_t _ReadReg(uint32_t r) {
    s_pThis->_Add("ReadReg(" + std::to_string(r) + ")");
    return (uint32_t)s_pThis->Regs[r];
  }
  static char _WriteReg(uint32_t r, uint32_t v) {
    s_pThis->_Add("WriteReg(" + std::to_string(r) + "," + Hex(v) + ")");
    s_pThis->Regs[r] = v;
    return 0;
  }
  static int _ReadRegs64(const uint32_t* paReg, uint64_t* paData, uint8_t* paStatus, uint32_t n) {
    std::string s = "ReadRegs64(";
    for (uint32_t i = 0; i < n; ++i) {
      s += (i ? "," : "") + std::to_string(paReg[i]);
      paData[i] = s_pThis->Regs[paReg[i]];
      if (paStatus != nullptr) {
        paStatus[i] = 0;
      }
    }
    s_pThis->_Add(s + ")");
    return 0;
  }
  static int _WriteRegs64(const uint32_t* paReg, const uint64_t* paData, uint8_t* paStatus, uint32_t n) {
    std::string s = "WriteRegs64(";
    for (uint32_t i = 0; i < n; ++i) {
      s += (i ? "," : "") + std::to_string(paReg[i]) + "=" + Hex(paData[i]);
      s_pThis->Regs[paReg[i]] = paData[i];
      if (paStatus != nullptr) {
        paStatus[i] = 0;
      }
    }
    s_pThis->_Add(s + ")");
    return 0;
  }
  static void _WriteICEReg(uint32_t r, uint32_t v, uint32_t) {
    s_pThis->_Add("WriteICEReg(" + std::to_string(r) + "," + Hex(v) + ")");
  }
  static void _Go(void) {
    s_pThis->_Add("Go");
    s_pThis->Running = true;
    s_pThis->Polls = 0;
  }
  static void _GoIntDis(void) {
    s_pThis->_Add("GoIntDis");
    s_pThis->Running = true;
    s_pThis->Polls = 0;
  }
  static char _Halt(void) {
    s_pThis->_Add("Halt");
    if (s_pThis->Running) {
      s_pThis->_Halted();
    }
    return 0;
  }
  static int _ReadRegs(const uint32_t* paReg, uint32_t* paData, uint8_t* paStatus, uint32_t n) {
    std::string s = "ReadRegs(";
    for (uint32_t i = 0; i < n; ++i) {
      s += (i ? "," : "") + std::to_string(paReg[i]);
      paData[i] = (uint32_t)s_pThis->Regs[paReg[i]];
      if (paStatus != nullptr) {
        paStatus[i] = 0;
      }
    }
    s_pThis->_Add(s + ")");
    return 0;
  }
  static int _WriteRegs(const uint32_t* paReg, const uint32_t* paData, uint8_t* paStatus, uint32_t n) {
    std::string s = "WriteRegs(";
    for (uint32_t i = 0; i < n; ++i) {
      s += (i ? "," : "") + std::to_string(paReg[i]) + "=" + Hex(paData[i]);
      s_pThis->Regs[paReg[i]] = paData[i];
      if (paStatus != nullptr) {
        paStatus[i] = 0;
      }
    }
    s_pThis->_Add(s + ")");
    return 0;
  }
  static int _MeasureCPUSpeedEx(uint32_t, uint32_t, uint32_t) { return (int)s_pThis->CPUHz; }
  static void* _GetpFunc(uint32_t) { return nullptr; }
  static char _IsHalted(void) {
    FakeProbe* f = s_pThis;
    if (f->Running && f->HaltAfterPolls >= 0 && ++f->Polls >= f->HaltAfterPolls) {
      f->_Halted();
    }
    return f->Running ? 0 : 1;
  }
  static void _SetBP(uint32_t i, uint32_t Addr) { s_pThis->_Add("SetBP(" + std::to_string(i) + "," + Hex(Addr) + ")"); }
  static void _ClrBP(uint32_t i) { s_pThis->_Add("ClrBP(" + std::to_string(i) + ")"); }
  static char _WAAddRange(uint32_t Addr, uint32_t n) {
    s_pThis->_Add("WA_AddRange(" + Hex(Addr) + "," + std::to_string(n) + ")");
    for (uint32_t i = 0; i < n; ++i) {
      s_pThis->Saved[Addr + i] = s_pThis->Mem[Addr + i];
    }
    return 0;
  }
  static char _WARestore(void) {
    s_pThis->_Add("WA_Restore");
    for (auto& kv : s_pThis->Saved) {
      s_pThis->Mem[kv.first] = kv.second;
    }
    s_pThis->Saved.clear();
    return 0;
  }
};

inline FakeProbe* FakeProbe::s_pThis = nullptr;
inline const RAMCODE_PROBE_API FakeProbe::s_API = {
    _ReadMemEx, _WriteMemEx, _WriteU32,    _ReadReg, _WriteReg, _ReadRegs64,
    _WriteRegs64, _WriteICEReg, _Go, _GoIntDis, _Halt, _IsHalted,
    _ReadRegs, _WriteRegs, _WAAddRange, _WARestore, _MeasureCPUSpeedEx, _GetpFunc,
    _SetBP, _ClrBP,
};

}  // namespace flashtest

#endif
