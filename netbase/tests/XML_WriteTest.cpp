/* XML writer: exact layout, a real parser's verdict (xmllint), escaping of
 * outside text, the short-buffer result and the size limit. */
#include "XML.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

std::string _Write(XML_DOC* pDoc, uint32_t Options = 0) {
  std::vector<char> Buf(1 << 16);
  int               n = XML_Write(pDoc, Buf.data(), (uint32_t)Buf.size(), Options);
  EXPECT_GE(n, 0);
  return n >= 0 ? std::string(Buf.data(), (size_t)n) : std::string();
}

/* 0 when xmllint accepts the text as a well-formed document. */
int _Xmllint(const std::string& sText) {
  std::string Path = std::string(::testing::TempDir()) + "/xml_" + std::to_string(getpid()) + ".xml";
  std::ofstream(Path, std::ios::binary) << sText;
  int r = std::system(("xmllint --noout '" + Path + "' 2>/dev/null").c_str());
  std::remove(Path.c_str());
  return r;
}

/* What xmllint reads back for an XPath string expression over the text. */
std::string _XmllintValue(const std::string& sText, const char* sXPath) {
  std::string Path = std::string(::testing::TempDir()) + "/xmlv_" + std::to_string(getpid()) + ".xml";
  std::ofstream(Path, std::ios::binary) << sText;
  std::string Out;
  FILE* p = popen(("xmllint --xpath '" + std::string(sXPath) + "' '" + Path + "' 2>/dev/null").c_str(), "r");
  char ac[4096];
  for (size_t n; p != nullptr && (n = std::fread(ac, 1, sizeof(ac), p)) > 0;) {
    Out.append(ac, n);
  }
  if (p != nullptr) {
    pclose(p);
  }
  std::remove(Path.c_str());
  return Out.empty() || Out.back() != '\n' ? "(no value)" : Out.substr(0, Out.size() - 1);
}

void _AddText(XML_DOC* pDoc, XML_ELEMENT* pParent, int i, const std::string& sText) {
  std::string Name = "e" + std::to_string(i);
  XML_SetElementText(pDoc, XML_AddChild(pDoc, pParent, Name.c_str()), Name.c_str(), sText.c_str());
}

TEST(XmlWrite, LayoutOfChildrenAttributesAndTexts) {
  XML_DOC* pDoc = XML_Create("target");
  ASSERT_NE(pDoc, nullptr);
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  ASSERT_EQ(XML_SetAttribute(pDoc, pRoot, "version", "1.0"), 0);
  XML_ELEMENT* pArch = XML_AddChild(pDoc, pRoot, "architecture");
  ASSERT_EQ(XML_SetElementText(pDoc, pArch, "architecture", "arm"), pArch);
  XML_ELEMENT* pFeature = XML_AddChild(pDoc, pRoot, "feature");
  XML_SetAttribute(pDoc, pFeature, "name", "core");
  XML_ELEMENT* pReg = XML_AddChild(pDoc, pFeature, "reg");
  XML_SetAttribute(pDoc, pReg, "name", "r0");
  XML_SetAttribute(pDoc, pReg, "bitsize", "32");
  XML_AddChild(pDoc, pFeature, "empty");
  XML_ELEMENT* pNote = XML_AddChild(pDoc, pRoot, "note");
  XML_SetElementText(pDoc, pNote, "note", "head text");
  XML_AddChild(pDoc, pNote, "inner");
  const std::string Want =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
      "<target version=\"1.0\">\r\n"
      "  <architecture>arm</architecture>\r\n"
      "  <feature name=\"core\">\r\n"
      "    <reg name=\"r0\" bitsize=\"32\"/>\r\n"
      "    <empty/>\r\n"
      "  </feature>\r\n"
      "  <note>head text\r\n"
      "    <inner/>\r\n"
      "  </note>\r\n"
      "</target>\r\n";
  std::string Got = _Write(pDoc);
  EXPECT_EQ(Got, Want);
  EXPECT_EQ(_Xmllint(Got), 0);
  EXPECT_EQ(_Write(pDoc, XML_WRITE_NO_DECLARATION), Want.substr(Want.find('\n') + 1));
  XML_FreeDoc(pDoc);
}

