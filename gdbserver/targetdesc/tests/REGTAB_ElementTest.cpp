/* The element functions and the table: numbering with regnum jumps, growth
 * in steps of 64, the PC and status flags, attribute order, a bitsize that
 * is not a multiple of 8, aliases, and the target.xml text. */
#include <gtest/gtest.h>

#include <cstring>

#include "REGTAB.h"
#include "REGTAB_TestOutput.h"
#include "TESTSUPPORT.h"

namespace {

// Gives each test an empty table and a document with the root "target" and one feature "f". Tests
// add registers through Add, then look at the table entries directly or at the XML through Text,
// since one call fills both.
class RegtabElements : public ::testing::Test {
 protected:
  void SetUp() override {
    REGTAB_Init(&m_T);
    m_pDoc = XML_Create("target");
    m_pFeature = REGTAB_AddFeature(&m_T, m_pDoc, XML_GetRootElement(m_pDoc), "f");
    // Leaves only messages caused by the test body in the captured output.
    RT_ClearOutput();
  }
  void TearDown() override {
    XML_FreeDoc(m_pDoc);
    REGTAB_Free(&m_T);
  }
  // Registers get the probe index 7 and the RTOS index 8, so a test can recognise both in the
  // entry. A null sRegNum gives the register the number after the previous one.
  void Add(const char* sName, const char* sBits = "32", const char* sRegNum = nullptr, uint32_t Flags = 0,
           const char* sType = nullptr, const char* sGroup = nullptr) {
    REGTAB_AddReg(&m_T, m_pDoc, m_pFeature, nullptr, 7, 8, Flags, sName, sBits, sType, sRegNum, sGroup);
  }
  std::string Text() {
    char ac[8192];
    // The string is built from the returned length. A result of 0 or less fails the check and
    // yields empty text, so the cast never sees a negative number.
    int n = XML_Write(m_pDoc, ac, sizeof(ac) - 1, XML_WRITE_NO_DECLARATION);
    EXPECT_GT(n, 0);
    return std::string(ac, n > 0 ? (size_t)n : 0);
  }
  REGTAB m_T;
  XML_DOC* m_pDoc = nullptr;
  XML_ELEMENT* m_pFeature = nullptr;
};

// r0 to r15 take 0 to 15, the regnum moves xpsr to 25, and "after" continues at 26, which leaves
// NextIndex at 27. Eighteen registers still fit in the first block of 64.
TEST_F(RegtabElements, ARegnumJumpLeavesEmptyNumbersAndTheNextRegisterFollowsIt) {
  for (int i = 0; i < 16; ++i) {
    Add(("r" + std::to_string(i)).c_str());
  }
  Add("xpsr", "32", "25");
  Add("after");
  EXPECT_EQ(m_T.NumAlloc, 64u);
  for (uint32_t i = 16; i < 25; ++i) {
    EXPECT_EQ(m_T.paEntry[i].sName, nullptr);
  }
  EXPECT_STREQ(m_T.paEntry[25].sName, "xpsr");
  EXPECT_STREQ(m_T.paEntry[26].sName, "after");
  EXPECT_EQ(m_T.NextIndex, 27u);
  EXPECT_EQ(m_T.paEntry[26].ProbeRegIndex, 7u);
  EXPECT_EQ(m_T.paEntry[26].RTOSRegIndex, 8u);
}

// An index must be below NumAlloc: 63 still fits in 64 entries, 64 needs the second block. Growth
// must carry the old entries over, which the names at 0 and 63 show.
TEST_F(RegtabElements, Number64GrowsTheTableTo128AndKeepsTheEntries) {
  Add("first");
  Add("second", "64", "63");
  EXPECT_EQ(m_T.NumAlloc, 64u);
  Add("big", "32", "64");
  EXPECT_EQ(m_T.NumAlloc, 128u);
  EXPECT_STREQ(m_T.paEntry[0].sName, "first");
  EXPECT_STREQ(m_T.paEntry[63].sName, "second");
  EXPECT_EQ(m_T.paEntry[63].Size, 8u);
  EXPECT_STREQ(m_T.paEntry[64].sName, "big");
  // The regnum text may be hexadecimal: 0x80 is 128, one past the end of 128 entries, so a third
  // block makes it 192.
  Add("hex", "32", "0x80");
  EXPECT_EQ(m_T.NumAlloc, 192u);
  EXPECT_STREQ(m_T.paEntry[128].sName, "hex");
}

// Bit 0 of the flags marks the PC and bit 1 the status register. With both set (3) only PCIndex is
// set; flags of 2 on the next register set StatusRegIndex to 1 and leave PCIndex alone.
TEST_F(RegtabElements, FlagsSetThePCOrElseTheStatusIndex) {
  Add("a", "32", nullptr, 3);
  EXPECT_EQ(m_T.PCIndex, 0u);
  EXPECT_EQ(m_T.StatusRegIndex, REGTAB_NO_INDEX);
  Add("b", "32", nullptr, 2);
  EXPECT_EQ(m_T.StatusRegIndex, 1u);
  EXPECT_EQ(m_T.PCIndex, 0u);
}

// The attribute order in the text is name, bitsize, type, regnum, group. Arguments passed as null
// produce no attribute at all, as "plain" shows.
TEST_F(RegtabElements, AttributesAppearInCallOrderAndOnlyWhenGiven) {
  Add("full", "32", "0", 0, "uint32", "general");
  Add("plain", "16");
  XML_ELEMENT* pFlags = REGTAB_AddFlags(&m_T, m_pDoc, m_pFeature, "vpr_reg", "4");
  EXPECT_EQ(REGTAB_AddField(&m_T, m_pDoc, pFlags, "P0", "0", "15"), 0);
  std::string s = Text();
  EXPECT_NE(s.find("<feature name=\"f\">"), std::string::npos) << s;
  EXPECT_NE(s.find("<reg name=\"full\" bitsize=\"32\" type=\"uint32\" regnum=\"0\" group=\"general\"/>"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("<reg name=\"plain\" bitsize=\"16\"/>"), std::string::npos) << s;
  EXPECT_NE(s.find("<flags id=\"vpr_reg\" size=\"4\">"), std::string::npos) << s;
  EXPECT_NE(s.find("<field name=\"P0\" start=\"0\" end=\"15\"/>"), std::string::npos) << s;
  EXPECT_LT(s.find("name=\"full\""), s.find("name=\"plain\""));
  EXPECT_LT(s.find("name=\"plain\""), s.find("flags"));
}

// The register is not rejected: it keeps its entry and its bitsize of 12 in the XML, and only its
// byte size stays 0.
TEST_F(RegtabElements, ABitsizeNotAMultipleOf8IsAnErrorAndLeavesSize0) {
  Add("odd", "12");
  EXPECT_NE(RT_Output().find("ERROR: Internal error: Register odd specifies a BitSize that is not a multiple of 8!"),
            std::string::npos)
      << RT_Output();
  ASSERT_STREQ(m_T.paEntry[0].sName, "odd");
  EXPECT_EQ(m_T.paEntry[0].Size, 0u);
  EXPECT_NE(Text().find("bitsize=\"12\""), std::string::npos);
}

TEST_F(RegtabElements, AliasesGoToTheFirstFreeSlotAndErrorsChangeNothing) {
  Add("sp");
  REGTAB_AddAlias(&m_T, "SP", "r13");  /* the name matches without regard to case */
  EXPECT_STREQ(m_T.paEntry[0].asAlias[0], "r13");
  // r13 took slot 0, so a1 to a7 fill slots 1 to 7 and the next alias finds no room.
  for (int i = 1; i < 8; ++i) {
    REGTAB_AddAlias(&m_T, "sp", ("a" + std::to_string(i)).c_str());
  }
  EXPECT_STREQ(m_T.paEntry[0].asAlias[7], "a7");
  RT_ClearOutput();
  REGTAB_AddAlias(&m_T, "sp", "ninth");
  EXPECT_NE(RT_Output().find("ERROR: Internal error: Cannot add alias \"ninth\" for register \"sp\" because internal "
                             "buffer is full."),
            std::string::npos)
      << RT_Output();
  EXPECT_STREQ(m_T.paEntry[0].asAlias[7], "a7");
  REGTAB_AddAlias(&m_T, "nosuch", "x");
  EXPECT_NE(RT_Output().find("ERROR: Internal error: Cannot add alias \"x\" for register \"nosuch\" because register "
                             "is unknown."),
            std::string::npos);
  // A null register name or alias is ignored without a message, unlike an unknown name.
  RT_ClearOutput();
  REGTAB_AddAlias(&m_T, nullptr, "x");
  REGTAB_AddAlias(&m_T, "sp", nullptr);
  EXPECT_EQ(RT_Output(), "");
}

TEST_F(RegtabElements, TheTargetXMLHasTheFixedHeaderAndIsWellFormed) {
  XML_SetElementText(m_pDoc, XML_AddChild(m_pDoc, XML_GetRootElement(m_pDoc), "architecture"), "architecture", "arm");
  Add("pc", "32", nullptr, 1, "code_ptr");
  int n = REGTAB_BuildTargetXML(&m_T, m_pDoc);
  ASSERT_GT(n, 0);
  ASSERT_NE(m_T.sTargetXML, nullptr);
  std::string s = m_T.sTargetXML;
  EXPECT_EQ((size_t)n, s.size());
  // The declaration has 21 characters and CR LF adds two, so the DOCTYPE has to start at offset
  // 23.
  EXPECT_EQ(s.compare(0, 23, "<?xml version=\"1.0\"?>\r\n"), 0) << s;
  size_t Doctype = s.find("<!DOCTYPE feature SYSTEM \"gdb-target.dtd\">\r\n<!--\r\n");
  EXPECT_EQ(Doctype, 23u);
  size_t End = s.find("-->\r\n");
  ASSERT_NE(End, std::string::npos);
  // The end marker with its CR LF is 5 characters long, so the header includes the whole comment.
  std::string sHeader = s.substr(0, End + 5);
  // These characters have a special meaning in packets of the GDB remote protocol, so a header
  // without them needs no escaping there.
  EXPECT_EQ(sHeader.find_first_of("#$*}"), std::string::npos) << sHeader;
  for (size_t p = sHeader.find('\n'); p != std::string::npos; p = sHeader.find('\n', p + 1)) {
    EXPECT_EQ(sHeader[p - 1], '\r') << p;
  }
  EXPECT_NE(s.find("<target>", End), std::string::npos);
  EXPECT_EQ(s.find("<?xml", 1), std::string::npos);  /* no second declaration */
  TestTempFolder Dir("regtab-xml-");
  TestWriteFile(Dir.Path("t.xml"), s);
  std::string sOut;
  // xmllint exits with 0 only if the text parses. Without its validation option the DTD is not
  // enforced. The redirection brings parser errors into the failure message.
  EXPECT_EQ(TestRunCommand("xmllint --noout '" + Dir.Path("t.xml") + "' 2>&1", &sOut), 0) << sOut;
  REGTAB_Free(&m_T);
  EXPECT_EQ(m_T.sTargetXML, nullptr);
  EXPECT_EQ(m_T.paEntry, nullptr);
  // Puts the freed table back into its starting state, also for the REGTAB_Free that TearDown
  // still calls on it.
  REGTAB_Init(&m_T);
  EXPECT_EQ(m_T.PCIndex, REGTAB_NO_INDEX);
  EXPECT_EQ(m_T.NumAlloc, 0u);
}

}  // namespace
