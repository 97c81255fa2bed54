/*
 * Writing the project file: the document of the record and the selected
 * symbols, serialised into a growing buffer and written through a safe
 * save (a temporary beside the file, renamed over it), so a failed write
 * leaves the old file as it was.
 */
#include "VIZ_APP.h"
#include "VIZ_GUI.h"
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECTFILE.h"
#include "VIZ_SELECTION.h"
#include "VIZ_SYMBOLS.h"
#include "XML_TYPED.h"

#include "SAFESAVE.h"
#include "SYS_MEM.h"

namespace {

// SWD is also the fallback, so an unknown interface number is still written as a valid name.
const char* _InterfaceText(uint32_t If) {
  switch (If) {
    case VIZ_IF_JTAG:  return "JTAG";
    case VIZ_IF_FINE:  return "FINE";
    case VIZ_IF_CJTAG: return "cJTAG";
    default:           return "SWD";
  }
}

// Adds Parent/sName with a Name attribute; skipped for an empty text when Optional.
int _NamedFile(XML_DOC* pDoc, XML_ELEMENT* pParent, const char* sElement, const char* sName, int Optional) {
  // Leaving the element out counts as success. With Optional 0, as for the ELF file, the element
  // is written even with an empty name.
  if (Optional && sName[0] == 0) return 0;
  XML_ELEMENT* p = XML_AddChild(pDoc, pParent, sElement);
  return p != nullptr && XML_SetAttribute(pDoc, p, "Name", sName) >= 0 ? 0 : -1;
}

// Adds the connection settings under the configuration. Each failed attribute sets r and the rest
// are still tried; a partly filled element does no harm, because PROJ_BuildDocument discards the
// whole document on -1.
int _Zelvo(XML_DOC* pDoc, XML_ELEMENT* pConfig, const VIZ_SETTINGS& s) {
  XML_ELEMENT* pZ = XML_AddChild(pDoc, pConfig, "Zelvo");
  XML_ELEMENT* p = pZ != nullptr ? XML_AddChild(pDoc, pZ, "Options") : nullptr;
  if (p == nullptr) return -1;
  int r = 0;
  // An existing session overrides the stored connection type. The flag has no attribute of its
  // own, so Connection is what carries it in the file.
  r |= XML_SetAttributeUInt(pDoc, p, "Connection", s.IsExistingSession ? VIZ_CONN_EXISTING : s.Connection) < 0;
  r |= XML_SetAttributeBool(pDoc, p, "IsQuorlSession", s.IsQuorlSession) < 0;
  r |= XML_SetAttributeBool(pDoc, p, "IsQuorlWithTimeStamp", s.IsQuorlWithTimeStamp) < 0;
  r |= XML_SetAttributeBool(pDoc, p, "IsQuorlPlus", s.IsQuorlPlus) < 0;
  r |= XML_SetAttributeUInt(pDoc, p, "SamplingPeriod", s.SamplingPeriod) < 0;
  r |= XML_SetAttributeUInt(pDoc, p, "SerialNo", s.SerialNo) < 0;
  // Written as a signed number, so a 32-bit value with all bits set goes out as -1.
  r |= XML_SetAttributeInt(pDoc, p, "JTAG_IRPre", (int)s.JTAG_IRPre) < 0;
  r |= XML_SetAttributeInt(pDoc, p, "JTAG_DRPre", (int)s.JTAG_DRPre) < 0;
  r |= XML_SetAttribute(pDoc, p, "IP", s.acIP) < 0;
  r |= XML_SetAttribute(pDoc, p, "TargetDevice", s.acTargetDevice) < 0;
  r |= XML_SetAttribute(pDoc, p, "Nickname", s.acNickname) < 0;
  r |= XML_SetAttributeInt(pDoc, p, "InterfaceSpeed", (int)s.InterfaceSpeed) < 0;
  r |= XML_SetAttribute(pDoc, p, "TargetInterface", _InterfaceText(s.TargetInterface)) < 0;
  return r ? -1 : 0;
}

// Writes one selected node with its identity, display settings and sampled statistics. The caller
// must keep the node from changing meanwhile; PROJ_Save does so with the GUI lock.
int _Symbol(XML_DOC* pDoc, XML_ELEMENT* pList, const VIZ_NODE* n) {
  // A node without a colour fails the whole document, not just its own entry, so colours have to
  // be assigned before a save.
  if (n->GraphColor == 0) return -1;  // every selected symbol has a colour by now
  XML_ELEMENT* pS = XML_AddChild(pDoc, pList, "Symbol");
  XML_ELEMENT* p = pS != nullptr ? XML_AddChild(pDoc, pS, "Options") : nullptr;
  if (p == nullptr) return -1;
  int r = 0;
  r |= XML_SetAttribute(pDoc, p, "Name", n->Name) < 0;
  r |= XML_SetAttributeHex(pDoc, p, "Address", n->Address) < 0;
  r |= XML_SetAttribute(pDoc, p, "Type", n->Type) < 0;
  r |= XML_SetAttributeUInt(pDoc, p, "TypeID", (uint32_t)n->TypeID) < 0;
  r |= XML_SetAttributeUInt(pDoc, p, "Size", n->Size) < 0;
  // The colour is split from 0xRRGGBB: 0xFF8000 gives red 255, green 128 and blue 0. The masks
  // drop whatever lies above bit 23.
  r |= XML_SetAttributeInt(pDoc, p, "GraphColorRed", (int)((n->GraphColor >> 16) & 0xFF)) < 0;
  r |= XML_SetAttributeInt(pDoc, p, "GraphColorGreen", (int)((n->GraphColor >> 8) & 0xFF)) < 0;
  r |= XML_SetAttributeInt(pDoc, p, "GraphColorBlue", (int)(n->GraphColor & 0xFF)) < 0;
  r |= XML_SetAttributeDouble(pDoc, p, "YMinSampled", n->YMinSampled) < 0;
  r |= XML_SetAttributeDouble(pDoc, p, "YMaxSampled", n->YMaxSampled) < 0;
  r |= XML_SetAttributeDouble(pDoc, p, "YAvgSampled", n->YAvgSampled) < 0;
  r |= XML_SetAttributeUInt(pDoc, p, "Offset", n->Offset) < 0;
  r |= XML_SetAttributeBool(pDoc, p, "ShowInGraph", n->ShowInGraph) < 0;
  r |= XML_SetAttributeDouble(pDoc, p, "YOffset", n->YOffset) < 0;
  r |= XML_SetAttributeBool(pDoc, p, "IsAutoConfig", n->IsAutoConfig) < 0;
  r |= XML_SetAttributeUInt(pDoc, p, "YResolution", n->YResolution) < 0;
  r |= XML_SetAttributeDouble(pDoc, p, "MaxValue", n->MaxValue) < 0;
  r |= XML_SetAttribute(pDoc, p, "File", n->File) < 0;
  r |= XML_SetAttributeUInt(pDoc, p, "DrawStyle", n->DrawStyle) < 0;
  // A node without a parent path falls back to its plain name, so the attribute is present either
  // way.
  r |= XML_SetAttribute(pDoc, p, "NameWithParents", n->NameWithParents != nullptr ? n->NameWithParents : n->Name) < 0;
  if (n->TypeID == VIZ_TYPE_BITFIELD) {
    // Without these a bit-field read back from the file samples nothing.
    r |= XML_SetAttributeUInt(pDoc, p, "BitSize", n->BitSize) < 0;
    r |= XML_SetAttributeUInt(pDoc, p, "BitOffset", n->BitOffset) < 0;
  }
  return r ? -1 : 0;
}

}  // namespace