/* Outside text cannot break the document or add elements, and a reader
 * (xmllint) gets it back; a reference a reader understands without a DTD
 * is kept as it stands (and read back as its character). */
TEST(XmlWrite, EscapesValuesAndTexts) {
  struct Case {
    const char* sValue;
    const char* sAttrWant;
    const char* sTextWant;
    const char* sBack;  /* what a reader gets; null: the value itself */
  } aCase[] = {
      {"plain text", "plain text", "plain text", nullptr},
      {"C:\\a&b\\\"x\".elf", "C:\\a&amp;b\\&quot;x&quot;.elf", "C:\\a&amp;b\\\"x\".elf", nullptr},
      {"</feature><evil/>", "&lt;/feature&gt;&lt;evil/&gt;", "&lt;/feature>&lt;evil/>", nullptr},
      {"&lt; &amp; &#65; &#x4a; &apos;&quot;&gt;", "&lt; &amp; &#65; &#x4a; &apos;&quot;&gt;",
       "&lt; &amp; &#65; &#x4a; &apos;&quot;&gt;", "< & A J '\">"},
      {"& &; &#; &#xZ; &1a;", "&amp; &amp;; &amp;#; &amp;#xZ; &amp;1a;", "&amp; &amp;; &amp;#; &amp;#xZ; &amp;1a;",
       nullptr},
      {"tail &amp", "tail &amp;amp", "tail &amp;amp", nullptr},
      // entities no reader knows without a DTD, and references to characters XML does not allow
      {"R&D; lab", "R&amp;D; lab", "R&amp;D; lab", nullptr},
      {"dev A&B;C", "dev A&amp;B;C", "dev A&amp;B;C", nullptr},
      {"&nbsp;", "&amp;nbsp;", "&amp;nbsp;", nullptr},
      {"x&#0;y", "x&amp;#0;y", "x&amp;#0;y", nullptr},
      {"x&#xD800;y", "x&amp;#xD800;y", "x&amp;#xD800;y", nullptr},
      {"&#x110000; &#X41; &#xFFFE;", "&amp;#x110000; &amp;#X41; &amp;#xFFFE;", "&amp;#x110000; &amp;#X41; &amp;#xFFFE;",
       nullptr},
      // the end of a CDATA section, and the blanks a reader would change
      {"a]]>b", "a]]&gt;b", "a]]&gt;b", nullptr},
      {"tab\tlf\ncr\r.", "tab&#x9;lf&#xA;cr&#xD;.", "tab\tlf\ncr&#xD;.", nullptr},
      // control characters XML allows only as references, and UTF-8 kept as it is
      {"del\x7F", "del&#x7F;", "del&#x7F;", nullptr},
      {"nel\xC2\x85 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "nel&#x85; \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       "nel&#x85; \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", nullptr},
  };
  for (const Case& c : aCase) {
    SCOPED_TRACE(c.sValue);
    XML_DOC* pDoc = XML_Create("r");
    XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
    XML_SetAttribute(pDoc, pRoot, "a", c.sValue);
    XML_ELEMENT* pChild = XML_AddChild(pDoc, pRoot, "t");
    XML_SetElementText(pDoc, pChild, "t", c.sValue);
    std::string Got = _Write(pDoc, XML_WRITE_NO_DECLARATION);
    EXPECT_EQ(Got, std::string("<r a=\"") + c.sAttrWant + "\">\r\n  <t>" + c.sTextWant + "</t>\r\n</r>\r\n");
    EXPECT_EQ(_Xmllint(Got), 0) << Got;
    const std::string Back = c.sBack != nullptr ? c.sBack : c.sValue;
    EXPECT_EQ(_XmllintValue(Got, "string(/r/@a)"), Back);
    EXPECT_EQ(_XmllintValue(Got, "string(/r/t)"), Back);
    XML_FreeDoc(pDoc);
  }
}

/* What no XML 1.0 document can hold fails the write: nothing is stored. */
TEST(XmlWrite, TextNoDocumentCanHoldIsRefused) {
  const char* aBad[] = {
      "\x01",          // control characters other than tab, LF and CR
      "a\x1F" "b",
      "\xFF",          // bytes that are no UTF-8
      "\xC0\x80",      // an overlong form
      "\xED\xA0\x80",  // a surrogate
      "\xEF\xBF\xBE",  // U+FFFE
      "\xE2\x82",      // a cut sequence
  };
  for (const char* sBad : aBad) {
    for (bool InAttribute : {true, false}) {
      SCOPED_TRACE(std::string(sBad) + (InAttribute ? " in a value" : " in a text"));
      XML_DOC* pDoc = XML_Create("r");
      XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
      if (InAttribute) {
        XML_SetAttribute(pDoc, pRoot, "a", sBad);
      } else {
        XML_SetElementText(pDoc, XML_AddChild(pDoc, pRoot, "t"), "t", sBad);
      }
      char ac[64];
      std::memset(ac, '#', sizeof(ac));
      EXPECT_EQ(XML_Write(pDoc, ac, sizeof(ac), 0), XML_ERR_BAD_TEXT);
      EXPECT_EQ(ac[0], '#');
      XML_FreeDoc(pDoc);
    }
  }
}

TEST(XmlWrite, ShortBufferAndBadArguments) {
  XML_DOC* pDoc = XML_Create("abcdefghijklmnopqrstuvwxyz");
  XML_SetAttribute(pDoc, XML_GetRootElement(pDoc), "k", "v");
  const std::string Full = _Write(pDoc, XML_WRITE_NO_DECLARATION);
  ASSERT_EQ(Full.size(), 37u);
  char ac[16];
  std::memset(ac, '#', sizeof(ac));
  EXPECT_EQ(XML_Write(pDoc, ac, 10, XML_WRITE_NO_DECLARATION), XML_ERR_NO_ROOM);
  EXPECT_EQ(std::string(ac, 10), Full.substr(0, 10));
  EXPECT_EQ(ac[10], '#');  // nothing beyond the given size
  std::vector<char> Exact(Full.size());
  EXPECT_EQ(XML_Write(pDoc, Exact.data(), (uint32_t)Exact.size(), XML_WRITE_NO_DECLARATION), (int)Full.size());
  EXPECT_EQ(XML_Write(pDoc, nullptr, 100, 0), XML_ERR_GENERAL);
  EXPECT_EQ(XML_Write(nullptr, ac, 10, 0), XML_ERR_GENERAL);
  XML_FreeDoc(pDoc);
}

/* Beyond the writer's maximum: an error, never a shortened document. */
TEST(XmlWrite, DocumentBeyondTheMaximumIsAnError) {
  XML_DOC*          pDoc = XML_Create("big");
  const std::string Text(1000, 'x');
  XML_ELEMENT*      pRoot = XML_GetRootElement(pDoc);
  for (int i = 0; i < 1100; i++) {  // about 1.1 MB of text
    _AddText(pDoc, pRoot, i, Text);
  }
  std::vector<char> Buf(4 << 20, '#');
  EXPECT_EQ(XML_Write(pDoc, Buf.data(), (uint32_t)Buf.size(), 0), XML_ERR_TOO_LONG);
  EXPECT_EQ(Buf[0], '#');
  XML_FreeDoc(pDoc);
  // Just below the maximum still works.
  pDoc = XML_Create("big");
  pRoot = XML_GetRootElement(pDoc);
  for (int i = 0; i < 1000; i++) {
    _AddText(pDoc, pRoot, i, Text);
  }
  int n = XML_Write(pDoc, Buf.data(), (uint32_t)Buf.size(), 0);
  EXPECT_GT(n, 1000000);
  EXPECT_LE((uint32_t)n, XML_MAX_TEXT);
  XML_FreeDoc(pDoc);
}

}  // namespace
