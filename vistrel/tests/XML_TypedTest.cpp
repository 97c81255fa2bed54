/*
 * The typed attribute helpers: round trips, the bad-input rows, the element
 * lookups, a document checked by xmllint, and the numbers under a German
 * desktop locale after the program's locale step.
 */
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "TESTSUPPORT.h"
#include "VIZ_APP.h"
#include "XML_TYPED.h"

namespace {

// Checks the typed attribute functions in both directions: typed values are written and their
// stored text compared, and hand-written text is stored and read back typed. Doc owns one document
// for the length of a test and frees it at the end, so no element or attribute pointer may outlive
// it. The input rows reuse the one attribute "a" and pass it straight to a reader. Further tests
// cover element lookups, xmllint's view of the written text, and number formats under a German
// locale.
struct Doc {
  XML_DOC* p = XML_Create("VistrelProject");
  ~Doc() { XML_FreeDoc(p); }
  XML_ELEMENT* Root() { return XML_GetRootElement(p); }
  XML_ATTRIBUTE* Set(const char* sValue) {
    XML_SetAttribute(p, Root(), "a", sValue);
    return XML_FindAttribute(p, Root(), "a");
  }
  std::string Text(const char* sName) {
    XML_ATTRIBUTE* a = XML_FindAttribute(p, Root(), sName);
    // The length comes from ValueLen, not from a terminator, and "(none)" tells a missing
    // attribute from an empty one.
    return a != nullptr ? std::string(a->sValue, (size_t)a->ValueLen) : "(none)";
  }
};

}  // namespace

TEST(VizXml, WrittenTextsReadBack) {
  Doc d;
  ASSERT_EQ(XML_SetAttributeDouble(d.p, d.Root(), "d", 0.1), 0);
  // 17 significant digits are enough to bring any double back unchanged.
  EXPECT_EQ(d.Text("d"), "0.10000000000000001");
  double v = 0;
  EXPECT_EQ(XML_GetAttributeDouble(d.p, XML_FindAttribute(d.p, d.Root(), "d"), &v), 0);
  EXPECT_EQ(v, 0.1);
  ASSERT_EQ(XML_SetAttributeHex(d.p, d.Root(), "h", 0x1234ABCD), 0);
  EXPECT_EQ(d.Text("h"), "0x1234ABCD");
  uint32_t u = 0;
  EXPECT_EQ(XML_GetAttributeUInt(d.p, XML_FindAttribute(d.p, d.Root(), "h"), &u), 0);
  EXPECT_EQ(u, 0x1234ABCDu);
  // Any nonzero flag is stored as 1.
  XML_SetAttributeBool(d.p, d.Root(), "b", 7);
  // The smallest int, written as a difference because 2147483648 does not fit an int literal.
  XML_SetAttributeInt(d.p, d.Root(), "i", -2147483647 - 1);
  XML_SetAttributeUInt(d.p, d.Root(), "u", 4294967295u);
  EXPECT_EQ(d.Text("b"), "1");
  EXPECT_EQ(d.Text("i"), "-2147483648");
  EXPECT_EQ(d.Text("u"), "4294967295");
  EXPECT_EQ(XML_SetAttributeInt(d.p, nullptr, "x", 1), -1);
  EXPECT_EQ(XML_SetAttributeInt(d.p, d.Root(), nullptr, 1), -1);
}

