/* The device database and its numbered entries. */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "SP_BackDoor.h"
#include "SP_TestLib.h"

namespace {

// Checks what the library tells a caller about its configured devices: index lookup, device
// records, flash banks, loaders, the list of recent devices, and the numbered entries obtained
// through GetpFunc. A SimLib object loads the library with a JSON text; SIM_FN and SIM_ZFN fetch
// its functions, while a numbered entry is fetched by number and cast to its function type.
// Records are filled in by the library, and the caller has to set SizeOfStruct before the call
// because it limits how much is copied.
const char kConfig[] = R"({
  "library": {"mru_devices": ["STM32F407IE", "SIM-CM4F"]},
  "devices": [
    {"name": "SIM-CM4F", "manufacturer": "SimChip", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x10000"],
     "banks": [
       {"name": "Internal Flash", "base": "0x08000000", "regions": [[8, "0x4000", 0], [3, "0x20000", "0x20000"]],
        "loaders": [{"name": "Default", "type": 12, "elf": "@target/flash_algo.elf"},
                    {"name": "RAMCode", "type": 1, "file": "algos/ramcode.bin"}]},
       {"name": "Data Flash", "base": "0x10000000", "regions": [[2, 1024, 0]], "enabled_by_default": false,
        "loaders": [{"name": "Default", "type": 11}]}]},
    {"name": "STM32F407IE", "manufacturer": "ST", "core_id": "0x0E0000FF", "ram": ["0x20000000", "0x20000"]},
    {"name": "Unspecified", "manufacturer": "Unspecified", "core_id": 0}
  ]
})";

// GoogleTest builds a new fixture for each test, so each one gets its own SimLib made from
// kConfig. Device indices 0, 1 and 2 follow the order of the list in that text.
struct Devices : public ::testing::Test {
  SimLib Lib{kConfig};
};

TEST_F(Devices, IndexIgnoresCaseAndUnknownIsNegative) {
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetIndex)("sim-cm4f"), 0);
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetIndex)("STM32F407IE"), 1);
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetIndex)("unspecified"), 2);
  EXPECT_LT(SIM_FN(Lib, DEVICE_GetIndex)("NoSuchChip"), 0);
  EXPECT_LT(SIM_FN(Lib, DEVICE_GetIndex)(nullptr), 0);
}

// A display name is the manufacturer, exactly one space and the device name, compared without
// regard to case. Two spaces, the manufacturer alone or another device's manufacturer find
// nothing.
TEST_F(Devices, IndexFindsTheDisplayName) {
  struct Case {
    const char* sName;
    int         Index;
  } const aCase[] = {
      {"SimChip SIM-CM4F", 0}, {"simchip sim-cm4f", 0}, {"ST STM32F407IE", 1},
      {"Unspecified Unspecified", 2}, {"SimChip  SIM-CM4F", -1}, {"SimChip", -1}, {"ST SIM-CM4F", -1}};
  for (const Case& c : aCase) {
    // Any negative result is folded to -1, so the table checks that the lookup fails without
    // fixing the error code.
    EXPECT_EQ(SIM_FN(Lib, DEVICE_GetIndex)(c.sName) < 0 ? -1 : SIM_FN(Lib, DEVICE_GetIndex)(c.sName), c.Index)
        << c.sName;
  }
}