// Builds the whole document from a copy of the record and the live selection list. The caller owns
// the result and frees it with XML_FreeDoc; null means that some part failed and nothing is left
// to free.
XML_DOC* PROJ_BuildDocument(const VIZ_PROJECT* pProject, const VIZ_SEL_ITEM* pSelected) {
  if (pProject == nullptr) return nullptr;
  XML_DOC* pDoc = XML_Create("VistrelProject");
  // Each step runs only when the one before it worked, so a non-null pConfig proves that the root,
  // the version and the project elements exist too.
  XML_ELEMENT* pRoot = pDoc != nullptr ? XML_GetRootElement(pDoc) : nullptr;
  XML_ELEMENT* pVer = pRoot != nullptr ? XML_AddChild(pDoc, pRoot, "FileVersion") : nullptr;
  XML_ELEMENT* pProj = pVer != nullptr ? XML_AddChild(pDoc, pRoot, "Project") : nullptr;
  XML_ELEMENT* pConfig = pProj != nullptr ? XML_AddChild(pDoc, pProj, "Configuration") : nullptr;
  int r = pConfig == nullptr;
  const VIZ_SETTINGS& s = pProject->Settings;
  if (!r) {
    r |= XML_SetAttributeUInt(pDoc, pVer, "major", 1) < 0;
    r |= XML_SetAttributeUInt(pDoc, pVer, "minor", 1) < 0;
    r |= _Zelvo(pDoc, pConfig, s);
    r |= _NamedFile(pDoc, pConfig, "ScriptFile", s.acScriptFile, 1);
    r |= _NamedFile(pDoc, pConfig, "ElfFile", s.acElfFile, 0);
    r |= _NamedFile(pDoc, pConfig, "DataFile", s.acDataFile, 1);
    r |= _NamedFile(pDoc, pConfig, "RawFile", s.acRawFile, 1);
    XML_ELEMENT* pScope = XML_AddChild(pDoc, pConfig, "Scope");
    XML_ELEMENT* p = pScope != nullptr ? XML_AddChild(pDoc, pScope, "Options") : nullptr;
    r |= p == nullptr || XML_SetAttributeUInt(pDoc, p, "TimeResolutionUs", pProject->TimeResolutionUs) < 0;
    const VIZ_TRIGGER& t = pProject->Trigger;
    // Without a trigger symbol the whole element is left out, level and edges included. The symbol
    // is stored by name, since a node pointer means nothing in a later run, and the Fired state is
    // not written.
    if (t.pSymbol != nullptr) {
      XML_ELEMENT* pTrig = XML_AddChild(pDoc, pConfig, "Trigger");
      p = pTrig != nullptr ? XML_AddChild(pDoc, pTrig, "Options") : nullptr;
      r |= p == nullptr;
      if (p != nullptr) {
        r |= XML_SetAttributeDouble(pDoc, p, "Level", t.Level) < 0;
        r |= XML_SetAttribute(pDoc, p, "Symbol", t.pSymbol->Name) < 0;
        r |= XML_SetAttributeBool(pDoc, p, "On", t.On) < 0;
        r |= XML_SetAttributeBool(pDoc, p, "Auto", t.Auto) < 0;
        r |= XML_SetAttributeBool(pDoc, p, "Rise", t.Rise) < 0;
        r |= XML_SetAttributeBool(pDoc, p, "Fall", t.Fall) < 0;
      }
    }
    XML_ELEMENT* pWin = XML_AddChild(pDoc, pProj, "Windows");
    XML_ELEMENT* pG = pWin != nullptr ? XML_AddChild(pDoc, pWin, "Graph") : nullptr;
    XML_ELEMENT* pW = pWin != nullptr ? XML_AddChild(pDoc, pWin, "Watch") : nullptr;
    r |= pG == nullptr || pW == nullptr || XML_SetAttributeBool(pDoc, pG, "Show", pProject->ShowGraph) < 0 ||
         XML_SetAttributeBool(pDoc, pW, "Show", pProject->ShowWatch) < 0;
    XML_ELEMENT* pList = XML_AddChild(pDoc, pProj, "SelectedSymbols");
    r |= pList == nullptr;
    // Stops at the first failure. The test of r also keeps a null pList from reaching _Symbol. The
    // file keeps the list order, and an empty selection leaves an empty SelectedSymbols element.
    for (const VIZ_SEL_ITEM* i = pSelected; i != nullptr && !r; i = i->pNext) r |= _Symbol(pDoc, pList, i->pNode);
  }
  if (r) {
    XML_FreeDoc(pDoc);
    return nullptr;
  }
  return pDoc;
}