TEST(VizXml, BadInputRows) {
  Doc d;
  // A flag is read as an unsigned number and reduced to 0 or 1, so 0x10 gives 1. The preset 0x55
  // shows that a failed read leaves the output alone.
  struct FlagRow { const char* sText; int Result; uint8_t Value; } aFlags[] = {
      {"yes", -1, 0x55}, {"2", 0, 1}, {"0", 0, 0}, {"0x10", 0, 1}, {"4294967296", -1, 0x55}};
  for (const FlagRow& r : aFlags) {
    uint8_t v = 0x55;
    EXPECT_EQ(XML_GetAttributeBool(d.p, d.Set(r.sText), &v), r.Result) << r.sText;
    EXPECT_EQ(v, r.Value) << r.sText;
  }
  // The text must start with a digit, so " 5" and "-5" fail, while trailing text is ignored:
  // "12abc" gives 12. After 0x at least one hex digit is needed, and values above 32 bits fail
  // instead of wrapping.
  struct UIntRow { const char* sText; int Result; uint32_t Value; } aUInts[] = {
      {"4294967295", 0, 4294967295u}, {"4294967296", -1, 77}, {"0x100000000", -1, 77}, {"12abc", 0, 12}, {"", -1, 77},
      {" 5", -1, 77}, {"-5", -1, 77}, {"0x", -1, 77}, {"0xg", -1, 77}, {"0X1f", 0, 0x1Fu}};
  for (const UIntRow& r : aUInts) {
    uint32_t v = 77;
    EXPECT_EQ(XML_GetAttributeUInt(d.p, d.Set(r.sText), &v), r.Result) << r.sText;
    EXPECT_EQ(v, r.Value) << r.sText;
  }
  // The signed reader is more lenient: text without a number gives 0, and values out of range stop
  // at the int limits, all with result 0.
  struct IntRow { const char* sText; int Value; } aInts[] = {
      {"12abc", 12}, {"abc", 0}, {"-7", -7}, {"99999999999999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const IntRow& r : aInts) {
    int v = 5;
    EXPECT_EQ(XML_GetAttributeInt(d.p, d.Set(r.sText), &v), 0) << r.sText;
    EXPECT_EQ(v, r.Value) << r.sText;
  }
  double v = 5;
  EXPECT_EQ(XML_GetAttributeDouble(d.p, d.Set("nan"), &v), 0);
  EXPECT_TRUE(std::isnan(v));
  EXPECT_EQ(XML_GetAttributeDouble(d.p, d.Set("inf"), &v), 0);
  EXPECT_TRUE(std::isinf(v));
  // Result 0 does not prove a usable number: an overflow reads as infinity and "x" as 0.
  EXPECT_EQ(XML_GetAttributeDouble(d.p, d.Set("1e999"), &v), 0);
  EXPECT_TRUE(std::isinf(v));
  EXPECT_EQ(XML_GetAttributeDouble(d.p, d.Set("x"), &v), 0);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(XML_GetAttributeDouble(d.p, nullptr, &v), -1);
  EXPECT_EQ(XML_GetAttributeInt(d.p, d.Set("1"), nullptr), -1);
}

TEST(VizXml, ElementLookupsAndXmllint) {
  TestTempFolder Tmp("vizxml_");
  Doc d;
  XML_ELEMENT* pA = XML_GetOrAddChild(d.p, d.Root(), "Settings");
  ASSERT_NE(pA, nullptr);
  // A second call finds the existing element and adds no duplicate.
  EXPECT_EQ(XML_GetOrAddChild(d.p, d.Root(), "Settings"), pA);
  EXPECT_EQ(XML_FindChild(d.p, pA, "Any"), nullptr);  /* no children */
  XML_ELEMENT* pB = XML_AddChild(d.p, d.Root(), "Symbols");
  EXPECT_EQ(XML_FindChild(d.p, d.Root(), "Symbols"), pB);
  EXPECT_EQ(XML_FindChild(d.p, d.Root(), "Missing"), nullptr);
  XML_ELEMENT* pTop = XML_AddSibling(d.p, d.Root(), "Extra");
  EXPECT_EQ(XML_FindTopElement(d.p, "Extra"), pTop);
  EXPECT_EQ(XML_FindTopElement(d.p, "VistrelProject"), d.Root());
  XML_SetAttributeDouble(d.p, pA, "Scale", -1.5e-300);
  XML_SetAttributeHex(d.p, pA, "Addr", 0x20000000);
  XML_SetAttributeBool(d.p, pB, "On", 0);
  XML_SetAttributeInt(d.p, pB, "Count", 42);
  static char acText[4096];
  ASSERT_GT(XML_Write(d.p, acText, sizeof(acText), 0), 0);
  /* one root for xmllint: the sibling goes */
  std::string s = acText;
  // XML allows one root element, so the text is cut where the second top element begins.
  s = s.substr(0, s.find("<Extra"));
  std::string sPath = Tmp.Write("p.vistrel", s);
  EXPECT_EQ(system(("xmllint --noout '" + sPath + "'").c_str()), 0) << s;
}

/* Run by the CTest entry vistrel_core.german_desktop_locale with
 * LC_ALL=de_DE.UTF-8 and the test locales; skipped elsewhere. */
TEST(VizLocale, NumbersIgnoreTheDesktopLocale) {
  const char* sAll = getenv("LC_ALL");
  if (sAll == nullptr || std::string(sAll) != "de_DE.UTF-8") {
    GTEST_SKIP() << "needs LC_ALL=de_DE.UTF-8";
  }
  // A C program starts in the "C" locale; only this call makes LC_ALL take effect.
  ASSERT_NE(setlocale(LC_ALL, ""), nullptr) << "the test locale is missing (LOCPATH)";
  char ac[32];
  snprintf(ac, sizeof(ac), "%.17g", 0.1);
  // Without the decimal comma in force the checks below would pass even if the locale step did
  // nothing.
  ASSERT_EQ(std::string(ac), "0,10000000000000001");  /* the desktop's format is in effect */
  // Has to follow setlocale, which would otherwise bring the comma back.
  VIZ_SetNumericLocale();
  Doc d;
  XML_SetAttributeDouble(d.p, d.Root(), "d", 0.1);
  EXPECT_EQ(d.Text("d"), "0.10000000000000001");
  double v = 0;
  // With a decimal comma in force, strtod would stop at the point and give 0.
  EXPECT_EQ(XML_GetAttributeDouble(d.p, d.Set("0.5"), &v), 0);
  EXPECT_EQ(v, 0.5);
}
