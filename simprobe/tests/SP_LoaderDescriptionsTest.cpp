/* What the library hands out for a bank's loaders: the loader images, the
 * algorithm descriptions and their numbers, the "PCV2" parameter containers,
 * script references and layout flags, through the device record and
 * entries 59 and 15; the device-count knob and "@target/" paths. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SP_TestLib.h"

namespace {

// Two devices drive the fixture's tests. DEV-A has five loaders on its Flash bank, chosen by name
// through entry 59, and one on its Data bank; DEV-B has neither banks nor a core ID. The Flash
// regions join without a gap: 8 sectors of 0x4000 end at 0x20000, where the single 0x20000 sector
// begins. "report_devices" is 1 although two devices are configured, which the count test relies
// on.
const char kConfig[] = R"({
  "library": {"report_devices": 1},
  "devices": [
    {"name": "DEV-A", "core_id": "0x0E0000FF", "expected_core_id": "0x0E0000FF",
     "banks": [
       {"name": "Flash", "base": 0, "regions": [[8, "0x4000", 0], [1, "0x20000", "0x20000"]],
        "loaders": [
          {"name": "Default", "type": 12, "elf": "@target/flash_algo.elf", "script": "algo.zs", "use_bank_layout": true},
          {"name": "Packed", "type": 12, "kflc": "@target/flash_algo.kflc"},
          {"name": "Algo", "type": 1, "algo": {"program_param": [1, 3, 4], "erase_param": [1, 2, 9],
                                              "page_shift": 2, "extra_ram": 64, "flags": "0x0098",
                                              "algo_id": [42, 3]}},
          {"name": "Params", "type": 1, "pcv2": {"program_param": [1, 3, 4], "erase_param": [2, 3, 5],
                                                "page_shift": 3, "extra_ram": 512, "flags": "0x0018",
                                                "cfi": {"chips": 2, "bits": 8, "word": "0x1234"}}},
          {"name": "WideSize", "type": 13, "pcv2": {"params_size": 36, "data_size_bytes": 5}}
        ]},
       {"name": "Data", "base": "0x10000000", "regions": [[4, "0x800", 0]],
        "loaders": [{"name": "Default", "type": 1, "pcv2": {"page_shift": 1}}]}
     ]},
    {"name": "DEV-B"}
  ]
})";

// gtest builds a new fixture for each test, so each starts with a freshly loaded library. The two
// entry pointers belong to that library and may be used only while Lib lives. The tests ask for
// descriptions without calling OpenEx.
struct LoaderDescriptions : public ::testing::Test {
  SimLib Lib{kConfig};
  ZELVO_LOADER_INFO L;
  ZELVO_ENTRY_LOADER_INFO* pf59 = nullptr;
  ZELVO_ENTRY_ALGO_ID* pf15 = nullptr;
  void SetUp() override {
    pf59 = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(SIM_ZFN(Lib, GetpFunc)(59));
    pf15 = reinterpret_cast<ZELVO_ENTRY_ALGO_ID*>(SIM_ZFN(Lib, GetpFunc)(15));
    ASSERT_NE(pf59, nullptr);
    ASSERT_NE(pf15, nullptr);
  }
  // Fetches one loader of device 0 into L. Bank is the bank's base address, not its index: the
  // Data bank is asked for as 0x10000000. L is zeroed first because tests call this several times,
  // and a field left over from the previous loader could otherwise satisfy a check.
  void Get(uint64_t Bank, const char* sName) {
    std::memset(&L, 0, sizeof(L));
    L.SizeOfStruct = sizeof(L);
    ASSERT_EQ(pf59(0, Bank, sName, &L), 0) << sName;
  }
  // Takes an explicit length because the images and containers are binary: a zero byte must not
  // end the comparison.
  static std::string Bytes(const void* p, uint32_t n) { return std::string(static_cast<const char*>(p), n); }
};

// Little endian, read byte by byte so that p needs no alignment: 34 12 00 00 gives 0x1234. The top
// byte is cast before its shift because it would otherwise be shifted as a signed int and could
// reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

TEST_F(LoaderDescriptions, ElfAndKflcLoadersCarryTheirFileBytes) {
  Get(0, "Default");
  std::string sElf = TestReadFile(std::string(ZELVO_BIN_DIR) + "/simprobe-target/flash_algo.elf", "");
  // An empty file would compare equal to an empty image, so the comparison below proves something
  // only after this check.
  ASSERT_FALSE(sElf.empty());
  ASSERT_NE(L.pFirstLE, nullptr);
  EXPECT_EQ(Bytes(L.pFirstLE, L.SizeFirstLE), sElf);
  ASSERT_NE(L.pAlgoInfo, nullptr);
  // Pointer equality, not just equal bytes: the algorithm description and the loader record refer
  // to one and the same image.
  EXPECT_EQ(L.pAlgoInfo->pImageLE, L.pFirstLE);
  EXPECT_EQ(L.pAlgoInfo->SizeImageLE, L.SizeFirstLE);
  EXPECT_EQ(L.pAlgoInfo->pAPI, nullptr);
  EXPECT_STREQ(L.sScriptRef, "algo.zs");
  // This loader sets "use_bank_layout", which shows as flag value 1. "Packed" leaves it out and
  // has flags 0 further down.
  EXPECT_EQ(L.Flags, 1u);
  EXPECT_EQ(L.pPCV2, nullptr);

  Get(0, "Packed");
  std::string sKflc = TestReadFile(std::string(ZELVO_BIN_DIR) + "/simprobe-target/flash_algo.kflc", "");
  ASSERT_GT(sKflc.size(), 32u);
  EXPECT_EQ(sKflc.compare(0, 4, "KFLC"), 0);
  EXPECT_EQ(Bytes(L.pFirstLE, L.SizeFirstLE), sKflc);
  EXPECT_EQ(L.sScriptRef, nullptr);
  EXPECT_EQ(L.Flags, 0u);
}

TEST_F(LoaderDescriptions, AlgoLoaderHasItsValuesAndNullSlots) {
  Get(0, "Algo");
  const ZELVO_ALGO_INFO* A = L.pAlgoInfo;
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(A->ProgramParam, A->ProgramParam + 3), (std::vector<uint32_t>{1, 3, 4}));
  EXPECT_EQ(std::vector<uint32_t>(A->EraseParam, A->EraseParam + 3), (std::vector<uint32_t>{1, 2, 9}));
  EXPECT_EQ(A->PageSizeShift, 2u);
  EXPECT_EQ(A->ExtraRAM, 64u);
  EXPECT_EQ(A->Flags, 0x98u);
  ASSERT_NE(A->pAPI, nullptr);
  // An "algo" object without "api" still gets a slot table, but no function in it. A caller
  // therefore has to test the slot as well as the table.
  for (void* p : A->pAPI->apSlot) {
    EXPECT_EQ(p, nullptr);
  }
  uint32_t Number = 0, Variant = 0;
  EXPECT_EQ(pf15(A, &Number, &Variant), 0);
  EXPECT_EQ(Number, 42u);
  EXPECT_EQ(Variant, 3u);

  Get(0, "Default");  /* an ELF loader without "algo": number 1, variant 0 */
  EXPECT_EQ(pf15(L.pAlgoInfo, &Number, &Variant), 0);
  EXPECT_EQ(Number, 1u);
  EXPECT_EQ(Variant, 0u);
  // The copy has the same contents at another address and is still refused, so entry 15 recognises
  // a record by its address. Callers must pass on the pointer they were given, never a copy.
  ZELVO_ALGO_INFO Foreign = *L.pAlgoInfo;  /* a record the library never handed out */
  EXPECT_EQ(pf15(&Foreign, &Number, &Variant), -1);
  EXPECT_EQ(pf15(nullptr, &Number, &Variant), -1);
  std::vector<std::string> v = Lib.Trace();
  ASSERT_FALSE(v.empty());
  // The last trace line belongs to the null call just made. Failed calls are traced too, with
  // their result and the ID of the calling process.
  EXPECT_EQ(v.back(), "{\"entry\":15,\"result\":-1,\"pid\":" + std::to_string(getpid()) + "}");
}

