/* SpiBench: a private copy of the simulated library with an SPI flash on
 * its probe, and the host side of the bus as a programmer drives it: raw
 * transfers, whole frames, descriptor lists, the download entries and the
 * back door. Configurations come from tests/configs/, changed per case by
 * a JSON merge patch.
 *
 *   SpiBench B("spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"size": 65536}}}})");
 *   B.Open();  auto Id = B.Frame({0x9F}, 3);
 */
#ifndef SP_SPIBENCH_H
#define SP_SPIBENCH_H

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "SP_BackDoor.h"
#include "SP_TestLib.h"

using Bytes = std::vector<uint8_t>;

inline std::string SpiConfig(const char* sName, const char* sPatch = nullptr) {
  std::string sText = TestReadFile(std::string(ZELVO_SOURCE_DIR) + "/simprobe/tests/configs/" + sName + ".json");
  nlohmann::json j = nlohmann::json::parse(sText);
  if (sPatch != nullptr && sPatch[0] != '\0') {
    j.merge_patch(nlohmann::json::parse(sPatch));
  }
  return j.dump();
}

/* A descriptor as the engine fills one (Result preset -1). */
inline ZELVO_SPI_CMD_DESC SpiDesc(int32_t Type, const void* pOut, void* pIn, uint32_t NumBits, uint32_t Flags,
                                  const void* pParams = nullptr, uint32_t ParamsSize = 0) {
  ZELVO_SPI_CMD_DESC d;
  std::memset(&d, 0, sizeof(d));
  d.Type = Type;
  d.pOut = pOut;
  d.pIn = pIn;
  d.NumBits = NumBits;
  d.Flags = Flags;
  d.pParams = pParams;
  d.ParamsSize = ParamsSize;
  d.Result = -1;
  return d;
}

struct SpiBench {
  SimLib Lib;
  explicit SpiBench(const char* sName, const char* sPatch = nullptr, bool Trace = true)
      : Lib(SpiConfig(sName, sPatch), nullptr, Trace) {}
  explicit SpiBench(const std::string& sConfigText) : Lib(sConfigText) {}

  const char* OpenEx() { return SIM_FN(Lib, OpenEx)(nullptr, nullptr); }
  /* Opens the probe in SPI mode (5) or QSPI (14) at the speed given. */
  void Open(uint32_t Interface = 5, uint32_t kHz = 50000) {
    ASSERT_EQ(OpenEx(), nullptr);
    ASSERT_EQ(SIM_FN(Lib, TIF_Select)(Interface), 0);
    SIM_FN(Lib, SetSpeed)(kHz);
  }
  void Close() { SIM_FN(Lib, Close)(); }

  int Xfer(const Bytes& Out, Bytes* pIn, uint32_t NumBits, uint32_t Flags) {
    return SIM_ZFN(Lib, SPI_Transfer)(Out.empty() ? nullptr : Out.data(), pIn != nullptr ? pIn->data() : nullptr,
                                      NumBits, Flags);
  }
  /* One command frame: the bytes out, then nIn bytes read (flags 2 + 12, or 14). */
  Bytes Frame(const Bytes& Out, size_t nIn = 0) {
    Bytes In(nIn, 0);
    if (nIn == 0) {
      EXPECT_GE(Xfer(Out, nullptr, (uint32_t)Out.size() * 8, 14), 0);
    } else {
      EXPECT_GE(Xfer(Out, nullptr, (uint32_t)Out.size() * 8, 2), 0);
      EXPECT_GE(Xfer({}, &In, (uint32_t)nIn * 8, 12), 0);
    }
    return In;
  }
  static Bytes Addr(uint64_t a, int n = 3) {
    Bytes v;
    for (int i = n - 1; i >= 0; --i) {
      v.push_back((uint8_t)(a >> (8 * i)));
    }
    return v;
  }
  static Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  void Wren() { Frame({0x06}); }
  uint8_t Status(uint8_t Cmd = 0x05) { return Frame({Cmd}, 1)[0]; }
  /* Reads the status until WIP clears (at most 1000 reads): the reads it took. */
  int WaitReady() {
    for (int i = 1; i <= 1000; ++i) {
      if ((Status() & 1) == 0) {
        return i;
      }
    }
    return -1;
  }
  void Program(uint8_t Op, uint64_t a, const Bytes& Data, int AddrBytes = 3) {
    Frame(Cat(Cat({Op}, Addr(a, AddrBytes)), Data));
  }
  Bytes Read(uint64_t a, size_t n, int AddrBytes = 3, uint8_t Op = 0x03) { return Frame(Cat({Op}, Addr(a, AddrBytes)), n); }

  int List(std::vector<ZELVO_SPI_CMD_DESC>& v) {
    auto pf = (ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE*)Entry(1);
    return pf != nullptr ? pf(v.empty() ? nullptr : v.data(), (uint32_t)v.size()) : -1000;
  }
  void* Entry(uint32_t n) { return SIM_ZFN(Lib, GetpFunc)(n); }

  /* back door */
  Bytes Array(uint32_t Off, uint32_t n) {
    Bytes v(n);
    EXPECT_EQ(Lib.Fn<SIMPROBE_PF_ReadSpi>("SIMPROBE_ReadSpi")(Off, n, v.data()), (int)n);
    return v;
  }
  void SetArray(uint32_t Off, const Bytes& v) {
    EXPECT_EQ(Lib.Fn<SIMPROBE_PF_WriteSpi>("SIMPROBE_WriteSpi")(Off, (uint32_t)v.size(), v.data()), (int)v.size());
  }
  Bytes Sr() {
    Bytes v(3);
    EXPECT_EQ(Lib.Fn<SIMPROBE_PF_GetSpiStatus>("SIMPROBE_GetSpiStatus")(v.data()), 0);
    return v;
  }
  void SetSr(const Bytes& v) { EXPECT_EQ(Lib.Fn<SIMPROBE_PF_SetSpiStatus>("SIMPROBE_SetSpiStatus")(v.data()), 0); }
  uint64_t TimeNs() { return Lib.Fn<SIMPROBE_PF_GetSpiTimeNs>("SIMPROBE_GetSpiTimeNs")(); }
  /* Trace lines that contain the text. */
  size_t TraceCount(const std::string& s) {
    size_t n = 0;
    for (const std::string& l : Lib.Trace()) {
      n += l.find(s) != std::string::npos ? 1 : 0;
    }
    return n;
  }
};

inline Bytes SpiPattern(size_t n, uint32_t Seed = 1) {
  Bytes v(n);
  uint32_t x = Seed * 2654435761u + 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345;
    v[i] = (uint8_t)(x >> 16);
  }
  return v;
}

#endif
