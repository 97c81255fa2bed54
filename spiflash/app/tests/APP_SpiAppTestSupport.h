/*
 * The driver of ParviSPI's application-layer tests: the engine's driver
 * (SPI_EngineTestSupport.h) with the programmers of tests/data/simvorder.json
 * (a stand-alone SPI programmer of hardware 5, one of hardware 4, one
 * without SPI in stand-alone mode, a gang programmer with three modules),
 * each with its file system in a folder of the test, the fixed clock for the
 * files' headers, and the framework's independent reader of the
 * programmer's files (app/tests/vorder_check.py) as the witness of their
 * layout.
 *
 *   StartOn(kVorder5);  ASSERT_EQ(BuildConfig(), 0);  EXPECT_EQ(Ids(), ...);
 */
#ifndef APP_SPIAPPTESTSUPPORT_H
#define APP_SPIAPPTESTSUPPORT_H

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "APP_VORDER_BUILD.h"
#include "SPI_EngineTestSupport.h"
#include "VORDER_SPI.h"

constexpr uint32_t kVorder5 = 100072;  /* stand-alone SPI, hardware 5 */
constexpr uint32_t kVorder4 = 100004;  /* hardware 4 */
constexpr uint32_t kNoSpi = 100026;    /* file download, no SPI in stand-alone mode */
constexpr uint32_t kGang = 270027;     /* gang programmer, three modules */

/* One parameter block as the reader found it. */
struct SPI_BLOCK {
  uint32_t    Id;
  uint32_t    Size;
  std::string Hex;
};

inline bool TestExists(const std::string& s) {
  struct stat St;
  return stat(s.c_str(), &St) == 0;
}

/* The bytes as lower-case hex, the reader's form. */
inline std::string TestHex(const std::vector<uint8_t>& v) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : v) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

inline std::string TestHex32(uint32_t v) {
  return TestHex({(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
}

class SpiAppTest : public SpiEngineTest {
protected:
  void SetUp() override {
    SpiEngineTest::SetUp();
    pSim.reset(new TestSimProbe(Source("simvorder.json")));
    for (auto& p : pSim->Config["probes"]) {
      p["fs_root"] = Fs(p["serial"].get<uint32_t>());
    }
    SYS_TIME Now = {2026, 12, 27, 10, 5, 42, 0};
    SYS_TEST_SetFixedClock(&Now, 1000);
  }

public:
  nlohmann::json& ProbeOf(uint32_t Serial) {
    for (auto& p : pSim->Config["probes"]) {
      if (p["serial"] == Serial) {
        return p;
      }
    }
    throw std::runtime_error("no probe");
  }
  /* The folder of a programmer's file system (and a name in it). */
  std::string Fs(uint32_t Serial, const std::string& sRel = "") const {
    return P("fs_" + std::to_string(Serial)) + (sRel.empty() ? "" : "/" + sRel);
  }
  /* Starts the library, opens the project fixture and aims it at the
   * programmer, with the gang modules selected (none: selection off). */
  void StartOn(uint32_t Serial, const std::vector<int>& aModule = {}, const std::string& sFixture = "nor16m.parvi") {
    pSim->Start();
    ASSERT_EQ(PROJ_Open(Fixture(sFixture).c_str()), 0);
    SelectModules(Serial, aModule, !aModule.empty());
    Clear();
  }
  void SelectModules(uint32_t Serial, const std::vector<int>& aModule, bool On) {
    std::unique_ptr<SPI_PROJ_GENERAL> g(new SPI_PROJ_GENERAL());
    PROJ_GetGeneralSettings(g.get());
    g->ConnectMode = 1;
    g->USBSerialNo = Serial;
    g->UseATEModuleSelection = On ? 1 : 0;
    std::memset(g->aATEModuleSel, 0, sizeof(g->aATEModuleSel));
    for (int m : aModule) {
      g->aATEModuleSel[m - 1] = 1;
    }
    PROJ_SetGeneralSettings(g.get());
  }
  /* Runs the reader on a file: its JSON, or null with the failure. */
  nlohmann::json Check(const char* sKind, const std::string& sFile) {
    std::string sOut;
    int Exit = TestRunCommand("python3 " ZELVO_SOURCE_DIR "/app/tests/vorder_check.py " + std::string(sKind) + " " +
                                  sFile + " 2>&1",
                              &sOut);
    EXPECT_EQ(Exit, 0) << sOut;
    return Exit == 0 ? nlohmann::json::parse(sOut) : nlohmann::json();
  }
  /* A buffer's content as a string. */
  static std::string Content(const DYNBUFFER& Buf) {
    return std::string(reinterpret_cast<const char*>(Buf.pData), VORDER_GetContentSize(&Buf));
  }
  /* Builds one of the files inside an operation (pImage: the data file of
   * it, else the configuration); on success the content in *psFile. */
  int Build(MEMAREA* pImage, std::string* psFile) {
    DYNBUFFER Buf;
    std::memset(&Buf, 0, sizeof(Buf));
    EXPECT_EQ(APP_InitVorderBuffer(&Buf, pImage != nullptr ? APP_VORDER_BUF_DATA : APP_VORDER_BUF_CONFIG), 0);
    APP_BeginOperation("Build");
    int r = pImage != nullptr ? APP_WriteVorderDataOf(&Buf, pImage) : APP_WriteVorderConfig(&Buf);
    APP_EndOperation();
    if (r == 0) {
      *psFile = Content(Buf);
    }
    DYNBUFFER_Free(&Buf);
    return r;
  }
  /* Builds the configuration and reads it back: Blocks, Checked. */
  int BuildConfig() {
    std::string s;
    Blocks.clear();
    int r = Build(nullptr, &s);
    if (r == 0) {
      TestWriteFile(P("Vorder.cfg"), s);
      Checked = Check("spicfg", P("Vorder.cfg"));
      for (const auto& b : Checked["blocks"]) {
        Blocks.push_back({b[0].get<uint32_t>(), b[1].get<uint32_t>(), b[2].get<std::string>()});
      }
    }
    return r;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> v;
    for (const SPI_BLOCK& b : Blocks) {
      v.push_back(b.Id);
    }
    return v;
  }
  std::vector<SPI_BLOCK> BlocksOf(uint32_t Id) const {
    std::vector<SPI_BLOCK> v;
    for (const SPI_BLOCK& b : Blocks) {
      if (b.Id == Id) {
        v.push_back(b);
      }
    }
    return v;
  }
  /* An image of data ranges {address, bytes}. */
  static MEMAREA* Image(const std::vector<std::pair<uint64_t, std::vector<uint8_t>>>& aRange) {
    MEMAREA* p = MEMAREA_Create();
    for (const auto& r : aRange) {
      EXPECT_EQ(MEMAREA_AddData(p, r.first, r.second.size(), r.second.data()), 0);
    }
    return p;
  }
  static std::vector<uint8_t> Pattern(size_t n, uint8_t Seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
      v[i] = (uint8_t)(i * 31 + Seed + (i >> 9));
    }
    return v;
  }
  std::vector<SPI_BLOCK> Blocks;
  nlohmann::json Checked;
};

#endif
