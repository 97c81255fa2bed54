/* The stand-alone programmer's configuration file, read back by the
 * independent checker vorder_check.py (zlib's CRC-32) and compared with
 * values taken by hand from the fixture project and its device. */
#include <nlohmann/json.hpp>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "APP_ConnTestSupport.h"
#include "APP_VORDER_BUILD.h"
#include "FLASHDEV.h"
#include "VORDER_PARVI.h"

namespace {

struct BLOCK {
  uint32_t Id;
  uint32_t Size;
  std::string Hex;
};

std::string _Hex32(uint32_t v) {
  char ac[9];
  std::snprintf(ac, sizeof(ac), "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
  return ac;
}

class VorderCfgTest : public ConnTest {
protected:
  std::vector<BLOCK> Blocks;
  nlohmann::json Checked;
  std::string sFile;

  void SetUp() override {
    ConnTest::SetUp();
    SYS_TIME Now = {2026, 12, 27, 10, 5, 42, 0};
    SYS_TEST_SetFixedClock(&Now, 1000);
  }
  /* Builds the file inside an operation; on success saves and checks it. */
  int Build() {
    DYNBUFFER Buf;
    EXPECT_EQ(APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_CONFIG), 0);
    APP_BeginOperation("Saving config file");
    int r = APP_WriteVorderConfig(&Buf);
    APP_EndOperation();
    Blocks.clear();
    if (r == 0) {
      sFile = P("Vorder.cfg");
      TestWriteFile(sFile, std::string(reinterpret_cast<const char*>(Buf.pData), VORDER_GetContentSize(&Buf)));
      std::string sOut;
      int Exit = TestRunCommand("python3 " ZELVO_SOURCE_DIR "/app/tests/vorder_check.py cfg " + sFile + " 2>&1", &sOut);
      EXPECT_EQ(Exit, 0) << sOut;
      if (Exit == 0) {
        Checked = nlohmann::json::parse(sOut);
        for (const auto& b : Checked["blocks"]) {
          Blocks.push_back({b[0].get<uint32_t>(), b[1].get<uint32_t>(), b[2].get<std::string>()});
        }
      }
    }
    DYNBUFFER_Free(&Buf);
    return r;
  }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> v;
    for (const BLOCK& b : Blocks) {
      v.push_back(b.Id);
    }
    return v;
  }
  std::string Data(uint32_t Id, int Nth = 0) const {
    for (const BLOCK& b : Blocks) {
      if (b.Id == Id && Nth-- == 0) {
        return b.Hex;
      }
    }
    return "<none>";
  }
  size_t Count(uint32_t Id) const {
    size_t n = 0;
    for (const BLOCK& b : Blocks) {
      n += b.Id == Id ? 1 : 0;
    }
    return n;
  }
  void Flash(const std::function<void(PROJ_FLASH&)>& f) {
    std::unique_ptr<PROJ_FLASH> p(new PROJ_FLASH);
    PROJ_GetFlashSettings(p.get());
    f(*p);
    PROJ_SetFlashSettings(p.get());
  }
};

