/* XML file parser: one table of small files, each read back as a walk of
 * names and attributes, forward along pNext and backward along pPrev; the
 * parsed tree under the tree's own helpers and the writer; the attribute
 * accessors. */
#include "XML.h"

#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

/* "Name[a=1,b=2]{child child}" for an element and its following siblings
 * (joined by blanks), walking forward. */
std::string WalkForward(const XML_ELEMENT* p) {
  std::string s;
  for (; p != nullptr; p = p->pNext) {
    if (!s.empty()) {
      s += " ";
    }
    s += p->sName;
    if (p->pFirstAttr != nullptr) {
      s += "[";
      for (const XML_ATTRIBUTE* a = p->pFirstAttr; a != nullptr; a = a->pNext) {
        s += std::string(a->sName) + "=" + a->sValue + (a->pNext != nullptr ? "," : "");
      }
      s += "]";
    }
    if (p->pFirstChild != nullptr) {
      s += "{" + WalkForward(p->pFirstChild) + "}";
    }
  }
  return s;
}

/* The same text, built from the last sibling and the last attribute back
 * along pPrev (and checking each child's parent link on the way). */
std::string WalkBackward(const XML_ELEMENT* pFirst) {
  std::vector<const XML_ELEMENT*> aElem;
  const XML_ELEMENT* p = pFirst;
  // A null pFirst skips both loops and gives an empty text, as WalkForward does for an empty
  // chain.
  while (p != nullptr && p->pNext != nullptr) {
    p = p->pNext;
  }
  for (; p != nullptr; p = p->pPrev) {
    aElem.push_back(p);
  }
  // The elements were gathered last to first, so the list is turned round before the text is
  // built; otherwise it could not be compared with the forward walk.
  std::reverse(aElem.begin(), aElem.end());
  std::string s;
  for (const XML_ELEMENT* e : aElem) {
    if (!s.empty()) {
      s += " ";
    }
    s += e->sName;
    std::vector<std::string> aAttr;
    const XML_ATTRIBUTE* a = e->pFirstAttr;
    while (a != nullptr && a->pNext != nullptr) {
      a = a->pNext;
    }
    for (; a != nullptr; a = a->pPrev) {
      // Inserting at the front undoes the backward order: for b, then a, the list ends up as a, b.
      aAttr.insert(aAttr.begin(), std::string(a->sName) + "=" + a->sValue);
    }
    if (!aAttr.empty()) {
      s += "[";
      for (size_t i = 0; i < aAttr.size(); ++i) {
        s += aAttr[i] + (i + 1 < aAttr.size() ? "," : "");
      }
      s += "]";
    }
    if (e->pFirstChild != nullptr) {
      for (const XML_ELEMENT* c = e->pFirstChild; c != nullptr; c = c->pNext) {
        // The error text takes the place of the walk at this level and ends up inside the braces
        // of the levels above, so the comparison with the expected walk fails and the message
        // names the child. Only children are checked here, not the parent link of a top-level
        // element.
        if (c->pParent != e) {
          return "<bad parent link of " + std::string(c->sName) + ">";
        }
      }
      s += "{" + WalkBackward(e->pFirstChild) + "}";
    }
  }
  return s;
}

// Leaves every x and the root open, because the parser accepts a text that ends inside open
// elements. The elements in sInner lie one level deeper than the last open x: Nested(99, "<x/>")
// puts its empty element at level 100 below the root.
std::string Nested(int NumOpen, const std::string& sInner) {
  std::string s = "<r>";
  for (int i = 0; i < NumOpen; ++i) {
    s += "<x>";
  }
  return s + sInner;
}

// Content is a std::string rather than a C string so that a row can hold a NUL byte or a name
// built at run time. An empty Walk cannot be mistaken for a real result, since a document's walk
// holds at least the name of its root.
struct PARSE_CASE {
  const char* sWhat;
  std::string Content;
  std::string Walk;  // empty: the file gives no document
};

class XmlParse : public TempDirTest {
 protected:
  // Each call uses the same path, so a test that parses twice writes f.xml again. The result may
  // be null, and the caller has to release it with XML_FreeDoc.
  XML_DOC* Parse(const std::string& Content) {
    std::string Path = P("f.xml");
    WriteText(Path, Content);
    return XML_ParseFile(Path.c_str());
  }
};

