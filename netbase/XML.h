/*
 * XML: a small document model for programs that produce XML. A tree of
 * elements with attributes and texts whose memory all comes from the
 * document's block pool (OTALLOC.h) and is released at once by
 * XML_FreeDoc; navigation helpers; a writer that turns the tree into
 * indented text; and a parser that reads a file into a tree. Names are compared ignoring ASCII case.
 *
 *   XML_DOC* pDoc = XML_Create("target");
 *   XML_SetAttribute(pDoc, XML_AddChild(pDoc, XML_GetRootElement(pDoc), "feature"), "name", "core");
 *   n = XML_Write(pDoc, acBuf, sizeof(acBuf) - 1, 0);  ...  XML_FreeDoc(pDoc);
 *
 * Names and attribute values are copied into the pool; element texts are
 * not (they must live until the document was written). The writer escapes
 * '&' (unless it starts one of the five predefined entities or a character
 * reference to a character XML allows, which are kept), '<', '>' and '"' in
 * attribute values and '&', '<' and the '>' of "]]>" in texts, and writes
 * tab, LF and CR of attribute values, CR of texts, DEL and the C1 controls
 * as character references; a value or text holding another control
 * character or bytes that are no UTF-8 fails the write (XML_ERR_BAD_TEXT),
 * so outside text never breaks the document. Names are written as given.
 * A document belongs to one thread at a time.
 */
#ifndef XML_H
#define XML_H

#include <stdint.h>

#include "OTALLOC.h"