/* The data of a named entry of a container, following its table. */
std::string EntryData(const uint8_t* p, const char* sName, uint32_t* pAttrLen = nullptr) {
  // The header holds the entry count at byte 12 and the start of the data area at byte 16. The
  // table begins at byte 32 with 8 bytes per entry: a name offset, then a data offset. Entry 1
  // thus has its name offset at byte 40 and its data offset at byte 44.
  uint32_t n = U32(p + 12), DataArea = U32(p + 16);
  for (uint32_t i = 0; i < n; ++i) {
    // Name offsets count from the start of the container, while data offsets count from the data
    // area. Mixing the two bases would read the wrong bytes.
    const char* s = reinterpret_cast<const char*>(p + U32(p + 32 + 8 * i));
    if (std::strcmp(s, sName) != 0) {
      continue;
    }
    // The attributes start right behind the name's terminating zero: an identifier byte, a length
    // byte, then that many value bytes, and a zero that ends the list.
    const uint8_t* a = reinterpret_cast<const uint8_t*>(s) + std::strlen(s) + 1;
    EXPECT_EQ(a[0], 6u);  /* the data-size attribute */
    uint32_t Len = a[1], Size = 0;
    // The value is little endian with a variable width. Size has 32 bits, so the loop stops after
    // four bytes; a fifth would need a shift by 32, which C++ leaves undefined. "WideSize" stores
    // 36 in five bytes as 24 00 00 00 00, and the first four already give the full value.
    for (uint32_t k = 0; k < Len && k < 4; ++k) {
      Size |= (uint32_t)a[2 + k] << (8 * k);
    }
    EXPECT_EQ(a[2 + Len], 0u);  /* end of the attributes */
    if (pAttrLen != nullptr) {
      *pAttrLen = Len;
    }
    return std::string(reinterpret_cast<const char*>(p + DataArea + U32(p + 32 + 8 * i + 4)), Size);
  }
  // Nine characters long, so a missing entry also fails the callers' size checks of 40, 20 and 36
  // bytes.
  return "<missing>";
}