TEST_F(XmlParse, TableOfFiles) {
  std::string sDeep = "r";  // r{x{x...}}
  for (int i = 0; i < 100; ++i) {
    sDeep += "{x";
  }
  // Closes the 100 braces opened by the loop, one for each x, so the text matches a walk that is
  // 100 levels deep below r.
  sDeep += std::string(100, '}');
  // The depth rows fix the limit from both sides: an empty-element tag may stand at level 100, but
  // an element opened with a start tag may not, and nothing may stand at level 101. The two NUL
  // rows pass their lengths, 15 and 11 bytes, because a string built from the literal alone would
  // stop at the NUL and the bytes behind it would never reach the file.
  const PARSE_CASE aCase[] = {
      {"empty file", "", ""},
      {"declaration only", "<?xml version=\"1.0\"?>\n", ""},
      {"blanks and a comment only", "  <!-- nothing -->\n", ""},
      {"end tag in other case", "<A></a>", "A"},
      {"end tag of another element", "<A></B>", ""},
      {"end tag at the top level", "<A/></A>", ""},
      {"text between tags", "<A>text</A>", ""},
      {"value in single quotes", "<A b='1'/>", ""},
      {"attribute without = before >", "<A x=\"1\" y=\"2\" b></A>", "A"},
      {"attribute without = before text", "<A x=\"1\" b c=\"2\"/>", ""},
      {"value kept as written", "<A v=\"a>b&amp;c\" w=\"\"/>", "A[v=a>b&amp;c,w=]"},
      {"value over lines", "<A v=\"1\n2\"/>", "A[v=1\n2]"},
      {"value without closing quote", "<A v=\"abc/>", ""},
      {"encoding UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><A/>", "A"},
      {"encoding utf-8, standalone", "<?XML Version = \"1.1\" encoding=\"utf-8\" standalone=\"YES\" ?><A/>", "A"},
      {"encoding ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A/>", ""},
      {"standalone no", "<?xml version=\"1.0\" standalone=\"no\"?><A/>", ""},
      {"version 2.0", "<?xml version=\"2.0\"?><A/>", ""},
      {"declaration in single quotes", "<?xml version='1.0'?><A/>", ""},
      {"comments everywhere",
       "<!-- a --><?xml version=\"1.0\"?>\n<!-- b -->\n<A <!-- c --> x=\"1\" <!-- d --> y=\"2\">"
       "<!-- e --><B/>\n<!-- f --></A><!-- g -->",
       "A[x=1,y=2]{B}"},
      {"comment without end", "<A/><!-- open", "A"},
      {"doctype", "<?xml version=\"1.0\"?><!DOCTYPE list SYSTEM \"l.dtd\"><A/>", "A"},
      {"names with digits, _ and -", "<a_1-b><c-2 d_3=\"4\"/></a_1-b>", "a_1-b{c-2[d_3=4]}"},
      {"name starting with -", "<-a/>", ""},
      {"name of 255 characters", "<" + std::string(255, 'n') + "/>", std::string(255, 'n')},
      {"name of 256 characters", "<" + std::string(256, 'n') + "/>", ""},
      {"slash not followed by >", "<A/ x>", ""},
      {"tag not closed", "<A x=\"1\"", ""},
      {"100 levels below the root as <x/>", Nested(99, "<x/>"), sDeep},
      {"100 levels below the root with an end tag", Nested(99, "<x></x>"), ""},
      {"101 levels below the root", Nested(100, "<x/>"), ""},
      {"ends inside open elements", "<A><B x=\"1\"><C/>", "A{B[x=1]{C}}"},
      {"two top-level elements", "<A/>\n<B y=\"2\"></B>", "A B[y=2]"},
      {"a NUL byte ends the text", std::string("<A><B/></A>\0<C>", 15), "A{B}"},
      {"a NUL byte inside a tag", std::string("<A x=\"1\0\"/>", 11), ""},
  };
  for (const PARSE_CASE& c : aCase) {
    const std::string& sWant = c.Walk;
    XML_DOC* pDoc = Parse(c.Content);
    if (sWant.empty()) {
      EXPECT_EQ(pDoc, nullptr) << c.sWhat;
    } else if (pDoc == nullptr) {
      // A non-fatal failure, so the remaining rows still run; this branch also keeps the walks
      // below from dereferencing a null document.
      ADD_FAILURE() << c.sWhat << ": no document";
    } else {
      EXPECT_EQ(WalkForward(pDoc->pRoot), sWant) << c.sWhat;
      // The same expected text is used for both directions, so a wrong pPrev shows up even when
      // the pNext chain is right.
      EXPECT_EQ(WalkBackward(pDoc->pRoot), sWant) << c.sWhat;
      EXPECT_EQ(pDoc->pRoot->pPrev, nullptr) << c.sWhat;
      EXPECT_EQ(pDoc->pRoot->sText, nullptr) << c.sWhat;
      EXPECT_EQ(pDoc->pRoot->TextLen, 0) << c.sWhat;
    }
    // Also reached with a null pDoc in the rows that expect no document; XML_FreeDoc accepts null.
    XML_FreeDoc(pDoc);
  }
}

TEST_F(XmlParse, MissingFileAndNullPath) {
  EXPECT_EQ(XML_ParseFile(P("none.xml").c_str()), nullptr);
  EXPECT_EQ(XML_ParseFile(nullptr), nullptr);
  EXPECT_EQ(XML_ParseFile(""), nullptr);
  // This path exists, so testing for existence alone would not be enough to give null here.
  EXPECT_EQ(XML_ParseFile(Dir.c_str()), nullptr);  // a folder
}

