/*
 * Character references decoded from texts read back from a document, so a
 * value the writer escaped reads back as it was.
 */
#include "XML.h"

#include <gtest/gtest.h>

#include <string>

TEST(XmlDecode, ReferencesBecomeTheirCharacters) {
  struct {
    const char* sIn;
    const char* sOut;
  } const aCase[] = {
      {"R&amp;D &lt;lab&gt;/&quot;a&quot;.elf", "R&D <lab>/\"a\".elf"},
      {"it&apos;s", "it's"},
      {"&#38;&#x26;&#X26;", "&&&#X26;"},           // the hex marker is a lower-case x
      {"&#xE9;&#8364;&#x1F600;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"&unknown; &amp &; &#; &#x; &#12a;", "&unknown; &amp &; &#; &#x; &#12a;"},
      {"&#0; &#xD800; &#x110000; &#99999999999;", "&#0; &#xD800; &#x110000; &#99999999999;"},
      {"&&amp;amp;", "&&amp;"},                      // decoded once, not again
      {"", ""},
      {"trailing &", "trailing &"},
  };
  for (const auto& c : aCase) {
    std::string s = c.sIn;
    uint32_t    n = XML_DecodeEntities(&s[0]);
    EXPECT_STREQ(s.c_str(), c.sOut) << c.sIn;
    EXPECT_EQ(n, std::string(c.sOut).size()) << c.sIn;
  }
  EXPECT_EQ(XML_DecodeEntities(nullptr), 0u);
}