TEST_F(LoaderDescriptions, Pcv2LoaderHasOnlyAContainer) {
  Get(0, "Params");
  EXPECT_EQ(L.pAlgoInfo, nullptr);
  ASSERT_NE(L.pPCV2, nullptr);
  const uint8_t* p = static_cast<const uint8_t*>(L.pPCV2);
  EXPECT_EQ(Bytes(p, 4), "PCV2");
  // One entry for the algorithm parameters and a second one because this loader has a "cfi"
  // object.
  EXPECT_EQ(U32(p + 12), 2u);
  std::string s = EntryData(p, "FLASH_AlgoParams");
  ASSERT_EQ(s.size(), 40u);
  const uint8_t* d = reinterpret_cast<const uint8_t*>(s.data());
  // The parameters are 32-bit words: the program values 1, 3, 4 at bytes 4, 8 and 12, the erase
  // values 2, 3, 5 at 16, 20 and 24, the page shift at 28 and the extra RAM at 32. The flags
  // follow at 36 as a 16-bit value.
  EXPECT_EQ(U32(d + 4), 1u);
  EXPECT_EQ(U32(d + 12), 4u);
  EXPECT_EQ(U32(d + 16), 2u);
  EXPECT_EQ(U32(d + 24), 5u);
  EXPECT_EQ(U32(d + 28), 3u);
  EXPECT_EQ(U32(d + 32), 512u);
  EXPECT_EQ(d[36] | d[37] << 8, 0x18);
  s = EntryData(p, "FLASH_CFIConfig");
  ASSERT_EQ(s.size(), 20u);
  // d pointed into the old contents of s and has to be taken again after s was assigned a new
  // entry.
  d = reinterpret_cast<const uint8_t*>(s.data());
  EXPECT_EQ(U32(d + 8), 0x1234u);
  EXPECT_EQ(d[12], 2u);
  EXPECT_EQ(d[16], 8u);

  Get(0, "WideSize");
  uint32_t AttrLen = 0;
  // "params_size" shortens the parameter block from the 40 bytes seen above to 36.
  // "data_size_bytes" changes only how wide that size is stored, so the two are checked
  // separately.
  EXPECT_EQ(EntryData(static_cast<const uint8_t*>(L.pPCV2), "FLASH_AlgoParams", &AttrLen).size(), 36u);
  EXPECT_EQ(AttrLen, 5u);
  EXPECT_EQ(L.AlgoType, 13u);
}