TEST_F(Devices, RestartReadsTheNewDeviceListAndKeepsOldNamesValid) {
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(0, &Info), 0);
  // These two pointers refer to text owned by the library, not to copies; they are kept over the
  // restart to check that this text stays readable.
  const char* sOldName = Info.sName;
  const char* sOldLoader = SIM_FN(Lib, DEVICE_GetLoaderName)(0, 0x08000000, 1);
  ASSERT_STREQ(sOldLoader, "RAMCode");
  Lib.WriteFile("other.json", R"({"devices": [{"name": "OTHER-M0", "core_id": "0x010000FF",
    "ram": ["0x20000000", "0x2000"], "banks": [{"name": "Flash", "base": 0, "regions": [[4, 1024, 0]],
    "loaders": [{"name": "Algo", "type": 12}]}]}]})");
  setenv("SIMPROBE_CONFIG", Lib.Path("other.json").c_str(), 1);
  auto pfRestart = reinterpret_cast<SIMPROBE_PF_Restart*>(Lib.Sym("SIMPROBE_Restart"));
  ASSERT_NE(pfRestart, nullptr);
  pfRestart();
  // The environment belongs to the whole process, so the variable is removed again as soon as the
  // restart is done.
  unsetenv("SIMPROBE_CONFIG");
  // Index -1 with no record asks for the number of devices, which is now 1 instead of 3.
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(-1, nullptr), 1);
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(0, &Info), 0);
  EXPECT_STREQ(Info.sName, "OTHER-M0");
  EXPECT_STREQ(SIM_FN(Lib, DEVICE_GetLoaderName)(0, 0, 0), "Algo");
  // The new device has its only bank at 0, so the old bank address no longer finds a loader.
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetLoaderName)(0, 0x08000000, 1), nullptr);
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetIndex)("SIM-CM4F"), ZELVO_ERR_GENERAL);
  /* texts handed out before the restart still read as they did */
  EXPECT_STREQ(sOldName, "SIM-CM4F");
  EXPECT_STREQ(sOldLoader, "RAMCode");
}

TEST(SimprobeDevices, BanksBeyondTheRecordAreReachedThroughTheEntries) {
  std::string sBanks;
  for (int b = 0; b < 18; ++b) {  /* the device record holds 16 */
    // Base addresses are written in decimal because JSON numbers have no hexadecimal form;
    // elsewhere hexadecimal values are given as strings.
    sBanks += std::string(b ? "," : "") + "{\"name\": \"Bank" + std::to_string(b) + "\", \"base\": " +
              std::to_string(0x10000000 + b * 0x1000) + ", \"regions\": [[1, 4096, 0]]}";
  }
  SimLib Lib(R"({"devices": [{"name": "MANY", "core_id": "0x0E0100FF", "ram": ["0x20000000", "0x1000"],
    "banks": [)" + sBanks + "]}]}");
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(0, &Info), 0);
  // Index 15 is the last slot of the record, so banks 16 and 17 cannot appear in it.
  EXPECT_STREQ(Info.aBank[15].sName, "Bank15");
  auto pfBank = reinterpret_cast<ZELVO_ENTRY_BANK_INFO*>(SIM_ZFN(Lib, GetpFunc)(70));
  ASSERT_NE(pfBank, nullptr);
  ZELVO_BANK_INFO B;
  std::memset(&B, 0, sizeof(B));
  B.SizeOfStruct = sizeof(B);
  // Bank 17 starts at 0x10011000. The entry looks it up by address, so the 16 slots of the record
  // do not limit it.
  ASSERT_EQ(pfBank(0, 0x10000000 + 17 * 0x1000, &B), 0);
  EXPECT_STREQ(B.sName, "Bank17");
  ASSERT_NE(B.paRegions, nullptr);
  EXPECT_EQ(B.paRegions[0].SectorSize, 4096u);
  // The region list has no count; a region with zero sectors ends it, here right after the single
  // real one.
  EXPECT_EQ(B.paRegions[1].NumSectors, 0u);
}

TEST_F(Devices, CountAndRecordsProbedUntilFailure) {
  EXPECT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(-1, nullptr), 3);
  ZELVO_DEVICE_INFO Info;
  int n = 0;
  // Walks the indices as a caller would who does not know the count: 0, 1 and 2 succeed, 3 fails
  // and ends the loop, so n equals the count reported for -1.
  for (;; ++n) {
    std::memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    if (SIM_ZFN(Lib, DEVICE_GetInfo)(n, &Info) != 0) {
      break;
    }
  }
  EXPECT_EQ(n, 3);
}

