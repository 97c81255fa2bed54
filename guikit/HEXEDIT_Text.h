/*
 * HEXEDIT_Text: the hexadecimal texts of the data windows' commands (the
 * address box, the Go To dialog and the range dialog's fields). Plain
 * functions without Qt.
 *
 *   uint64_t Addr;
 *   if (HEXEDIT_ParseHexText(" 0x1A2B ", &Addr) == 0) { ... Addr is 0x1A2B }
 *
 * A text that does not parse is never half-converted: "10000000000000000"
 * (17 digits) or "12zz" give -1, not a wrapped or partial value.
 */
#ifndef HEXEDIT_TEXT_H
#define HEXEDIT_TEXT_H

#include <stdint.h>

/* Blanks around it, an optional "0x"/"0X", then at least one hexadecimal
 * digit and nothing else; the value must fit 64 bits (at most 16 digits
 * after leading zeros). 0 with *pValue set, or -1 with *pValue 0. */
int HEXEDIT_ParseHexText(const char* sText, uint64_t* pValue);

/* As HEXEDIT_ParseHexText, but the value counts as 0 when the text does not
 * parse (the range dialog's rule for its fields). */
uint64_t HEXEDIT_HexTextValue(const char* sText);

#endif
