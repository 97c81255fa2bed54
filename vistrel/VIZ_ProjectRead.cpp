/*
 * Reading the project file into a record and a new selected list. Every
 * text is decoded (the writer escapes & < > "), every number is checked:
 * a value that does not parse takes the default the format gives it, or
 * fails its element where there is none. Symbol sizes are bounded by the
 * sampling record (64 KiB with its 4-byte time stamp).
 */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "SYS_MEM.h"
#include "UTIL.h"
#include "VIZ_APP.h"
#include "VIZ_GUI.h"
#include "VIZ_PROJECT.h"
#include "VIZ_PROJECTFILE.h"
#include "VIZ_SELECTION.h"
#include "VIZ_SYMBOLS.h"
#include "XML_TYPED.h"

namespace {

// Reads a project file into a zeroed project record and a list of new symbol nodes, then installs
// both. PROJ_Load calls PROJ_ReadFile, which parses the XML and walks it from the root through the
// configuration and the windows to the selected symbols; the trigger's symbol is looked up last
// because it points into that list. Small typed getters return 0 or -1, and the element readers
// above them combine these into 0 complete, 1 partly read or -1 failed. A failure stops the walk
// but leaves what was read so far in the caller's record and list.
constexpr uint32_t _MAX_RECORD = 0x10000;  // one sample record: 4-byte time stamp and the values

// The decoded text of an attribute: 0, or -1 when it is missing or does not fit.
int _Text(XML_DOC* pDoc, XML_ELEMENT* pElem, const char* sName, char* sOut, uint32_t Size) {
  // Accepting a null element lets callers pass the result of XML_FindChild unchecked; a missing
  // element then counts as a missing attribute.
  XML_ATTRIBUTE* pAttr = pElem != nullptr ? XML_FindAttribute(pDoc, pElem, sName) : nullptr;
  if (pAttr == nullptr) return -1;
  char ac[16];
  // The first call is made for the length alone, and the string is then sized from it; this relies
  // on the full length being returned even when the text does not fit into ac.
  int  n = XML_GetAttrValue(pDoc, pAttr, ac, sizeof(ac));
  if (n < 0) return -1;
  std::string s((size_t)n + 1, '\0');
  XML_GetAttrValue(pDoc, pAttr, &s[0], (uint32_t)s.size());
  // The limit applies to the decoded text: "a&amp;b" has 7 characters in the file but 3 decoded,
  // so it fits a buffer of 4. On -1 sOut is left untouched, and callers that go on must empty it
  // themselves.
  uint32_t Len = XML_DecodeEntities(&s[0]);
  if (Len >= Size) return -1;
  memcpy(sOut, s.c_str(), (size_t)Len + 1);
  return 0;
}

// The attribute's text holds a number where it starts (the typed getters read it).
bool _HasNumber(XML_DOC* pDoc, XML_ATTRIBUTE* pAttr) {
  char ac[64];
  if (pAttr == nullptr || XML_GetAttrValue(pDoc, pAttr, ac, sizeof(ac)) < 0) return false;
  char* pEnd = nullptr;
  strtod(ac, &pEnd);
  // strtod leaves pEnd at the start when it converts nothing: "12abc" passes, while "abc" and an
  // empty text do not.
  return pEnd != ac;
}

int _UInt(XML_DOC* pDoc, XML_ELEMENT* pElem, const char* sName, uint32_t* pValue) {
  return pElem != nullptr ? XML_GetAttributeUInt(pDoc, XML_FindAttribute(pDoc, pElem, sName), pValue) : -1;
}

int _Bool(XML_DOC* pDoc, XML_ELEMENT* pElem, const char* sName, uint8_t* pValue) {
  return pElem != nullptr ? XML_GetAttributeBool(pDoc, XML_FindAttribute(pDoc, pElem, sName), pValue) : -1;
}

int _Int(XML_DOC* pDoc, XML_ELEMENT* pElem, const char* sName, int* pValue) {
  XML_ATTRIBUTE* pAttr = pElem != nullptr ? XML_FindAttribute(pDoc, pElem, sName) : nullptr;
  if (!_HasNumber(pDoc, pAttr)) return -1;
  return XML_GetAttributeInt(pDoc, pAttr, pValue);
}

int _Double(XML_DOC* pDoc, XML_ELEMENT* pElem, const char* sName, double* pValue) {
  XML_ATTRIBUTE* pAttr = pElem != nullptr ? XML_FindAttribute(pDoc, pElem, sName) : nullptr;
  if (!_HasNumber(pDoc, pAttr)) return -1;
  return XML_GetAttributeDouble(pDoc, pAttr, pValue);
}

// An optional number: the default when it is missing or does not parse.
template <class T, class F>
void _Optional(F Get, XML_DOC* pDoc, XML_ELEMENT* pElem, const char* sName, T* pValue, T Default) {
  // Overwrites whatever Get may have stored before it failed. Default is passed by value, so a
  // caller can give the field's own present value to keep it.
  if (Get(pDoc, pElem, sName, pValue) != 0) *pValue = Default;
}

// Options of Zelvo: -1 when a required value is missing.
int _ReadZelvo(XML_DOC* pDoc, XML_ELEMENT* p, VIZ_SETTINGS* s) {
  _Optional(_Bool, pDoc, p, "IsQuorlSession", &s->IsQuorlSession, (uint8_t)0);
  _Optional(_Bool, pDoc, p, "IsQuorlWithTimeStamp", &s->IsQuorlWithTimeStamp, (uint8_t)0);
  _Optional(_Bool, pDoc, p, "IsQuorlPlus", &s->IsQuorlPlus, (uint8_t)0);
  _Optional(_UInt, pDoc, p, "SamplingPeriod", &s->SamplingPeriod, 1000u);
  int Pre = 0;
  s->JTAG_IRPre = _Int(pDoc, p, "JTAG_IRPre", &Pre) == 0 ? (uint32_t)Pre : 0;
  s->JTAG_DRPre = _Int(pDoc, p, "JTAG_DRPre", &Pre) == 0 ? (uint32_t)Pre : 0;
  uint32_t Connection = 0;
  // The one number here without a default: it decides which of the fields below are needed.
  if (_UInt(pDoc, p, "Connection", &Connection) != 0) return -1;
  if (Connection == VIZ_CONN_IP) {
    s->Connection = VIZ_CONN_IP;
    if (_Text(pDoc, p, "IP", s->acIP, sizeof(s->acIP)) != 0) return -1;
  } else {
    // Any value but VIZ_CONN_IP is taken as USB. A 4 sets IsExistingSession as well, so the
    // record's Connection holds only 1 or 2 and the 4 lives on in the flag.
    s->Connection = VIZ_CONN_USB;
    s->IsExistingSession = Connection == VIZ_CONN_EXISTING;
    _Optional(_UInt, pDoc, p, "SerialNo", &s->SerialNo, 0u);
    if (_Text(pDoc, p, "Nickname", s->acNickname, sizeof(s->acNickname)) != 0) s->acNickname[0] = 0;
    if (_Text(pDoc, p, "IP", s->acIP, sizeof(s->acIP)) != 0) s->acIP[0] = 0;
  }
  // An existing session may lack device, interface and speed. With Connection 4 and no
  // TargetInterface the interface stays 0, which is VIZ_IF_JTAG; with Connection 1 the same file
  // fails. The IP branch leaves the flag at the 0 of the cleared record, so there all three are
  // required.
  const bool Required = !s->IsExistingSession;
  if (_Text(pDoc, p, "TargetDevice", s->acTargetDevice, sizeof(s->acTargetDevice)) != 0) {
    s->acTargetDevice[0] = 0;
    if (Required) return -1;
  }
  char acIf[16];
  s->TargetInterface = 0;
  if (_Text(pDoc, p, "TargetInterface", acIf, sizeof(acIf)) == 0) {
    if (strcmp(acIf, "JTAG") == 0) {
      s->TargetInterface = VIZ_IF_JTAG;
    } else if (strcmp(acIf, "cJTAG") == 0) {
      s->TargetInterface = VIZ_IF_CJTAG;
    } else if (strcmp(acIf, "SWD") == 0) {
      s->TargetInterface = VIZ_IF_SWD;
    } else if (strcmp(acIf, "FINE") == 0) {
      s->TargetInterface = VIZ_IF_FINE;
    } else if (Required) {
      return -1;
    }
  } else if (Required) {
    return -1;
  }
  int Speed = 0;
  if (_Int(pDoc, p, "InterfaceSpeed", &Speed) == 0) {
    s->InterfaceSpeed = (uint32_t)Speed;
  } else if (Required) {
    return -1;
  }
  return 0;
}

// A file element's Name: 0 read, 1 unreadable, 2 absent.
int _FileName(XML_DOC* pDoc, XML_ELEMENT* pConfig, const char* sElement, char* sOut, uint32_t Size) {
  // The callers weigh the results differently: a missing ElfFile element fails the file but an
  // unreadable name in it does not, while for ScriptFile it is the other way round. DataFile and
  // RawFile may be missing, and an unreadable name only makes the result 1.
  XML_ELEMENT* p = XML_FindChild(pDoc, pConfig, sElement);
  if (p == nullptr) return 2;
  if (_Text(pDoc, p, "Name", sOut, Size) != 0) {
    sOut[0] = 0;
    return 1;
  }
  return 0;
}

// The Configuration element: -1, 1 partly read, 0.
int _ReadConfiguration(XML_DOC* pDoc, XML_ELEMENT* pConfig, VIZ_PROJECT* pProject, char* sTriggerSymbol,
                       uint32_t SymbolSize, int* pHasTrigger) {
  VIZ_SETTINGS* s = &pProject->Settings;
  XML_ELEMENT*  pOptions = XML_FindChild(pDoc, XML_FindChild(pDoc, pConfig, "Zelvo"), "Options");
  if (pOptions == nullptr || _ReadZelvo(pDoc, pOptions, s) != 0) return -1;
  int r = 0;
  if (_FileName(pDoc, pConfig, "ScriptFile", s->acScriptFile, sizeof(s->acScriptFile)) == 1) return -1;
  int Elf = _FileName(pDoc, pConfig, "ElfFile", s->acElfFile, sizeof(s->acElfFile));
  if (Elf == 2) return -1;
  if (Elf == 1) r = 1;
  if (_FileName(pDoc, pConfig, "DataFile", s->acDataFile, sizeof(s->acDataFile)) == 1) r = 1;
  if (_FileName(pDoc, pConfig, "RawFile", s->acRawFile, sizeof(s->acRawFile)) == 1) r = 1;
  XML_ELEMENT* pScope = XML_FindChild(pDoc, pConfig, "Scope");
  if (pScope == nullptr) return -1;
  // Without a resolution the project still loads, with 0 and as partly read; only a missing Scope
  // element is fatal.
  if (_UInt(pDoc, XML_FindChild(pDoc, pScope, "Options"), "TimeResolutionUs", &pProject->TimeResolutionUs) != 0) {
    pProject->TimeResolutionUs = 0;
    r = 1;
  }
  XML_ELEMENT* pTrig = XML_FindChild(pDoc, pConfig, "Trigger");
  if (pTrig != nullptr) {
    XML_ELEMENT* p = XML_FindChild(pDoc, pTrig, "Options");
    VIZ_TRIGGER* t = &pProject->Trigger;
    // Combined with |= and not ||, so that every attribute is read even after one has failed. The
    // trigger keeps the fields that could be read, and the file counts as partly read.
    int Bad = _Double(pDoc, p, "Level", &t->Level) != 0;
    *pHasTrigger = _Text(pDoc, p, "Symbol", sTriggerSymbol, SymbolSize) == 0;
    Bad |= !*pHasTrigger;
    Bad |= _Bool(pDoc, p, "On", &t->On) != 0;
    Bad |= _Bool(pDoc, p, "Auto", &t->Auto) != 0;
    Bad |= _Bool(pDoc, p, "Rise", &t->Rise) != 0;
    Bad |= _Bool(pDoc, p, "Fall", &t->Fall) != 0;
    if (Bad) r = 1;
  }
  return r;
}

// The sample type of a symbol stored without one.
int _DerivedTypeId(uint32_t Size, const char* sType, int IsSigned) {
  // Size and type name must agree: a 4-byte "volatile float" becomes VIZ_TYPE_F32, while a 4-byte
  // "unsigned int" falls through to the integer type for its size and sign.
  if (Size == 1 && strstr(sType, "_Bool") != nullptr) return VIZ_TYPE_BOOL;
  if (Size == 4 && strstr(sType, "float") != nullptr) return VIZ_TYPE_F32;
  if (Size == 8 && strstr(sType, "double") != nullptr) return VIZ_TYPE_F64;
  return VIZ_IntegerTypeOfSize(Size, IsSigned);
}

// One Symbol/Options into a new node: 0, -1 failed (node freed), 1 skipped (size).
int _ReadSymbol(XML_DOC* pDoc, XML_ELEMENT* p, uint32_t* pRecordSize, VIZ_NODE** ppNode) {
  *ppNode = nullptr;
  if (p == nullptr) return -1;
  VIZ_NODE* n = VIZ_NewNode();
  if (n == nullptr) return -1;
  // The attributes collected in Bad are mandatory: one missing or unreadable fails the symbol and,
  // through _ReadSymbols, the whole file. The optional ones are read only after this check.
  int Bad = _Text(pDoc, p, "Name", n->Name, sizeof(n->Name)) != 0;
  Bad |= _UInt(pDoc, p, "Address", &n->Address) != 0;
  Bad |= _Text(pDoc, p, "Type", n->Type, sizeof(n->Type)) != 0;
  Bad |= _UInt(pDoc, p, "Size", &n->Size) != 0;
  int aColor[3] = {0, 0, 0};
  Bad |= _Int(pDoc, p, "GraphColorRed", &aColor[0]) != 0;
  Bad |= _Int(pDoc, p, "GraphColorGreen", &aColor[1]) != 0;
  Bad |= _Int(pDoc, p, "GraphColorBlue", &aColor[2]) != 0;
  Bad |= _Bool(pDoc, p, "ShowInGraph", &n->ShowInGraph) != 0;
  Bad |= _Double(pDoc, p, "YOffset", &n->YOffset) != 0;
  Bad |= _Bool(pDoc, p, "IsAutoConfig", &n->IsAutoConfig) != 0;
  Bad |= _UInt(pDoc, p, "YResolution", &n->YResolution) != 0;
  Bad |= _Double(pDoc, p, "MaxValue", &n->MaxValue) != 0;
  Bad |= _Text(pDoc, p, "File", n->File, sizeof(n->File)) != 0;
  uint32_t TypeId = 0;
  // A TypeID above VIZ_TYPE_MAX is treated as if it were absent. IsSigned is then required, since
  // the type has to be derived from it.
  int      HasTypeId = _UInt(pDoc, p, "TypeID", &TypeId) == 0 && TypeId <= VIZ_TYPE_MAX;
  uint8_t  IsSigned = 0;
  if (_Bool(pDoc, p, "IsSigned", &IsSigned) == 0) {
    n->IsSigned = IsSigned;
  } else if (!HasTypeId) {
    Bad = 1;
  }
  if (Bad) {
    VIZ_FreeNode(n);
    return -1;
  }
  for (int& c : aColor) c = c < 0 ? 0 : (c > 255 ? 255 : c);
  // Opaque ARGB from the clamped parts: red 300, green 128 and blue -5 become 255, 128 and 0,
  // giving 0xFFFF8000.
  n->GraphColor = 0xFF000000u | ((uint32_t)aColor[0] << 16) | ((uint32_t)aColor[1] << 8) | (uint32_t)aColor[2];
  n->TypeID = HasTypeId ? (int32_t)TypeId : _DerivedTypeId(n->Size, n->Type, n->IsSigned);
  if (n->YResolution == 0) n->YResolution = 1;
  // The sampled values have no fixed default: each keeps what VIZ_NewNode gave it.
  _Optional(_Double, pDoc, p, "YMinSampled", &n->YMinSampled, n->YMinSampled);
  _Optional(_Double, pDoc, p, "YMaxSampled", &n->YMaxSampled, n->YMaxSampled);
  _Optional(_Double, pDoc, p, "YAvgSampled", &n->YAvgSampled, n->YAvgSampled);
  _Optional(_UInt, pDoc, p, "Offset", &n->Offset, 0u);
  _Optional(_UInt, pDoc, p, "DrawStyle", &n->DrawStyle, 0u);
  _Optional(_UInt, pDoc, p, "BitSize", &n->BitSize, 0u);
  _Optional(_UInt, pDoc, p, "BitOffset", &n->BitOffset, 0u);
  char ac[1024];
  // Falls back to the plain name when the path is missing or its decoded text does not fit into
  // 1024 bytes, so a loaded node has a path in either case.
  const char* sPath = _Text(pDoc, p, "NameWithParents", ac, sizeof(ac)) == 0 ? ac : n->Name;
  size_t      Len = strlen(sPath);
  n->NameWithParents = (char*)SYS_MEM_Alloc((uint32_t)Len + 1, "Node path");
  if (n->NameWithParents == nullptr) {
    VIZ_FreeNode(n);
    return -1;
  }
  memcpy(n->NameWithParents, sPath, Len + 1);
  n->IsClassified = 1;
  // The total starts at 4 for the time stamp, so one symbol alone may have up to 65532 bytes;
  // 65533 would make 65537. Testing Size by itself first keeps the sum from wrapping around. A
  // skipped symbol adds nothing to the total, so a smaller one after it can still fit.
  if (n->Size < 1 || n->Size > _MAX_RECORD || *pRecordSize + n->Size > _MAX_RECORD) {
    APP_ErrorOutf("Project file: symbol %s has an invalid size and was not loaded.", n->Name);
    VIZ_FreeNode(n);
    return 1;
  }
  *pRecordSize += n->Size;
  *ppNode = n;
  return 0;
}

// SelectedSymbols: appends to the list; -1 at the first symbol that fails, 1 when one was skipped.
int _ReadSymbols(XML_DOC* pDoc, XML_ELEMENT* pList, VIZ_SEL_ITEM** ppSelected) {
  uint32_t RecordSize = 4;  // the time stamp
  int      r = 0;
  for (XML_ELEMENT* p = XML_FindChild(pDoc, pList, "Symbol"); p != nullptr;
       p = XML_FindElement(pDoc, XML_GetNextSibling(pDoc, p), "Symbol")) {
    VIZ_NODE* pNode = nullptr;
    int       s = _ReadSymbol(pDoc, XML_FindChild(pDoc, p, "Options"), &RecordSize, &pNode);
    // Symbols appended before the failure stay in the list; freeing them is up to the owner of
    // *ppSelected.
    if (s < 0) return -1;
    if (s == 1) {
      r = 1;
      continue;
    }
    // The list takes the node only when the append succeeds, so a failed one leaves it to be freed
    // here.
    if (VIZ_SEL_Append(ppSelected, pNode) == nullptr) {
      VIZ_FreeNode(pNode);
      return -1;
    }
  }
  return r;
}

// Only warns; the result of the load does not depend on the version.
void _CheckVersion(XML_DOC* pDoc, XML_ELEMENT* pVersion) {
  uint32_t Major = 0, Minor = 0;
  int      HasMajor = _UInt(pDoc, pVersion, "major", &Major) == 0;
  int      HasMinor = _UInt(pDoc, pVersion, "minor", &Minor) == 0;
  if (!HasMajor) {
    VIZ_WarningOut("Project file major version can not be determined!\n"
                   "It might not be compatible with this version of Vistrel.");
  }
  if (!HasMinor) {
    VIZ_WarningOut("Project file minor version can not be determined!\n"
                   "It might not be compatible with this version of Vistrel.");
  }
  // The highest version accepted silently is 1.1: 1.2 and 2.0 warn. A major above 1 warns even
  // without a minor, but a minor alone is never judged.
  if ((HasMajor && Major > 1) || (HasMajor && Major == 1 && HasMinor && Minor > 1)) {
    VIZ_WarningOut("The project has a newer file version and might not be compatible with this version of Vistrel.");
  }
}

int _ReadProject(XML_DOC* pDoc, VIZ_PROJECT* pProject, VIZ_SEL_ITEM** ppSelected) {
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  char         acRoot[32];
  if (pRoot == nullptr || XML_GetTagName(pDoc, pRoot, acRoot, sizeof(acRoot)) < 0 ||
      strcmp(acRoot, "VistrelProject") != 0) {
    return -1;
  }
  XML_ELEMENT* pVersion = XML_FindChild(pDoc, pRoot, "FileVersion");
  XML_ELEMENT* pProj = XML_FindChild(pDoc, pRoot, "Project");
  if (pVersion == nullptr || pProj == nullptr) return -1;
  _CheckVersion(pDoc, pVersion);
  XML_ELEMENT* pConfig = XML_FindChild(pDoc, pProj, "Configuration");
  if (pConfig == nullptr) return -1;
  char acTrigger[256] = "";
  int  HasTrigger = 0;
  int  r = _ReadConfiguration(pDoc, pConfig, pProject, acTrigger, sizeof(acTrigger), &HasTrigger);
  if (r < 0) return -1;
  XML_ELEMENT* pWindows = XML_FindChild(pDoc, pProj, "Windows");
  // The Windows element must exist, though Graph and Watch inside it may be missing and then count
  // as hidden.
  if (pWindows == nullptr) return -1;
  _Optional(_Bool, pDoc, XML_FindChild(pDoc, pWindows, "Graph"), "Show", &pProject->ShowGraph, (uint8_t)0);
  _Optional(_Bool, pDoc, XML_FindChild(pDoc, pWindows, "Watch"), "Show", &pProject->ShowWatch, (uint8_t)0);
  XML_ELEMENT* pList = XML_FindChild(pDoc, pProj, "SelectedSymbols");
  if (pList != nullptr) {
    int s = _ReadSymbols(pDoc, pList, ppSelected);
    if (s < 0) return -1;
    if (s > 0) r = 1;
  }
  if (HasTrigger) {
    for (VIZ_SEL_ITEM* i = *ppSelected; i != nullptr; i = i->pNext) {
      // Compares the plain Name, not the path; if several symbols share it, the last one in the
      // list becomes the trigger's symbol. Without a match pSymbol stays null and the result does
      // not change.
      if (strcmp(i->pNode->Name, acTrigger) == 0) pProject->Trigger.pSymbol = i->pNode;
    }
  }
  return r;
}

}  // namespace

