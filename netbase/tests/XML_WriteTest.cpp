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

/* Outside text cannot break the document or add elements; valid text,
 * references included, is written unchanged. */
TEST(XmlWrite, EscapesValuesAndTexts) {
  struct Case {
    const char* sValue;
    const char* sAttrWant;
    const char* sTextWant;
  } aCase[] = {
      {"plain text", "plain text", "plain text"},
      {"C:\\a&b\\\"x\".elf", "C:\\a&amp;b\\&quot;x&quot;.elf", "C:\\a&amp;b\\\"x\".elf"},
      {"</feature><evil/>", "&lt;/feature&gt;&lt;evil/&gt;", "&lt;/feature>&lt;evil/>"},
      {"&lt; &amp; &#65; &#x4a; kept", "&lt; &amp; &#65; &#x4a; kept", "&lt; &amp; &#65; &#x4a; kept"},
      {"& &; &#; &#xZ; &1a;", "&amp; &amp;; &amp;#; &amp;#xZ; &amp;1a;", "&amp; &amp;; &amp;#; &amp;#xZ; &amp;1a;"},
      {"tail &amp", "tail &amp;amp", "tail &amp;amp"},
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
    XML_FreeDoc(pDoc);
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
