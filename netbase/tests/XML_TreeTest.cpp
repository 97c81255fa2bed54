/* XML element tree: building, replacing, reuse and navigation. */
#include "XML.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlTree, CreateNeedsARootName) {
  // An empty name is refused just like a null one, so a document never starts with a nameless
  // root.
  EXPECT_EQ(XML_Create(""), nullptr);
  EXPECT_EQ(XML_Create(nullptr), nullptr);
  EXPECT_EQ(XML_FreeDoc(nullptr), 0);
  XML_DOC* pDoc = XML_Create("root");
  ASSERT_NE(pDoc, nullptr);
  EXPECT_EQ(pDoc->Reserved, 0);
  char ac[8];
  EXPECT_EQ(XML_GetTagName(pDoc, XML_GetRootElement(pDoc), ac, sizeof(ac)), 4);
  EXPECT_STREQ(ac, "root");
  // The return value stays the full length of the name, 4, while two characters and the terminator
  // fit. A result not below the buffer size tells the caller that the name was cut.
  EXPECT_EQ(XML_GetTagName(pDoc, XML_GetRootElement(pDoc), ac, 3), 4);  // cut, still terminated
  EXPECT_STREQ(ac, "ro");
  EXPECT_EQ(XML_GetTagName(pDoc, nullptr, ac, sizeof(ac)), XML_ERR_GENERAL);
  EXPECT_EQ(XML_GetTagName(pDoc, XML_GetRootElement(pDoc), nullptr, 8), XML_ERR_GENERAL);
  EXPECT_EQ(XML_GetRootElement(nullptr), nullptr);
  XML_FreeDoc(pDoc);
}

TEST(XmlTree, SetAttributeIgnoresCaseAndReplaces) {
  XML_DOC*     pDoc = XML_Create("r");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  EXPECT_EQ(XML_SetAttribute(pDoc, pRoot, "Id", "first"), 0);
  EXPECT_EQ(XML_SetAttribute(pDoc, pRoot, "other", nullptr), 0);  // null value = empty text
  // "ID" matches the existing "Id", so the value is replaced and the attribute keeps its first
  // spelling and its place in the chain.
  EXPECT_EQ(XML_SetAttribute(pDoc, pRoot, "ID", "second"), 0);
  XML_ATTRIBUTE* pAttr = pRoot->pFirstAttr;
  ASSERT_NE(pAttr, nullptr);
  EXPECT_STREQ(pAttr->sName, "Id");
  EXPECT_STREQ(pAttr->sValue, "second");
  // The old value had 5 characters and the new one has 6, so a length left over from the first
  // call would be noticed.
  EXPECT_EQ(pAttr->ValueLen, 6);
  ASSERT_NE(pAttr->pNext, nullptr);
  EXPECT_STREQ(pAttr->pNext->sValue, "");
  // Three calls, but two attributes: the replacement added none.
  EXPECT_EQ(pAttr->pNext->pNext, nullptr);
  EXPECT_EQ(pAttr->pNext->pPrev, pAttr);
  EXPECT_EQ(XML_FindAttribute(pDoc, pRoot, "iD"), pAttr);
  // The whole name has to match; "I" is only the beginning of "Id".
  EXPECT_EQ(XML_FindAttribute(pDoc, pRoot, "I"), nullptr);
  EXPECT_EQ(XML_GetLastAttribute(pRoot), pAttr->pNext);
  EXPECT_EQ(XML_SetAttribute(pDoc, pRoot, "", "x"), XML_ERR_GENERAL);
  EXPECT_EQ(XML_SetAttribute(pDoc, pRoot, nullptr, "x"), XML_ERR_GENERAL);
  EXPECT_EQ(XML_SetAttribute(pDoc, nullptr, "a", "x"), XML_ERR_GENERAL);
  // The value is copied: the caller's buffer may change afterwards.
  char acValue[] = "copy";
  XML_SetAttribute(pDoc, pRoot, "c", acValue);
  acValue[0] = 'X';
  EXPECT_STREQ(XML_FindAttribute(pDoc, pRoot, "c")->sValue, "copy");
  XML_FreeDoc(pDoc);
}

