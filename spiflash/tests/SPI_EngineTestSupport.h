/*
 * The headless driver of the SPI engine's tests: ParviSPI's application
 * layer on the headless GUI services (lines and boxes recorded), the
 * built-in device database, the simulated probe library with the SPI
 * probe of tests/data/simspi.json (S/N 123456, a 16 MiB EF 40 18 chip),
 * changed by the case before Start, and the project fixture nor16m.parvi
 * aimed at that probe. A case runs one engine function and reads the log,
 * the trace and the chip (back door SIMPROBE_ReadSpi / GetSpiStatus). The
 * engine's pauses are recorded instead of slept.
 *
 *   Chip()["id"] = "C2 20 18";  Start();  Flash([](SPI_FLASH_PARAMS& f) { f.AutoDetect = 1; });
 *   EXPECT_EQ(TARGET_Connect(), 0);  EXPECT_TRUE(Logged("Found SPI Flash: Simulated SIM25L64"));
 */
#ifndef SPI_ENGINETESTSUPPORT_H
#define SPI_ENGINETESTSUPPORT_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "APP_SPIAPP.h"
#include "FLASHDB.h"
#include "SPI_ENGINE.h"
#include "SPI_TestSupport.h"
#include "TARGET_SPI.h"
#include "TESTSUPPORT_SIMPROBE.h"

/* The pauses the engine asked for, in order. */
inline std::vector<uint32_t>& TestSpiSleeps() {
  static std::vector<uint32_t> s_v;
  return s_v;
}
inline void TestSpiRecordSleep(uint32_t Ms) { TestSpiSleeps().push_back(Ms); }

/* A data image that deletes itself. */
struct IMAGE_DELETER {
  void operator()(MEMAREA* p) const { MEMAREA_Delete(p); }
};
using IMAGE = std::unique_ptr<MEMAREA, IMAGE_DELETER>;

/* A step {action, value0, value1, data bytes, comment}. */
struct TEST_STEP {
  uint32_t             Action;
  uint32_t             Value0;
  uint32_t             Value1;
  std::vector<uint8_t> Data;
  const char*          sComment;
};

class SpiEngineTest : public SpiTest {
protected:
  std::unique_ptr<TestSimProbe> pSim;

  void InstallProgram() override { APP_UseParviSPIApp(); }
  void SetUp() override {
    SpiTest::SetUp();
    pSim.reset(new TestSimProbe(Source("simspi.json")));
    TestSpiSleeps().clear();
    SPI_TEST_SetSleepFunc(TestSpiRecordSleep);
    ASSERT_EQ(FLASHDB_Init(ZELVO_BIN_DIR "/ETC/ParviSPI/Flash.xml"), 0);
    SETUP_SetLogLevel(9);  /* every nested line, as the steps' handlers log them */
  }
  void TearDown() override {
    TARGET_Disconnect();
    APP_CloseProbe();
    SPI_TEST_SetSleepFunc(nullptr);
    SPI_TEST_SetStepBounds(0, 0);
    TARGET_SetTargetPower(0, 0);
    TARGET_SetFixedVTref(0, 0);
    SpiTest::TearDown();
  }
public:  /* the tables' configuration functions reach these */
  nlohmann::json& Probe() { return pSim->Config["probes"][0]; }
  nlohmann::json& Target() { return pSim->Config["targets"]["spi"]; }
  nlohmann::json& Chip() { return Target()["spi_flash"]; }
  nlohmann::json& Library() { return pSim->Config["library"]; }

