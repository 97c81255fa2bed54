/*
 * The headless driver of the target-operation tests: the application on
 * the headless GUI services with the simulated library's two-bank device
 * (bank 0 "Code Flash" 8 x 16 KB + 128 KB at 0 through a CMSIS loader,
 * bank 1 "Data Flash" 16 x 2 KB at 0x10000000 through the library's RAM
 * code) on the emulated Cortex-M. A case builds its image with srec_cat
 * -generate, runs one TARGET_* operation and inspects the log, the boxes,
 * the trace and the simulated flash read through the back door.
 *
 *   MEMAREA* p = Generate("-generate 0x4100 0x4200 -repeat-string Parvi");
 *   TARGET_ProgramVerify(p);  EXPECT_TRUE(Completed("Target programmed and verified successfully"));
 */
#ifndef TARGET_OPSTESTSUPPORT_H
#define TARGET_OPSTESTSUPPORT_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "APP_ConnTestSupport.h"
#include "FLASH_ENGINE.h"
#include "GUI_SERVICES.h"
#include "MEMAREA_READ.h"
#include "PROGRESS.h"

/* The suite's CRC-32 (reflected 0xEDB88320, the register from 0, no
 * inversion), bit by bit: the witness the engine's figures are compared
 * with. */
inline uint32_t TestCrc32(const std::vector<uint8_t>& v, uint32_t Crc = 0) {
  for (uint8_t b : v) {
    Crc ^= b;
    for (int i = 0; i < 8; ++i) {
      Crc = (Crc >> 1) ^ ((Crc & 1) != 0 ? 0xEDB88320u : 0);
    }
  }
  return Crc;
}

class OpsTest : public ConnTest {
protected:
  static constexpr uint32_t kData = 0x10000000;  /* bank 1 */
  std::vector<MEMAREA*> m_Images;

  void SetUp() override {
    ConnTest::SetUp();
    const std::string sDevice = DeviceName();
    nlohmann::json& t = Sim().Config["targets"]["board1"];
    t["core"] = "cortex-m";
    t["initial_state"] = "halted";
    t["device"] = sDevice;
    t["flash_busy_polls"] = 1;
    if (sDevice == "SIM-DUAL") {
      /* a CMSIS loader with only erase-sector and program-page: every check
       * of bank 0 runs in the engine (CRC by read back, blank check by read) */
      Sim().Device("SIM-DUAL")["banks"][0]["loaders"].push_back(
          {{"name", "Minimal"}, {"type", 12}, {"elf", "@target/flash_algo_min.elf"}});
    }
    Configure();
    Open();
    UseDevice(sDevice);
    if (sDevice == "SIM-DUAL") {
      Cpu([](PROJ_CPU& c) { c.RAMSize = 0x8000; });
      Banks([](PROJ_FLASH& f) {
        f.aBanks[1].Disabled = 0;
        std::strcpy(f.aBanks[0].LoaderName, "Minimal");
      });
    }
    ASSERT_EQ(TARGET_Connect(), 0) << LastError();  /* the back door reaches a built target */
    APP_ResetReporting();
    Gui.ClearLog();
    Gui.ClearBoxes();
    Sim().MarkTrace();
  }
  /* Starts the next case of a table: no errors, empty log and boxes, the
   * trace marked, the target connected again (a failed operation
   * disconnects). */
  void NextCase() {
    if (TARGET_IsConnected() == 0) {
      ASSERT_EQ(TARGET_Connect(), 0);
    }
    APP_ResetReporting();
    Gui.ClearLog();
    Gui.ClearBoxes();
    Sim().MarkTrace();
  }
  void TearDown() override {
    for (MEMAREA* p : m_Images) {
      MEMAREA_Delete(p);
    }
    FLASH_SetProgressInst(nullptr);
    ConnTest::TearDown();
  }
  /* A case's own changes of the simulator configuration before it starts. */
  virtual void Configure() {}
  /* The device of the project and the target: SIM-DUAL, or SIM-SECURE
   * (one bank through the library's RAM code with a secure function). */
  virtual std::string DeviceName() const { return "SIM-DUAL"; }