TEST_F(LoaderDescriptions, DeviceRecordCarriesEachBanksDefaultLoader) {
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(0, &Info), 0);
  EXPECT_EQ(Info.ExpectedCoreId, 0x0E0000FFu);
  Get(0, "Default");
  // The device record and entry 59 must hand out the same pointers, not equal copies. Entry 15
  // depends on this, since it knows records by address.
  EXPECT_EQ(Info.aBank[0].pAlgoInfo, L.pAlgoInfo);
  EXPECT_EQ(Info.aBankImages[0].pFirstLE, L.pFirstLE);
  EXPECT_EQ(Info.aBankImages[0].SizeFirstLE, L.SizeFirstLE);
  Get(0x10000000, "Default");
  EXPECT_EQ(Info.aBank[1].pAlgoInfo, nullptr);  /* only a container */
  EXPECT_EQ(Info.aBankImages[1].pPCV2, L.pPCV2);
  EXPECT_EQ(Info.aBankImages[1].SizePCV2, L.SizePCV2);
  // Info still holds the first device's 0x0E0000FF here, so the 0 below shows that the library
  // writes the field even for a device without an expected core ID.
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(1, &Info), 0);
  EXPECT_EQ(Info.ExpectedCoreId, 0u);
}

TEST_F(LoaderDescriptions, ReportedCountCanBeLowerThanTheIndicesAnswered) {
  // Index -1 asks for the count and needs no record. The answer is the configured 1, yet index 1
  // is still served below; only index 2, behind the last configured device, gives -1.
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(-1, nullptr), 1);
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(1, &Info), 0);
  EXPECT_STREQ(Info.sName, "DEV-B");
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(2, &Info), -1);
}

// Each loader is placed in an otherwise valid device, so the loader is the only thing to refuse.
// The error appears at OpenEx, not when the library is loaded, and its text must name the cause.
TEST(SimprobeLoaderConfig, FaultyLoadersAreRefused) {
  struct Case {
    const char* sLoader;
    const char* sReason;
  } const aCase[] = {
      {R"({"name": "L", "type": 1, "firmware": "x.bin"})", "unknown key \"firmware\""},
      {R"({"name": "L", "type": 1, "algo": {}, "pcv2": {}})", "has both \"algo\" and \"pcv2\""},
      {R"({"name": "L", "type": 12, "kflc": "@target/no-such.kflc"})", "simprobe-target/no-such.kflc"},
      {R"({"name": "L", "type": 1, "algo": {"program_param": [1, 2]}})", "three parameter kinds"},
      {R"({"name": "L", "type": 1, "pcv2": {"algo_id": [1, 0]}})", "unknown key \"algo_id\""},
      {R"({"name": "L", "type": 1, "pcv2": {"data_size_bytes": 9}})", "\"data_size_bytes\" 1 to 8"},
  };
  for (const Case& c : aCase) {
    SimLib Lib(std::string(R"({"devices": [{"name": "D", "banks": [{"name": "F", "base": 0, "regions": [[1, 1024, 0]],
               "loaders": [)") + c.sLoader + "]}]}]}");
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr) << c.sLoader;
    EXPECT_NE(std::string(sErr).find(c.sReason), std::string::npos) << sErr;
  }
}