TEST_F(Devices, RecordMatchesTheConfiguration) {
  ZELVO_DEVICE_INFO Info;
  std::memset(&Info, 0, sizeof(Info));
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(0, &Info), 0);
  // Callers are compiled against this layout, so a changed record size has to show up here.
  EXPECT_EQ(Info.SizeOfStruct, 2424u);
  EXPECT_STREQ(Info.sName, "SIM-CM4F");
  EXPECT_STREQ(Info.sManu, "SimChip");
  EXPECT_EQ(Info.Core, 0x0E0100FFu);
  EXPECT_EQ(Info.FlashAddr, 0x08000000u);
  EXPECT_EQ(Info.RAMAddr, 0x20000000u);
  EXPECT_EQ(Info.RAMSize, 0x10000u);
  EXPECT_EQ(Info.aFlashArea[0][1], 0x80000u);  /* 8 x 16 KB + 3 x 128 KB */
  EXPECT_EQ(Info.aFlashArea[1][0], 0x10000000u);
  // Flash areas are pairs of address and size; a size of zero marks the end after the two banks.
  EXPECT_EQ(Info.aFlashArea[2][1], 0u);
  ASSERT_STREQ(Info.aBank[0].sName, "Internal Flash");
  // The bank carries the type of its first loader, "Default"; the second one, of type 1, is
  // reached through the loader queries.
  EXPECT_EQ(Info.aBank[0].AlgoType, 12u);
  EXPECT_EQ(Info.aBank[0].BaseAddr, 0x08000000u);
  ASSERT_NE(Info.aBank[0].sLoader, nullptr);
  // "@target/" in the configuration is replaced by a real directory, so only the end of the path
  // is compared.
  EXPECT_NE(std::string(Info.aBank[0].sLoader).find("/simprobe-target/flash_algo.elf"), std::string::npos);
  const ZELVO_FLASH_SECTOR_REGION* r = Info.aBank[0].paRegions;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[0].NumSectors, 8u);
  EXPECT_EQ(r[0].SectorSize, 0x4000u);
  EXPECT_EQ(r[1].NumSectors, 3u);
  // The second region begins where the first ends: 8 sectors of 0x4000 bytes make 0x20000.
  EXPECT_EQ(r[1].Offset, 0x20000u);
  EXPECT_EQ(r[2].NumSectors | r[2].SectorSize | r[2].Offset, 0u);  /* all-zero end */
  EXPECT_STREQ(Info.aBank[1].sName, "Data Flash");
  // A bank without a name ends the bank list.
  EXPECT_EQ(Info.aBank[2].sName, nullptr);
  EXPECT_EQ(Info.aBank[2].AlgoType, 0u);
}

TEST_F(Devices, ShortRecordSizeCopiesOnlyThatMuch) {
  // The buffer is far smaller than the full record, so a library that ignored the size given would
  // write past its end. The 0xEE filling makes the first byte after the 48 allowed ones a marker
  // that must survive.
  std::vector<uint8_t> Buf(64, 0xEE);
  ZELVO_DEVICE_INFO* p = reinterpret_cast<ZELVO_DEVICE_INFO*>(Buf.data());
  p->SizeOfStruct = 48;
  ASSERT_EQ(SIM_FN(Lib, DEVICE_GetInfo)(1, p), 0);
  EXPECT_EQ(p->SizeOfStruct, 48u);
  EXPECT_STREQ(p->sName, "STM32F407IE");
  EXPECT_EQ(Buf[48], 0xEE);
}

TEST_F(Devices, LoaderNamesOfABank) {
  auto Name = SIM_ZFN(Lib, DEVICE_GetLoaderName);
  EXPECT_STREQ(Name(0, 0x08000000, 0), "Default");
  EXPECT_STREQ(Name(0, 0x08000000, 1), "RAMCode");
  EXPECT_EQ(Name(0, 0x08000000, 2), nullptr);
  // The bank covers 0x08000000 to 0x0807FFFF, so this address lies in no bank. An unknown device
  // index gives null in the same way.
  EXPECT_EQ(Name(0, 0x09000000, 0), nullptr);
  EXPECT_EQ(Name(7, 0x08000000, 0), nullptr);
}