// Returns 0, PROJ_ERR_SERIALISE when no text could be made, PROJ_ERR_WRITE when the file failed,
// or -1 for a null argument or no memory. The document stays with the caller.
int PROJ_WriteDocument(XML_DOC* pDoc, const char* sPath, char* sError, uint32_t ErrorSize) {
  if (pDoc == nullptr || sPath == nullptr) return -1;
  // Starts at 64 KiB and doubles. A text of 100000 characters does not fit in 65536, so it is
  // written again from the start into 131072, provided XML_MAX_TEXT allows the second round.
  uint32_t Size = 0x10000;
  char*    pText = nullptr;
  int      n;
  for (;;) {
    SYS_MEM_Free(pText);
    pText = (char*)SYS_MEM_Alloc(Size, "Project file text");
    if (pText == nullptr) return -1;
    n = XML_Write(pDoc, pText, Size, 0);
    // The size is tested after the attempt, so the last try uses a buffer larger than
    // XML_MAX_TEXT. Other errors end the loop at once, as more room would not help.
    if (n != XML_ERR_NO_ROOM || Size > XML_MAX_TEXT) break;
    Size *= 2;
  }
  if (n < 0) {
    SYS_MEM_Free(pText);
    return PROJ_ERR_SERIALISE;
  }
  SAFESAVE* pSave = SAFESAVE_Begin(sPath, sError, ErrorSize);
  int r = pSave != nullptr && SAFESAVE_Write(pSave, pText, (uint32_t)n) == 0 ? 0 : -1;
  // Freed once here, ahead of the different ways out; the text is not used after the write.
  SYS_MEM_Free(pText);
  if (pSave == nullptr) return PROJ_ERR_WRITE;
  if (r < 0) {
    // Ends the save without a commit, so an incomplete text never replaces the project file.
    SAFESAVE_Abort(pSave);
    return PROJ_ERR_WRITE;
  }
  return SAFESAVE_Commit(pSave) == 0 ? 0 : PROJ_ERR_WRITE;
}