TEST_F(VorderCfgTest, TheFixtureProjectGivesTheBlocksInTheirOrder) {
  Open();
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Checked["header"], "Vorder Config File V1.0 - Generated 2026-12-27 10:05 with Parvi V9.64");
  std::unique_ptr<PROJ_CPU> pCpu(new PROJ_CPU);
  PROJ_GetCpuSettings(pCpu.get());
  const std::vector<uint32_t> aWant = {
      100, 101, 102, 110, 111, 112, 113, 114,                      /* general */
      200, 202, 203, 204, 205, 206, 207, 208,                      /* device: one init step, no exit step */
      300, 301,                                                    /* one bank, a loader with a description */
      306, 307, 308, 309, 310, 311, 312, 322, 313, 323, 314, 315, 324, 316, 320, 325, 317, 318, 319, 321,
      403, 404, 410, 415, 417, 418, 420, 421, 423, 422, 440, 441, 442, 443, 450, 451, 452, 453, 430, 454,
      0};
  EXPECT_EQ(Ids(), aWant);
  /* general: SWD at 4000 kHz before and after the init steps */
  EXPECT_EQ(Data(100), "01");
  EXPECT_EQ(Data(101), _Hex32(4000000));
  EXPECT_EQ(Data(102), _Hex32(4000000));
  /* device: SIM-CM4F's core id, the project's RAM and its Reset step */
  EXPECT_EQ(Data(200), _Hex32(0x0E0100FF));
  EXPECT_EQ(Data(203), _Hex32(0x20000000));
  EXPECT_EQ(Data(204), _Hex32(0x10000));
  EXPECT_EQ(Data(205), "00");
  EXPECT_EQ(Data(206), _Hex32(1));
  EXPECT_EQ(Data(207), _Hex32(pCpu->aInitSteps[0].Action) + _Hex32(0) + _Hex32(0));
  EXPECT_EQ(Data(208), _Hex32(0));
  /* flash: type 8, 8 x 16 KB from 0, then 1 x 128 KB from 0x20000 */
  EXPECT_EQ(Data(300), _Hex32(1));
  std::string sDesc = Data(301);
  ASSERT_EQ(sDesc.size(), 224u);
  EXPECT_EQ(sDesc.substr(0, 4), "0800");
  EXPECT_EQ(sDesc.substr(24, 8), _Hex32(1));  /* internal */
  EXPECT_EQ(sDesc.substr(32, 48),
            _Hex32(8) + _Hex32(0x4000) + _Hex32(0) + _Hex32(1) + _Hex32(0x20000) + _Hex32(0x20000));
  EXPECT_EQ(sDesc.substr(80), std::string(144, '0'));
  EXPECT_GT(Data(306).size(), 0u);  /* the loader image */
  EXPECT_EQ(Data(308), "00");
  EXPECT_EQ(Data(309), _Hex32(0xFF));
  EXPECT_EQ(Data(322), "ffffffff");  /* no KFL entries in a CMSIS loader */
  /* block 321: the description's values, every pointer field 0 */
  std::string sAlgo = Data(321);
  ASSERT_EQ(sAlgo.size(), 224u);
  for (int Off : {24, 40, 56, 72, 88}) {
    EXPECT_EQ(sAlgo.substr(Off * 2, 16), std::string(16, '0')) << "offset " << Off;
  }
  /* production: erase with blank check of the selected sectors, CRC verify */
  EXPECT_EQ(Data(403), "02");
  EXPECT_EQ(Data(404), "01");
  EXPECT_EQ(Data(410), "01");
  EXPECT_EQ(Data(423), _Hex32(4));
  EXPECT_EQ(Data(441), _Hex32(15000));
  EXPECT_EQ(Data(430), _Hex32(0));  /* no target power: no delay */
  EXPECT_EQ(Data(454), _Hex32(0));
  EXPECT_EQ(Data(0), _Hex32(0));
}

TEST_F(VorderCfgTest, SettingsChangeTheirBlocks) {
  struct CASE {
    const char* sWhat;
    std::function<void()> Change;
    uint32_t Id;
    std::string Hex;
  };
  const CASE aCase[] = {
      {"adaptive before", [this] { Jtag([](PROJ_JTAG& j) { j.UseAdaptive0 = 1; }); }, 101,
       "ffffffff"},
      {"chip erase", [this] { Production([](PROJ_PRODUCTION& p) { p.EraseType = 4; }); }, 403, "03"},
      {"no automatic erase", [this] { Production([](PROJ_PRODUCTION& p) { p.AutoPerformsErase = 0; }); },
       403, "00"},
      {"no verify", [this] { Production([](PROJ_PRODUCTION& p) { p.AutoPerformsVerify = 0; }); }, 404,
       "00"},
      {"target power", [this] {
         Production([](PROJ_PRODUCTION& p) {
           p.EnableTargetPower = 1;
           p.TargetPowerDelay = 20;
         });
       }, 430, _Hex32(20)},
      {"core id check", [this] {
         Cpu([](PROJ_CPU& c) {
           c.CheckCoreID = 1;
           c.CoreID = 0x2BA01477;
           c.CoreIDMask = 0x0FFFFFFF;
         });
       }, 210, _Hex32(0x0FFFFFFF)},
  };
  for (const CASE& c : aCase) {
    Open();
    c.Change();
    ASSERT_EQ(Build(), 0) << c.sWhat;
    EXPECT_EQ(Data(c.Id), c.Hex) << c.sWhat;
  }
  /* the core id check puts 201 and 210 right after 200 */
  std::vector<uint32_t> v = Ids();
  ASSERT_GE(v.size(), 11u);
  EXPECT_EQ(std::vector<uint32_t>(v.begin() + 8, v.begin() + 11), (std::vector<uint32_t>{200, 201, 210}));
}