  /* Starts the library with the case's configuration and opens the
   * project fixture aimed at its probe; log, boxes and trace start empty. */
  void Start(const std::string& sFixture = "nor16m.parvi") {
    pSim->Start();
    ASSERT_EQ(PROJ_Open(Fixture(sFixture).c_str()), 0);
    std::unique_ptr<SPI_PROJ_GENERAL> g(new SPI_PROJ_GENERAL());
    PROJ_GetGeneralSettings(g.get());
    g->ConnectMode = 1;
    g->USBSerialNo = 123456;
    PROJ_SetGeneralSettings(g.get());
    Clear();
  }
  /* Log, boxes, reporting and the trace start over. */
  void Clear() {
    APP_ResetReporting();
    Gui.ClearLog();
    Gui.ClearBoxes();
    pSim->MarkTrace();
    TestSpiSleeps().clear();
  }
  void Flash(const std::function<void(SPI_FLASH_PARAMS&)>& f) {
    std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
    PROJ_GetFlashParams(p.get());
    f(*p);
    PROJ_SetFlashParams(p.get());
  }
  void Cpu(const std::function<void(SPI_PROJ_CPU&)>& f) {
    std::unique_ptr<SPI_PROJ_CPU> p(new SPI_PROJ_CPU());
    PROJ_GetCpuSettings(p.get());
    f(*p);
    PROJ_SetCpuSettings(p.get());
  }
  void Production(const std::function<void(SPI_PROJ_PRODUCTION&)>& f) {
    std::unique_ptr<SPI_PROJ_PRODUCTION> p(new SPI_PROJ_PRODUCTION());
    PROJ_GetProductionSettings(p.get());
    f(*p);
    PROJ_SetProductionSettings(p.get());
  }
  static SPI_STEP Step(const TEST_STEP& t) {
    SPI_STEP s = {};
    s.Action = t.Action;
    s.Value0 = t.Value0;
    s.Value1 = t.Value1;
    for (size_t i = 0; i < t.Data.size() && i < sizeof(s.abData); ++i) {
      s.abData[i] = t.Data[i];
    }
    if (t.sComment != nullptr) {
      std::strncpy(s.acComment, t.sComment, sizeof(s.acComment) - 1);
    }
    return s;
  }
  /* The project's init steps. */
  void InitSteps(const std::vector<TEST_STEP>& a) {
    Cpu([&](SPI_PROJ_CPU& c) {
      std::memset(c.InitSteps, 0, sizeof(c.InitSteps));
      c.NumInitSteps = (uint32_t)a.size();
      for (size_t i = 0; i < a.size(); ++i) {
        c.InitSteps[i] = Step(a[i]);
      }
    });
  }
  static std::vector<SPI_STEP> Steps(const std::vector<TEST_STEP>& a) {
    std::vector<SPI_STEP> v;
    for (const TEST_STEP& t : a) {
      v.push_back(Step(t));
    }
    return v;
  }
  /* The name of the last library function the trace shows. */
  std::string LastCall() const {
    std::string sLast;
    for (const std::string& l : pSim->Trace()) {
      if (l.rfind("{\"fn\":\"", 0) == 0) {
        sLast = l.substr(7, l.find('"', 7) - 7);
      }
    }
    return sLast;
  }
  /* Trace lines since the mark, and those containing s. */
  std::vector<std::string> Trace() const { return pSim->Trace(); }
  std::vector<std::string> TraceWith(const std::string& s) const {
    std::vector<std::string> v;
    for (const std::string& l : pSim->Trace()) {
      if (l.find(s) != std::string::npos) {
        v.push_back(l);
      }
    }
    return v;
  }
  size_t TraceCount(const std::string& s) const { return TraceWith(s).size(); }
  int TraceIndex(const std::string& s) const {
    std::vector<std::string> v = pSim->Trace();
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i].find(s) != std::string::npos) {
        return (int)i;
      }
    }
    return -1;
  }
  /* The raw transfers of the trace as {flags, bits, out} texts ("14/8/06"). */
  std::vector<std::string> SpiFrames() const {
    std::vector<std::string> v;
    for (const std::string& l : pSim->Trace()) {
      if (l.rfind("{\"spi\":{", 0) != 0) {
        continue;
      }
      nlohmann::json j = nlohmann::json::parse(l)["spi"];
      v.push_back(std::to_string(j.value("flags", 0)) + "/" + std::to_string(j.value("bits", 0)) + "/" +
                  j.value("out", std::string()));
    }
    return v;
  }
  /* Every text was logged, each after the one before it. */
  ::testing::AssertionResult LoggedInOrder(const std::vector<std::string>& aTexts) const {
    const std::string sLog = Gui.LogText();
    size_t At = 0;
    for (const std::string& s : aTexts) {
      size_t Found = sLog.find(s, At);
      if (Found == std::string::npos) {
        return ::testing::AssertionFailure() << "\"" << s << "\" (in order) in\n" << sLog;
      }
      At = Found + s.size();
    }
    return ::testing::AssertionSuccess();
  }
  bool HasError(const std::string& s) const {
    for (const std::string& e : Errors()) {
      if (e == s) {
        return true;
      }
    }
    return false;
  }
  /* The simulated chip through the back door. */
  std::vector<uint8_t> ReadSpi(uint32_t Off, uint32_t n) const {
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, void*)>(PROBEDLL_GetFunc("SIMPROBE_ReadSpi"));
    std::vector<uint8_t> v(n);
    EXPECT_EQ(pf(Off, n, v.data()), (int)n);
    return v;
  }
  /* Writes the chip through the back door; the chip exists once the probe
   * is open, so this connects first. */
  void WriteSpi(uint32_t Off, const std::vector<uint8_t>& v) {
    if (TARGET_IsConnected() == 0) {
      ASSERT_EQ(TARGET_Connect(), 0) << Gui.LogText();
    }
    auto pf = reinterpret_cast<int (*)(uint32_t, uint32_t, const void*)>(PROBEDLL_GetFunc("SIMPROBE_WriteSpi"));
    ASSERT_EQ(pf(Off, (uint32_t)v.size(), v.data()), (int)v.size());
  }
  std::vector<uint8_t> SpiStatus() const {
    auto pf = reinterpret_cast<int (*)(uint8_t*)>(PROBEDLL_GetFunc("SIMPROBE_GetSpiStatus"));
    std::vector<uint8_t> v(3);
    pf(v.data());
    return v;
  }
};

#endif
