/*
 * XML_TYPED: the typed attribute helpers and element lookups of Vistrel's
 * project file, over netbase's XML tree (XML.h). They fix the number
 * formats of the file: flags "1"/"0", doubles "%.17g", ints "%d", unsigned
 * "%u", hexadecimal "0x%X". Doubles go through the C library, which follows
 * LC_NUMERIC: the program keeps it at "C" (VIZ_SetNumericLocale).
 *
 *   XML_SetAttributeDouble(pDoc, pElem, "Scale", 0.1);          // "0.10000000000000001"
 *   XML_GetAttributeDouble(pDoc, XML_FindAttribute(pDoc, pElem, "Scale"), &d);
 */
#ifndef XML_TYPED_H
#define XML_TYPED_H

#include <stdint.h>

#include "XML.h"

/* Setters: XML_SetAttribute's result; -1 for a null document, element or name. */
int XML_SetAttributeBool(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, uint8_t Value);
int XML_SetAttributeDouble(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, double Value);
int XML_SetAttributeInt(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, int Value);
int XML_SetAttributeUInt(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, uint32_t Value);
int XML_SetAttributeHex(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName, uint32_t Value);

/* Getters: -1 for a null attribute or output.
 * Bool, UInt: a decimal number, or hexadecimal after "0x", that fits 32
 *   bits (trailing text allowed); Bool gives 1 for a number not 0. -1 with
 *   the output unchanged when the text holds no such number.
 * Int: the leading decimal number (blanks and a sign allowed) clamped to
 *   INT_MIN..INT_MAX, 0 when there is none; always 0.
 * Double: the C library's conversion (0 when there is no number; "nan",
 *   "inf" and overflows as it reads them); always 0. */
int XML_GetAttributeBool(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, uint8_t* pValue);
int XML_GetAttributeUInt(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, uint32_t* pValue);
int XML_GetAttributeInt(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, int* pValue);
int XML_GetAttributeDouble(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, double* pValue);

/* The parent's child of that name, else a new last child of that name. */
XML_ELEMENT* XML_GetOrAddChild(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sName);
/* The element's first child of that name; null when none or no children. */
XML_ELEMENT* XML_FindChild(XML_DOC* pDoc, XML_ELEMENT* pElement, const char* sName);
/* The first of the root element and its siblings with that name, or null. */
XML_ELEMENT* XML_FindTopElement(XML_DOC* pDoc, const char* sName);

#endif
