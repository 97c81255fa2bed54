/*
 * The project file as written: well-formed for xmllint, bit-field
 * positions on bit-fields only, and a failed build that writes nothing.
 */
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECTFILE.h"
#include "VIZ_SYMBOLS.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Binary mode keeps every byte as written, line ends included. A file that cannot be opened comes
// back as an empty string, so the searches below fail instead of the read.
std::string _Slurp(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(ProjectWrite, WellFormedWithBitFieldPositionsOnly) {
  char acDir[] = "/tmp/vizprojXXXXXX";
  // mkdtemp replaces the X's in place, so the template has to be a writable array.
  ASSERT_NE(mkdtemp(acDir), nullptr);
  std::string sPath = std::string(acDir) + "/a.vistrel";

  VIZ_PROJECT Project = {};
  // An ampersand, angle brackets and quotes in one attribute value: unescaped, they would make
  // xmllint reject the file.
  snprintf(Project.Settings.acElfFile, sizeof(Project.Settings.acElfFile), "%s", "R&D <lab>/\"a\".elf");
  snprintf(Project.Settings.acTargetDevice, sizeof(Project.Settings.acTargetDevice), "%s", "DEV1");
  Project.Settings.Connection = VIZ_CONN_USB;
  Project.Settings.TargetInterface = VIZ_IF_SWD;
  Project.TimeResolutionUs = 1000000;
  VIZ_NODE* pA = VIZ_NewNode();
  VIZ_NODE* pB = VIZ_NewNode();
  snprintf(pA->Name, sizeof(pA->Name), "%s", "gA");
  pA->Address = 0x20000010;
  pA->TypeID = VIZ_TYPE_F64;
  pA->Size = 8;
  pA->YOffset = 0.1;
  pA->GraphColor = 0xFFFF0000;
  snprintf(pB->Name, sizeof(pB->Name), "%s", "a");
  pB->TypeID = VIZ_TYPE_BITFIELD;
  pB->BitSize = 3;
  pB->BitOffset = 5;
  pB->Size = 1;
  pB->GraphColor = 0xFF0000FF;
  VIZ_SEL_ITEM* pSel = nullptr;
  VIZ_SEL_Append(&pSel, pA);
  VIZ_SEL_Append(&pSel, pB);
  Project.Trigger.pSymbol = pA;

  XML_DOC* pDoc = PROJ_BuildDocument(&Project, pSel);
  ASSERT_NE(pDoc, nullptr);
  char acError[256] = "";
  EXPECT_EQ(PROJ_WriteDocument(pDoc, sPath.c_str(), acError, sizeof(acError)), 0) << acError;
  XML_FreeDoc(pDoc);
  std::string sText = _Slurp(sPath);
  EXPECT_NE(sText.find("Address=\"0x20000010\""), std::string::npos) << sText;
  // 0.1 with 17 significant digits, enough for the same double to be read back.
  EXPECT_NE(sText.find("YOffset=\"0.10000000000000001\""), std::string::npos) << sText;
  // Equal first and last positions mean at most one match. With no match both are npos and still
  // equal, so the next check has to prove that the attribute is there.
  EXPECT_EQ(sText.find("BitSize"), sText.rfind("BitSize")) << "once, on the bit-field";
  EXPECT_NE(sText.find("BitSize=\"3\" BitOffset=\"5\""), std::string::npos) << sText;
  std::string sCmd = "xmllint --noout '" + sPath + "'";
  // Zero needs xmllint to be installed as well as to accept the file.
  EXPECT_EQ(system(sCmd.c_str()), 0);

  // A selected symbol without a colour: no document, the old file stays.
  pB->GraphColor = 0;
  EXPECT_EQ(PROJ_BuildDocument(&Project, pSel), nullptr);
  EXPECT_EQ(_Slurp(sPath), sText);

  VIZ_SEL_FreeList(pSel);
  VIZ_FreeNode(pA);
  VIZ_FreeNode(pB);
  // The file goes first, since rmdir removes only an empty directory.
  unlink(sPath.c_str());
  rmdir(acDir);
}

}  // namespace
