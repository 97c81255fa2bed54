/* LITE_Interfaces: the interface table of the windows and the address rule. */
#include "LITE.h"

#include <string.h>

#include "PARSE.h"
#include "UTIL.h"

namespace {

struct INTERFACE_ROW {
  const char* sName;
  int32_t     Number;
};

// The settings file stores the row, not the number, so reordering rows would change what saved
// files mean. LITE_IF_ROW_SWD must also keep pointing at "SWD" (row 2, number 1).
const INTERFACE_ROW _aInterface[LITE_NUM_INTERFACES] = {
    {"JTAG", 0}, {"cJTAG", 7}, {"SWD", 1}, {"FINE", 3}, {"ICSP", 4},
};

}  // namespace

const char* LITE_GetInterfaceName(int32_t Row) {
  return Row >= 0 && Row < LITE_NUM_INTERFACES ? _aInterface[Row].sName : NULL;
}

int32_t LITE_GetInterfaceNumber(int32_t Row) {
  return Row >= 0 && Row < LITE_NUM_INTERFACES ? _aInterface[Row].Number : -1;
}

int LITE_ParseProgAddr(const char* sText, uint32_t* pAddr) {
  uint32_t Addr = 0;
  int      NumDigits = 0;
  int      v;

  if (sText == NULL || pAddr == NULL) {
    return -1;
  }
  // The second character is looked at only after a '0', so an empty text is not read past its end.
  // "0x" alone is refused below for having no digits.
  if (sText[0] == '0' && (sText[1] == 'x' || sText[1] == 'X')) {
    sText += 2;
  }
  for (; *sText != 0; ++sText) {
    v = PARSE_HexDigitValue((unsigned char)*sText);
    // Leading zeros count too: "000000001" is refused. Eight digits fill 32 bits, so the shift
    // loses none.
    if (v < 0 || ++NumDigits > 8) {
      return -1;
    }
    Addr = (Addr << 4) | (uint32_t)v;
  }
  if (NumDigits == 0) {
    return -1;
  }
  *pAddr = Addr;
  return 0;
}

const char* LITE_GetExtension(const char* sPath) {
  const char* pDot = sPath != NULL ? strrchr(sPath, '.') : NULL;
  // A dot in a folder name does not count: "a.b/file" gives "".
  if (pDot == NULL || strchr(pDot, '/') != NULL) {
    return "";
  }
  return pDot;
}

int LITE_HasExtension(const char* sPath, const char* sExt) {
  const char* sOwn = LITE_GetExtension(sPath);
  size_t      Len = strlen(sExt);
  return strlen(sOwn) == Len && UTIL_CompareNoCaseN(sOwn, sExt, (uint32_t)Len) == 0 ? 1 : 0;
}

int LITE_IsBinFile(const char* sPath) {
  return LITE_HasExtension(sPath, ".bin");
}