/* The tree's helpers and the writer answer on a parsed tree as on a built one. */
TEST_F(XmlParse, ParsedTreeServesTheTreeHelpersAndTheWriter) {
  // The second top-level element s is there for the back-link check further down, and the
  // upper-case Y for the lookups that ignore case.
  XML_DOC* pDoc = Parse("<r><a/><b/><c x=\"1\" Y=\"2\"/></r><s/>");
  ASSERT_NE(pDoc, nullptr);
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_ELEMENT* pA = XML_GetFirstChild(pDoc, pRoot);
  XML_ELEMENT* pC = XML_GetLastSibling(pA);
  ASSERT_NE(pC, nullptr);
  EXPECT_STREQ(pC->sName, "c");
  EXPECT_EQ(XML_GetLastChild(pRoot), pC);
  EXPECT_STREQ(XML_FindAttribute(pDoc, pC, "y")->sValue, "2");
  EXPECT_EQ(XML_GetLastAttribute(pC), XML_FindAttribute(pDoc, pC, "Y"));
  EXPECT_EQ(XML_FindAttribute(pDoc, pC, "z"), nullptr);
  EXPECT_EQ(XML_FindElement(pDoc, pA, "B"), pA->pNext);
  // A sibling added to a parsed element goes behind the last one.
  XML_ELEMENT* pD = XML_AddSibling(pDoc, pA, "d");
  ASSERT_NE(pD, nullptr);
  // The call was given pA, the first child, yet the new element follows c: the starting element
  // only selects the chain, not the position.
  EXPECT_EQ(pD->pPrev, pC);
  EXPECT_EQ(pD->pParent, pRoot);
  // Reuse finds a top-level sibling from the second top-level element (back links).
  XML_ELEMENT* pS = XML_GetNextSibling(pDoc, pRoot);
  ASSERT_NE(pS, nullptr);
  EXPECT_EQ(pS->pPrev, pRoot);
  // Nothing follows s, so r can only be reached through pPrev. Without that link the call would
  // add a second r, which the walk below would show.
  EXPECT_EQ(XML_AddSiblingEx(pDoc, pS, "r", 1), pRoot);
  EXPECT_EQ(XML_SetAttribute(pDoc, pC, "x", "3"), 0);  // replaced in place
  // One text checks several steps at once: d is last among the children, x kept its place before
  // Y, and s is still the only element after the root.
  EXPECT_EQ(WalkForward(pRoot), "r{a b c[x=3,Y=2] d} s");

  // The writer's text parses back to the same tree.
  char ac[512];
  int  n = XML_Write(pDoc, ac, sizeof(ac), 0);
  // Must hold before n is used as a length: the writer's errors are not positive, and a negative
  // value cast to size_t would become a huge size.
  ASSERT_GT(n, 0);
  // Exactly n bytes are taken, so nothing here depends on a terminator behind the written text.
  XML_DOC* pBack = Parse(std::string(ac, (size_t)n));
  ASSERT_NE(pBack, nullptr);
  EXPECT_EQ(WalkForward(pBack->pRoot), "r{a b c[x=3,Y=2] d} s");
  XML_FreeDoc(pBack);
  XML_FreeDoc(pDoc);
}

TEST_F(XmlParse, AttributeAccessors) {
  XML_DOC* pDoc = Parse("<A first=\"abcdef\" second=\"\" third=\"xyz\"/>");
  ASSERT_NE(pDoc, nullptr);
  XML_ELEMENT* pA = pDoc->pRoot;
  // Room for three characters and the terminator, so the name "first" arrives as "fir" and the
  // value "abcdef" as "abc".
  char         acName[4];
  char         acValue[4];
  std::string  sWalk;
  // A null previous attribute starts the iteration, and each result is passed back in to get the
  // next one; null ends it.
  for (XML_ATTRIBUTE* p = XML_GetNextAttribute(pDoc, pA, nullptr, acName, sizeof(acName)); p != nullptr;
       p = XML_GetNextAttribute(pDoc, pA, p, acName, sizeof(acName))) {
    // The result is the full length of the value, so a result not below the buffer size means the
    // value was cut: 6 against 4 for "abcdef".
    int n = XML_GetAttrValue(pDoc, p, acValue, sizeof(acValue));
    sWalk += std::string(acName) + "=" + acValue + ":" + std::to_string(n) + " ";
  }
  EXPECT_EQ(sWalk, "fir=abc:6 sec=:0 thi=xyz:3 ");  // 3 characters copied, full length returned
  // The error is -1 rather than 0, because 0 is the valid length of an empty value such as the one
  // of second.
  EXPECT_EQ(XML_GetAttrValue(pDoc, pA->pFirstAttr, nullptr, 4), -1);
  EXPECT_EQ(XML_GetAttrValue(pDoc, nullptr, acValue, 4), -1);
  // A size of 0 still returns the length, so a caller can ask first and then provide 7 bytes for
  // "abcdef" and its terminator.
  EXPECT_EQ(XML_GetAttrValue(pDoc, pA->pFirstAttr, acValue, 0), 6);  // nothing stored
  EXPECT_EQ(XML_GetNextAttribute(pDoc, nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(XML_GetNextAttribute(pDoc, pA, nullptr, nullptr, 0), pA->pFirstAttr);  // no name buffer
  XML_FreeDoc(pDoc);
}

}  // namespace
