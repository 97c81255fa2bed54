/* CMSIS flash algorithms and KFL loaders read from ELF files: the real
 * cross-compiled loader of the simulated flash controller against the
 * cross toolchain's view of it, a table of refused loaders (each with its
 * exact text), the sector-list rules and the KFL additions. */
#include <gtest/gtest.h>

#include <sstream>

#include "FLASH_TestSupport.h"
#include "MCUDB.h"
#include "SYS_MEM.h"

using namespace flashtest;

namespace {

/* Parses an ELF image (type 12) or file (type 8); the reports in *pRep. */
int Parse(const Bytes& Elf, MCUDB_CMSIS_INFO* pInfo, Reports* pRep, const FLASH_SECTOR_REGION* paDesc = nullptr,
          uint32_t LoaderFlags = 0) {
  // Zeroing the structure leaves the path null, so the parser works on the image in memory. The
  // image pointer refers to the caller's vector, which must live until the call returns.
  MCUDB_PARSE_PARA P = {};
  P.pInfo = pInfo;
  P.pImage = Elf.data();
  P.ImageSize = (uint32_t)Elf.size();
  P.AlgoType = FLASH_ALGO_TYPE_CMSIS_DLL;
  P.paDescRegions = paDesc;
  P.LoaderFlags = LoaderFlags;
  P.sScriptRef = "loader.zs";
  P.pfReport = Reports::Fn;
  P.pReportContext = pRep;
  return MCUDB_ParseLoader(&P);
}

// Stops at the first region without sectors. A table with all FLASH_MAX_REGIONS entries in use has
// no such end mark and is bounded by the array itself.
std::vector<FLASH_SECTOR_REGION> RegionsOf(const MCUDB_CMSIS_INFO& I) {
  std::vector<FLASH_SECTOR_REGION> v;
  for (const FLASH_SECTOR_REGION& r : I.aRegions) {
    if (r.NumSectors == 0) {
      break;
    }
    v.push_back(r);
  }
  return v;
}

typedef std::vector<FLASH_SECTOR_REGION> Regions;

/* Symbol values and section addresses as the cross toolchain lists them. */
std::map<std::string, uint32_t> NmSymbols(const std::string& sElf) {
  std::string sOut;
  EXPECT_EQ(RunCommand("arm-none-eabi-nm '" + sElf + "'", &sOut), 0) << sOut;
  std::map<std::string, uint32_t> m;
  std::istringstream s(sOut);
  std::string sAddr, sType, sName;
  // Takes the words in threes, which fits the address, type letter and name that nm prints for a
  // defined symbol. The addresses are hexadecimal without a prefix.
  while (s >> sAddr >> sType >> sName) {
    m[sName] = (uint32_t)std::stoul(sAddr, nullptr, 16);
  }
  return m;
}

struct SectionRow {
  uint32_t Addr, Size;
};
std::map<std::string, SectionRow> ReadelfSections(const std::string& sElf) {
  std::string sOut;
  EXPECT_EQ(RunCommand("arm-none-eabi-readelf -SW '" + sElf + "'", &sOut), 0) << sOut;
  std::map<std::string, SectionRow> m;
  std::istringstream s(sOut);
  for (std::string sLine; std::getline(s, sLine);) {
    // The index is cut off first, because readelf pads it with a blank as in "[ 1]" and the blank
    // would count as a separate word. Lines without both brackets, such as the flag legend, are
    // skipped.
    size_t b = sLine.find(']');
    if (sLine.find('[') == std::string::npos || b == std::string::npos) {
      continue;
    }
    std::istringstream f(sLine.substr(b + 1));
    std::string sName, sType, sAddr, sOff, sSize;
    // The column titles also stand behind a bracket and are recognised by the word "Type". In the
    // row of the null section, which has no name, the words shift by one, which leaves a harmless
    // entry "NULL" of zeros.
    if (f >> sName >> sType >> sAddr >> sOff >> sSize && sType != "Type") {
      m[sName] = {(uint32_t)std::stoul(sAddr, nullptr, 16), (uint32_t)std::stoul(sSize, nullptr, 16)};
    }
  }
  return m;
}

TEST(McudbLoaderElf, TheBuiltFlashAlgorithmParsesToItsFlashDevice) {
  const std::string sElf = TargetFile("flash_algo.elf");
  MCUDB_PARSE_PARA P = {};
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  P.sPath = sElf.c_str();
  P.AlgoType = FLASH_ALGO_TYPE_CMSIS_FILE;
  P.pInfo = &I;
  P.pfReport = Reports::Fn;
  P.pReportContext = &Rep;
  ASSERT_EQ(MCUDB_ParseLoader(&P), 0) << Rep.Joined();
  EXPECT_TRUE(Rep.Texts.empty());
  EXPECT_EQ(I.PageSize, 0x400u);
  EXPECT_EQ(I.ErasedValue, 0xFF);
  EXPECT_EQ(I.ProgramTimeout, 100u);
  EXPECT_EQ(I.EraseTimeout, 3000u);
  EXPECT_EQ(I.IsAArch64, 0);
  EXPECT_EQ(RegionsOf(I), (Regions{{8, 0x4000, 0}, {1, 0x20000, 0x20000}}));

  std::map<std::string, uint32_t> Nm = NmSymbols(sElf);
  std::map<std::string, SectionRow> Sec = ReadelfSections(sElf);
  // Checked before the lookups below, because operator[] on a map would silently create a missing
  // section with address and size 0.
  ASSERT_EQ(Sec.count("PrgCode") + Sec.count("PrgData") + Sec.count("DevDscr"), 3u);
  const uint32_t Code = Sec["PrgCode"].Addr;
  for (uint32_t e = 0; e < FLASH_NUM_LDR_ENTRIES; ++e) {
    const FLASH_LDR_ENTRY_DESC* pDesc = FLASH_GetLoaderEntryDesc(e);
    int32_t Off = MCUDB_GetEntryOffset(&I, (FLASH_LDR_ENTRY)e);
    // An entry that the toolchain does not list must be reported as -1, so the loop checks absent
    // functions as well as present ones.
    if (Nm.count(pDesc->sName) == 0) {
      EXPECT_EQ(Off, -1) << pDesc->sName;
      continue;
    }
    /* nm lists Thumb functions without their mode bit; the offset keeps it */
    EXPECT_EQ((uint32_t)Off, Nm[pDesc->sName] - Code + 1) << pDesc->sName;
  }
  // Guards against a loop in which no entry was found at all: at least the program function must
  // have an offset.
  EXPECT_GE(MCUDB_GetEntryOffset(&I, FLASH_LDR_PROGRAM_PAGE), 0);
  EXPECT_EQ(I.DataAddr, Sec["PrgData"].Addr);
  uint32_t Span = Sec["DevDscr"].Addr + Sec["DevDscr"].Size - Code;
  const uint32_t Used = 3;  /* two sector entries and the end mark */
  // The image keeps the 160 fixed bytes and 3 * 8 bytes of list, 184 bytes of "DevDscr" in all.
  // The rest of that section, made up of unused entries, is cut from the end of the span.
  EXPECT_EQ(I.ImageSize, Span - (Sec["DevDscr"].Size - 8 * Used - 160));
  TempDir Tmp;
  // objcopy writes the flat memory image from the lowest to the highest loaded address, an
  // independent picture of what the parser should have gathered. Its size must equal the whole
  // span, and the parsed image must be its beginning.
  ASSERT_EQ(RunCommand("arm-none-eabi-objcopy -O binary '" + sElf + "' '" + Tmp.Path("algo.bin") + "'"), 0);
  Bytes Bin = ReadBytes(Tmp.Path("algo.bin"));
  ASSERT_EQ(Bin.size(), Span);
  EXPECT_EQ(Bytes(I.pImage, I.pImage + I.ImageSize), Bytes(Bin.begin(), Bin.begin() + I.ImageSize));
  MCUDB_FreeCMSISInfo(&I);
}

struct Refusal {
  const char* sWhat;
  LoaderSpec  Spec;
  std::string sText;
  Regions     aDesc;  /* loader description, empty = none */
};

// Starts from the default loader, so a case states only what differs from a good one. The
// parameter is a plain function pointer, which lambdas convert to only while they capture nothing.
LoaderSpec With(void (*f)(LoaderSpec&)) {
  LoaderSpec s;
  f(s);
  return s;
}

TEST(McudbLoaderElf, RefusedLoadersGiveTheirText) {
  // Each case breaks one rule. A bound of 0x6800 is 6.5 sectors of 0x1000. A BSS of 0x80000 is 512
  // KB by itself, so the code in front of it passes the limit. The record that claims 12 entries
  // spans 256 bytes where only 192 exist, though 12 is far below the 512 allowed. Offsets falling
  // back are blamed on sector[0], whose range would end before it starts.
  const std::vector<Refusal> aCase = {
      {"no PrgData", With([](LoaderSpec& s) { s.WithPrgData = false; }),
       "Algo error: Cannot find \"PrgData\" section.", {}},
      {"no PrgCode", With([](LoaderSpec& s) { s.WithPrgCode = false; }),
       "Algo error: Cannot find \"PrgCode\" section.", {}},
      {"no FlashDevice", With([](LoaderSpec& s) { s.WithFlashDevice = false; }),
       "Algo error: Cannot find struct \"FlashDevice\"", {}},
      {"513 entries", With([](LoaderSpec& s) { s.FlashDeviceSize = 160 + 8 * 513; }),
       "Algo error: FlashDevice.SectorInfo[] NumEntries = 513, max. allowed = 512", {}},
      {"version 0x0100", With([](LoaderSpec& s) { s.Version = 0x0100; }),
       "Algo error: Unsupported CMSIS algo version: 1.0", {}},
      {"9 regions", With([](LoaderSpec& s) {
         // Region i has size and offset 0x100 << i, so one sector reaches exactly to the next
         // region: 0x100 to 0x200, 0x200 to 0x400 and so on. As all sizes differ, no two regions
         // can merge and nine remain.
         s.aSectors.clear();
         for (uint32_t i = 0; i < 9; ++i) {
           s.aSectors.push_back({0x100u << i, 0x100u << i});
         }
         // The last region starts at 0x10000 with sectors of 0x10000. The default device end of
         // 0x18000 would cut its sector in half and bring in a second error.
         s.DevSize = 0x100000;
       }),
       "Algo error: Too many flash sector regions defined. Defined = 9, max. allowed = 8", {}},
      {"absolute then relative", With([](LoaderSpec& s) { s.aSectors = {{0x1000, 0x08000000}, {0x10000, 0x8000}}; }),
       "Flash bank @ 0x08000000: Algo error: FlashDevice.SectorInfo[] holds a mixture of relative and absolute "
       "values for <SectAddr>", {}},
      {"no end mark", With([](LoaderSpec& s) { s.EndMark = false, s.SpareEntries = 0; }),
       "Flash bank @ 0x08000000: Algo error: FlashDevice.SectorInfo struct exceeds max. number of supported "
       "entries", {}},
      {"no ranges", With([](LoaderSpec& s) { s.aSectors.clear(); }),
       "Flash bank @ 0x08000000: Algo error: FlashDevice.SectorInfo struct must at least describe 1 sector range. "
       "Found 0 ranges.", {}},
      {"sector size 0", With([](LoaderSpec& s) { s.aSectors = {{0x1000, 0}, {0, 0x8000}}; }),
       "Specified flashloader contains invalid sector size of 0 Bytes for sector[1].", {}},
      {"offset beyond the device", With([](LoaderSpec& s) { s.aSectors = {{0x1000, 0}, {0x10000, 0x18000}}; }),
       "Specified flashloader contains invalid sector offset for sector[1].", {}},
      {"offsets falling back", With([](LoaderSpec& s) { s.aSectors = {{0x1000, 0x8000}, {0x10000, 0x1000}}; }),
       "Specified flashloader contains invalid sector offset for sector[0].", {}},
      {"MaxSize misfit", LoaderSpec(),
       "<MaxSize> specified in XML file does not fit the sector alignment specified in the flashloader ELF file.",
       {{1, 0x6800, 0}}},
      {"variable of the wrong size", With([](LoaderSpec& s) { s.Extra = {{"KOVREN_FL_Flags", 0x100, 2, 1, 2}}; }),
       "OFL var <KOVREN_FL_Flags>: Expected size of 0x4, found 0x2", {}},
      {"span above 512 KB", With([](LoaderSpec& s) { s.BssSize = 0x80000; }),
       "Specified flashloader exceeds max. size of 512 KB.", {}},
      {"FlashDevice beyond the image", With([](LoaderSpec& s) { s.FlashDeviceSize = 160 + 8 * 12; }),
       "Algo error: FlashDevice lies outside the loader image.", {}},
      {"entry point beyond the image", With([](LoaderSpec& s) { s.Extra = {{"KOVREN_FL_Erase", 0x5001, 4, 2, 1}}; }),
       "Algo error: Entry point KOVREN_FL_Erase() lies outside the loader image.", {}},
      {"variable beyond the image",
       With([](LoaderSpec& s) { s.Extra = {{"KOVREN_FL_MaxBlocksizeErase", 0x9000, 4, 1, 2}}; }),
       "OFL var <KOVREN_FL_MaxBlocksizeErase>: Error while extracing variable data", {}},
      {"DevDscr smaller than the record", With([](LoaderSpec& s) {
         // The real record moves to a section with another name, while a 16-byte section takes the
         // name "DevDscr". The name is found, but the section cannot hold the sector list.
         s.WithDevDscr = false;
         s.ExtraSections = {{"DevDscr", 0, 0, Bytes(16, 0), 0}};
       }),
       "Algo error: \"DevDscr\" section (0x10 bytes) does not hold the FlashDevice sector list.", {}},
      {"description with 8 regions and the layout flag", LoaderSpec(),
       "Algo error: Too many flash sector regions defined. Defined = 8, max. allowed = 7",
       Regions(8, FLASH_SECTOR_REGION{1, 0x1000, 0})},
  };
  for (const Refusal& c : aCase) {
    Bytes Elf = BuildLoader(c.Spec);
    MCUDB_CMSIS_INFO I;
    // The pattern stands for an uninitialised caller's structure. The null image and zero page
    // size checked below must therefore have been written by the failing parse.
    std::memset(&I, 0xA5, sizeof(I));
    Reports Rep;
    Regions Desc = c.aDesc;
    // A short description gets a region of zeros as its end mark. The one with 8 regions fills the
    // table and is passed without a mark, since its missing end is what that case tests.
    if (!Desc.empty() && Desc.size() < FLASH_MAX_REGIONS) {
      Desc.push_back({0, 0, 0});
    }
    // Flag 1 makes the parser take the layout from the description. It is set only for the case
    // with 8 regions; the MaxSize case uses its description merely as a size bound.
    uint32_t Flags = c.aDesc.size() == FLASH_MAX_REGIONS ? 1 : 0;
    EXPECT_EQ(Parse(Elf, &I, &Rep, Desc.empty() ? nullptr : Desc.data(), Flags), -1) << c.sWhat;
    // Exactly one text is required, so an error must not be followed by further reports caused by
    // it.
    ASSERT_EQ(Rep.Texts.size(), 1u) << c.sWhat << ": " << Rep.Joined();
    EXPECT_EQ(Rep.Texts[0], c.sText) << c.sWhat;
    EXPECT_EQ(I.pImage, nullptr) << c.sWhat;  /* nothing half-parsed, nothing held */
    EXPECT_EQ(I.PageSize, 0u) << c.sWhat;
  }
}

TEST(McudbLoaderElf, SectorListsInRelativeAndAbsoluteForm) {
  // A region runs to the next different one or to the device end at 0x18000. Sectors of 0x1000 at
  // 0, 0x1000 and 0x2000 merge and fill the space up to 0x8000, which makes 8. With a first offset
  // of 0x2000 the counts are (0x4000 - 0x2000) / 0x1000 = 2 and (0x18000 - 0x4000) / 0x4000 = 5.
  // Absolute addresses give the same table once the device address 0x08000000 is taken off.
  struct Case {
    const char* sWhat;
    std::vector<std::pair<uint32_t, uint32_t>> aSectors;
    // Only the total size of the description counts here, as an upper bound. Six sectors of 0x1000
    // end at 0x6000, which shortens the first region to 6 and drops the second. A bound of 0x8000
    // keeps the first region whole, and one above the device changes nothing.
    Regions aDesc;
    Regions aExpect;
  } const aCase[] = {
      {"relative", {{0x1000, 0}, {0x1000, 0x1000}, {0x1000, 0x2000}, {0x10000, 0x8000}}, {},
       {{8, 0x1000, 0}, {1, 0x10000, 0x8000}}},
      {"absolute", {{0x1000, 0x08000000}, {0x1000, 0x08001000}, {0x1000, 0x08002000}, {0x10000, 0x08008000}}, {},
       {{8, 0x1000, 0}, {1, 0x10000, 0x8000}}},
      {"a first sector above the base", {{0x1000, 0x2000}, {0x4000, 0x4000}}, {},
       {{2, 0x1000, 0x2000}, {5, 0x4000, 0x4000}}},
      {"a bound of 0x6000 cuts the first region", {{0x1000, 0}, {0x10000, 0x8000}}, {{6, 0x1000, 0}},
       {{6, 0x1000, 0}}},
      {"a bound in the second region", {{0x1000, 0}, {0x10000, 0x8000}}, {{1, 0x8000, 0}, {0, 0, 0}},
       {{8, 0x1000, 0}}},
      {"a bound above the device", {{0x1000, 0}, {0x10000, 0x8000}}, {{1, 0x40000, 0}},
       {{8, 0x1000, 0}, {1, 0x10000, 0x8000}}},
  };
  for (const Case& c : aCase) {
    LoaderSpec s;
    s.aSectors = c.aSectors;
    Regions Desc = c.aDesc;
    // A second end mark behind a list that already has one does no harm, because reading stops at
    // the first.
    Desc.push_back({0, 0, 0});
    MCUDB_CMSIS_INFO I;
    Reports Rep;
    ASSERT_EQ(Parse(BuildLoader(s), &I, &Rep, c.aDesc.empty() ? nullptr : Desc.data()), 0)
        << c.sWhat << ": " << Rep.Joined();
    Regions Got(I.aRegions, I.aRegions + FLASH_MAX_REGIONS);
    Got.resize(c.aExpect.size());
    EXPECT_EQ(Got, c.aExpect) << c.sWhat;
    // The resize above hides whatever follows the expected regions, so this line checks that the
    // table really ends there.
    EXPECT_EQ(I.aRegions[c.aExpect.size()].NumSectors, 0u) << c.sWhat;
    MCUDB_FreeCMSISInfo(&I);
  }
}

TEST(McudbLoaderElf, LayoutFlagTakesTheDescriptionsRegions) {
  // The description differs from the ELF file's own sectors of 0x1000 and 0x10000, so the result
  // shows which source was used.
  const FLASH_SECTOR_REGION aDesc[] = {{4, 0x800, 0}, {2, 0x4000, 0x2000}, {0, 0, 0}};
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  ASSERT_EQ(Parse(BuildLoader(LoaderSpec()), &I, &Rep, aDesc, 1), 0) << Rep.Joined();
  EXPECT_EQ(RegionsOf(I), (Regions{{4, 0x800, 0}, {2, 0x4000, 0x2000}}));
  MCUDB_FreeCMSISInfo(&I);
  // With the flag set and no description there is nothing to take the regions from, and the loader
  // is refused.
  EXPECT_EQ(Parse(BuildLoader(LoaderSpec()), &I, &Rep, nullptr, 1), -1);
}

TEST(McudbLoaderElf, ImageEntriesAndKflAdditions) {
  LoaderSpec s;
  // The functions lie in the gap behind Verify, which ends before 0xE0. Both variables at 0x100
  // read the PrgData bytes 1, 0, 0, 0 and give 1, in one byte or in four. The last symbol points
  // at offset 136 of the FlashDevice record, the device size, hence the expected 0x18000.
  s.Extra = {{"KOVREN_FL_Prepare", 0xE1, 8, 2, 1},      {"KOVREN_FL_Restore", 0xE9, 8, 2, 1},
             {"KOVREN_OPEN_Read", 0xF1, 4, 2, 1},       {"KOVREN_FL_Erase", 0xF5, 4, 2, 1},
             {"KOVREN_OPEN_Erase", 0xF9, 4, 2, 1},      {"KOVREN_FL_Start", 0x40, 4, 1, 1},  /* not a function */
             {"KOVREN_FL_GoIntEn", 0x100, 1, 1, 2},     {"KOVREN_FL_Flags", 0x100, 4, 1, 2},
             {"KOVREN_FL_MaxBlocksizeErase", 0x104 + 136, 4, 1, 3}};
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  Bytes Elf = BuildLoader(s);
  ASSERT_EQ(Parse(Elf, &I, &Rep), 0) << Rep.Joined();
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_INIT), 0x01);
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_VERIFY), 0xC1);
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_KFL_PREPARE), 0xE1);
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_KFL_RESTORE), 0xE9);
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_KFL_READ), 0xF1);   /* the older name when the newer is missing */
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_KFL_ERASE), 0xF5);  /* the newer name first */
  // The symbol exists but has the object type, so it is not accepted as an entry point.
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_KFL_START), -1);
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_KFL_GET_FLASH_INFO), -1);
  EXPECT_EQ(I.GoIntEn, 1);
  EXPECT_EQ(I.Flags, 1u);
  EXPECT_EQ(I.MaxEraseBlock, 0x18000u);
  EXPECT_EQ(I.DataAddr, 0x100u);
  EXPECT_STREQ(I.sScriptRef, "loader.zs");
  ASSERT_EQ(I.ImageSize, 0x104u + 160 + 8 * 3);  /* the one spare entry is trimmed */
  EXPECT_EQ(I.pImage[0], 1);                     /* code */
  EXPECT_EQ(I.pImage[0x100], 1);                 /* data */
  EXPECT_EQ(I.pImage[0x104], 0x01);              /* FlashDevice version, low byte */
  MCUDB_FreeCMSISInfo(&I);

  s = LoaderSpec();
  s.WithDevDscr = false;  /* no "DevDscr": the whole span stays */
  ASSERT_EQ(Parse(BuildLoader(s), &I, &Rep), 0) << Rep.Joined();
  EXPECT_EQ(I.ImageSize, 0x104u + 160 + 8 * 4);
  MCUDB_FreeCMSISInfo(&I);

  s = LoaderSpec();
  s.Is64 = true;
  ASSERT_EQ(Parse(BuildLoader(s), &I, &Rep), 0) << Rep.Joined();
  EXPECT_EQ(I.IsAArch64, 1);
  EXPECT_EQ(RegionsOf(I), (Regions{{8, 0x1000, 0}, {1, 0x10000, 0x8000}}));
  MCUDB_FreeCMSISInfo(&I);
}