TEST(XmlTree, AddChildAndSiblingWithReuse) {
  XML_DOC*     pDoc = XML_Create("r");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_ELEMENT* pA = XML_AddChild(pDoc, pRoot, "a");
  XML_ELEMENT* pB = XML_AddChild(pDoc, pRoot, "b");
  EXPECT_EQ(XML_AddChildEx(pDoc, pRoot, "B", 1), pB);  // reused, nothing added
  EXPECT_EQ(XML_GetLastChild(pRoot), pB);
  // With the last argument 0 a second b is added although one exists, so sibling names need not be
  // unique.
  XML_ELEMENT* pB2 = XML_AddChildEx(pDoc, pRoot, "b", 0);
  ASSERT_NE(pB2, nullptr);
  EXPECT_NE(pB2, pB);
  EXPECT_EQ(XML_GetLastChild(pRoot), pB2);
  // Siblings: reuse searches all siblings, the element itself included.
  EXPECT_EQ(XML_AddSiblingEx(pDoc, pB2, "a", 1), pA);
  EXPECT_EQ(XML_AddSiblingEx(pDoc, pA, "a", 1), pA);
  XML_ELEMENT* pC = XML_AddSibling(pDoc, pA, "c");  // appended after the last sibling
  EXPECT_EQ(pC->pPrev, pB2);
  // A sibling takes over the parent of the element it was added to, which keeps it reachable as
  // the last child of pRoot.
  EXPECT_EQ(pC->pParent, pRoot);
  EXPECT_EQ(XML_GetLastSibling(pA), pC);
  EXPECT_EQ(XML_GetLastSibling(pC), pC);
  // Navigation over the chain a, b, b, c.
  EXPECT_EQ(XML_GetFirstChild(pDoc, pRoot), pA);
  EXPECT_EQ(XML_GetNextSibling(pDoc, pA), pB);
  // The search passes over both b elements and ignores case.
  EXPECT_EQ(XML_FindElement(pDoc, pA, "C"), pC);
  EXPECT_EQ(XML_FindElement(pDoc, pC, "a"), nullptr);  // only the following siblings
  EXPECT_EQ(XML_GetFirstChild(pDoc, nullptr), nullptr);
  EXPECT_EQ(XML_GetLastChild(pA), nullptr);
  // Builders refuse bad arguments without effect.
  EXPECT_EQ(XML_AddChild(pDoc, pRoot, ""), nullptr);
  EXPECT_EQ(XML_AddChild(pDoc, nullptr, "x"), nullptr);
  EXPECT_EQ(XML_AddSibling(pDoc, pA, nullptr), nullptr);
  EXPECT_EQ(XML_AddChild(nullptr, pRoot, "x"), nullptr);
  // The last child is still c, so the refused calls above left nothing in the tree.
  EXPECT_EQ(XML_GetLastChild(pRoot), pC);
  XML_FreeDoc(pDoc);
}

// Unlike an attribute value, an element's text is kept as the caller's pointer. It must therefore
// stay valid and unchanged as long as the document uses it; the string literals here do.
TEST(XmlTree, SetElementTextFindsTheSiblingByName) {
  XML_DOC*     pDoc = XML_Create("r");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_ELEMENT* pA = XML_AddChild(pDoc, pRoot, "a");
  XML_ELEMENT* pB = XML_AddChild(pDoc, pRoot, "b");
  const char*  sText = "text of b";
  // The call returns the element that received the text, which need not be the one passed in: it
  // starts from a, but b is changed.
  EXPECT_EQ(XML_SetElementText(pDoc, pA, "B", sText), pB);  // from the first sibling on
  EXPECT_EQ(pB->sText, sText);                               // not copied
  // The length is stored without the terminator: "text of b" has 9 characters.
  EXPECT_EQ(pB->TextLen, 9);
  EXPECT_EQ(XML_SetElementText(pDoc, pB, "a", "x"), pA);     // also before the element
  EXPECT_EQ(XML_SetElementText(pDoc, pB, "z", "x"), nullptr);
  XML_FreeDoc(pDoc);
}

}  // namespace