TEST_F(Devices, LoaderAndBankEntries) {
  auto pfLoader = reinterpret_cast<ZELVO_ENTRY_LOADER_INFO*>(SIM_ZFN(Lib, GetpFunc)(59));
  auto pfBank = reinterpret_cast<ZELVO_ENTRY_BANK_INFO*>(SIM_ZFN(Lib, GetpFunc)(70));
  ASSERT_NE(pfLoader, nullptr);
  ASSERT_NE(pfBank, nullptr);
  ZELVO_LOADER_INFO L;
  std::memset(&L, 0, sizeof(L));
  L.SizeOfStruct = sizeof(L);
  ASSERT_EQ(pfLoader(0, 0x08000000, "RAMCode", &L), 0);
  EXPECT_STREQ(L.sName, "RAMCode");
  EXPECT_EQ(L.AlgoType, 1u);
  EXPECT_NE(std::string(L.sLoader).find("/algos/ramcode.bin"), std::string::npos);
  EXPECT_EQ(L.paRegions[0].NumSectors, 8u);
  // The record is used again, so its size is set anew and the call does not depend on what the
  // previous one left there.
  L.SizeOfStruct = sizeof(L);
  ASSERT_EQ(pfLoader(0, 0x08000000, "Default", &L), 0);
  EXPECT_EQ(L.AlgoType, 12u);
  L.SizeOfStruct = sizeof(L);
  // The bank exists but has no loader of this name; the entry fails and does not fall back to the
  // default loader.
  EXPECT_LT(pfLoader(0, 0x08000000, "Nope", &L), 0);

  ZELVO_BANK_INFO B;
  std::memset(&B, 0, sizeof(B));
  B.SizeOfStruct = sizeof(B);
  ASSERT_EQ(pfBank(0, 0x08000000, &B), 0);
  EXPECT_STREQ(B.sName, "Internal Flash");
  EXPECT_EQ(B.Size, 0x80000u);
  // The low two bits tell whether a bank is enabled by default. This bank has no such key in the
  // configuration, which counts as enabled.
  EXPECT_NE(B.Flags & 3u, 0u);
  B.SizeOfStruct = sizeof(B);
  ASSERT_EQ(pfBank(0, 0x10000000, &B), 0);
  EXPECT_EQ(B.Flags & 3u, 0u);  /* not enabled by default */
  B.SizeOfStruct = sizeof(B);
  EXPECT_LT(pfBank(0, 0x12345678, &B), 0);
}

TEST_F(Devices, RecentDeviceListStartsWithTheSelectedDevice) {
  auto pfMRU = reinterpret_cast<ZELVO_ENTRY_MRU_GETLIST*>(SIM_ZFN(Lib, GetpFunc)(4));
  ASSERT_NE(pfMRU, nullptr);
  char ac[64];
  ASSERT_GE(pfMRU(0, ac, sizeof(ac)), 0);
  // The list is a row of zero-terminated names closed by one more zero: 11 + 1 + 8 + 1 + 1 = 22
  // bytes. The explicit length is needed because a plain string comparison would stop at the first
  // zero.
  EXPECT_EQ(std::string(ac, 22), std::string("STM32F407IE\0SIM-CM4F\0\0", 22));
  char acReply[16];
  ASSERT_EQ(SIM_FN(Lib, ExecCommand)("Device = sim-cm4f", acReply, sizeof(acReply)), 0);
  ASSERT_GE(pfMRU(0, ac, sizeof(ac)), 0);
  // Selecting a device moves it to the front without listing it twice, and in the configured
  // spelling, not the one typed in the command.
  EXPECT_EQ(std::string(ac, 22), std::string("SIM-CM4F\0STM32F407IE\0\0", 22));
  EXPECT_LT(pfMRU(0, ac, 5), 0);  /* does not fit */
}