TEST(McudbLoaderElf, ProgramPageWithoutInitStillParses) {
  Bytes Elf = BuildLoader(LoaderSpec());
  /* the same loader without Init: rename the symbol in the string table */
  std::string s(Elf.begin(), Elf.end());
  // The length 6 is given because the literal would otherwise end at its first NUL. The leading
  // NUL keeps the search from stopping inside "UnInit".
  size_t At = s.find(std::string("\0Init\0", 6));
  ASSERT_NE(At, std::string::npos);
  // At is the position of the NUL, so the letter behind it is changed. "Xnit" has the same length,
  // and all other name offsets stay valid.
  Elf[At + 1] = 'X';
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  ASSERT_EQ(Parse(Elf, &I, &Rep), 0) << Rep.Joined();
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_INIT), -1);
  EXPECT_EQ(MCUDB_GetEntryOffset(&I, FLASH_LDR_PROGRAM_PAGE), 0x61);
  MCUDB_FreeCMSISInfo(&I);
}

TEST(McudbLoaderElf, UnreadableFilesReportTheReadersText) {
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  const Bytes Junk = {'n', 'o', 't', ' ', 'E', 'L', 'F'};
  // Image and file input are both tried. Either way the failure must give exactly one report.
  EXPECT_EQ(Parse(Junk, &I, &Rep), -1);
  ASSERT_EQ(Rep.Texts.size(), 1u);
  EXPECT_NE(Rep.Texts[0].find("ELF"), std::string::npos) << Rep.Texts[0];

  MCUDB_PARSE_PARA P = {};
  Reports Rep2;
  P.sPath = "/nonexistent/loader.elf";
  P.AlgoType = FLASH_ALGO_TYPE_CMSIS_FILE;
  P.pInfo = &I;
  P.pfReport = Reports::Fn;
  P.pReportContext = &Rep2;
  EXPECT_EQ(MCUDB_ParseCMSISElf(&P), -1);
  EXPECT_EQ(Rep2.Texts.size(), 1u);
  P.pfReport = nullptr;  /* no callback: the same refusal, silently */
  EXPECT_EQ(MCUDB_ParseCMSISElf(&P), -1);
}