TEST_F(VorderCfgTest, RefusedSettingsNameTheirReason) {
  struct CASE {
    std::function<void(PROJ_JTAG&)> Change;
    const char* sError;
  };
  const CASE aCase[] = {
      {[](PROJ_JTAG& j) { j.UseMaxSpeed0 = 1; }, "Auto speed is not supported by Vorder. You have to select a fixed speed."},
      {[](PROJ_JTAG& j) {
         j.TargetIF = 0;
         j.Chain.MultipleTargets = 0;
       },
       "Auto detection of JTAG scan chain is not supported by Vorder. Please use detailed configuration."},
      {[](PROJ_JTAG& j) {
         j.TargetIF = 7;
         j.Chain.MultipleTargets = 1;
       },
       "Simple configuration of JTAG scan chain is not supported by Vorder. Please use detailed configuration."},
      {[](PROJ_JTAG& j) {
         j.TargetIF = 0;
         j.Chain.MultipleTargets = 2;
         j.Chain.NumDevices = 0;
       },
       "The JTAG scan chain is not configured. Please configure the JTAG scan chain."},
  };
  for (const CASE& c : aCase) {
    Open();
    Jtag([](PROJ_JTAG& j) {
      j.UseMaxSpeed0 = 0;
      j.TargetIF = 1;
    });
    Jtag(c.Change);
    EXPECT_EQ(Build(), -1) << c.sError;
    EXPECT_TRUE(Has(LastError(), c.sError)) << LastError();
  }
}

TEST_F(VorderCfgTest, ASkippedBankIsReportedAndNotCounted) {
  Open();
  UseDevice("SIM-DUAL");
  Flash([](PROJ_FLASH& f) {
    ASSERT_EQ(f.NumBanks, 2u);
    f.aBanks[0].Disabled = 0;
    std::snprintf(f.aBanks[0].LoaderName, sizeof(f.aBanks[0].LoaderName), "NoSuchLoader");
    f.aBanks[1].Disabled = 0;
  });
  ASSERT_EQ(Build(), 0);
  EXPECT_TRUE(Has(LastError(), "Could not find an algorithm for programming flash bank 0 (Code Flash)."))
      << LastError();
  EXPECT_EQ(Data(300), _Hex32(1));  /* the one descriptor that follows */
  EXPECT_EQ(Count(301), 1u);
  /* the data flash: an internal RAM-code algorithm of type 3, id 7 variant 2, 16 x 2 KB */
  std::string sDesc = Data(301);
  EXPECT_EQ(sDesc.substr(0, 12), "030007000200");
  EXPECT_EQ(sDesc.substr(32, 24), _Hex32(16) + _Hex32(0x800) + _Hex32(0x10000000));
  EXPECT_EQ(sDesc.substr(24, 8), _Hex32(1 | 4 | 8));  /* internal, sector and chip erase */
  EXPECT_EQ(Count(303), 1u);
  EXPECT_EQ(Count(305), 1u);  /* RAMSize above 2048: the large RAM code too */
  EXPECT_EQ(Count(321), 1u);
  Cpu([](PROJ_CPU& c) { c.RAMSize = 2048; });
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Count(303), 1u);
  EXPECT_EQ(Count(305), 0u);
}

