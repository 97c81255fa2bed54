/* GDBSRV_ProbeList: "-listprobes": the probes the library can reach, as an
 * XML list with CR LF lines on standard output (also in silent mode). The
 * attribute values come from the probes (product names, nicknames a user
 * set) and are escaped like every attribute the XML writer writes. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "GDBSRV.h"
#include "PROBE.h"
#include "UTIL.h"
#include "XML.h"

namespace {

constexpr uint32_t kFirstAsk = 50;

/* A text field of a library record, which need not be terminated. */
void _PutAttr(XML_OUT* pOut, const char* sName, const char* pField, uint32_t FieldSize) {
  XML_WriteRaw(pOut, " ", 1);
  XML_WriteRaw(pOut, sName, (uint32_t)std::strlen(sName));
  XML_WriteRaw(pOut, "=\"", 2);
  XML_WriteEscaped(pOut, pField, UTIL_StrNLen(pField, FieldSize), 1);
  XML_WriteRaw(pOut, "\"", 1);
}

}  // namespace

int GDBSRV_ListProbes(const char* sInterfaces) {
  static const struct { const char* sWord; uint32_t Mask; } aWord[] = {{"USB", 1}, {"IP", 2}, {"USB,IP", 3}};
  uint32_t Mask = 0;
  for (const auto& w : aWord) {
    if (sInterfaces != nullptr && UTIL_CompareNoCase(sInterfaces, w.sWord) == 0 &&
        std::strlen(sInterfaces) == std::strlen(w.sWord)) {
      Mask = w.Mask;
    }
  }
  if (Mask == 0) {
    return GDBSRV_LISTPROBES_BAD_WORD;
  }
  std::vector<ZELVO_EMU_CONNECT_INFO> aInfo(kFirstAsk);
  int n = VEZOREVI_EMU_GetList(Mask, aInfo.data(), kFirstAsk);
  if (n > (int)kFirstAsk) {
    try {
      aInfo.resize((size_t)n);
    } catch (...) {
      return GDBSRV_LISTPROBES_NO_MEMORY;
    }
    n = VEZOREVI_EMU_GetList(Mask, aInfo.data(), (uint32_t)n);
    if (n > (int)aInfo.size()) {
      n = (int)aInfo.size();  /* a probe came meanwhile: list those we have room for */
    }
  }
  if (n < 0) {
    n = 0;
  }
  XML_OUT Out = {};
  XML_WriteRaw(&Out, "<ProbeList>\r\n", 13);
  for (int i = 0; i < n; ++i) {
    const ZELVO_EMU_CONNECT_INFO& r = aInfo[(size_t)i];
    char ac[96];
    UTIL_Snprintf(ac, sizeof(ac), "  <ProbeInfo Name=\"Zelvo[%d]\" SerialNumber=\"%d\" Type=\"%s\"", i,
                  (int)r.SerialNumber, r.Connection == 1 ? "USB" : "IP");
    XML_WriteRaw(&Out, ac, (uint32_t)std::strlen(ac));
    _PutAttr(&Out, "ProductName", r.acProduct, sizeof(r.acProduct));
    _PutAttr(&Out, "NickName", r.acNickName, sizeof(r.acNickName));
    XML_WriteRaw(&Out, " />\r\n", 5);
  }
  XML_WriteRaw(&Out, "</ProbeList>\r\n", 14);
  if (Out.Error == 0) {
    std::fwrite(Out.pText, 1, Out.Len, stdout);
    std::fflush(stdout);
  }
  std::free(Out.pText);
  return Out.Error == 0 ? n : GDBSRV_LISTPROBES_NO_MEMORY;
}
