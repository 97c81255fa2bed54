/* REGTAB_Xtensa: the register set of the Xtensa LX cores (family 22). One
 * fixed set, whatever the core's configuration implements, in one feature
 * of our own naming; GDB numbers map onto probe registers by runs, and the
 * "g" packet carries nothing (registers go one at a time with "p"/"P"). */
#include "REGTAB_Internal.h"
#include "UTIL.h"

namespace {

/* A run of registers named <prefix><n>: GDB numbers from GDBFirst (written
 * on its first register only), probe registers from ProbeFirst. */
struct RUN {
  const char* sPrefix;
  uint32_t    Count;
  uint32_t    GDBFirst;
  uint32_t    ProbeFirst;
  bool        WriteRegNum;
};

const RUN _aRun[] = {
    {"a", 16, 0, 1, false},
    {"pc", 1, 32, 0, true},
    {"ar", 64, 256, 17, true},
    {"s", 256, 512, 353, true},
    {"u", 256, 768, 97, true},
};

}  // namespace

int REGTAB_BuildXtensa(REGTAB* pTable, uint32_t CoreId) {
  (void)CoreId;
  XML_DOC* pDoc = REGTAB_NewDocument(nullptr);
  XML_ELEMENT* pF = REGTAB_AddFeature(pTable, pDoc, XML_GetRootElement(pDoc), "com.kovren.xtensa-lx.cpu");
  for (const RUN& r : _aRun) {
    for (uint32_t n = 0; n < r.Count; ++n) {
      char acName[16];
      char acRegNum[16];
      if (r.Count == 1) {
        UTIL_Snprintf(acName, sizeof(acName), "%s", r.sPrefix);
      } else {
        UTIL_Snprintf(acName, sizeof(acName), "%s%u", r.sPrefix, (unsigned)n);
      }
      UTIL_Snprintf(acRegNum, sizeof(acRegNum), "%u", (unsigned)r.GDBFirst);
      bool First = n == 0 && r.WriteRegNum;
      REGTAB_AddReg(pTable, pDoc, pF, nullptr, r.ProbeFirst + n, REGTAB_NO_RTOS_REG,
                    r.ProbeFirst == 0 ? REGTAB_FLAG_PC : 0, acName, "32", nullptr, First ? acRegNum : nullptr,
                    nullptr);
    }
  }
  REGTAB_FinishDocument(pTable, pDoc, 0);
  return 0;
}