  /* Selects exactly these sectors of bank 0 and none of bank 1. */
  void SelectBank0(const std::vector<uint32_t>& aSectors) {
    Banks([&](PROJ_FLASH& f) {
      std::memset(f.aBanks[0].aSectorSel, 0, sizeof(f.aBanks[0].aSectorSel));
      std::memset(f.aBanks[1].aSectorSel, 0, sizeof(f.aBanks[1].aSectorSel));
      for (uint32_t s : aSectors) {
        f.aBanks[0].aSectorSel[s / 8] |= (uint8_t)(1u << (s % 8));
      }
    });
  }
  /* Appends an external bank at 0x60000000 that detects its chip. */
  void AddAutoDetectBank() {
    Banks([](PROJ_FLASH& f) {
      PROJ_FLASH_BANK& b = f.aBanks[f.NumBanks++];
      std::memset(&b, 0, sizeof(b));
      b.BaseAddr = 0x60000000;
      b.AutoDetect = 1;
      b.OrgNumChips = 1;
      b.OrgNumBits = 16;
    });
  }
  void Performance(const std::function<void(PROJ_PERFORMANCE&)>& f) {
    PROJ_PERFORMANCE p;
    PROJ_GetPerformanceSettings(&p);
    f(p);
    PROJ_SetPerformanceSettings(&p);
  }
  /* An image read from the Intel HEX file srec_cat writes for the arguments;
   * owned by the fixture. */
  MEMAREA* Generate(const std::string& sArgs) {
    std::string sPath = P("gen" + std::to_string(m_Images.size()) + ".hex");
    std::string sCmd = "srec_cat " + sArgs + " -o " + sPath + " -intel -obs=16 2>&1";
    EXPECT_EQ(std::system(sCmd.c_str()), 0) << sCmd;
    MEMAREA* p = MEMAREA_Create();
    char acErr[256] = "";
    EXPECT_EQ(MEMAREA_ReadHexFile(p, sPath.c_str(), acErr, sizeof(acErr)), 0) << acErr;
    m_Images.push_back(p);
    return p;
  }
  MEMAREA* Own(MEMAREA* p) {
    if (p != nullptr) {
      m_Images.push_back(p);
    }
    return p;
  }
  /* The image's bytes of [Addr, Addr + n) (gaps 0xFF). */
  static std::vector<uint8_t> Bytes(MEMAREA* p, uint32_t Addr, uint32_t n) {
    std::vector<uint8_t> v(n);
    MEMAREA_Read(p, Addr, n, v.data(), 0xFF);
    return v;
  }
  /* The simulated flash through the back door. */
  std::vector<uint8_t> Peek(uint32_t Addr, uint32_t n) {
    Reconnect();
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadMem"));
    std::vector<uint8_t> v(n);
    EXPECT_EQ(pf(Addr, n, v.data()), (int)n);
    return v;
  }
  void Poke(uint32_t Addr, const std::vector<uint8_t>& v) {
    Reconnect();
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, const void*)>(PROBEDLL_GetFunc("SIMPROBE_WriteMem"));
    EXPECT_EQ(pf(Addr, (uint32_t)v.size(), v.data()), (int)v.size());
  }
  /* A failed operation disconnects; the back door needs the target. */
  void Reconnect() {
    if (TARGET_IsConnected() == 0) {
      EXPECT_EQ(TARGET_Connect(), 0);
    }
  }
  void Fill(uint32_t Addr, uint32_t n, uint8_t v) { Poke(Addr, std::vector<uint8_t>(n, v)); }
  bool HasError(const std::string& s) const {
    for (const std::string& e : Errors()) {
      if (e == s) {
        return true;
      }
    }
    return false;
  }
  /* The operation's completion line was logged. */
  bool Completed(const std::string& s) const { return Logged(s + " - Completed after "); }
  /* The indicator records of the trace since the mark, as "[i,t,s,on,off]". */
  std::vector<std::string> IndicatorStates() const {
    std::vector<std::string> v;
    for (const std::string& l : pSim->Trace()) {
      size_t At = l.find("\"states\":[[");
      if (At != std::string::npos) {
        size_t End = l.find("]]", At);
        v.push_back(l.substr(At + 10, End - At - 9));
      }
    }
    return v;
  }
};

#endif