TEST(McudbLoaderElf, FailedParsesLeaveNoHeapBlocks) {
  // Switched on before the first count, so both counts are taken under the same heap mode, and
  // switched off at the end for the tests that follow.
  ASSERT_EQ(SYS_TEST_SetDebugHeap(1), 0);
  uint32_t Before = 0;
  SYS_TEST_GetHeapInfo(&Before, nullptr, nullptr);
  LoaderSpec s;
  s.Extra = {{"KOVREN_FL_Flags", 0x100, 2, 1, 2}};  /* refused after the image was read */
  MCUDB_CMSIS_INFO I;
  Reports Rep;
  // The result of the failed parse is deliberately not freed: the parser has to release the image
  // itself. Only the successful parse below hands over memory to free, so the two counts must
  // agree.
  EXPECT_EQ(Parse(BuildLoader(s), &I, &Rep), -1);
  EXPECT_EQ(Parse(BuildLoader(LoaderSpec()), &I, &Rep), 0);
  MCUDB_FreeCMSISInfo(&I);
  uint32_t After = 0;
  SYS_TEST_GetHeapInfo(&After, nullptr, nullptr);
  EXPECT_EQ(After, Before);
  EXPECT_EQ(SYS_TEST_SetDebugHeap(0), 0);
}

}  // namespace