TEST_F(VorderCfgTest, ContentOf2049BytesIsStoredWithL2048) {
  /* init steps add 20 bytes each and the project's script (block 216)
   * grows with its statements: find a project whose content ends exactly at
   * offset 2048 */
  Open();
  InitSteps({});
  Cpu([&](PROJ_CPU& c) {
    c.UseScriptFile = 1;
    std::snprintf(c.ScriptFile, sizeof(c.ScriptFile), "%s", P("project.pcs").c_str());
  });
  int Found = -1;
  uint32_t Gap = 0;
  for (int k = 0; k < 40 && Found < 0; ++k) {
    std::string sScript = "int Setup() {\n  int v = 0;\n";
    for (int i = 0; i < k; ++i) {
      sScript += "  v = v + 1;\n";
    }
    WriteText(P("project.pcs"), sScript + "  return v;\n}\n");
    ASSERT_EQ(Build(), 0);
    ASSERT_EQ(Count(216), 1u);
    uint32_t High = 255;
    for (const BLOCK& b : Blocks) {
      High += 8 + b.Size;
    }
    if (High <= 2048 && (2048 - High) % 20 == 0) {
      Found = k;
      Gap = 2048 - High;
    }
  }
  ASSERT_GE(Found, 0);
  InitSteps(std::vector<std::vector<uint32_t>>(Gap / 20, std::vector<uint32_t>{0, 0, 0}));
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Checked["L"], 2048);
  EXPECT_EQ(TestReadFile(sFile).size(), 2049u);  /* no padding added */
  /* one step more: zero padding up to the next multiple, one byte above it */
  InitSteps(std::vector<std::vector<uint32_t>>(Gap / 20 + 1, std::vector<uint32_t>{0, 0, 0}));
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Checked["L"], 4096);
  EXPECT_EQ(TestReadFile(sFile).size(), 4097u);
}

TEST_F(VorderCfgTest, AnAutoDetectedCoreIsRefused) {
  Open();
  std::unique_ptr<PROJ_DATA> pData(new PROJ_DATA);
  PROJ_GetProject(pData.get());
  pData->DeviceInfoArea.Device.Lib.Core = 0x00FFFFFF;
  VORDER_CFG_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.pJtag = &pData->Jtag;
  Info.pDevice = &pData->DeviceInfoArea.Device;
  Info.pCpu = &pData->Cpu;
  Info.pFlash = &pData->Flash;
  Info.pProduction = &pData->Production;
  Info.pPerformance = &pData->Performance;
  Info.pfError = APP_ErrorOutCtx;
  Info.sVersion = "V";
  Info.sProjectFile = "";
  DYNBUFFER Buf;
  ASSERT_EQ(APP_InitVorderBuffer(&Buf, APP_VORDER_BUF_CONFIG), 0);
  APP_BeginOperation("Saving config file");
  EXPECT_EQ(VORDER_CFG_Write(&Buf, &Info), -1);
  APP_EndOperation();
  DYNBUFFER_Free(&Buf);
  EXPECT_TRUE(Has(LastError(), "Auto detection of CPU core is not supported by Vorder. Please select the CPU core."));
  EXPECT_EQ(APP_InitVorderBuffer(&Buf, 2), -1);
}

}  // namespace

namespace {

TEST_F(VorderCfgTest, TheDevicesScriptKindsBecomeTheirBlocks) {
  Open();
  UseDevice("SIM-GUIDE");  /* a "Device" script only */
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Count(215), 1u);
  for (uint32_t Id : {211u, 212u, 213u, 214u, 216u}) {
    EXPECT_EQ(Count(Id), 0u) << Id;
  }
  EXPECT_GT(Data(215).size(), 0u);
  /* a project script file that does not translate */
  Cpu([&](PROJ_CPU& c) {
    c.UseScriptFile = 1;
    std::snprintf(c.ScriptFile, sizeof(c.ScriptFile), "%s", P("missing.pcs").c_str());
  });
  EXPECT_EQ(Build(), -1);
  EXPECT_TRUE(Has(LastError(), "Failed to translate Zelvo script file: " + P("missing.pcs"))) << LastError();
}

}  // namespace