TEST(SimprobeEntries, UnknownAndHiddenEntriesAreNull) {
  SimLib Lib(R"({"library": {"hide_entries": [57, 58]}})");
  auto GetpFunc = SIM_ZFN(Lib, GetpFunc);
  EXPECT_EQ(GetpFunc(999), nullptr);
  EXPECT_EQ(GetpFunc(57), nullptr);
  EXPECT_EQ(GetpFunc(58), nullptr);
  EXPECT_NE(GetpFunc(59), nullptr);
  // The second library is created while the first is still alive and hands out entry 58, so hiding
  // applies to one instance only.
  SimLib Plain("");
  EXPECT_NE(SIM_ZFN(Plain, GetpFunc)(58), nullptr);
  for (uint32_t n : {81u, 82u, 83u, 84u, 85u, 86u, 87u, 88u, 89u, 90u, 91u}) {
    EXPECT_NE(SIM_ZFN(Plain, GetpFunc)(n), nullptr) << n;  /* the connection server needs all of them */
  }
}

}  // namespace

namespace {

TEST(SimprobeEntries, ProbeInfoAndMemoryThroughTheAccessPort) {
  SimLib Lib("");
  auto pfInfo = reinterpret_cast<ZELVO_ENTRY_PROBE_INFO*>(SIM_ZFN(Lib, GetpFunc)(33));
  auto pfMemAP = reinterpret_cast<ZELVO_ENTRY_READ_MEM_AP*>(SIM_ZFN(Lib, GetpFunc)(58));
  ASSERT_NE(pfInfo, nullptr);
  ASSERT_NE(pfMemAP, nullptr);
  ZELVO_PROBE_INFO Info;
  EXPECT_LT(pfInfo(&Info), 0);  /* no probe open */
  // Opening returns an error text, so a null pointer means success.
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(pfInfo(&Info), 0);
  EXPECT_EQ(Info.ProtocolKind, 1u);
  ASSERT_EQ(SIM_FN(Lib, WriteU32)(0x20000040, 0x600DF00D), 0);
  uint32_t a[2] = {0, 0};
  // This entry returns 0 for success, not the number of items read.
  EXPECT_EQ(pfMemAP(0, 0x20000040, 1, 0, a), 0);
  EXPECT_EQ(a[0], 0x600DF00Du);
  EXPECT_LT(pfMemAP(0, 0x30000000, 1, 0, a), 0);   /* unmapped */
  EXPECT_LT(pfMemAP(0, 0x20000040, 65, 0, a), 0);  /* more than 64 items */
  std::vector<std::string> v = Lib.Trace();
  ASSERT_FALSE(v.empty());
  // The rejected read of 65 items has to stay the last call before the trace is fetched, since its
  // record is expected at the end, with the entry number, the result -1 and this process's id.
  EXPECT_EQ(v.back(), "{\"entry\":58,\"result\":-1,\"pid\":" + std::to_string(getpid()) + "}");
}

TEST(SimprobeEntries, LocalhostReachesTheLoopbackProbe) {
  SimLib Lib(R"({"probes": [{"serial": 8, "connection": "ip", "ip": "127.0.0.1"}]})");
  EXPECT_EQ(SIM_FN(Lib, SelectIP)("", 0), 0);  /* empty host = localhost */
  EXPECT_EQ(SIM_FN(Lib, SelectIP)("localhost", 0), 0);
  ASSERT_EQ(SIM_FN(Lib, Open)(), nullptr);
  // Serial number 8 exists only in this configuration, so it shows that the host name led to the
  // listed probe.
  EXPECT_EQ(SIM_FN(Lib, GetSN)(), 8);
}

}  // namespace
