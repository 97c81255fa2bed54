/* SVF_Pio: PIOMAP (the columns of parallel vectors, once per file) and PIO
 * (one vector). Both are checked whole and then only warned about: no
 * parallel pins are driven. */
#include "SVF_Internal.h"

#include <string.h>

#include "UTIL.h"

namespace {
bool _IsDigit(char c) { return c >= '0' && c <= '9'; }
}

// Columns are collected in local tables and stored only after the whole command has passed its
// checks, so a rejected PIOMAP leaves the stored column count at 0.
void SVF_HandlePIOMAP(void) {
  SVF_Log("Handling PIOMAP");
  // A stored column count other than 0 doubles as the mark that PIOMAP was already used;
  // SVF_ResetState sets it back to 0.
  if (SVF_GetPioColumns() != 0) {
    SVF_SyntaxError("Only one \"PIOMAP\" command is allowed per file !");
    return;
  }
  if (SVF_ExpectChar('(') != 0) {
    return;
  }
  SVF_SkipWhite();
  // The first character inside the bracket fixes the form of the whole list: "(1 A 2 B)" is
  // numbered, "(IN A OUT B)" gives directions.
  bool Numbered = _IsDigit(SVF_Peek());
  static int aDirection[SVF_MAX_PIO_COLUMNS];
  static char aName[SVF_MAX_PIO_COLUMNS][SVF_MAX_COLUMN_NAME + 1];
  int n = 0;
  for (;;) {
    SVF_SkipWhite();
    if (SVF_Failed()) {
      return;
    }
    if (SVF_Peek() == ')') {
      break;
    }
    // Tested after the ')' check and before anything is written to slot n, so a list of exactly
    // SVF_MAX_PIO_COLUMNS columns still passes.
    if (n == SVF_MAX_PIO_COLUMNS) {
      SVF_SyntaxError("Too many vector columns in command \"PIOMAP\" !");
      return;
    }
    // Numbered columns carry no direction and stay INOUT, which SVF_HandlePIO accepts with both
    // drive and detect characters.
    int Direction = SVF_PIO_INOUT;
    if (Numbered) {
      uint32_t Number = 0;
      if (SVF_ReadInteger(&Number) != 0) {
        return;
      }
      // n counts from 0 and the file's numbers from 1. In "(1 A 3 B)" the second column has n = 1,
      // so 2 is expected and 3 is refused.
      if (Number != (uint32_t)n + 1) {
        SVF_SyntaxError("The column numbers must be successive !");
        return;
      }
    } else if (SVF_MatchWord("INOUT")) {
      Direction = SVF_PIO_INOUT;
    } else if (SVF_MatchWord("IN")) {
      Direction = SVF_PIO_IN;
    } else if (SVF_MatchWord("OUT")) {
      Direction = SVF_PIO_OUT;
    } else {
      SVF_SyntaxError("Invalid column direction identifier !");
      return;
    }
    int TooLong = 0;
    if (SVF_ReadIdentifier(aName[n], sizeof(aName[n]), &TooLong) != 0) {
      return;
    }
    if (TooLong) {
      SVF_SyntaxError("Column name is too long for buffer !");
      return;
    }
    aDirection[n++] = Direction;
  }
  // A stored count of 0 would look to both handlers as if no PIOMAP had been given.
  if (n == 0) {
    SVF_SyntaxError("Expected at least one vector column !");
    return;
  }
  if (SVF_ExpectChar(')') != 0 || SVF_ExpectChar(';') != 0 || SVF_Failed()) {
    return;
  }
  // The columns are kept in spite of the warning, because SVF_HandlePIO checks its vectors against
  // their number and directions.
  SVF_SetPioColumns(n, aDirection, aName);
  SVF_Warning("Command \"PIOMAP\" is not supported in this software version !");
}

void SVF_HandlePIO(void) {
  SVF_Log("Handling PIO");
  if (SVF_GetPioColumns() == 0) {
    SVF_SyntaxError("The \"PIOMAP\" command must be used before using \"PIO\" statement !");
    return;
  }
  if (SVF_ExpectChar('(') != 0) {
    return;
  }
  char acVector[SVF_MAX_PIO_COLUMNS + 1];
  int TooLong = 0;
  if (SVF_ReadIdentifier(acVector, sizeof(acVector), &TooLong) != 0) {
    return;
  }
  if (TooLong) {
    SVF_SyntaxError("Vector string is too long for buffer !");
    return;
  }
  int Len = (int)strlen(acVector);
  if (Len == 0) {
    SVF_SyntaxError("Missing vector string for command \"PIO\" !");
    return;
  }
  // Character i belongs to column i. The equal length also keeps the index passed to
  // SVF_GetPioDirection below within the stored columns, as that function does no range check.
  if (Len != SVF_GetPioColumns()) {
    SVF_SyntaxError("Length of vector string must be equal to the number\nof logical names previously specified !");
    return;
  }
  for (int i = 0; i < Len; ++i) {
    char c = (char)UTIL_ToUpper((unsigned char)acVector[i]);
    // H, L and Z drive a column, D, U and X detect on it. With columns IN and OUT, "HD" passes,
    // while "DH" fails at column #1.
    if (c == 'H' || c == 'L' || c == 'Z') {
      if (SVF_GetPioDirection(i) == SVF_PIO_OUT) {
        SVF_SyntaxError("Vector column #%d is defined as output and can not be used with a drive state !", i + 1);
        return;
      }
    } else if (c == 'D' || c == 'U' || c == 'X') {
      if (SVF_GetPioDirection(i) == SVF_PIO_IN) {
        SVF_SyntaxError("Vector column #%d is defined as input and can not be used with a detect state !", i + 1);
        return;
      }
    } else {
      SVF_SyntaxError("Character '%c' is not allowed in vector string !", acVector[i]);
      return;
    }
  }
  if (SVF_ExpectChar(')') != 0 || SVF_ExpectChar(';') != 0 || SVF_Failed()) {
    return;
  }
  SVF_Warning("Command \"PIO\" is not supported in this software version !");
}