namespace {

/* A CFI bank: one region over the bank, and for every family and variant
 * the library has an algorithm for, the RAM code with its 304 header. */
TEST_F(VorderCfgTest, ACFIBankCarriesTheLibrarysAlgorithms) {
  Open();
  Flash([](PROJ_FLASH& f) {
    int i = APP_AppendFlashBank(&f);
    ASSERT_EQ(i, 1);
    PROJ_FLASH_BANK& b = f.aBanks[i];
    b.IsInternal = 0;
    b.AutoDetect = 1;
    b.OrgNumBits = 16;
    b.OrgNumChips = 1;
    b.BaseAddr = 0x60000000;
    b.Disabled = 0;
  });
  uint32_t First = 0, Last = 0;
  PROJ_GetBankRange(1, &First, &Last);
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(Data(300), _Hex32(2));
  std::string sDesc = Data(301, 1);
  EXPECT_EQ(sDesc.substr(0, 16), "0500010000001001");  /* type 5, algorithm (1, 0), 16 bits, 1 chip */
  EXPECT_EQ(sDesc.substr(24, 8), _Hex32(0x200));
  EXPECT_EQ(sDesc.substr(32, 24), _Hex32(1) + _Hex32(Last - First + 1) + _Hex32(0x60000000));
  /* what the library answers, family by family */
  std::vector<std::string> aWant;
  for (uint32_t Family : {1u, 16u, 2u, 10u}) {
    for (uint32_t v = 0; v <= 9; ++v) {
      const ALGO_INFO* p = FLASH_GetExtAlgoInfo(Family, v, 1, 16, (uint32_t)PROJ_GetCoreFamily());
      if (p == nullptr) {
        continue;
      }
      char ac[32];
      std::snprintf(ac, sizeof(ac), "%02x00%02x00%02x00" "1001", 5, Family, v);
      uint32_t n = 0;
      if (FLASH_GetRAMCode(p, &n) != nullptr && n != 0) {
        aWant.push_back(ac);
      }
      if (FLASH_GetRAMCodeLarge(p, &n) != nullptr && n != 0) {
        ac[1] = '6';
        aWant.push_back(ac);
      }
    }
  }
  std::vector<std::string> aGot;
  for (size_t i = 0; i < Count(304); ++i) {
    aGot.push_back(Data(304, (int)i));
  }
  EXPECT_EQ(aGot, aWant);
  EXPECT_EQ(Count(303) + Count(305), aWant.size());
}

}  // namespace

namespace {

/* A bank of a listed NOR chip: its descriptor when the library has an
 * algorithm for the chip, else the bank is reported and not counted. */
TEST_F(VorderCfgTest, AListedExternalBankTakesTheChipsFacts) {
  Open();
  std::string sList =
      "Manufacturer;Device;ID16;ID8;Skip;Algo;Variant;Width;B;C;A;D;13;14;15;16;17;18;19;20;21;Layout\r\n"
      "VorderMaker;VTEST16;0089;00C9;0;1;0;16;3;4;5;0x106;;;;;;;;;;\"1000[16];\"\r\n";
  WriteText(P("vchips.csv"), sList);
  char acErr[256];
  ASSERT_EQ(FLASHDEV_ReadFile(P("vchips.csv").c_str(), acErr, sizeof(acErr)), 0) << acErr;
  int Chip = FLASHDEV_FindDevice("VTEST16");
  ASSERT_GE(Chip, 0);
  Flash([&](PROJ_FLASH& f) {
    int i = APP_AppendFlashBank(&f);
    ASSERT_EQ(i, 1);
    PROJ_FLASH_BANK& b = f.aBanks[i];
    b.IsInternal = 0;
    b.AutoDetect = 0;
    b.DeviceIndex = (uint32_t)Chip;
    b.OrgNumBits = 16;
    b.OrgNumChips = 1;
    b.CheckId = 3;
    b.BaseAddr = 0x60000000;
    b.Disabled = 0;
    std::snprintf(b.BankName, sizeof(b.BankName), "NOR");
  });
  ASSERT_EQ(Build(), 0);
  const ALGO_INFO* pA = FLASH_GetExtAlgoInfo(1, 0, 1, 16, (uint32_t)PROJ_GetCoreFamily());
  if (pA == nullptr) {
    EXPECT_TRUE(Has(LastError(), "Could not find an algorithm for programming flash bank 1 (NOR).")) << LastError();
    EXPECT_EQ(Data(300), _Hex32(1));
    EXPECT_EQ(Count(301), 1u);
    return;
  }
  EXPECT_EQ(Data(300), _Hex32(2));
  std::string sDesc = Data(301, 1);
  EXPECT_EQ(sDesc.substr(0, 4), "0500");
  EXPECT_EQ(sDesc.substr(12, 4), "1001");                 /* 16 bits, one chip */
  EXPECT_EQ(sDesc.substr(16, 8), _Hex32(0x0089));         /* the id for 16-bit access */
  EXPECT_EQ(sDesc.substr(24, 8), _Hex32(2 | 4 | (3u << 26)));  /* A and B set, C and D clear, CheckId 3 */
  EXPECT_EQ(sDesc.substr(32, 24), _Hex32(16) + _Hex32(0x1000) + _Hex32(0x60000000));
}

}  // namespace
