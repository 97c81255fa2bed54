/* Finding installations: one fake installation per row, each finder run on
 * both registry views, listed once with its name, folder and variants. */
#include <dlfcn.h>

#include <cstdio>

#include <functional>
#include <vector>

#include "DLLUPD_TestSupport.h"
#include "VERSION.h"

using namespace dllupd_test;

namespace {

// Short names for the two registry roots, as the finders have to look in both: most tools below
// register under the machine, some under the user.
const SYS_HKEY LM = SYS_HKEY_LOCAL_MACHINE;
const SYS_HKEY CU = SYS_HKEY_CURRENT_USER;

// One case of the Finders test: Setup builds the installation, the other members say what the
// search must then report. When NumListed is 0 the folders are not compared.
struct Row {
  const char* sCase;
  // A function and not ready data, because the root folder exists only once the fixture's SetUp
  // has run, long after this table was built.
  std::function<void(const std::string& sRoot)> Setup;
  const char* sName;       /* the name shown */
  const char* sDir32;      /* the folder of each variant to replace, relative to the root ("" none) */
  const char* sDir64;
  const char* sDirArm;
  int NumListed;           /* rows with that name */
};

// The fixed version 9.50 is what the test body later expects as 95000, so the two must change
// together.
void Lib(const std::string& sPath) { MakeLib(sPath, "9.50"); }

#define REG(root, key, name, value) SetText(root, key, name, value)

// Root gives each case its own folder and registry store, so one row's installation cannot show up
// in another's listing.
class Finders : public Root, public ::testing::WithParamInterface<Row> {};

// sCase becomes part of the test's name, so it must be unique and made of letters and digits.
const Row kRows[] = {
  {"VelmontArm64Only", [](const std::string& r) {
     REG(LM, "SOFTWARE\\Kovren\\Kovren Velmont for ARM\\Installer\\V7.92", "DestDir", r + "/velmont");
     Lib(r + "/velmont/bin/Zelvo_x64.dll");
   }, "Kovren Velmont ARM V7.92", "", "/velmont/bin", "", 1},
  {"VelmontRiscVUserKey", [](const std::string& r) {
     // Both libraries lie in one folder, yet only the 32-bit variant is to be replaced. The path
     // is read from the OrganizationDefaults sub-key below the version.
     REG(CU, "SOFTWARE\\Kovren\\Kovren Velmont for RISC-V\\Installer\\V8.10\\OrganizationDefaults", "DestDir", r + "/vrv");
     Lib(r + "/vrv/bin/VezorEVI.dll");
     Lib(r + "/vrv/bin/Zelvo_x64.dll");
   }, "Kovren Velmont RISC-V V8.10", "/vrv/bin", "", "", 1},
  {"VelmontArmOnlyKeepsAll", [](const std::string& r) {
     // A folder holding only the arm64 library is expected to get all three variants. The key
     // lacks "for ARM", but the name shown still says ARM.
     REG(LM, "SOFTWARE\\Kovren\\Kovren Velmont\\Installer\\V8.00", "DestDir", r + "/va");
     Lib(r + "/va/bin/Zelvo_arm64.dll");
   }, "Kovren Velmont ARM V8.00", "/va/bin", "/va/bin", "/va/bin", 1},
  {"BrevikBothKeeps32", [](const std::string& r) {
     REG(CU, "SOFTWARE\\Kovren\\Brevik\\Version\\3.1", "InstallPath", r + "/brevik");
     Lib(r + "/brevik/VezorEVI.dll");
     Lib(r + "/brevik/Zelvo_x64.dll");
   }, "Brevik - The Zelvo Debugger 3.1", "/brevik", "", "", 1},
  {"IarArmFromProductLog", [](const std::string& r) {
     std::string k = "SOFTWARE\\IAR Systems\\Embedded Workbench\\9.0\\Locations\\loc1";
     REG(LM, k, "InstallPath", r + "/iar");
     REG(LM, k + "\\Product Families\\ARM\\10.EW", "Version", "9.30.1");
     WriteAll(r + "/iar/Product.log", "Setup log\r\nProduct Name: IAR Embedded Workbench for Arm\r\nProduct Version: 9.30.1.335\r\n");
     Lib(r + "/iar/ARM/bin/VezorEVI.dll");
   }, "IAR Embedded Workbench for Arm 9.30", "/iar/ARM/bin", "/iar/ARM/bin", "", 1},
  {"IarArmWithoutProductLog", [](const std::string& r) {
     // With no Product.log the name is spelled "ARM" and the version is the registry's 8.50.
     std::string k = "SOFTWARE\\IAR Systems\\Embedded Workbench\\8.0\\Locations\\x";
     REG(LM, k, "InstallPath", r + "/iar8");
     REG(LM, k + "\\Product Families\\ARM\\10.EW", "Version", "8.50");
     Lib(r + "/iar8/ARM/bin/Zelvo_x64.dll");
   }, "IAR Embedded Workbench for ARM 8.50", "/iar8/ARM/bin", "/iar8/ARM/bin", "", 1},
  {"IarArmLogWithoutLabelsSkipped", [](const std::string& r) {
     // A log that exists but has no version label drops the installation, although key and library
     // are there. This differs from the case above, where the log is absent.
     std::string k = "SOFTWARE\\IAR Systems\\Embedded Workbench\\7.0\\Locations\\y";
     REG(LM, k, "InstallPath", r + "/iar7");
     REG(LM, k + "\\Product Families\\ARM\\10.EW", "Version", "7.80");
     WriteAll(r + "/iar7/Product.log", "Product Name: IAR Embedded Workbench for Arm");  /* no version label, no terminator */
     Lib(r + "/iar7/ARM/bin/VezorEVI.dll");
   }, "IAR Embedded Workbench for ARM 7.80", "", "", "", 0},
  {"IarRx", [](const std::string& r) {
     // Here the 32-bit library is called plain Zelvo.dll.
     REG(LM, "SOFTWARE\\IAR Systems\\Embedded Workbench\\9.0\\EWRX\\4.20", "InstallPath", r + "/iarrx");
     Lib(r + "/iarrx/rx/external/Kovren/ZelvoRX/Zelvo.dll");
   }, "IAR Embedded Workbench for RX 4.20", "/iarrx/rx/external/Kovren/ZelvoRX", "", "", 1},
  {"Atmel7InAtbackend", [](const std::string& r) {
     REG(LM, "SOFTWARE\\Atmel\\AtmelStudio\\7.0", "InstallDir", r + "/atmel");
     Lib(r + "/atmel/atbackend/VezorEVI.dll");
   }, "Atmel Studio 7.0", "/atmel/atbackend", "", "", 1},
  {"Atmel60InAvrdbg", [](const std::string& r) {
     // Both folders hold a library, and for 6.0 avrdbg must win over atbackend.
     REG(LM, "SOFTWARE\\Atmel\\AtmelStudio\\6.0", "InstallDir", r + "/atmel6");
     Lib(r + "/atmel6/avrdbg/VezorEVI.dll");
     Lib(r + "/atmel6/atbackend/VezorEVI.dll");
   }, "Atmel Studio 6.0", "/atmel6/avrdbg", "", "", 1},
  {"Atmel61NotInAvrdbg", [](const std::string& r) {
     // The counterpart to 6.0: from this version a library in avrdbg alone does not count, so
     // nothing is listed.
     REG(LM, "SOFTWARE\\Atmel\\AtmelStudio\\6.1", "InstallDir", r + "/atmel61");
     Lib(r + "/atmel61/avrdbg/VezorEVI.dll");
   }, "Atmel Studio 6.1", "", "", "", 0},
  {"Keil", [](const std::string& r) {
     std::string k = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Keil uVision";
     REG(LM, k, "Publisher", "ARM Ltd");
     REG(LM, k + "\\Tools", "ProductDir", r + "/keil");  /* no AppName: taken as the tools' name */
     // A sibling key with another AppName must not add a second row.
     REG(LM, k + "\\Other", "AppName", "Something else");
     Lib(r + "/keil/Kovren/VezorEVI.dll");
   }, "Keil MDK-ARM", "/keil/Kovren", "", "", 1},
  {"CodeWarrior", [](const std::string& r) {
     std::string k = "SOFTWARE\\Freescale\\CodeWarrior\\Product Versions\\CW MCU v10.7";
     REG(LM, k, "Path", r + "/cw");
     REG(LM, k, "Version", "10.7");
     Lib(r + "/cw/MCU/bin/plugins/support/ARM/gdi/VezorEVI.dll");
   }, "Freescale CodeWarrior 10.7", "/cw/MCU/bin/plugins/support/ARM/gdi", "", "", 1},
  {"KinetisTrademarkKey", [](const std::string& r) {
     // The space after \x99 ends the escape; a hex digit directly behind it would be read as part
     // of the same character.
     std::string k = "SOFTWARE\\SOMNIUM\x99 Technologies\\Kinetis Design Studio";
     // The path ends in a slash, and the expected folder shows that no second one is added. Only
     // the 32-bit library exists, yet the 64-bit variant is expected in bin_x64, which this setup
     // does not create.
     REG(LM, k, "Path", r + "/kds/");
     REG(LM, k, "Version", "3.2.0");
     Lib(r + "/kds/kovren/VezorEVI.dll");
   }, "Kinetis Design Studio V3.2.0", "/kds/kovren", "/kds/kovren/bin_x64", "", 1},
  {"S32TwoVersions", [](const std::string& r) {
     // Both versions carry the same name, so two rows are expected. Only the first is compared
     // with the folders, hence /s32a; TwoS32VersionsKeepTheirOwnFolders covers the second.
     std::string k = "SOFTWARE\\NXP\\S32 Design Studio\\Product Versions";
     REG(LM, k + "\\1.0", "Path", r + "/s32a");
     REG(LM, k + "\\2.1", "Path", r + "/s32b");
     Lib(r + "/s32a/Drivers/Kovren/VezorEVI.dll");
     Lib(r + "/s32b/Drivers/Kovren/VezorEVI.dll");
   }, "NXP S32 Design Studio", "/s32a/Drivers/Kovren", "", "", 2},
  {"MplabXOwnFolder", [](const std::string& r) {
     // The same file name stands for the 64-bit variant here and for the 32-bit one in SysWOW64 in
     // the next case.
     REG(LM, "SOFTWARE\\Microchip\\MPLAB X\\installed\\Versions\\v6.00", "InstallDir", r + "/mplab/");
     Lib(r + "/mplab/mplab_platform/thirdparty/zelvopic32.dll");
   }, "Microchip MPLAB X 64-bit (v6.00)", "", "/mplab/mplab_platform/thirdparty", "", 1},
  {"MplabXSystemFolders", [](const std::string& r) {
     // Neither version has a library in its own folder, so both lead to the one copy in the system
     // folders. That gives a single row with an empty name, and System32 is a target although only
     // SysWOW64 has the file.
     REG(LM, "SOFTWARE\\Microchip\\MPLAB X\\installed\\Versions\\v5.50", "InstallDir", r + "/mplab5/");
     REG(LM, "SOFTWARE\\Microchip\\MPLAB X\\installed\\Versions\\vDriversOnly", "InstallDir", r + "/drv/");
     Lib(r + "/sys/SysWOW64/zelvopic32.dll");
   }, "", "/sys/SysWOW64", "/sys/System32", "", 1},
  {"SwiftX", [](const std::string& r) {
     REG(LM, "SOFTWARE\\ForthInc\\SwiftX", "InstallDir", r + "/swiftx");
     Lib(r + "/swiftx/bin/VezorEVI.dll");
   }, "FORTH, Inc. SwiftX", "/swiftx/bin", "", "", 1},
  {"UcProbe", [](const std::string& r) {
     // The Title value is the name shown, and the Zelvo value is the path of the library file
     // itself, so the folder is what remains without the file name.
     REG(LM, "SOFTWARE\\Micrium\\uC-Probe", "Title", "Micrium uC-Probe Professional");
     REG(LM, "SOFTWARE\\Micrium\\uC-Probe", "Zelvo", r + "/ucp/lib/VezorEVI.dll");
     Lib(r + "/ucp/lib/VezorEVI.dll");
   }, "Micrium uC-Probe Professional", "/ucp/lib", "", "", 1},
  {"TrueStudio64InBinX64", [](const std::string& r) {
     // Unlike the Velmont and Brevik cases with two libraries, these lie in separate folders, and
     // both variants are replaced, each in its own.
     REG(LM, "SOFTWARE\\Atollic\\TrueSTUDIO for ARM\\9.3", "Path", r + "/ts");
     Lib(r + "/ts/Servers/Zelvo_gdbserver/VezorEVI.dll");
     Lib(r + "/ts/Servers/Zelvo_gdbserver/bin_x64/Zelvo_x64.dll");
   }, "Atollic TrueSTUDIO for ARM V9.3", "/ts/Servers/Zelvo_gdbserver", "/ts/Servers/Zelvo_gdbserver/bin_x64", "", 1},
  {"MicroInspector", [](const std::string& r) {
     REG(CU, "SOFTWARE\\Infineon\\Micro Inspector\\2.1", "InstallPath", r + "/mi");
     Lib(r + "/mi/Library/Kovren/VezorEVI.dll");
   }, "Infineon Micro Inspector 2.1", "/mi/Library/Kovren", "", "", 1},
  {"SameToolInUserAndMachineKeys", [](const std::string& r) {
     // Two keys with the same folder must merge into one row.
     REG(LM, "SOFTWARE\\Kovren\\Kovren Velmont for ARM\\Installer\\V7.90", "DestDir", r + "/vboth");
     REG(CU, "SOFTWARE\\Kovren\\Kovren Velmont for ARM\\Installer\\V7.90\\OrganizationDefaults", "DestDir", r + "/vboth");
     Lib(r + "/vboth/bin/VezorEVI.dll");
   }, "Kovren Velmont ARM V7.90", "/vboth/bin", "", "", 1},
};

TEST_P(Finders, ListedOnceWithNameFolderAndVariants) {
  const Row& row = GetParam();
  row.Setup(sRoot);
  // An ASSERT that fails inside SetText or MakeLib leaves only that helper, so without this the
  // search would run on a half-built installation.
  if (HasFatalFailure()) return;
  DLLUPD_FindInstallations(&Job);
  int n = 0;
  const DLLUPD_INSTALL* p = nullptr;
  for (const DLLUPD_INSTALL* q = Job.pFirst; q != nullptr; q = q->pNext) {
    if (std::string(q->acName) == row.sName) {
      // Keeps the first match for the comparisons below, while n goes on counting.
      if (p == nullptr) p = q;
      ++n;
    }
  }
  // Must be fatal: with too few rows p could be null and is used below.
  ASSERT_EQ(n, row.NumListed) << Listing();
  // No row under another name may be present either; for a case with NumListed 0 the list must be
  // empty.
  EXPECT_EQ(Count(), n) << Listing();
  if (n == 0) return;
  // The order must follow the library's variant numbers: 0 is 32-bit, 1 is 64-bit, 2 is ARM.
  const char* aDir[3] = {row.sDir32, row.sDir64, row.sDirArm};
  for (int v = 0; v < DLLUPD_NUM_VARIANTS; ++v) {
    // An empty folder text means the variant must not be replaced. The comparison is with a bool,
    // so the flag has to be exactly 0 or 1.
    EXPECT_EQ(p->aReplace[v], aDir[v][0] != 0) << "variant " << v;
    if (aDir[v][0] != 0) {
      EXPECT_EQ(std::string(p->aacDllDir[v]), sRoot + aDir[v]) << "variant " << v;
    }
  }
  // 9.50 without a letter is 9 * 10000 + 50 * 100 + 0.
  EXPECT_EQ(p->DllVersion, 95000u);
  // A newly found installation starts out selected.
  EXPECT_EQ(p->Selected, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Finders, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return std::string(i.param.sCase); });

using FindMore = Root;

// Different versions in the two libraries show that each row reads its own folder, and that 1.0 is
// listed before 2.1.
TEST_F(FindMore, TwoS32VersionsKeepTheirOwnFolders) {
  std::string k = "SOFTWARE\\NXP\\S32 Design Studio\\Product Versions";
  SetText(LM, k + "\\1.0", "Path", sRoot + "/a");
  SetText(LM, k + "\\2.1", "Path", sRoot + "/b");
  MakeLib(sRoot + "/a/Drivers/Kovren/VezorEVI.dll", "9.10");
  MakeLib(sRoot + "/b/Drivers/Kovren/VezorEVI.dll", "9.20");
  DLLUPD_FindInstallations(&Job);
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(Job.pFirst->DllVersion, 91000u);
  EXPECT_EQ(Job.pFirst->pNext->DllVersion, 92000u);
}

TEST_F(FindMore, LongAndForeignTypedValues) {
  /* A "Path" beyond S32's 127 characters is cut (and then names no folder);
   * a value of another type counts as empty. */
  std::string sLong = sRoot + "/" + std::string(200, 'p');
  // The 200 letters alone exceed the limit, however short the root is. The library does exist
  // under the full path, so only the cut can keep it from being listed.
  SetText(LM, "SOFTWARE\\NXP\\S32 Design Studio\\Product Versions\\1.0", "Path", sLong);
  MakeLib(sLong + "/Drivers/Kovren/VezorEVI.dll", "9.10");
  SetDword(LM, "SOFTWARE\\ForthInc\\SwiftX", "InstallDir", 7);
  DLLUPD_FindInstallations(&Job);
  EXPECT_EQ(Count(), 0) << Listing();
}

/* The marker is read from the file's bytes; the file is never loaded. */
TEST_F(FindMore, VersionsWithoutLoading) {
  std::string sRan = sRoot + "/ran";
  // The fake library's initialiser creates this file when it is loaded, which is how a load would
  // be noticed.
  setenv("DLLUPD_RAN_FILE", sRan.c_str(), 1);
  SetText(LM, "SOFTWARE\\ForthInc\\SwiftX", "InstallDir", sRoot + "/sx");
  MakeLib(sRoot + "/sx/bin/VezorEVI.dll", "9.64e");
  SetText(LM, "SOFTWARE\\Atmel\\AtmelStudio\\7.0", "InstallDir", sRoot + "/at");
  // Not an ELF file, so it has no marker. The installation is still listed, with version 0 shown
  // as "0.00".
  WriteAll(sRoot + "/at/atbackend/VezorEVI.dll", "just a text file\n");
  DLLUPD_FindInstallations(&Job);
  const DLLUPD_INSTALL* pSx = Find("FORTH, Inc. SwiftX");
  const DLLUPD_INSTALL* pAt = Find("Atmel Studio 7.0");
  ASSERT_TRUE(pSx != nullptr && pAt != nullptr) << Listing();
  char ac[16];
  EXPECT_STREQ(DLLUPD_FormatVersion(pSx->DllVersion, ac, sizeof(ac)), "9.64e");
  EXPECT_STREQ(DLLUPD_FormatVersion(pAt->DllVersion, ac, sizeof(ac)), "0.00");
  // Has to come before the dlopen below, which creates the file on purpose.
  EXPECT_FALSE(Exists(sRan)) << "a library was loaded";
  /* The fixture itself: loading the copy does run its initialiser. */
  MakeLib(sRoot + "/control.so", "");
  // Without this control the check above would also pass if the initialiser had never worked.
  void* h = dlopen((sRoot + "/control.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr);
  dlclose(h);
  EXPECT_TRUE(Exists(sRan));
}

/* The library files this build makes carry the suite's version: a tool
 * holding a copy of the built library lists it with that version, and every
 * variant of the library carries the same marker, exactly the text and its
 * NUL. */
TEST_F(FindMore, BuiltProbeLibraryListsWithTheSuitesVersion) {
  const std::string sBin = ZELVO_BIN_DIR;
  const std::string sLib = sBin + "/libZelvo_x64.so";
  ASSERT_TRUE(Exists(sLib)) << sLib;
  SetText(LM, "SOFTWARE\\Kovren\\Kovren Velmont for ARM\\Installer\\V7.92", "DestDir", sRoot + "/velmont");
  // cp does not create the target folder, so it is made first.
  SYS_DIR_Create((sRoot + "/velmont/bin/").c_str());
  std::string sCmd = "cp '" + sLib + "' '" + sRoot + "/velmont/bin/Zelvo_x64.dll'";
  ASSERT_EQ(system(sCmd.c_str()), 0) << sCmd;
  DLLUPD_FindInstallations(&Job);
  const DLLUPD_INSTALL* p = Find("Kovren Velmont ARM V7.92");
  ASSERT_NE(p, nullptr) << Listing();
  char ac[16];
  EXPECT_EQ(p->DllVersion, (uint32_t)VERSION_NUMBER);
  EXPECT_STREQ(DLLUPD_FormatVersion(p->DllVersion, ac, sizeof(ac)), DLLUPD_VERSION_TEXT);
  /* The variants' sections, read with objcopy (the ELF reader takes seconds
   * on each of these large debug builds). */
  char acWant[32];
  // The minor number is padded to two digits, so 9 and 5 would give "9.05"; the parser turns a
  // single digit, as in "9.6", into 0.
  snprintf(acWant, sizeof(acWant), "ProductVersion=%d.%.2d", VERSION_MAJOR, VERSION_MINOR);
  for (const char* sVariant : {"nosn", "nodevsel", "noopen", "noquorlread"}) {
    std::string s = sBin + "/simprobe-variants/" + sVariant + "/libZelvo_x64.so";
    std::string sOut = sRoot + "/" + sVariant + ".marker";
    sCmd = "objcopy -O binary --only-section=.zelvo_version '" + s + "' '" + sOut + "'";
    ASSERT_EQ(system(sCmd.c_str()), 0) << sCmd;
    // The NUL is added as a counted string, since appending the literal "\0" would add nothing. A
    // marker with missing or extra bytes therefore fails.
    EXPECT_EQ(ReadAll(sOut), std::string(acWant) + std::string(1, '\0')) << s;
  }
}

// The number is major * 10000 + minor * 100 + letter, with a as 1: 9.64e gives 90000 + 6400 + 5 =
// 96405. Text that breaks the rule gives 0, which is shown as "0.00".
TEST(DllVersion, RuleAndText) {
  struct { const char* sText; uint32_t Version; const char* sShown; } aCase[] = {
    {"9.64e", 96405, "9.64e"}, {"9.64", 96400, "9.64"}, {"7.92a", 79201, "7.92a"},
    {"9.6", 0, "0.00"}, {"", 0, "0.00"}
  };
  char ac[16];
  for (const auto& c : aCase) {
    EXPECT_EQ(DLLUPD_ParseVersion(c.sText), c.Version) << c.sText;
    EXPECT_STREQ(DLLUPD_FormatVersion(c.Version, ac, sizeof(ac)), c.sShown) << c.sText;
  }
  EXPECT_STREQ(DLLUPD_FormatVersion(96405, ac, sizeof(ac)), "9.64e");
  EXPECT_STREQ(DLLUPD_FormatVersion(96400, ac, sizeof(ac)), "9.64");
  // A missing file gives 0, the same value as a file without a marker.
  EXPECT_EQ(DLLUPD_GetDllVersion("/nonexistent/VezorEVI.dll"), 0u);
}

}  // namespace
