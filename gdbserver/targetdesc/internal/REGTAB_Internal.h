/* REGTAB_Internal: helpers shared by the files of the register table. */
#ifndef REGTAB_INTERNAL_H
#define REGTAB_INTERNAL_H

#include <stdint.h>

#include "REGTAB.h"
#include "XML.h"

/* A heap copy of s (its length plus one byte) tagged sTag; null when the heap
 * is out (the heap has told the user). */
char* REGTAB_CopyText(const char* s, const char* sTag);

/* A new target document: root "target" with version "1.0" and the
 * "architecture" child with sArchitecture (none when null). */
XML_DOC* REGTAB_NewDocument(const char* sArchitecture);
/* A builder's last steps: serialises the document into the table, frees it
 * and sets the g-register count. */
void REGTAB_FinishDocument(REGTAB* pTable, XML_DOC* pDoc, uint32_t NumGRegs);

/* Registers pName<First>..pName<First+Count-1> of one bitsize, type and
 * group with probe indexes ProbeFirst + n * ProbeStep and no RTOS number. */
void REGTAB_AddNumbered(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, REGTAB_ACCESS_FUNC* pfAccess,
                        const char* sPrefix, uint32_t First, uint32_t Count, uint32_t ProbeFirst, uint32_t ProbeStep,
                        const char* sBitSize, const char* sType, const char* sGroup);

/* A banked mode register: name, probe index and alias (null: none). */
struct REGTAB_MODE_REG {
  const char* sName;
  uint32_t    ProbeIndex;
  const char* sAlias;
};
/* The banked registers as 32-bit "uint32" registers of group "mode"
 * without RTOS number; with Aliases each alias right after its register. */
void REGTAB_AddModeRegs(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pFeature, const REGTAB_MODE_REG* paReg,
                        uint32_t NumRegs, bool Aliases);

/* GDB's ARM core feature "org.gnu.gdb.arm.core" of the Cortex-A/R and the
 * AArch32 sets: r0-r12 ("r%u"), sp, lr, pc and cpsr (regnum 25) at the
 * probe indexes aProbe[0..16]; with RTOS the RTOS numbers 0-16. */
void REGTAB_AddARMCore(REGTAB* pTable, XML_DOC* pDoc, XML_ELEMENT* pRoot, const uint32_t (&aProbe)[17], bool RTOS);

#endif
