/* The MCU device database against the simulated probe library with the
 * Parvi simulator configuration: device counting, names and renames, device
 * records with their parsed default loaders, loader queries with their
 * cache, algorithm descriptions from "PCV2" containers and the layout
 * questions of a bank. */
#include <gtest/gtest.h>

#include "FLASH_SimParvi.h"
#include "MCUDB.h"
#include "SYS_MEM.h"

using namespace flashtest;

namespace {

// The message box handler receives no context pointer, so the running fixture publishes its list
// here. While it is null, CaptureBox drops the text.
std::vector<std::string>* g_pBoxes = nullptr;
int CaptureBox(const char* sText, const char*, uint32_t) {
  if (g_pBoxes != nullptr) {
    g_pBoxes->push_back(sText);
  }
  return SYS_IDOK;
}

// Each test gets its own simulator configuration, report sink and box list. A test edits
// Sim.Config first and calls Start afterwards. Any message box that the test does not clear itself
// makes it fail in TearDown.
struct McudbDatabase : public ::testing::Test {
  SimParvi Sim;
  Reports Rep;
  std::vector<std::string> Boxes;
  void SetUp() override {
    g_pBoxes = &Boxes;
    SYS_SetMessageBoxHandler(CaptureBox);
  }
  void TearDown() override {
    // Exit runs while the handler is still installed, so a box raised during the shutdown is
    // captured and checked too.
    MCUDB_Exit();
    SYS_SetMessageBoxHandler(nullptr);
    g_pBoxes = nullptr;
    // Boxes.front() would be undefined on an empty list, but googletest evaluates the streamed
    // text only when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  }
  void Start() {
    Sim.Start();
    ASSERT_EQ(MCUDB_Init(), 0);
    Sim.MarkTrace();
  }
  // Uses EXPECT because a fatal ASSERT cannot return from a function with a result. A missing
  // device is recorded as a failure and its negative index is still passed on to the caller.
  int Find(const char* sName) {
    int i = MCUDB_FindDevice(sName);
    EXPECT_GE(i, 0) << sName;
    return i;
  }
  /* A loader added to the first bank of a device. */
  void AddLoader(const std::string& sDevice, const nlohmann::json& Loader) {
    Sim.Device(sDevice)["banks"][0]["loaders"].push_back(Loader);
  }
};

/* Every sector of a layout as {address, size} from base 0. */
std::vector<std::pair<uint32_t, uint32_t>> Sectors(const FLASH_SECTOR_REGION* pa) {
  // Expands the regions into single sectors until the first index that FLASH_GetSectorInfo
  // refuses. Two tables that cut the same sectors into different regions therefore compare equal.
  // One region of 8 sectors, for example, matches two adjoining regions of 4 sectors of that size.
  std::vector<std::pair<uint32_t, uint32_t>> v;
  uint32_t a = 0, n = 0;
  for (uint32_t i = 0; FLASH_GetSectorInfo(pa, 0, 1, i, &a, &n) == 0; ++i) {
    v.push_back({a, n});
  }
  return v;
}

TEST_F(McudbDatabase, CountsTheLibrarysDevices) {
  Start();
  EXPECT_EQ(MCUDB_GetNumDevices(), (int)Sim.Config["devices"].size());
  EXPECT_EQ(MCUDB_GetNumEntries(), MCUDB_GetNumDevices());
  EXPECT_STREQ(MCUDB_GetDeviceName(0), "SIM-CM4F");
  EXPECT_STREQ(MCUDB_GetManufacturer(0), "SimChip");
  EXPECT_EQ(MCUDB_GetDLLIndex(1), 1);
  // The number of entries is the first index outside the table. A name query answers null there,
  // while an index query answers -1.
  EXPECT_EQ(MCUDB_GetDeviceName(MCUDB_GetNumEntries()), nullptr);
  EXPECT_EQ(MCUDB_GetDLLIndex(-1), -1);
}

TEST_F(McudbDatabase, IndicesBeyondTheReportedCountAreProbed) {
  const int n = (int)Sim.Config["devices"].size();
  // The library reports two devices fewer than it holds, but still answers for their indices. The
  // reported count stays n - 2 and the table grows to n.
  Sim.Config["library"]["report_devices"] = n - 2;
  Start();
  EXPECT_EQ(MCUDB_GetNumDevices(), n - 2);
  EXPECT_EQ(MCUDB_GetNumEntries(), n);  /* two more than reported */
  EXPECT_STREQ(MCUDB_GetDeviceName(n - 1), Sim.Config["devices"][n - 1]["name"].get<std::string>().c_str());
}

TEST_F(McudbDatabase, ProbingStopsAfter1024IndicesBeyondTheCount) {
  // The injected result makes the library go on accepting indices behind its last device, so
  // probing meets no natural end. Only the limit MCUDB_MAX_PROBED_BEYOND stops it, and the table
  // then holds n plus that many entries.
  Sim.Config["library"]["faults"] = {{{"call", "DEVICE_GetInfo"}, {"result", 0}, {"after", 1}}};
  Start();
  const int n = (int)Sim.Config["devices"].size();
  EXPECT_EQ(MCUDB_GetNumDevices(), n);
  EXPECT_EQ(MCUDB_GetNumEntries(), n + MCUDB_MAX_PROBED_BEYOND);
}

TEST_F(McudbDatabase, ATableThatCannotBeAllocatedAnswersInvalid) {
  // Starts the simulator alone: the fixture's own Start asserts that MCUDB_Init succeeds, and here
  // it has to fail.
  Sim.Start();
  SYS_TEST_FailAllocations(3);  /* the two name pools and the table */
  EXPECT_EQ(MCUDB_Init(), -1);
  SYS_TEST_FailAllocations(0);
  // After the failed start the table counts as empty, so even index 0 is out of range and each
  // query gives its ordinary refusal, with no crash on a missing table.
  EXPECT_EQ(MCUDB_GetNumEntries(), 0);
  EXPECT_EQ(MCUDB_GetDeviceName(0), nullptr);
  EXPECT_EQ(MCUDB_HasFlashBanks(0), -1);
  MCUDB_DEVICE_INFO Info;
  EXPECT_EQ(MCUDB_GetDeviceInfo(0, &Info, nullptr, nullptr), -1);
  EXPECT_FALSE(Boxes.empty());  /* the heap told the user */
  // The box was expected, so it is removed before TearDown checks that the list is empty.
  Boxes.clear();
}

TEST_F(McudbDatabase, DisplayNames) {
  Sim.Config["devices"].push_back({{"name", "Unspecified"}, {"manufacturer", "Unknown"}});
  Sim.Config["devices"].push_back({{"name", "unknown"}, {"manufacturer", "Maker"}});
  Start();
  // The maker normally stands in front of the device name. A maker called "Unknown" is left out,
  // and a device called "unknown" is shown by its maker alone. "Atmel ATSAM3A2C" shows that a
  // maker's name already in the device name is not doubled.
  struct Case {
    const char* sDevice;
    const char* sDisplay;
  } const aCase[] = {{"SIM-CM4F", "SimChip SIM-CM4F"}, {"Cortex-M0", "Cortex-M0"},
                     {"Unspecified", "Unspecified"},   {"unknown", "Maker"},
                     {"Atmel ATSAM3A2C", "Atmel ATSAM3A2C"}};
  for (const Case& c : aCase) {
    char ac[64];
    ASSERT_EQ(MCUDB_GetDeviceDisplayName(Find(c.sDevice), ac, sizeof(ac)), 0) << c.sDevice;
    EXPECT_STREQ(ac, c.sDisplay) << c.sDevice;
  }
  // Eight bytes hold the seven letters of "SimChip" and the terminator. The cut name still counts
  // as success.
  char ac[8] = "x";
  EXPECT_EQ(MCUDB_GetDeviceDisplayName(0, ac, 8), 0);
  EXPECT_STREQ(ac, "SimChip");  /* cut to the buffer */
  // Puts text back into the buffer, so the empty string afterwards proves that the failing call
  // cleared it.
  strcpy(ac, "x");
  EXPECT_EQ(MCUDB_GetDeviceDisplayName(MCUDB_GetNumEntries(), ac, sizeof(ac)), -1);
  EXPECT_STREQ(ac, "");
  EXPECT_EQ(MCUDB_GetDeviceDisplayName(0, nullptr, 8), -1);
  EXPECT_EQ(MCUDB_GetDeviceDisplayName(0, ac, 0), -1);
}

TEST_F(McudbDatabase, OldNamesFindTheDeviceOfTheirCurrentName) {
  Start();
  // The lookup goes by the former name and ignores case, but the entry it finds carries the
  // current name.
  int i = MCUDB_FindDevice("ATMEL at91sam3a2c");
  ASSERT_GE(i, 0);
  EXPECT_STREQ(MCUDB_GetDeviceName(i), "Atmel ATSAM3A2C");
  EXPECT_EQ(MCUDB_FindDevice("sim-cm4f"), 0);
  EXPECT_LT(MCUDB_FindDevice("No Such Device"), 0);
  EXPECT_LT(MCUDB_FindDevice(nullptr), 0);
}

TEST_F(McudbDatabase, DeviceRecordWithItsParsedDefaultLoader) {
  Sim.Device("SIM-CM4F")["expected_core_id"] = "0x0E0100FF";
  Start();
  MCUDB_DEVICE_INFO Info;
  ASSERT_EQ(MCUDB_GetDeviceInfo(0, &Info, Reports::Fn, &Rep), 0) << Rep.Joined();
  EXPECT_STREQ(Info.Lib.sName, "SIM-CM4F");
  EXPECT_STREQ(Info.Lib.sManu, "SimChip");
  EXPECT_EQ(Info.Lib.Core, 0x0E0100FFu);
  EXPECT_EQ(Info.Lib.ExpectedCoreId, 0x0E0100FFu);
  EXPECT_EQ(Info.Lib.RAMAddr, 0x20000000u);
  EXPECT_EQ(Info.Lib.RAMSize, 0x10000u);
  EXPECT_EQ(Info.DLLIndex, 0u);
  const MCUDB_BANK_INFO& B = Info.aBank[0];
  EXPECT_STREQ(B.sName, "Internal Flash");
  EXPECT_EQ(B.AlgoType, 12u);
  ASSERT_NE(B.pAlgoInfo, nullptr);
  ASSERT_NE(B.pCMSISInfo, nullptr);
  // The region pointer leads into the parsed loader's own table, so the bank layout is the one
  // from the ELF file and lives as long as that parsed information.
  EXPECT_EQ(B.paRegions, B.pCMSISInfo->aRegions);
  EXPECT_EQ(B.pCMSISInfo->PageSize, 0x400u);
  EXPECT_EQ(B.HasSectorInfo, 1);
  EXPECT_EQ(Info.aBank[1].AlgoType, 0u);  /* the cleared end record */
  EXPECT_EQ(MCUDB_GetBankInfo(0, 0)->pCMSISInfo, B.pCMSISInfo);  /* kept in the table */
  // Entry 59 is the library's loader query. The count is taken before the second request and must
  // not move, which shows that the record reuses the loader it parsed the first time.
  size_t n59 = Sim.CountTrace("{\"entry\":59");
  ASSERT_EQ(MCUDB_GetDeviceInfo(0, &Info, Reports::Fn, &Rep), 0);
  EXPECT_EQ(Sim.CountTrace("{\"entry\":59"), n59);  /* parsed once */

  ASSERT_EQ(MCUDB_GetDeviceInfo(Find("SIM-DUAL"), &Info, Reports::Fn, &Rep), 0) << Rep.Joined();
  EXPECT_NE(Info.aBank[0].pCMSISInfo, nullptr);  /* the device's own flash algorithm */
  EXPECT_EQ(Info.aBank[1].pCMSISInfo, nullptr);  /* RAM code of the library */
  EXPECT_EQ(Info.aBank[1].BaseAddr, 0x10000000u);
  EXPECT_EQ(MCUDB_GetNumBanks(Find("SIM-DUAL")), 2);
  // Three answers are possible: 1 with flash banks, 0 for a known device without any, and -1 for
  // an invalid index, as the test of the failed table shows.
  EXPECT_EQ(MCUDB_HasFlashBanks(Find("SIM-DUAL")), 1);
  EXPECT_EQ(MCUDB_HasFlashBanks(Find("Cortex-M0")), 0);
  EXPECT_EQ(MCUDB_GetNumBanks(Find("Cortex-M0")), 0);
  EXPECT_EQ(MCUDB_AlgoUsesCPUClock(Find("SIM-DUAL")), 0);
  EXPECT_EQ(MCUDB_HasSecureFunc(Find("SIM-DUAL")), 0);
  EXPECT_EQ(MCUDB_HasSecureFunc(-1), -1);
  EXPECT_TRUE(Rep.Texts.empty()) << Rep.Joined();
}

TEST_F(McudbDatabase, ADefaultLoaderThatFailsToParseFailsTheRecord) {
  Sim.Config["devices"].push_back({{"name", "BAD-ALGO"},
                                   {"banks", {{{"name", "Flash"}, {"base", 0}, {"regions", {{4, 1024, 0}}},
                                               {"loaders", {{{"type", 12}, {"elf", "@target/firmware.bin"}}}}}}}});
  Start();
  MCUDB_DEVICE_INFO Info;
  // The pattern makes every field non-zero, so the null name at the end can only come from the
  // call clearing the record.
  std::memset(&Info, 0xA5, sizeof(Info));
  EXPECT_EQ(MCUDB_GetDeviceInfo(Find("BAD-ALGO"), &Info, Reports::Fn, &Rep), -1);
  ASSERT_EQ(Rep.Texts.size(), 1u);
  EXPECT_NE(Rep.Texts[0].find("ELF"), std::string::npos) << Rep.Texts[0];
  EXPECT_EQ(Info.Lib.sName, nullptr);  /* cleared: nothing a caller may use */
}

TEST_F(McudbDatabase, CpuClockUseAndSixteenBanks) {
  nlohmann::json Banks = nlohmann::json::array();
  for (int b = 0; b < 17; ++b) {
    // Seventeen banks are one more than the table keeps. Only bank 15, the last one kept, has the
    // parameter 7, so the clock question is answered with 1 only if the scan reaches the last
    // bank.
    Banks.push_back({{"name", "B" + std::to_string(b)}, {"base", b * 0x10000}, {"regions", {{1, 0x1000, 0}}},
                     {"loaders", {{{"type", 1}, {"algo", {{"erase_param", {1, 3, b == 15 ? 7 : 0}}}}}}}});
  }
  Sim.Config["devices"].push_back({{"name", "MANY"}, {"banks", Banks}});
  Start();
  int i = Find("MANY");
  EXPECT_EQ(MCUDB_GetNumBanks(i), 16);
  EXPECT_EQ(MCUDB_GetBankInfo(i, 16), nullptr);
  EXPECT_EQ(MCUDB_GetBankInfo(i, 15)->BaseAddr, 0xF0000u);
  EXPECT_EQ(MCUDB_AlgoUsesCPUClock(i), 1);  /* bank 15 takes clock / 1000 + 1 */
  MCUDB_DEVICE_INFO Info;
  ASSERT_EQ(MCUDB_GetDeviceInfo(i, &Info, nullptr, nullptr), 0);
  EXPECT_EQ(Info.aBank[15].AlgoType, 1u);
  // The record has room for an end mark behind a full set of 16 banks, so a loop that runs until
  // AlgoType 0 ends here too.
  EXPECT_EQ(Info.aBank[16].AlgoType, 0u);
  MCUDB_LOADER_INFO L;
  EXPECT_EQ(MCUDB_GetLoaderInfo(i, 16, "Default", &L, nullptr, nullptr, nullptr), -1);
}

TEST_F(McudbDatabase, LoaderQueriesAreCachedForOneDevice) {
  Start();
  const int A = 0, B = Find("SIM-DUAL");
  MCUDB_LOADER_INFO L;
  ASSERT_EQ(MCUDB_GetLoaderInfo(A, 0, "Default", &L, nullptr, Reports::Fn, &Rep), 0) << Rep.Joined();
  EXPECT_EQ(L.AlgoType, 12u);
  // The loader name is compared without regard to case, so "default" hits the entry stored for
  // "Default" and the library is not asked again.
  ASSERT_EQ(MCUDB_GetLoaderInfo(A, 0, "default", &L, nullptr, Reports::Fn, &Rep), 0);  /* from the cache */
  EXPECT_EQ(Sim.CountTrace("{\"entry\":59"), 1u);
  // The cache belongs to one device at a time. Asking for B replaces what was kept for A, and the
  // next query for A goes to the library again, which makes three calls.
  ASSERT_EQ(MCUDB_GetLoaderInfo(B, 0, "Default", &L, nullptr, Reports::Fn, &Rep), 0);
  ASSERT_EQ(MCUDB_GetLoaderInfo(A, 0, "Default", &L, nullptr, Reports::Fn, &Rep), 0);
  EXPECT_EQ(Sim.CountTrace("{\"entry\":59"), 3u);  /* A, B, and A again */

  MCUDB_CMSIS_INFO C1, C2;
  // Asking for the CMSIS information as well is served from the same cached loader, so the count
  // stays at 3. The image is copied for each caller, who must release it with MCUDB_FreeCMSISInfo.
  ASSERT_EQ(MCUDB_GetLoaderInfo(A, 0, "Default", &L, &C1, Reports::Fn, &Rep), 0);
  ASSERT_EQ(MCUDB_GetLoaderInfo(A, 0, "Default", &L, &C2, Reports::Fn, &Rep), 0);
  EXPECT_EQ(Sim.CountTrace("{\"entry\":59"), 3u);
  ASSERT_NE(C1.pImage, nullptr);
  EXPECT_NE(C1.pImage, C2.pImage);  /* each caller owns its copy */
  EXPECT_EQ(Bytes(C1.pImage, C1.pImage + C1.ImageSize), Bytes(C2.pImage, C2.pImage + C2.ImageSize));
  MCUDB_FreeCMSISInfo(&C1);
  MCUDB_FreeCMSISInfo(&C2);
  EXPECT_EQ(MCUDB_GetLoaderInfo(A, 0, "NoSuchLoader", &L, nullptr, Reports::Fn, &Rep), -1);
  EXPECT_EQ(MCUDB_GetLoaderInfo(A, 3, "Default", &L, nullptr, Reports::Fn, &Rep), -1);
}

TEST_F(McudbDatabase, WithoutEntry59EveryLoaderQueryFails) {
  Sim.Config["library"]["hide_entries"] = {59};
  Start();
  MCUDB_LOADER_INFO L;
  EXPECT_EQ(MCUDB_GetLoaderInfo(0, 0, "Default", &L, nullptr, nullptr, nullptr), -1);
  FLASH_SECTOR_REGION a[FLASH_MAX_REGIONS];
  EXPECT_EQ(MCUDB_GetBankSectorLayout(0, 0, "Default", a, nullptr, nullptr), -1);
  // The sector count reports failure as 0, unlike the layout query, which answers -1.
  EXPECT_EQ(MCUDB_GetBankNumSectors(0, 0, "Default", nullptr, nullptr), 0);
  MCUDB_DEVICE_INFO Info;  /* the record still parses its default loader, without loader flags */
  ASSERT_EQ(MCUDB_GetDeviceInfo(0, &Info, Reports::Fn, &Rep), 0) << Rep.Joined();
  EXPECT_NE(Info.aBank[0].pCMSISInfo, nullptr);
}

TEST_F(McudbDatabase, BankLayoutComesFromTheLoader) {
  Start();
  FLASH_SECTOR_REGION aGot[FLASH_MAX_REGIONS];
  const nlohmann::json& Conf = Sim.Device("SIM-CM4F")["banks"][0]["regions"];
  std::vector<FLASH_SECTOR_REGION> aConf;
  for (const nlohmann::json& r : Conf) {
    // The configuration writes sizes as strings and offsets as strings or as plain numbers. Base 0
    // lets stoul recognise the 0x prefix. A numeric offset is taken as 0.
    aConf.push_back({r[0].get<uint32_t>(), (uint32_t)std::stoul(r[1].get<std::string>(), nullptr, 0),
                     r[2].is_string() ? (uint32_t)std::stoul(r[2].get<std::string>(), nullptr, 0) : 0u});
  }
  // The list needs a region with no sectors as its end mark, because Sectors walks it without
  // knowing its length.
  aConf.push_back({0, 0, 0});
  /* ELF loaders built for each device, and a KFLC container of the same algorithm */
  for (auto Loader : {std::make_pair(0, "Default"), std::make_pair(Find("SIM-DUAL"), "Default"),
                      std::make_pair(Find("SIM-DUAL"), "KFLC")}) {
    const int Dev = Loader.first;
    const char* s = Loader.second;
    ASSERT_EQ(MCUDB_GetBankSectorLayout(Dev, 0, s, aGot, Reports::Fn, &Rep), 0) << Rep.Joined();
    EXPECT_EQ(Sectors(aGot), Sectors(aConf.data())) << Dev << s;
    // Sector 8 starts at 0x20000 and is 0x20000 long, so the nine sectors end at 0x40000.
    EXPECT_EQ(MCUDB_GetBankSize(Dev, 0, s, 1, nullptr, nullptr), 0x40000);
    EXPECT_EQ(MCUDB_GetBankNumSectors(Dev, 0, s, nullptr, nullptr), 9);
  }
  uint32_t Addr = 1, Size = 1;
  EXPECT_EQ(MCUDB_GetSectorInfo(0, 0, "Default", 0x08000000, 8, &Addr, &Size, nullptr, nullptr), 0);
  EXPECT_EQ(Addr, 0x08020000u);
  EXPECT_EQ(Size, 0x20000u);
  // Index 9 is one past the last sector. The call fails and also clears the address left by the
  // query before it.
  EXPECT_EQ(MCUDB_GetSectorInfo(0, 0, "Default", 0, 9, &Addr, &Size, nullptr, nullptr), -1);
  EXPECT_EQ(Addr, 0u);
  EXPECT_EQ(MCUDB_GetSectorInfo(0, 0, "Nope", 0, 0, &Addr, &Size, nullptr, nullptr), -1);
  /* a library RAM-code loader: the regions of the loader information */
  ASSERT_EQ(MCUDB_GetBankSectorLayout(Find("SIM-DUAL"), 1, "Default", aGot, nullptr, nullptr), 0);
  EXPECT_EQ(Sectors(aGot).size(), 16u);
  EXPECT_EQ(aGot[0].SectorSize, 0x800u);
  MEMAREA* pImg = MEMAREA_Create();
  // Bit n % 8 of byte n / 8 selects sector n. The bytes 0x00, 0x01 leave out sectors 0 to 7 and
  // pick sector 8, hence the single area at 0x20000.
  const uint8_t abSel[2] = {0x00, 0x01};
  EXPECT_EQ(MCUDB_AddBankSectorsToMemArea(0, 0, "Default", 0, pImg, abSel, 9, nullptr, nullptr), 1);
  ASSERT_NE(pImg->pFirst, nullptr);
  EXPECT_EQ(pImg->pFirst->Addr, 0x20000u);
  EXPECT_EQ(MCUDB_AddBankSectorsToMemArea(0, 0, "Nope", 0, pImg, nullptr, 0, nullptr, nullptr), -1);
  MEMAREA_Delete(pImg);
}

TEST_F(McudbDatabase, AlgorithmDescriptionsFromParameterContainers) {
  AddLoader("SIM-CM4F", {{"name", "Short"}, {"type", 1}, {"pcv2", {{"params_size", 36}}}});
  AddLoader("SIM-CM4F", {{"name", "Wide"}, {"type", 1}, {"pcv2", {{"data_size_bytes", 5}}}});
  AddLoader("SIM-CM4F", {{"name", "Bare"}, {"type", 1}});
  Start();
  MCUDB_LOADER_INFO L;
  ASSERT_EQ(MCUDB_GetAlgoInfo(0, 0, "RAMCode", &L, nullptr, Reports::Fn, &Rep), 0);
  const ALGO_INFO* A = L.pAlgoInfo;
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(A->ProgramParam, A->ProgramParam + 3), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(std::vector<uint32_t>(A->EraseParam, A->EraseParam + 3), (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(A->PageSizeShift, 2u);
  EXPECT_EQ(A->ExtraRAM, 256u);
  EXPECT_EQ(A->Flags, 0x18u | FLASH_ALGO_FLAG_COPY);
  ASSERT_NE(A->pAPI, nullptr);
  // A description built from a container gets a function table of its own, and its slots stay null
  // because the container holds only data.
  for (void* p : A->pAPI->apSlot) {
    EXPECT_EQ(p, nullptr);
  }
  uint32_t Number = 0, Variant = 0;
  EXPECT_EQ(FLASH_GetAlgoId(A, &Number, &Variant), -1);  /* the library did not hand it out */
  // The caller owns a description marked with the copy flag and has to free it. The cast is needed
  // because the loader record exposes it as const.
  FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(A));

  for (const char* sLoader : {"Short", "Wide"}) {
    // A container that is too short still returns a description next to the error code, only
    // without a function table. It has to be freed just as after success.
    EXPECT_EQ(MCUDB_GetAlgoInfo(0, 0, sLoader, &L, nullptr, Reports::Fn, &Rep), MCUDB_ERR_TOO_SHORT) << sLoader;
    ASSERT_NE(L.pAlgoInfo, nullptr) << sLoader;
    EXPECT_EQ(L.pAlgoInfo->pAPI, nullptr) << sLoader;
    FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(L.pAlgoInfo));
  }
  EXPECT_EQ(MCUDB_GetAlgoInfo(0, 0, "Bare", &L, nullptr, Reports::Fn, &Rep), MCUDB_ERR_NO_CONTAINER);
  FLASH_FreeAlgoInfoCopy(const_cast<ALGO_INFO*>(L.pAlgoInfo));

  /* the library's own description is handed on */
  ASSERT_EQ(MCUDB_GetAlgoInfo(Find("SIM-DUAL"), 1, "Default", &L, nullptr, Reports::Fn, &Rep), 0);
  ASSERT_NE(L.pAlgoInfo, nullptr);
  // Without the copy flag the description belongs to the library. It is not freed here, and the
  // library can still name its algorithm.
  EXPECT_EQ(L.pAlgoInfo->Flags & FLASH_ALGO_FLAG_COPY, 0);
  EXPECT_EQ(FLASH_GetAlgoId(L.pAlgoInfo, &Number, &Variant), 0);
  EXPECT_EQ(Number, 7u);
  EXPECT_EQ(Variant, 2u);
  MCUDB_CMSIS_INFO C;
  ASSERT_EQ(MCUDB_GetAlgoInfo(0, 0, "Default", &L, &C, Reports::Fn, &Rep), 0);
  EXPECT_EQ(C.PageSize, 0x400u);
  MCUDB_FreeCMSISInfo(&C);
  EXPECT_TRUE(Rep.Texts.empty()) << Rep.Joined();
}

TEST_F(McudbDatabase, CfiConfigurationOfAParameterContainer) {
  AddLoader("SIM-CM4F", {{"name", "NOR"}, {"type", 13}, {"pcv2", {{"cfi", {{"chips", 2}, {"bits", 8}, {"word", 85}}}}}});
  Start();
  MCUDB_LOADER_INFO L;
  ASSERT_EQ(MCUDB_GetLoaderInfo(0, 0, "NOR", &L, nullptr, nullptr, nullptr), 0);
  FLASH_ALGO_CREATE_PARA P = {};
  // A non-zero start value, so the 0 expected below proves that the call resets the field.
  P.u.Ext.ExtraCode = 9;
  ASSERT_EQ(MCUDB_GetCFIConfig(&P, &L), 0);
  EXPECT_EQ(P.u.Ext.AutoDetect, 1);
  EXPECT_EQ(P.u.Ext.OrgNumChips, 2);
  EXPECT_EQ(P.u.Ext.OrgNumBits, 8);
  EXPECT_EQ(P.u.Ext.CFIWord, 85u);
  EXPECT_EQ(P.u.Ext.ExtraCode, 0);
  ASSERT_EQ(MCUDB_GetLoaderInfo(0, 0, "RAMCode", &L, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(MCUDB_GetCFIConfig(&P, &L), -1);  /* no "FLASH_CFIConfig" */
}

}  // namespace