int PROJ_ReadFile(const char* sPath, VIZ_PROJECT* pProject, VIZ_SEL_ITEM** ppSelected) {
  if (pProject == nullptr || ppSelected == nullptr) return -1;
  // Comes before the first step that can fail on the file, so even an unparsable one yields zeros
  // and an empty list. The readers count on it for fields they set only in some branches, such as
  // IsExistingSession.
  memset(pProject, 0, sizeof(*pProject));
  *ppSelected = nullptr;
  XML_DOC* pDoc = sPath != nullptr ? XML_ParseFile(sPath) : nullptr;
  if (pDoc == nullptr) {
    APP_ErrorOutf("Failed to open project file %s.", sPath != nullptr ? sPath : "");
    return -1;
  }
  int r = _ReadProject(pDoc, pProject, ppSelected);
  // A failure here is reported but does not change the result, since everything needed has been
  // copied out of the document.
  if (XML_FreeDoc(pDoc) != 0) VIZ_ErrorOut("Failed to close project file.");
  return r;
}

// Replaces the current record even when reading fails, without counting a modification. A result
// of 1 makes PROJ_Open mark the project as modified.
int PROJ_Load(const char* sPath) {
  VIZ_PROJECT   Project;
  VIZ_SEL_ITEM* pSelected = nullptr;
  int           r = PROJ_ReadFile(sPath, &Project, &pSelected);
  // The trigger's symbol may point only to a node of the installed list, so it is cleared along
  // with the list.
  if (r < 0) {
    // nothing of a file that failed becomes the selection
    Project.Trigger.pSymbol = nullptr;
    VIZ_FreeSymbols(nullptr, pSelected);
    pSelected = nullptr;
  }
  PROJ_SetProjectQuiet(&Project);
  // Installed without a tree: the selected nodes stand alone until PROJ_Open's parse job brings
  // the symbols of the ELF file.
  GUI_InstallSymbols(VIZ_GetMainWindow(), nullptr, pSelected, 0);
  VIZ_RequestUpdateGUI();
  return r;
}