/* Opens and connects the library and fetches the information of a loader
 * of device 0, bank 0 through entry 59. */
void OpenLoader(SimLib& Lib, const char* sName, ZELVO_LOADER_INFO* pL) {
  // An ASSERT leaves only the function it stands in. Callers therefore wrap this helper in
  // ASSERT_NO_FATAL_FAILURE, or they would go on with a record that was never filled.
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, Connect)(), 0);
  auto pf59 = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(SIM_ZFN(Lib, GetpFunc)(59));
  ASSERT_NE(pf59, nullptr);
  std::memset(pL, 0, sizeof(*pL));
  pL->SizeOfStruct = sizeof(*pL);
  ASSERT_EQ(pf59(0, 0, sName, pL), 0);
}

/* A RAM-code algorithm of the library: both images of its description and
 * the ALGO_API slots "api" asks for (error text, securing, erased value);
 * entries 19 and 20 trace their calls. */
TEST(SimprobeRAMCodeLoader, ImagesSlotsAndTheEntriesAroundADownload) {
  SimLib Lib(R"({"devices": [{"name": "D", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x10000"],
      "banks": [{"name": "F", "base": 0, "regions": [[4, "0x4000", 0]], "loaders": [
        {"name": "Normal", "type": 1, "ramcode": "@target/ramcode.bin", "ramcode_large": "@target/ramcode_loop.bin",
         "algo": {"algo_id": [7, 0]}, "api": {"error_text": true, "secure": true, "erased_value": 0}},
        {"name": "Plain", "type": 2, "ramcode": "@target/ramcode.bin", "algo": {}},
        {"name": "Unknown", "type": 1, "algo": {}, "api": {"erased_value": -1}}]}]}]})");
  ZELVO_LOADER_INFO L;
  ASSERT_NO_FATAL_FAILURE(OpenLoader(Lib, "Normal", &L));
  auto pf59 = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(SIM_ZFN(Lib, GetpFunc)(59));
  ASSERT_NE(L.pAlgoInfo, nullptr);
  const std::string sDir = std::string(ZELVO_BIN_DIR) + "/simprobe-target/";
  const std::string sSingle = TestReadFile(sDir + "ramcode.bin", ""), sLoop = TestReadFile(sDir + "ramcode_loop.bin", "");
  ASSERT_FALSE(sSingle.empty());
  ASSERT_FALSE(sLoop.empty());
  const ZELVO_ALGO_INFO& A = *L.pAlgoInfo;
  EXPECT_EQ(std::string(static_cast<const char*>(A.pImageLE), A.SizeImageLE), sSingle);
  EXPECT_EQ(std::string(static_cast<const char*>(A.pImageLE2), A.SizeImageLE2), sLoop);
  ASSERT_NE(A.pAPI, nullptr);
  // "api" asks for the error text (slot 0), securing (slot 8) and the erased value (slot 11). The
  // remaining nine of the twelve slots must stay null.
  for (int i : {1, 2, 3, 4, 5, 6, 7, 9, 10}) {
    EXPECT_EQ(A.pAPI->apSlot[i], nullptr) << i;
  }
  // The slots are plain void pointers, so the caller has to supply the signature. These types must
  // match what the library stores at the given index.
  typedef int ERROR_TEXT(char*, uint32_t, int32_t, uint32_t);
  typedef int SECURE(uint32_t, uint32_t, uint32_t, const ZELVO_ALGO_API*);
  typedef int ERASED_VALUE(uint32_t, uint32_t);
  char ac[192];
  ASSERT_NE(A.pAPI->apSlot[0], nullptr);
  EXPECT_EQ(reinterpret_cast<ERROR_TEXT*>(A.pAPI->apSlot[0])(ac, sizeof(ac), -3, 0x4010), 0);
  EXPECT_STREQ(ac, "Simulated flash error -3 @ 0x00004010");
  // A buffer of 12 bytes takes 11 characters and the terminating zero. Cutting the text is no
  // error: the result is still 0.
  EXPECT_EQ(reinterpret_cast<ERROR_TEXT*>(A.pAPI->apSlot[0])(ac, 12, 1, 0), 0);
  EXPECT_STREQ(ac, "Simulated f");  /* cut to the caller's buffer */
  ASSERT_NE(A.pAPI->apSlot[11], nullptr);
  // 0 is a real erased value here, distinct from the -1 that means unknown.
  EXPECT_EQ(reinterpret_cast<ERASED_VALUE*>(A.pAPI->apSlot[11])(0, 0x3FFF), 0);
  /* securing: host reads of the flash fail until a mass erase */
  uint8_t b = 0;
  // The read has to succeed before securing; otherwise the failure checked after it would prove
  // nothing.
  EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(0, 1, &b, 0), 1);
  ASSERT_NE(A.pAPI->apSlot[8], nullptr);
  EXPECT_EQ(reinterpret_cast<SECURE*>(A.pAPI->apSlot[8])(0, 0x20000000, 64000000, A.pAPI), 0);
  EXPECT_LT(SIM_FN(Lib, ReadMemEx)(0, 1, &b, 0), 1);

  std::memset(&L, 0, sizeof(L));
  L.SizeOfStruct = sizeof(L);
  ASSERT_EQ(pf59(0, 0, "Plain", &L), 0);
  ASSERT_NE(L.pAlgoInfo, nullptr);
  EXPECT_EQ(L.pAlgoInfo->pImageLE2, nullptr);
  for (int i = 0; i < 12; ++i) {
    // Without "api" the loader may have no table at all or one with empty slots; both are
    // accepted. The null test comes first so that a missing table is not dereferenced.
    EXPECT_TRUE(L.pAlgoInfo->pAPI == nullptr || L.pAlgoInfo->pAPI->apSlot[i] == nullptr) << i;
  }

  std::memset(&L, 0, sizeof(L));
  L.SizeOfStruct = sizeof(L);
  ASSERT_EQ(pf59(0, 0, "Unknown", &L), 0);
  ASSERT_TRUE(L.pAlgoInfo != nullptr && L.pAlgoInfo->pAPI != nullptr && L.pAlgoInfo->pAPI->apSlot[11] != nullptr);
  EXPECT_EQ(reinterpret_cast<ERASED_VALUE*>(L.pAlgoInfo->pAPI->apSlot[11])(0, 3), -1);  /* unknown */

  typedef int HOOK(void*, void*);
  // The whole trace is searched, not just its last line, so the check does not depend on what else
  // gets traced.
  for (int Entry : {19, 20}) {
    auto pf = reinterpret_cast<HOOK*>(SIM_ZFN(Lib, GetpFunc)(Entry));
    ASSERT_NE(pf, nullptr);
    EXPECT_EQ(pf(&L, nullptr), 0);
    const std::string sLine = "{\"entry\":" + std::to_string(Entry) + ",\"result\":0,\"pid\":" + std::to_string(getpid()) + "}";
    const std::vector<std::string> v = Lib.Trace();
    EXPECT_NE(std::find(v.begin(), v.end(), sLine), v.end()) << sLine;
  }
}