#ifdef __cplusplus
extern "C" {
#endif

#define XML_ERR_GENERAL  (-1)  /* null document, element, name or buffer; out of pool memory */
#define XML_ERR_NO_ROOM  (-2)  /* XML_Write: the buffer is too small (its first bytes are stored) */
#define XML_ERR_TOO_LONG (-3)  /* the text would exceed XML_MAX_TEXT, or memory ran out */
#define XML_ERR_BAD_TEXT (-4)  /* XML_Write: a value or text holds what no XML 1.0 document can hold */

typedef struct XML_ATTRIBUTE {
  const char*           sName;      /* name (in the pool) */
  const char*           sValue;     /* value (in the pool) */
  int32_t               NameLen;    /* length of the name */
  int32_t               ValueLen;   /* length of the value */
  struct XML_ATTRIBUTE* pPrev;      /* previous attribute, null for the first */
  struct XML_ATTRIBUTE* pNext;      /* next attribute, null for the last */
} XML_ATTRIBUTE;

typedef struct XML_ELEMENT {
  const char*         sName;        /* name (in the pool) */
  int32_t             NameLen;      /* length of the name */
  const char*         sText;        /* text (the caller's memory), or null */
  int32_t             TextLen;      /* length of the text */
  XML_ATTRIBUTE*      pFirstAttr;   /* first attribute, or null */
  struct XML_ELEMENT* pParent;      /* parent, null for the root */
  struct XML_ELEMENT* pPrev;        /* previous sibling, or null */
  struct XML_ELEMENT* pNext;        /* next sibling, or null */
  struct XML_ELEMENT* pFirstChild;  /* first child, or null */
} XML_ELEMENT;

typedef struct XML_DOC {
  XML_ELEMENT* pRoot;     /* root element */
  int32_t      Reserved;  /* always 0 */
  OTALLOC*     pPool;     /* pool holding the document and everything in it */
} XML_DOC;

/* Output of a running write: the text collected so far. */
typedef struct XML_OUT {
  char*    pText;     /* collected text (heap), not terminated */
  uint32_t Len;       /* characters collected */
  uint32_t Capacity;  /* bytes allocated */
  int32_t  Error;     /* 0, XML_ERR_TOO_LONG once the text would exceed XML_MAX_TEXT or memory ran out,
                         XML_ERR_BAD_TEXT for a value or text no XML document can hold */
  int32_t  Depth;     /* nesting depth of the element being written */
} XML_OUT;

#define XML_MAX_TEXT 0xFFFFFu          /* longest document text the writer produces */
#define XML_WRITE_NO_DECLARATION 1u    /* XML_Write option: omit the <?xml ... ?> line */

/* A document whose root has the name (copied); null for a null or empty
 * name or when out of memory. */
XML_DOC*     XML_Create(const char* sRootName);
int          XML_FreeDoc(XML_DOC* pDoc);  /* frees the pool and with it the document (null allowed); 0 */

/* Builders: null (or XML_ERR_GENERAL) for a null document or element or a null/empty
 * name, and when the pool is out of memory (nothing linked then). */
/* With Reuse set, an existing child of that name; else a new last child. */
XML_ELEMENT* XML_AddChildEx(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName, int Reuse);
XML_ELEMENT* XML_AddChild(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName);
/* With Reuse set, a sibling of that name (the element itself included); else
 * a new element behind the last sibling, with the same parent. */
XML_ELEMENT* XML_AddSiblingEx(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, int Reuse);
XML_ELEMENT* XML_AddSibling(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName);
/* Replaces the value of the attribute of that name or appends a new one
 * (a null value is the empty text): 0, or XML_ERR_GENERAL. */
int          XML_SetAttribute(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, const char* sValue);
/* Sets the text of the element of that name among the element's siblings
 * (from the first one on): that element, or null when there is none. */
XML_ELEMENT* XML_SetElementText(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, const char* sText);

/* Navigation (null arguments give null). */
XML_ATTRIBUTE* XML_FindAttribute(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName);
/* First element of that name among the element and its following siblings. */
XML_ELEMENT*   XML_FindElement(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName);
XML_ELEMENT*   XML_GetRootElement(XML_DOC* pDoc);
XML_ELEMENT*   XML_GetFirstChild(XML_DOC* pDoc, XML_ELEMENT* pElement);
XML_ELEMENT*   XML_GetNextSibling(XML_DOC* pDoc, XML_ELEMENT* pElement);
XML_ELEMENT*   XML_GetLastChild(XML_ELEMENT* pElement);
XML_ELEMENT*   XML_GetLastSibling(XML_ELEMENT* pElement);  /* the element itself when it is the last */
XML_ATTRIBUTE* XML_GetLastAttribute(XML_ELEMENT* pElement);
/* Copies the name (bounded, terminated) and returns the name length;
 * XML_ERR_GENERAL for a null buffer or element. */
int            XML_GetTagName(XML_DOC* pDoc, XML_ELEMENT* pElement, char* sBuffer, uint32_t BufferSize);

/* Reading (XML_Parse.cpp): the file read whole and parsed into a new
 * document (its own pool): elements with attributes, comments, an XML
 * declaration (version 1.x, encoding UTF-8, standalone yes) and DOCTYPE
 * lines, keywords and end tags compared ignoring case, values in double
 * quotes kept as written, no element text. Every element and attribute is
 * linked both ways (pPrev included); the root is the first element, further
 * top-level elements are its siblings; elements still open at the end of
 * the text are kept. A NUL byte ends the text. Null when the file cannot
 * be read, is empty, holds a syntax error, nests deeper than 100 levels
 * below the top or has no element (everything freed then). */
XML_DOC*       XML_ParseFile(const char* sPath);
/* Copies the value (at most BufferSize - 1 characters, terminated) and
 * returns its full length; -1 for a null attribute or buffer. */
int            XML_GetAttrValue(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, char* sBuffer, uint32_t BufferSize);
/* Decodes character references in place: "&amp;", "&lt;", "&gt;", "&quot;",
 * "&apos;" and numeric ones ("&#38;", "&#x26;"; as UTF-8) become their
 * characters; any other reference, and numbers that name no character,
 * stay as written. Returns the new length (0 for null). */
uint32_t       XML_DecodeEntities(char* sText);
/* Walks an element's attributes: with pAttr null the element's first
 * attribute, else the one after pAttr; null when there is none. The name of
 * the result is copied into sName (bounded) when given. */
XML_ATTRIBUTE* XML_GetNextAttribute(XML_DOC* pDoc, const XML_ELEMENT* pElement, const XML_ATTRIBUTE* pAttr,
                                    char* sName, uint32_t NameSize);

/* Writes the document into sBuffer (not terminated): the number of
 * characters stored; XML_ERR_NO_ROOM when the buffer is too small (the first
 * BufferSize characters are stored); XML_ERR_GENERAL for a null buffer or
 * document; XML_ERR_TOO_LONG when the text would exceed XML_MAX_TEXT
 * characters or memory ran out, XML_ERR_BAD_TEXT when a value or text holds
 * what no XML document can hold (nothing stored in both cases). */
int XML_Write(XML_DOC* pDoc, char* sBuffer, uint32_t BufferSize, uint32_t Options);
/* Writer steps on a running output (pOut->Error tells about failures). */
void XML_WriteElements(XML_OUT* pOut, const XML_ELEMENT* pElement);   /* the element and its following siblings */
void XML_WriteAttributes(XML_OUT* pOut, const XML_ATTRIBUTE* pAttr);  /* the attribute and those after it */
void XML_WriteIndent(XML_OUT* pOut, int32_t Depth);                    /* two blanks per level */
/* NumBytes of text as they are. */
void XML_WriteRaw(XML_OUT* pOut, const char* sText, uint32_t NumBytes);
/* NumBytes of a value with '&' (unless it starts a reference) and '<' as
 * references; InAttribute also '>' and '"': the escaping of every value
 * and text the writer writes, for programs that write XML of their own. */
void XML_WriteEscaped(XML_OUT* pOut, const char* sText, uint32_t NumBytes, int InAttribute);

#ifdef __cplusplus
}
#endif

#endif
