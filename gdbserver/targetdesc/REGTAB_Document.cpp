/* REGTAB_Document: the steps every register-set builder shares: the
 * document's root and architecture, runs of numbered registers, banked
 * mode registers, and the serialisation at the end. */
#include "PRINTF.h"
#include "REGTAB_Internal.h"

// Creates a description document, appends runs of registers to it and finally turns it into the
// table's target XML. A builder calls REGTAB_NewDocument first, adds its features and registers,
// and ends with REGTAB_FinishDocument, which frees the document, so no element pointer may be used
// after that.
XML_DOC* REGTAB_NewDocument(const char* sArchitecture) {
  XML_DOC* pDoc = XML_Create("target");
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  XML_SetAttribute(pDoc, pRoot, "version", "1.0");
  if (sArchitecture != nullptr) {
    XML_SetElementText(pDoc, XML_AddChild(pDoc, pRoot, "architecture"), "architecture", sArchitecture);
  }
  return pDoc;
}

void REGTAB_FinishDocument(REGTAB* pTable, XML_DOC* pDoc, uint32_t NumGRegs) {
  REGTAB_BuildTargetXML(pTable, pDoc);
  XML_FreeDoc(pDoc);
  REGTAB_SetNumGRegs(pTable, NumGRegs);
}

// First affects only the names, ProbeFirst and ProbeStep only the probe indexes: prefix "d", Count
// 16, ProbeFirst 40 and step 2 give d0 at 40 and d15 at 70. A step of 0 gives all registers the
// same index.
void REGTAB_AddNumbered(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, REGTAB_ACCESS_FUNC* pfAccess,
                        const char* sPrefix, uint32_t First, uint32_t Count, uint32_t ProbeFirst, uint32_t ProbeStep,
                        const char* sBitSize, const char* sType, const char* sGroup) {
  for (uint32_t n = 0; n < Count; ++n) {
    char acName[32];
    PRINTF_Snprintf(acName, sizeof(acName), "%s%u", sPrefix, First + n);
    REGTAB_AddReg(pTable, pDoc, pFeature, pfAccess, ProbeFirst + n * ProbeStep, REGTAB_NO_RTOS_REG, 0, acName,
                  sBitSize, sType, nullptr, sGroup);
  }
}

void REGTAB_AddModeRegs(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, const REGTAB_MODE_REG* paReg,
                        uint32_t NumRegs, bool Aliases) {
  for (uint32_t i = 0; i < NumRegs; ++i) {
    const REGTAB_MODE_REG& b = paReg[i];
    REGTAB_AddReg(pTable, pDoc, pFeature, nullptr, b.ProbeIndex, REGTAB_NO_RTOS_REG, 0, b.sName, "32", "uint32",
                  nullptr, "mode");
    // A null sAlias marks a register without a second name.
    if (Aliases && b.sAlias != nullptr) {
      REGTAB_AddAlias(pTable, b.sName, b.sAlias);
    }
  }
}
