/* SamplerLib: a fresh simulated library (SimLib) with one probe that can
 * sample (caps_ex 53) and one target "board1" as the test writes it, opened
 * and connected; the sampling and Quorl calls and the back door at hand.
 *
 *   SamplerLib L(R"({"core": "virtual", "sampling": {"advance_per_read_us": 1000}})");
 *   ASSERT_EQ(L.HssStart(Desc, 2, 100), 0);
 *   std::vector<uint8_t> Rec = L.HssRead(4096);
 *
 * Records and channel descriptors are the library's (ZELVO_API_TYPES.h). */
#ifndef SP_SAMPLERLIB_H
#define SP_SAMPLERLIB_H

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SP_BackDoor.h"
#include "SP_TestLib.h"

constexpr uint32_t SL_RAM = 0x20000000u;

class SamplerLib {
 public:
  /* sTarget: the target object (JSON); sProbe: the probe object. With
   * Connect the target is connected when the constructor returns. */
  explicit SamplerLib(const std::string& sTarget, const std::string& sProbe = R"({"caps_ex": [53]})",
                      const std::string& sLibrary = "{}", bool Connect = true)
      : Lib("{\"library\": " + sLibrary + ", \"probes\": [" + sProbe + "], \"targets\": {\"board1\": " + sTarget +
            "}}") {
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    EXPECT_EQ(sErr, nullptr) << sErr;
    if (Connect) {
      EXPECT_EQ(SIM_FN(Lib, Connect)(), 0);
    }
  }

  int HssStart(const std::vector<ZELVO_HSS_MEM_BLOCK_DESC>& v, int32_t n, int32_t PeriodUs, int32_t Flags = 1) {
    return SIM_ZFN(Lib, HSS_Start)(const_cast<ZELVO_HSS_MEM_BLOCK_DESC*>(v.data()), n, PeriodUs, Flags);
  }
  /* One read into a buffer of Size bytes; the bytes delivered (ASSERTs a result >= 0). */
  std::vector<uint8_t> HssRead(uint32_t Size) {
    std::vector<uint8_t> v(Size);
    int r = SIM_ZFN(Lib, HSS_Read)(v.data(), Size);
    EXPECT_GE(r, 0);
    v.resize(r > 0 ? (size_t)r : 0);
    return v;
  }
  int Control(uint32_t Cmd, void* p) { return SIM_ZFN(Lib, QUORLTERMINAL_Control)(Cmd, p); }
  int NumChannels(uint32_t Dir) { return Control(3, &Dir); }
  int Read(uint32_t Index, void* p, uint32_t n) { return SIM_ZFN(Lib, QUORLTERMINAL_Read)(Index, p, n); }
  int Write(uint32_t Index, const void* p, uint32_t n) { return SIM_ZFN(Lib, QUORLTERMINAL_Write)(Index, p, n); }
  /* Whatever one read of up channel Index gives (size n). */
  std::vector<uint8_t> ReadBytes(uint32_t Index, uint32_t n) {
    std::vector<uint8_t> v(n);
    int r = Read(Index, v.data(), n);
    EXPECT_GE(r, 0);
    v.resize(r > 0 ? (size_t)r : 0);
    return v;
  }

  uint64_t ClockUs() const { return Lib.Fn<SIMPROBE_PF_GetClockUs>("SIMPROBE_GetClockUs")(); }
  uint64_t Dropped() const { return Lib.Fn<SIMPROBE_PF_GetHSSDropped>("SIMPROBE_GetHSSDropped")(); }
  uint64_t InstCount() const { return Lib.Fn<SIMPROBE_PF_GetInstCount>("SIMPROBE_GetInstCount")(); }
  std::vector<uint8_t> Mem(uint32_t Addr, uint32_t n) const {
    std::vector<uint8_t> v(n);
    EXPECT_EQ(Lib.Fn<SIMPROBE_PF_ReadMem>("SIMPROBE_ReadMem")(Addr, n, v.data()), (int)n);
    return v;
  }
  uint32_t U32(uint32_t Addr) const {
    uint32_t v;
    std::memcpy(&v, Mem(Addr, 4).data(), 4);
    return v;
  }
  void Poke(uint32_t Addr, const void* p, uint32_t n) const {
    EXPECT_EQ(Lib.Fn<SIMPROBE_PF_WriteMem>("SIMPROBE_WriteMem")(Addr, n, p), (int)n);
  }
  void PokeU32(uint32_t Addr, uint32_t v) const { Poke(Addr, &v, 4); }

  /* Trace lines whose text holds s. */
  std::vector<std::string> TraceWith(const std::string& s) const {
    std::vector<std::string> v;
    for (const std::string& l : Lib.Trace()) {
      if (l.find(s) != std::string::npos) {
        v.push_back(l);
      }
    }
    return v;
  }

  SimLib Lib;
};

/* A little-endian value of a record. */
template <typename T>
T SL_Get(const std::vector<uint8_t>& v, size_t Off) {
  T x;
  std::memcpy(&x, v.data() + Off, sizeof(T));
  return x;
}

/* The symbols of a built target program (arm-none-eabi-nm). */
inline std::map<std::string, uint32_t> SL_Symbols(const char* sElf) {
  std::map<std::string, uint32_t> m;
  std::string sOut;
  TestRunCommand(std::string("arm-none-eabi-nm '") + ZELVO_BIN_DIR + "/simprobe-target/" + sElf + "'", &sOut);
  std::istringstream s(sOut);
  for (std::string sLine; std::getline(s, sLine);) {
    unsigned Addr = 0;
    char cType = 0;
    char acName[400];
    if (std::sscanf(sLine.c_str(), "%x %c %399s", &Addr, &cType, acName) == 3) {
      m[acName] = Addr;
    }
  }
  return m;
}

#endif