/* "secure_result": a failing secure slot answers it, traces it and leaves
 * the flash readable. */
TEST(SimprobeRAMCodeLoader, ASecureResultMakesTheSecureSlotFail) {
  SimLib Lib(R"({"devices": [{"name": "D", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x10000"],
      "banks": [{"name": "F", "base": 0, "regions": [[4, "0x4000", 0]], "loaders": [
        {"name": "Normal", "type": 1, "ramcode": "@target/ramcode.bin", "algo": {"algo_id": [7, 0]},
         "api": {"secure": true, "secure_result": 1}}]}]}]})");
  ZELVO_LOADER_INFO L;
  ASSERT_NO_FATAL_FAILURE(OpenLoader(Lib, "Normal", &L));
  ASSERT_TRUE(L.pAlgoInfo != nullptr && L.pAlgoInfo->pAPI != nullptr && L.pAlgoInfo->pAPI->apSlot[8] != nullptr);
  typedef int SECURE(uint32_t, uint32_t, uint32_t, const ZELVO_ALGO_API*);
  EXPECT_EQ(reinterpret_cast<SECURE*>(L.pAlgoInfo->pAPI->apSlot[8])(0, 0x20000000, 64000000, L.pAlgoInfo->pAPI), 1);
  uint8_t b = 0;
  // Exactly one byte read, the same answer as before securing. The successful slot in the previous
  // test makes this read return less than 1.
  EXPECT_EQ(SIM_FN(Lib, ReadMemEx)(0, 1, &b, 0), 1) << "not secured";
  const std::vector<std::string> v = Lib.Trace();
  EXPECT_NE(std::find(v.begin(), v.end(), "{\"algo_api\":8,\"result\":1}"), v.end());
}

