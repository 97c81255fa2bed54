/* REGTAB_TargetXML: the target.xml text: a fixed header (XML declaration,
 * document type, comment block; every line ended by CR LF) and the
 * builder's document without its own declaration. The text is served as
 * binary qXfer data, so the header holds none of the characters that the
 * remote protocol escapes ("#", "$", "*", "}"). */
#include <cstring>

#include "OUT.h"
#include "REGTAB.h"
#include "SYS_MEM.h"

namespace {

const char _acHeader[] =
    "<?xml version=\"1.0\"?>\r\n"
    "<!DOCTYPE feature SYSTEM \"gdb-target.dtd\">\r\n"
    "<!--\r\n"
    "  Target description of the connected core, written by the Kovren\r\n"
    "  Zelvo GDB Server. Register numbers follow the order of the registers\r\n"
    "  in this document. This description may be copied and changed freely.\r\n"
    "-->\r\n";

constexpr uint32_t kFirstSize = 0x100000;  /* 1 MB, doubled while too small */

}  // namespace

int REGTAB_BuildTargetXML(REGTAB* pTable, XML_DOC* pDoc) {
  const uint32_t HeaderLen = (uint32_t)sizeof(_acHeader) - 1;
  for (uint32_t Size = kFirstSize; Size != 0; Size <<= 1) {
    char* sText = static_cast<char*>(SYS_MEM_Alloc(Size, "target.xml"));
    if (sText == nullptr) {
      return -1;
    }
    std::memcpy(sText, _acHeader, HeaderLen);
    int r = XML_Write(pDoc, sText + HeaderLen, Size - HeaderLen - 1, XML_WRITE_NO_DECLARATION);
    if (r >= 0) {
      sText[HeaderLen + (uint32_t)r] = '\0';
      pTable->sTargetXML = sText;
      return (int)(HeaderLen + (uint32_t)r);
    }
    SYS_MEM_Free(sText);
    if (r != -2) {
      OUT_Error("Internal error: Failed to build the target description (XML writer result %d).", r);
      return r;
    }
  }
  OUT_Error("Internal error: Failed to build the target description (text too long).");
  return -2;
}
