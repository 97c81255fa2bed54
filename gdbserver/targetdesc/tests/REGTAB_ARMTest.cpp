/* The ARM register sets beyond Cortex-M (classic ARM, Cortex-A/R, ARMv8
 * AArch64 and AArch32 with and without the Cortex-R52 feature): features
 * in order, GDB numbers, probe indexes, RTOS numbers, sizes, access
 * routines, aliases and "g" counts; every document passes xmllint. The
 * generated CP15 tables against the register lists and a few encodings of
 * the architecture. */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "REGTAB.h"
#include "REGTAB_TestOutput.h"
#include "TESTSUPPORT.h"

namespace {

// Marks registers without an RTOS number in the tables below.
const uint32_t NO = REGTAB_NO_RTOS_REG;

// What one table entry must hold; GDBNo is also its position in paEntry. The meaning of ProbeIndex
// depends on pfAccess: a probe register when that is null, the first of a pair for REG_AccessDx
// and REG_Access128, the number of the S or D register for the VFP views, a table row for the CP15
// routines. Size is in bytes.
struct ROW {
  const char* sName;
  uint32_t    GDBNo;
  uint32_t    ProbeIndex;
  uint32_t    RTOSIndex;
  uint32_t    Size;
  REGTAB_ACCESS_FUNC* pfAccess;
};

// One builder call and its expected result. Rows is a sample, mostly the ends of runs where the
// numbering could slip, and need not name each register.
struct SET {
  const char* sWhat;
  REGTAB_BUILDER_FUNC* pfBuild;
  uint32_t CoreId;
  const char* sArchitecture;
  std::vector<std::string> Features;
  uint32_t NumGRegs;
  uint32_t Highest;   /* highest GDB number */
  // Allocated entries, not registers. In these sets it is the entry count rounded up to a multiple
  // of 64: highest number 549 means 550 entries, so 576.
  uint32_t NumAlloc;
  std::vector<ROW> Rows;
  std::vector<std::pair<const char*, const char*>> Aliases;  /* register, alias */
  std::vector<uint32_t> Empty;                                 /* GDB numbers without register */
};

// The numbers can be checked by hand. Cortex-A/R d15 has probe index 40 + 2 * 15 = 70, and AArch64
// v31 has 51 + 2 * 31 = 113, as each takes two probe registers. CP15 registers are numbered 123 +
// row, so row 426 is 549; the Cortex-R52 rows follow from 550, so row 102 is 652. In the classic
// set f0-f7 and fps fill 16-24, while the other 32-bit sets leave these numbers empty to keep cpsr
// at 25. The last two sets share a builder and differ in the core id.
const SET kSets[] = {
    {"classic",
     REGTAB_BuildARMClassic,
     0x070000FF,
     "arm",
     {"org.gnu.gdb.arm.core", "com.kovren.arm.core.mode"},
     16,
     52,
     64,
     {{"r0", 0, 0, NO, 4, nullptr},
      {"r7", 7, 7, NO, 4, nullptr},
      {"r8", 8, 72, NO, 4, nullptr},
      {"r12", 12, 76, NO, 4, nullptr},
      {"sp", 13, 77, NO, 4, nullptr},
      {"lr", 14, 78, NO, 4, nullptr},
      {"pc", 15, 9, NO, 4, nullptr},
      {"f0", 16, 0, NO, 12, REG_AccessFxZero},
      {"f7", 23, 0, NO, 12, REG_AccessFxZero},
      {"fps", 24, 0, NO, 4, REG_AccessFPSZero},
      {"cpsr", 25, 8, NO, 4, nullptr},
      {"r8_usr", 26, 10, NO, 4, nullptr},
      {"r14_usr", 32, 16, NO, 4, nullptr},
      {"r8_fiq", 33, 18, NO, 4, nullptr},
      {"r14_fiq", 39, 24, NO, 4, nullptr},
      {"spsr_fiq", 40, 17, NO, 4, nullptr},
      {"r13_svc", 41, 26, NO, 4, nullptr},
      {"spsr_svc", 43, 25, NO, 4, nullptr},
      {"r13_abt", 44, 29, NO, 4, nullptr},
      {"spsr_abt", 46, 28, NO, 4, nullptr},
      {"r13_irq", 47, 32, NO, 4, nullptr},
      {"spsr_irq", 49, 31, NO, 4, nullptr},
      {"r13_und", 50, 35, NO, 4, nullptr},
      {"r14_und", 51, 36, NO, 4, nullptr},
      {"spsr_und", 52, 34, NO, 4, nullptr}},
     {{"r13_usr", "sp_usr"}, {"r14_fiq", "lr_fiq"}, {"r13_svc", "sp_svc"}, {"r14_und", "lr_und"}},
     {}},
    {"cortex-a/r",
     REGTAB_BuildCortexAR,
     0x080000FF,
     "arm",
     {"org.gnu.gdb.arm.core", "org.gnu.gdb.arm.vfp", "kovren.core.mode"},
     17,
     69,
     128,
     {{"r0", 0, 0, 0, 4, nullptr},
      {"r7", 7, 7, 7, 4, nullptr},
      {"r8", 8, 74, 8, 4, nullptr},
      {"r12", 12, 78, 12, 4, nullptr},
      {"sp", 13, 79, 13, 4, nullptr},
      {"lr", 14, 80, 14, 4, nullptr},
      {"pc", 15, 9, 15, 4, nullptr},
      {"cpsr", 25, 8, 16, 4, nullptr},
      {"fpscr", 26, 38, NO, 4, nullptr},
      {"d0", 27, 40, NO, 8, REG_AccessDx},
      {"d15", 42, 70, NO, 8, REG_AccessDx},
      {"r8_usr", 43, 10, NO, 4, nullptr},
      {"spsr_fiq", 57, 17, NO, 4, nullptr},
      {"r13_irq", 58, 32, NO, 4, nullptr},
      {"spsr_irq", 60, 31, NO, 4, nullptr},
      {"r13_svc", 61, 26, NO, 4, nullptr},
      {"r13_abt", 64, 29, NO, 4, nullptr},
      {"r13_und", 67, 35, NO, 4, nullptr},
      {"spsr_und", 69, 34, NO, 4, nullptr}},
     {},
     {16, 20, 24}},
    {"aarch64",
     REGTAB_BuildAArch64,
     0x140000FF,
     "aarch64",
     {"org.gnu.gdb.aarch64.core", "com.kovren.aarch64.fpu"},
     33,
     67,
     128,
     {{"x0", 0, 0, NO, 8, nullptr},
      {"x30", 30, 30, NO, 8, nullptr},
      {"sp", 31, 32, NO, 8, nullptr},
      {"pc", 32, 33, NO, 8, nullptr},
      {"cpsr", 33, 41, NO, 4, nullptr},
      {"v0", 34, 51, NO, 16, REG_Access128},
      {"v31", 65, 113, NO, 16, REG_Access128},
      {"fpsr", 66, 50, NO, 4, nullptr},
      {"fpcr", 67, 49, NO, 4, nullptr}},
     {},
     {}},
    {"aarch32",
     REGTAB_BuildAArch32,
     0x140000FF,
     "arm",
     {"org.gnu.gdb.arm.core", "com.kovren.aarch32.core.fpu", "com.kovren.aarch32.core.mode",
      "com.kovren.aarch32.core.cp15"},
     17,
     549,
     576,
     {{"r0", 0, 116, NO, 4, nullptr},
      {"r7", 7, 123, NO, 4, nullptr},
      {"r8", 8, 189, NO, 4, nullptr},
      {"r12", 12, 193, NO, 4, nullptr},
      {"sp", 13, 194, NO, 4, nullptr},
      {"lr", 14, 195, NO, 4, nullptr},
      {"pc", 15, 147, NO, 4, nullptr},
      {"cpsr", 25, 149, NO, 4, nullptr},
      {"fpscr", 26, 156, NO, 4, nullptr},
      {"mvfr2", 31, 204, NO, 4, nullptr},
      {"s0", 32, 0, NO, 4, REG_AccessVFPSingle},
      {"s31", 63, 31, NO, 4, REG_AccessVFPSingle},
      {"d0", 64, 0, NO, 8, REG_AccessVFPDouble},
      {"d31", 95, 31, NO, 8, REG_AccessVFPDouble},
      {"r8_usr", 96, 124, NO, 4, nullptr},
      {"r14_fiq", 109, 146, NO, 4, nullptr},
      {"spsr_fiq", 110, 153, NO, 4, nullptr},
      {"r13_irq", 111, 132, NO, 4, nullptr},
      {"spsr_svc", 116, 151, NO, 4, nullptr},
      {"spsr_und", 122, 155, NO, 4, nullptr},
      {"MIDR", 123, 0, NO, 4, REG_AccessCP15Main},
      {"TTBR0", 175, 52, NO, 4, REG_AccessCP15Main},
      {"TTBR0_64", 176, 53, NO, 8, REG_AccessCP15Main},
      {"CNTVCTSS", 549, 426, NO, 8, REG_AccessCP15Main}},
     {{"r13_usr", "sp_usr"}, {"r14_svc", "lr_svc"}, {"r13_und", "sp_und"}},
     {16, 24}},
    {"cortex-r52",
     REGTAB_BuildAArch32,
     0x1404FFFF,
     "arm",
     {"org.gnu.gdb.arm.core", "com.kovren.aarch32.core.fpu", "com.kovren.aarch32.core.mode",
      "com.kovren.aarch32.core.cp15", "com.kovren.aarch32.core.cp15.cortex-r52"},
     17,
     652,
     704,
     {{"CNTVCTSS", 549, 426, NO, 8, REG_AccessCP15Main},
      {"PRSELR", 550, 0, NO, 4, REG_AccessCP15R52},
      {"PRBAR0", 553, 3, NO, 4, REG_AccessCP15R52},
      {"PRLAR23", 600, 50, NO, 4, REG_AccessCP15R52},
      {"HPRENR", 601, 51, NO, 4, REG_AccessCP15R52},
      {"HPRLAR23", 652, 102, NO, 4, REG_AccessCP15R52}},
     {{"r14_abt", "lr_abt"}},
     {}},
};

// Builds each set into a fresh table, then checks the text, the counts, the sampled registers, the
// aliases and the gaps, and finally has xmllint parse the document. The xmllint tool must
// therefore be installed where the tests run.
TEST(RegtabARM, EachBuilderNumbersItsRegistersAsSpecified) {
  TestTempFolder Dir("regtab-arm-");
  for (const SET& c : kSets) {
    SCOPED_TRACE(c.sWhat);
    // Output is collected across builders, so it is emptied here for the check below to see this
    // builder's messages alone.
    RT_ClearOutput();
    REGTAB T;
    REGTAB_Init(&T);
    // Set after REGTAB_Init, which would clear it.
    T.CoreId = c.CoreId;
    // An ASSERT leaves the whole test function, so a failure here also skips the sets that follow.
    ASSERT_EQ(c.pfBuild(&T, c.CoreId), 0);
    EXPECT_EQ(RT_Output(), "");
    // A std::string must not be made from a null pointer. With an empty text the checks below fail
    // with a readable message instead.
    std::string sXML = T.sTargetXML != nullptr ? T.sTargetXML : "";
    // Comparing with a list of one element also demands that the architecture appears exactly
    // once.
    EXPECT_EQ(RT_Matches(sXML, "<architecture>([a-z0-9-]+)</architecture>"), std::vector<std::string>{c.sArchitecture});
    // The order counts: registers are numbered as the features follow each other in the document.
    EXPECT_EQ(RT_Matches(sXML, "<feature name=\"([a-z0-9.-]+)\""), c.Features);
    EXPECT_EQ(T.NumGRegs, c.NumGRegs);
    EXPECT_EQ(T.NumAlloc, c.NumAlloc);
    // The next free number is one past the highest: 53 for the classic set, whose last register is
    // 52.
    EXPECT_EQ(T.NextIndex, c.Highest + 1);
    // The builder must have recorded both special registers while adding them: 15 and 25 in the
    // 32-bit sets, 32 and 33 in AArch64.
    EXPECT_EQ(T.PCIndex, (uint32_t)RT_Find(T, "pc"));
    EXPECT_EQ(T.StatusRegIndex, (uint32_t)RT_Find(T, "cpsr"));
    for (const ROW& r : c.Rows) {
      SCOPED_TRACE(r.sName);
      int i = RT_Find(T, r.sName);
      // An ASSERT rather than an EXPECT, because i is used as an index into paEntry right after
      // and would be unusable for a name that was not found.
      ASSERT_EQ(i, (int)r.GDBNo);
      EXPECT_EQ(T.paEntry[i].ProbeRegIndex, r.ProbeIndex);
      EXPECT_EQ(T.paEntry[i].RTOSRegIndex, r.RTOSIndex);
      EXPECT_EQ(T.paEntry[i].Size, r.Size);
      EXPECT_EQ(T.paEntry[i].pfAccess, r.pfAccess);
    }
    for (const auto& a : c.Aliases) {
      int i = RT_Find(T, a.first);
      ASSERT_GE(i, 0) << a.first;
      // The first slot is the one to look at, since REGTAB_AddAlias fills the slots from the
      // front.
      EXPECT_STREQ(T.paEntry[i].asAlias[0], a.second);
    }
    // An empty list is an expectation of its own: no entry may have an alias, as for Cortex-A/R
    // and AArch64. A filled list is a sample, and other aliases are not reported.
    if (c.Aliases.empty()) {
      for (uint32_t i = 0; i < T.NumAlloc; ++i) {
        EXPECT_EQ(T.paEntry[i].asAlias[0], nullptr) << i;
      }
    }
    for (uint32_t n : c.Empty) {
      // A null name is what marks a number as unused. Cortex-A/R, for example, has nothing between
      // pc at 15 and cpsr at 25.
      EXPECT_EQ(T.paEntry[n].sName, nullptr) << n;
    }
    /* the RTOS plug-in reaches r0 to pc and cpsr of Cortex-A/R only */
    for (uint32_t i = 0; i < T.NumAlloc; ++i) {
      // Walks the whole table, so it also covers registers missing from Rows. The limit 16 is the
      // RTOS number of cpsr; r0 to pc take 0-15.
      if (T.paEntry[i].sName != nullptr && T.paEntry[i].RTOSRegIndex != NO) {
        EXPECT_EQ(c.pfBuild, &REGTAB_BuildCortexAR) << T.paEntry[i].sName;
        EXPECT_LE(T.paEntry[i].RTOSRegIndex, 16u);
      }
    }
    // c is a reference into kSets, so the pointer difference is the set's position and the files
    // become set-0.xml to set-4.xml.
    std::string sFile = Dir.Path(std::string("set-") + std::to_string(&c - kSets) + ".xml");
    TestWriteFile(sFile, sXML);
    std::string sOut;
    // --noout suppresses the echo of the document, and 2>&1 brings the parser's complaints into
    // sOut for the failure message. Without --valid this tests that the XML is well formed, not
    // that it obeys the DTD.
    EXPECT_EQ(TestRunCommand("xmllint --noout '" + sFile + "' 2>&1", &sOut), 0) << sOut;
    // T is a new object in each pass and REGTAB_Init does not release anything, so the memory has
    // to go here.
    REGTAB_Free(&T);
  }
}

// Looks at the text itself for details the table does not show: the types, the explicit register
// number and the bit fields of the flags type.
TEST(RegtabARM, TheFPAPlaceholdersCarryGDBsFPATypeAndTheAArch64CPSRItsFlags) {
  REGTAB T;
  REGTAB_Init(&T);
  ASSERT_EQ(REGTAB_BuildARMClassic(&T, 0), 0);
  std::string s = T.sTargetXML;
  // 96 bits are the 12 bytes that REG_AccessFxZero fills, the size expected for f0 and f7 above.
  EXPECT_NE(s.find("<reg name=\"f3\" bitsize=\"96\" type=\"arm_fpa_ext\"/>"), std::string::npos) << s;
  EXPECT_NE(s.find("<reg name=\"fps\" bitsize=\"32\"/>"), std::string::npos);
  // The number is written out although the running count arrives at 25 here as well: f0-f7 take
  // 16-23 and fps takes 24.
  EXPECT_NE(s.find("<reg name=\"cpsr\" bitsize=\"32\" regnum=\"25\"/>"), std::string::npos);
  REGTAB_Free(&T);
  // The table is used a second time. Free releases the first document and Init resets the counts,
  // so that the second builder numbers from 0 again.
  REGTAB_Init(&T);
  ASSERT_EQ(REGTAB_BuildAArch64(&T, 0), 0);
  s = T.sTargetXML;
  std::vector<std::string> Fields = RT_Matches(s, "<field name=\"([A-Za-z]+)\"");
  // The fields are expected from the least significant bit upward, from SP at bit 0 to N at bit
  // 31.
  EXPECT_EQ(Fields, (std::vector<std::string>{"SP", "EL", "nRW", "F", "I", "A", "D", "BTYPE", "SSBS", "IL", "SS",
                                              "PAN", "UAO", "DIT", "TCO", "V", "C", "Z", "N"}));
  // Start and end are both inclusive, so BTYPE is two bits wide.
  EXPECT_NE(s.find("<field name=\"BTYPE\" start=\"10\" end=\"11\"/>"), std::string::npos) << s;
  // GDB has to know a type before a register refers to it, so the flags definition must stand
  // earlier in the text. Its size is given in bytes, the register's in bits: 4 and 32.
  EXPECT_LT(s.find("<flags id=\"cpsr_flags\" size=\"4\">"), s.find("<reg name=\"cpsr\" bitsize=\"32\" type=\"cpsr_flags\"/>"));
  EXPECT_NE(s.find("<reg name=\"v7\" bitsize=\"128\" type=\"uint128\" group=\"fpu\"/>"), std::string::npos);
  REGTAB_Free(&T);
}

/* The register list of the AArch32 CP15 feature in document order, "/64"
 * marking the 64-bit registers, as the description is to carry it. */
const char* const kCP15List =
    "MIDR CTR TCMTR TLBTR Reserved_0 MPIDR REVIDR ID_PFR0 ID_PFR1 ID_DFR0 ID_AFR0 ID_MMFR0 ID_MMFR1 ID_MMFR2 "
    "ID_MMFR3 ID_ISAR0 ID_ISAR1 ID_ISAR2 ID_ISAR3 ID_ISAR4 ID_ISAR5 ID_MMFR4 ID_ISAR6 ID_PFR2 ID_DFR1 ID_MMFR5 "
    "CCSIDR CLIDR CCSIDR2 AIDR CSSELR VPIDR VMPIDR SCTLR ACTLR CPACR ACTLR2 SCR SDER NSACR TRFCR SDCR HSCTLR HACTLR "
    "HACTLR2 HCR HDCR HCPTR HSTR HCR2 HACR HTRFCR TTBR0 TTBR0_64/64 TTBR1 TTBR1_64/64 TTBCR TTBCR2 HTCR VTCR "
    "HTTBR/64 VTTBR/64 DACR ICC_PMR DSPSR DLR DFSR IFSR ADFSR AIFSR ERRIDR ERRSELR ERXFR ERXCTLR ERXSTATUS ERXADDR "
    "ERXFR2 ERXCTLR2 ERXADDR2 ERXMISC0 ERXMISC1 ERXMISC4 ERXMISC5 ERXMISC2 ERXMISC3 ERXMISC6 ERXMISC7 HADFSR HAIFSR "
    "HSR VDFSR DFAR IFAR HDFAR HIFAR HPFAR ICIALLUIS BPIALLIS CFPRCTX DVPRCTX CPPRCTX PAR PAR_64/64 ICIALLU ICIMVAU "
    "CP15ISB BPIALL BPIMVA DCIMVAC DCISW ATS1CPR ATS1CPW ATS1CUR ATS1CUW ATS12NSOPR ATS12NSOPW ATS12NSOUR "
    "ATS12NSOUW ATS1CPRP ATS1CPWP DCCMVAC DCCSW CP15DSB CP15DMB DCCMVAU DCCIMVAC DCCISW ATS1HR ATS1HW TLBIALLIS "
    "TLBIMVAIS TLBIASIDIS TLBIMVAAIS TLBIMVALIS TLBIMVAALIS ITLBIALL ITLBIMVA ITLBIASID DTLBIALL DTLBIMVA DTLBIASID "
    "TLBIALL TLBIMVA TLBIASID TLBIMVAA TLBIMVAL TLBIMVAAL TLBIIPAS2IS TLBIIPAS2LIS TLBIALLHIS TLBIMVAHIS "
    "TLBIALLNSNHIS TLBIMVALHIS TLBIIPAS2 TLBIIPAS2L TLBIALLH TLBIMVAH TLBIALLNSNH TLBIMVALH PMCR PMCNTENSET "
    "PMCNTENCLR PMOVSR PMSWINC PMSELR PMCEID0 PMCEID1 PMCCNTR PMCCNTR_EL0/64 PMXEVTYPER PMXEVCNTR PMUSERENR "
    "PMINTENSET PMINTENCLR PMOVSSET PMCEID2 PMCEID3 PMMIR PRRR NMRR AMAIR0 AMAIR1 HMAIR0 HMAIR1 HAMAIR0 HAMAIR1 "
    "ICC_SGI1R/64 VBAR MVBAR RMR ISR DISR VDISR ICC_IAR0 ICC_EOIR0 ICC_HPPIR0 ICC_BPR0 ICC_AP0R0 ICC_AP0R1 "
    "ICC_AP0R2 ICC_AP0R3 ICC_AP1R0 ICC_AP1R1 ICC_AP1R2 ICC_AP1R3 ICC_DIR ICC_RPR ICC_IAR1 ICC_EOIR1 ICC_HPPIR1 "
    "ICC_BPR1 ICC_CTLR ICC_SRE ICC_IGRPEN0 ICC_IGRPEN1 ICC_ASGI1R/64 ICC_SGI0R/64 HVBAR HRMR ICH_AP0R0 ICH_AP0R1 "
    "ICH_AP0R2 ICH_AP0R3 ICH_AP1R0 ICH_AP1R1 ICH_AP1R2 ICH_AP1R3 ICC_HSRE ICH_HCR ICH_VTR ICH_MISR ICH_EISR "
    "ICH_ELRSR ICH_VMCR ICH_LR0 ICH_LR1 ICH_LR2 ICH_LR3 ICH_LR4 ICH_LR5 ICH_LR6 ICH_LR7 ICH_LR8 ICH_LR9 ICH_LR10 "
    "ICH_LR11 ICH_LR12 ICH_LR13 ICH_LR14 ICH_LR15 ICH_LRC0 ICH_LRC1 ICH_LRC2 ICH_LRC3 ICH_LRC4 ICH_LRC5 ICH_LRC6 "
    "ICH_LRC7 ICH_LRC8 ICH_LRC9 ICH_LRC10 ICH_LRC11 ICH_LRC12 ICH_LRC13 ICH_LRC14 ICH_LRC15 ICC_MCTLR ICC_MSRE "
    "ICC_MGRPEN1 FCSEIDR CONTEXTIDR TPIDRURW TPIDRURO TPIDRPRW AMCR AMCFGR AMCGCR AMUSERENR AMCNTENCLR0 AMCNTENSET0 "
    "AMCNTENCLR1 AMCNTENSET1 AMEVTYPER00 AMEVTYPER01 AMEVTYPER02 AMEVTYPER03 AMEVTYPER04 AMEVTYPER05 AMEVTYPER06 "
    "AMEVTYPER07 AMEVTYPER08 AMEVTYPER09 AMEVTYPER010 AMEVTYPER011 AMEVTYPER012 AMEVTYPER013 AMEVTYPER014 "
    "AMEVTYPER015 AMEVTYPER10 AMEVTYPER11 AMEVTYPER12 AMEVTYPER13 AMEVTYPER14 AMEVTYPER15 AMEVTYPER16 AMEVTYPER17 "
    "AMEVTYPER18 AMEVTYPER19 AMEVTYPER110 AMEVTYPER111 AMEVTYPER112 AMEVTYPER113 AMEVTYPER114 AMEVTYPER115 "
    "AMEVCNTR00/64 AMEVCNTR01/64 AMEVCNTR02/64 AMEVCNTR03/64 AMEVCNTR04/64 AMEVCNTR05/64 AMEVCNTR06/64 "
    "AMEVCNTR07/64 AMEVCNTR08/64 AMEVCNTR09/64 AMEVCNTR010/64 AMEVCNTR011/64 AMEVCNTR012/64 AMEVCNTR013/64 "
    "AMEVCNTR014/64 AMEVCNTR015/64 AMEVCNTR10/64 AMEVCNTR11/64 AMEVCNTR12/64 AMEVCNTR13/64 AMEVCNTR14/64 "
    "AMEVCNTR15/64 AMEVCNTR16/64 AMEVCNTR17/64 AMEVCNTR18/64 AMEVCNTR19/64 AMEVCNTR110/64 AMEVCNTR111/64 "
    "AMEVCNTR112/64 AMEVCNTR113/64 AMEVCNTR114/64 AMEVCNTR115/64 HTPIDR CNTPCT/64 CNTFRQ CNTKCTL CNTP_TVAL CNTP_CTL "
    "CNTV_TVAL CNTV_CTL PMEVCNTR0 PMEVCNTR1 PMEVCNTR2 PMEVCNTR3 PMEVCNTR4 PMEVCNTR5 PMEVCNTR6 PMEVCNTR7 PMEVCNTR8 "
    "PMEVCNTR9 PMEVCNTR10 PMEVCNTR11 PMEVCNTR12 PMEVCNTR13 PMEVCNTR14 PMEVCNTR15 PMEVCNTR16 PMEVCNTR17 PMEVCNTR18 "
    "PMEVCNTR19 PMEVCNTR20 PMEVCNTR21 PMEVCNTR22 PMEVCNTR23 PMEVCNTR24 PMEVCNTR25 PMEVCNTR26 PMEVCNTR27 PMEVCNTR28 "
    "PMEVCNTR29 PMEVCNTR30 PMEVTYPER0 PMEVTYPER1 PMEVTYPER2 PMEVTYPER3 PMEVTYPER4 PMEVTYPER5 PMEVTYPER6 PMEVTYPER7 "
    "PMEVTYPER8 PMEVTYPER9 PMEVTYPER10 PMEVTYPER11 PMEVTYPER12 PMEVTYPER13 PMEVTYPER14 PMEVTYPER15 PMEVTYPER16 "
    "PMEVTYPER17 PMEVTYPER18 PMEVTYPER19 PMEVTYPER20 PMEVTYPER21 PMEVTYPER22 PMEVTYPER23 PMEVTYPER24 PMEVTYPER25 "
    "PMEVTYPER26 PMEVTYPER27 PMEVTYPER28 PMEVTYPER29 PMEVTYPER30 PMCCFILTR CNTVCT/64 CNTP_CVAL/64 CNTV_CVAL/64 "
    "CNTVOFF/64 CNTHCTL CNTHP_TVAL CNTHP_CTL CNTHP_CVAL/64 CNTPCTSS/64 CNTVCTSS/64 ";

// Splits the list at white space and keeps the "/64" suffix as part of the name. Each piece of the
// literal must end in a space, or its last name would merge with the first of the next piece.
std::vector<std::string> MainNames() {
  std::vector<std::string> v;
  std::istringstream In(kCP15List);
  for (std::string s; In >> s;) {
    v.push_back(s);
  }
  return v;
}

/* The register list of the Cortex-R52 feature. */
std::vector<std::string> R52Names() {
  // Builds the names in table order: 3 registers and 24 pairs, then 4 registers and 24 pairs, 51 +
  // 52 = 103 in total. The base register precedes the limit register in each pair, so PRBAR0 is
  // row 3 and PRLAR23 row 50.
  std::vector<std::string> v = {"PRSELR", "PRBAR", "PRLAR"};
  for (int n = 0; n < 24; ++n) {
    v.push_back("PRBAR" + std::to_string(n));
    v.push_back("PRLAR" + std::to_string(n));
  }
  // This second group has one leading register more than the first, HPRENR at row 51, which puts
  // HPRBAR0 at row 55.
  for (const char* s : {"HPRENR", "HPRSELR", "HPRBAR", "HPRLAR"}) {
    v.push_back(s);
  }
  for (int n = 0; n < 24; ++n) {
    v.push_back("HPRBAR" + std::to_string(n));
    v.push_back("HPRLAR" + std::to_string(n));
  }
  return v;
}

// Compares both tables with the lists above, then checks field ranges, uniqueness and a number of
// encodings spelled out by hand.
TEST(RegtabARM, TheCP15TablesHoldTheListsWithTheArchitecturesEncodings) {
  uint32_t NumMain = 0;
  uint32_t NumR52 = 0;
  const REGTAB_CP15_ROW* paMain = REGTAB_GetCP15Main(&NumMain);
  const REGTAB_CP15_ROW* paR52 = REGTAB_GetCP15R52(&NumR52);
  // The register numbers in kSets rest on these counts: row 426 is the last of the main table and
  // row 102 the last of the other.
  ASSERT_EQ(NumMain, 427u);
  ASSERT_EQ(NumR52, 103u);
  /* names, order and widths as listed */
  std::vector<std::string> Listed;
  std::vector<std::string> Names;
  uint32_t Num64 = 0;
  for (uint32_t i = 0; i < NumMain; ++i) {
    Names.push_back(paMain[i].sName);
    bool Is64 = paMain[i].abEnc[0] == REGTAB_CP15_64BIT;
    // Rebuilds the notation of the list, so that one comparison covers names, order and widths
    // together.
    Listed.push_back(Names.back() + (Is64 ? "/64" : ""));
    // The width is stored twice, as BitSize and through the marker in abEnc[0], and the two must
    // agree.
    EXPECT_EQ(paMain[i].BitSize, Is64 ? 64 : 32) << paMain[i].sName;
    // The rule runs one way: a name with "_64" must be a 64-bit register, while HTTBR is one
    // without saying so in its name.
    EXPECT_EQ(std::string(paMain[i].sName).find("_64") != std::string::npos && !Is64, false) << paMain[i].sName;
    Num64 += Is64 ? 1 : 0;
    // In a 64-bit row this byte holds the marker 255 instead of CRn, so the four-bit limit applies
    // to the others.
    if (!Is64) {
      EXPECT_LE(paMain[i].abEnc[0], 15) << paMain[i].sName;
    }
    EXPECT_LE(paMain[i].abEnc[1], 15);  /* opc1: 3 bits for MRC, 4 for MRRC */
    EXPECT_LE(paMain[i].abEnc[2], 15);
    // opc2 has three bits. The 64-bit form has no such field, and the sampled 64-bit rows below
    // hold 0 there.
    EXPECT_LE(paMain[i].abEnc[3], 7);
  }
  EXPECT_EQ(Listed, MainNames());
  // The 32 AMEVCNTR registers make up most of these; the other 17 are counters, translation bases
  // and the like.
  EXPECT_EQ(Num64, 49u);
  // Sorting brings equal names next to each other, where adjacent_find sees them. The order of
  // Names is lost, which is fine because Listed has already been compared.
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(std::adjacent_find(Names.begin(), Names.end()), Names.end());
  /* every encoding once */
  std::vector<uint32_t> Enc;
  for (uint32_t i = 0; i < NumMain; ++i) {
    const uint8_t* b = paMain[i].abEnc;
    // Packs the four bytes into one number for sorting: TTBR1_64 with {255, 1, 2, 0} becomes
    // 0xFF010200. The marker in the top byte keeps a 64-bit row apart from a 32-bit one with the
    // same remaining fields.
    Enc.push_back((uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
  }
  std::sort(Enc.begin(), Enc.end());
  EXPECT_EQ(std::adjacent_find(Enc.begin(), Enc.end()), Enc.end());
  // An expected encoding in the byte order of the table: CRn or 255, opc1, CRm, opc2.
  struct KNOWN {
    const char* sName;
    uint8_t abEnc[4];
  };
  // The numbered registers test how an index is spread over the fields. For PMEVTYPER30, CRm is 12
  // + 30 / 8 = 15 and opc2 is 30 & 7 = 6.
  const KNOWN aKnown[] = {
      {"MIDR", {0, 0, 0, 0}},    {"CTR", {0, 0, 0, 1}},       {"MPIDR", {0, 0, 0, 5}},    {"SCTLR", {1, 0, 0, 0}},
      {"TTBR0", {2, 0, 0, 0}},   {"VBAR", {12, 0, 0, 0}},     {"TTBR0_64", {255, 0, 2, 0}}, {"TTBR1_64", {255, 1, 2, 0}},
      {"HTTBR", {255, 4, 2, 0}}, {"VTTBR", {255, 6, 2, 0}},   {"CNTFRQ", {14, 0, 0, 0}},  {"CONTEXTIDR", {13, 0, 0, 1}},
      {"DACR", {3, 0, 0, 0}},    {"PMEVTYPER30", {14, 0, 15, 6}}, {"ICH_LRC15", {12, 4, 15, 7}},
      {"AMEVCNTR115", {255, 15, 13, 0}}, {"CNTVOFF", {255, 4, 14, 0}},
  };
  for (const KNOWN& k : aKnown) {
    SCOPED_TRACE(k.sName);
    const REGTAB_CP15_ROW* p = nullptr;
    // The test for null in the loop condition stops at the first match; without it the next row
    // would set p back to null.
    for (uint32_t i = 0; i < NumMain && p == nullptr; ++i) {
      p = std::string(paMain[i].sName) == k.sName ? &paMain[i] : nullptr;
    }
    ASSERT_NE(p, nullptr);
    // The bytes are widened to int so that a failure prints them as plain numbers rather than as
    // characters.
    EXPECT_EQ(std::vector<int>(p->abEnc, p->abEnc + 4), std::vector<int>(k.abEnc, k.abEnc + 4));
  }
  std::vector<std::string> R52;
  for (uint32_t i = 0; i < NumR52; ++i) {
    R52.push_back(paR52[i].sName);
    EXPECT_EQ(paR52[i].BitSize, 32);
    // The registers of this feature share CRn 6 and are 32 bits wide, so the other three bytes
    // tell them apart.
    EXPECT_EQ(paR52[i].abEnc[0], 6) << paR52[i].sName;
  }
  EXPECT_EQ(R52, R52Names());
  // Region n is spread over three fields: n / 16 goes to opc1, 8 + (n & 15) / 2 to CRm and the
  // lowest bit, times 4, to opc2. Limit registers add 1 to opc2, and the HPR names add 4 to opc1.
  // HPRLAR17 thus has opc1 4 + 1 = 5, CRm 8 and opc2 4 + 1 = 5.
  const KNOWN aR52[] = {{"PRSELR", {6, 0, 2, 1}},  {"PRBAR", {6, 0, 3, 0}},    {"PRLAR", {6, 0, 3, 1}},
                        {"PRBAR1", {6, 0, 8, 4}},  {"PRLAR15", {6, 0, 15, 5}}, {"PRBAR16", {6, 1, 8, 0}},
                        {"HPRENR", {6, 4, 1, 1}},  {"HPRLAR17", {6, 5, 8, 5}}};
  for (const KNOWN& k : aR52) {
    SCOPED_TRACE(k.sName);
    for (uint32_t i = 0; i < NumR52; ++i) {
      // A plain search is enough, as the comparison with R52Names has already checked that the
      // names are present.
      if (std::string(paR52[i].sName) == k.sName) {
        EXPECT_EQ(std::vector<int>(paR52[i].abEnc, paR52[i].abEnc + 4), std::vector<int>(k.abEnc, k.abEnc + 4));
      }
    }
  }
  // opc1 1 and CRm 2 end up in the two lowest bytes, with 0xFF above them and bit 56 set. This is
  // the id that the 64-bit path of the CP15 routines hands to the probe library.
  uint8_t abTTBR1[4] = {255, 1, 2, 0};
  EXPECT_EQ(REG_CP15SystemRegId(abTTBR1), 0x100000000FF0102ull);
}

}  // namespace