// The accepted erased values are 0 to 255 and -1 for unknown, so 256 and -2 are the nearest values
// outside. 18446744073709551615 is 2^64 - 1, which turns into -1 when squeezed into a signed
// 64-bit integer; it must be refused instead of passing as "unknown". Image files that do not
// exist are reported with their path.
TEST(SimprobeLoaderConfig, FaultyRAMCodeLoadersAreRefused) {
  struct Case {
    const char* sLoader;
    const char* sReason;
  } const aCase[] = {
      {R"({"name": "L", "type": 1, "ramcode": "@target/ramcode.bin"})", "need an \"algo\" description"},
      {R"({"name": "L", "type": 12, "elf": "@target/flash_algo.elf", "algo": {}, "api": {}})", "not types 8 and 12"},
      {R"({"name": "L", "type": 1, "ramcode": "@target/ramcode.bin", "algo": {}, "api": {"erased": 1}})",
       "unknown key \"erased\""},
      {R"({"name": "L", "type": 1, "ramcode": "@target/ramcode.bin", "algo": {}, "api": {"secure_result": "1"}})",
       "\"secure_result\" must be a 32-bit integer"},
      {R"({"name": "L", "type": 1, "ramcode": "@target/ramcode.bin", "algo": {}, "api": {"erased_value": 256}})",
       "\"erased_value\" must be 0..255"},
      {R"({"name": "L", "type": 1, "ramcode": "@target/ramcode.bin", "algo": {}, "api": {"erased_value": -2}})",
       "\"erased_value\" must be 0..255"},
      {R"({"name": "L", "type": 1, "algo": {}, "api": {"erased_value": 18446744073709551615}})",
       "\"erased_value\" must be 0..255"},
      {R"({"name": "L", "type": 1, "ramcode": "@target/no-such.bin", "algo": {}})", "simprobe-target/no-such.bin"},
      {R"({"name": "L", "type": 1, "ramcode": "@target/ramcode.bin", "ramcode_large": "@target/none.bin", "algo": {}})",
       "simprobe-target/none.bin"},
  };
  for (const Case& c : aCase) {
    SimLib Lib(std::string(R"({"devices": [{"name": "D", "banks": [{"name": "F", "base": 0, "regions": [[1, 1024, 0]],
               "loaders": [)") + c.sLoader + "]}]}]}");
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr) << c.sLoader;
    EXPECT_NE(std::string(sErr).find(c.sReason), std::string::npos) << sErr;
  }
}

}  // namespace