// Saves the open project under sPath; 0 or -1. The change count, the stored path and HasFile are
// not touched, so updating them after a successful save is up to the caller.
int PROJ_Save(const char* sPath) {
  if (sPath == nullptr || sPath[0] == 0) return -1;
  VIZ_PROJECT Project;
  // the GUI changes the selection and its nodes under its mutex
  GUI_Lock();
  // Takes the project lock while the GUI mutex is held. Code that needs both must keep this order,
  // since the reverse could deadlock.
  PROJ_GetProject(&Project);
  XML_DOC* pDoc = PROJ_BuildDocument(&Project, VIZ_GetSelected());
  // Released before the text is made and written, so a slow disk does not hold up the GUI.
  GUI_Unlock();
  if (pDoc == nullptr) return -1;
  // Starts empty, so the log gets a line only when the safe save has filled in a reason.
  char acError[512] = "";
  int  r = PROJ_WriteDocument(pDoc, sPath, acError, sizeof(acError));
  // Freed whether or not the write worked. A failure here is reported but does not change the
  // result of the save.
  if (XML_FreeDoc(pDoc) != 0) VIZ_ErrorOut("Failed to close project file.");
  if (r == PROJ_ERR_SERIALISE) {
    VIZ_ErrorOut("Failed to save XML.");
  } else if (r == PROJ_ERR_WRITE) {
    VIZ_ErrorOut("Failed to write XML to project file.");
    if (acError[0] != 0) VIZ_Log(acError);
  }
  return r == 0 ? 0 : -1;
}
