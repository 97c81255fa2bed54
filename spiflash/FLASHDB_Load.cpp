/*
 * Loading the device database: the walk over the custom folder and the
 * walk over one device file's tree (DeviceList > Flash > Nor/Fram/Eeprom >
 * DeviceInfo > Device). A structural fault stops the file, a faulty
 * DeviceInfo skips its devices, a faulty Device is skipped; everything
 * added before a fault stays.
 */
#include "FLASHDB_Internal.h"

#include <cstdlib>
#include <cstring>

#include "APP.h"
#include "SPI_FLASH.h"
#include "SYS.h"
#include "UTIL.h"
#include "XML.h"

namespace {

constexpr uint32_t _VALUE_SIZE = 32;      // attribute values and names are read through buffers of this size
constexpr uint32_t _WALK_PATH_SIZE = 512;  // longest path of the custom-folder walk, NUL included
// Entries directly in FlashDevices are handled at Depth 0 and those four folders further down at
// Depth 4. A fifth folder is still enumerated, but each of its entries is refused.
constexpr int      _WALK_MAX_DEPTH = 4;   // folder levels below FlashDevices

const char* const _sDeviceList = "DeviceList";
const char* const _sDeviceInfo = "DeviceInfo";

// Equal length is required besides the caseless match, so a mere beginning such as "Dev" does not
// pass for "Device".
bool _Is(const char* s, const char* sName) {
  return std::strlen(s) == std::strlen(sName) && UTIL_CompareNoCase(s, sName) == 0;
}

/* The element's name through the name buffer (a longer name is cut and never equals a tag). */
void _TagName(XML_DOC* pDoc, XML_ELEMENT* p, char (&acName)[_VALUE_SIZE]) {
  // Emptied first because callers reuse one buffer for many elements: if nothing is written, the
  // name is empty and not the tag of the element before.
  acName[0] = 0;
  XML_GetTagName(pDoc, p, acName, sizeof(acName));
}

/* An attribute's value into the buffer: false when it does not fit. */
bool _Value(XML_DOC* pDoc, const XML_ATTRIBUTE* pAttr, char (&acValue)[_VALUE_SIZE]) {
  int n = XML_GetAttrValue(pDoc, pAttr, acValue, sizeof(acValue));
  // The longest accepted value has 31 characters, which leaves room for the NUL; a negative result
  // counts as a failure too.
  return n >= 0 && n < (int)sizeof(acValue);
}

/*********************************************************************
 * DeviceInfo attributes
 */

/* What a DeviceInfo element gives its devices, unset values -1. */
struct DEVICE_INFO {
  // Wider than the ID itself, so that -1 for "not set" stays distinct from every ID, including 0.
  int64_t                  Id3B = -1;
  // Starts at 0 and not -1 because the attribute is optional; QspiInfo and IdInfo are optional in
  // the same way and stay null.
  int64_t                  Ignore2ndIdByte = 0;
  int                      PageShift = -1;
  int                      SectShift = -1;
  int                      DevShift = -1;
  int                      StatRegFormat = -1;
  int                      Type4BMode = -1;
  const FLASHDB_SPI_API*   pSpiApi = nullptr;
  const FLASHDB_QSPI_INFO* pQspiInfo = nullptr;
  const FLASHDB_ID_INFO*   pIdInfo = nullptr;
};

// The NUL gives -1 like every other character that is no hex digit, so the loops in _ParseHex end
// at the end of the text without a length check.
int _HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

/* A hexadecimal number with or without "0x": blanks and a '-' before it,
 * reading stops at the first character that is no hex digit. A number of
 * more than 32 bits is no number (never its low bits). */
bool _ParseHex(const char* s, uint32_t* pValue) {
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  // The sign is applied modulo 2^32 at the end: "-10" gives 0xFFFFFFF0. Blanks are skipped before
  // the sign only.
  bool Negative = *s == '-';
  if (Negative) {
    ++s;
  }
  // The prefix is skipped only when a digit follows it. "0x" alone is therefore read as the number
  // 0, ending at the 'x'.
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && _HexValue(s[2]) >= 0) {
    s += 2;
  }
  if (_HexValue(*s) < 0) {
    return false;
  }
  uint64_t v = 0;
  for (; _HexValue(*s) >= 0; ++s) {
    v = v * 16 + (uint64_t)_HexValue(*s);
    // Tested after each digit, so v stays below 2^36 and the 64-bit sum cannot wrap however long
    // the text is. "100000000" is refused at its ninth digit.
    if (v > 0xFFFFFFFFu) {
      return false;
    }
  }
  *pValue = Negative ? (uint32_t)(0u - (uint32_t)v) : (uint32_t)v;
  return true;
}

// Returns false so that a parser can report and fail in one return statement.
bool _NotANumber(const char* sAttr, const char* sValue) {
  APP_ErrorOutf("Error while parsing %s attribute: %s is not a valid number.", sAttr, sValue);
  return false;
}

bool FLASHDB_ParseId3B(const char* sAttr, const char* sValue, DEVICE_INFO* pInfo) {
  uint32_t v;
  if (!_ParseHex(sValue, &v)) {
    return _NotANumber(sAttr, sValue);
  }
  // The ID has three bytes: "C84018" passes, while "-1" has become 0xFFFFFFFF and is refused here.
  if (v >= 0x1000000u) {
    APP_ErrorOutf("Error while parsing %s attribute: 4th byte should not be set.", sAttr);
    return false;
  }
  pInfo->Id3B = v;
  return true;
}

bool FLASHDB_ParseIgnore2ndIdByte(const char* sAttr, const char* sValue, DEVICE_INFO* pInfo) {
  const char* p = sValue;
  int64_t     v;
  // The range is the whole int range on purpose: a value such as 2 gets past this test and
  // receives the more exact message below, and the cast to int there loses nothing.
  if (UTIL_ParseIntInRange(&p, INT32_MIN, INT32_MAX, &v) != 0) {
    return _NotANumber(sAttr, sValue);
  }
  if (v < 0 || v > 1) {
    APP_ErrorOutf("Error while parsing %s attribute: Only 1 or 0 allowed. Configured: %d.", sAttr, (int)v);
    return false;
  }
  pInfo->Ignore2ndIdByte = v;
  return true;
}

/* A size (0 or a power of two) as its shift (0 for 0 and for 1). */
bool FLASHDB_ParseSize(const char* sAttr, const char* sValue, int* pShift) {
  uint32_t v;
  if (!_ParseHex(sValue, &v)) {
    return _NotANumber(sAttr, sValue);
  }
  // Handled apart because 0 is no power of two; its shift 0 counts as set in the check for
  // required attributes.
  if (v == 0) {
    *pShift = 0;
    return true;
  }
  // 0x180, for example, has two bits set and is refused, since a shift can only express a single
  // bit.
  if (!SPI_IsPowerOfTwo(v)) {
    APP_ErrorOutf("Error while parsing %s attribute: %s is not a power of two.", sAttr, sValue);
    return false;
  }
  int Shift = SPI_SizeToShift(v);
  if (Shift < 0) {
    APP_ErrorOutf("Error while parsing %s attribute.", sAttr);
    return false;
  }
  *pShift = Shift;
  return true;
}

bool _NotAValue(const char* sAttr, const char* sValue) {
  APP_ErrorOutf("Error while parsing %s attribute: %s is not a valid value.", sAttr, sValue);
  return false;
}

// The caller does the table lookup and passes its result as Found. NotFound must be a value that
// no table row holds, otherwise a valid name would be reported as a fault.
template <typename T>
bool FLASHDB_ParseName(const char* sAttr, const char* sValue, T Found, T NotFound, T* pOut) {
  if (Found == NotFound) {
    return _NotAValue(sAttr, sValue);
  }
  *pOut = Found;
  return true;
}

/* One attribute into the info: false after its message. */
bool FLASHDB_ParseInfoAttribute(const char* sAttr, const char* sValue, DEVICE_INFO* pInfo) {
  if (_Is(sAttr, "Id3B")) {
    return FLASHDB_ParseId3B(sAttr, sValue, pInfo);
  }
  if (_Is(sAttr, "Ignore2ndIdByte")) {
    return FLASHDB_ParseIgnore2ndIdByte(sAttr, sValue, pInfo);
  }
  if (_Is(sAttr, "PageSize")) {
    return FLASHDB_ParseSize(sAttr, sValue, &pInfo->PageShift);
  }
  if (_Is(sAttr, "SectSize")) {
    return FLASHDB_ParseSize(sAttr, sValue, &pInfo->SectShift);
  }
  if (_Is(sAttr, "DevSize")) {
    return FLASHDB_ParseSize(sAttr, sValue, &pInfo->DevShift);
  }
  if (_Is(sAttr, "StatRegFormat")) {
    return FLASHDB_ParseName(sAttr, sValue, FLASHDB__FindStatRegFormat(sValue), -1, &pInfo->StatRegFormat);
  }
  if (_Is(sAttr, "Type4BMode")) {
    return FLASHDB_ParseName(sAttr, sValue, FLASHDB__FindType4BMode(sValue), -1, &pInfo->Type4BMode);
  }
  if (_Is(sAttr, "SpiApi")) {
    // The type is spelled out because T cannot be deduced here: the bare nullptr has a type of its
    // own that conflicts with the pointer type of the other arguments.
    return FLASHDB_ParseName<const FLASHDB_SPI_API*>(sAttr, sValue, FLASHDB__FindSpiApi(sValue), nullptr, &pInfo->pSpiApi);
  }
  if (_Is(sAttr, "QspiInfo")) {
    return FLASHDB_ParseName<const FLASHDB_QSPI_INFO*>(sAttr, sValue, FLASHDB__FindQspiInfo(sValue), nullptr,
                                                       &pInfo->pQspiInfo);
  }
  if (_Is(sAttr, "IdInfo")) {
    return FLASHDB_ParseName<const FLASHDB_ID_INFO*>(sAttr, sValue, FLASHDB__FindIdInfo(sValue), nullptr, &pInfo->pIdInfo);
  }
  APP_ErrorOutf("Invalid attribute for %s tag: %s.", _sDeviceInfo, sAttr);
  return false;
}

/* The template every device of the DeviceInfo starts from: false when the
 * element is faulty (reported). */
bool FLASHDB_ParseDeviceInfo(XML_DOC* pDoc, XML_ELEMENT* pElement, FLASHDB_DEVICE* pTemplate, const char* sType, int i) {
  // Attributes are collected here first and reach the template only after all checks, so their
  // order in the XML does not matter and a faulty element leaves the template unchanged.
  DEVICE_INFO Info;
  char        acAttr[_VALUE_SIZE];
  char        acValue[_VALUE_SIZE];
  for (XML_ATTRIBUTE* p = XML_GetNextAttribute(pDoc, pElement, nullptr, acAttr, sizeof(acAttr)); p != nullptr;
       p = XML_GetNextAttribute(pDoc, pElement, p, acAttr, sizeof(acAttr))) {
    if (!_Value(pDoc, p, acValue)) {
      return false;
    }
    if (!FLASHDB_ParseInfoAttribute(acAttr, acValue, &Info)) {
      APP_ErrorOutf("Error while parsing attributes for %s %s %d.", sType, _sDeviceInfo, i);
      return false;
    }
  }
  // Checked in this order, and only the first missing attribute is reported. The optional ones
  // (Ignore2ndIdByte, QspiInfo, IdInfo) are left out of the list.
  const struct {
    const char* sName;
    bool        Set;
  } aRequired[] = {
      {"Id3B", Info.Id3B >= 0},          {"PageSize", Info.PageShift >= 0},         {"SectSize", Info.SectShift >= 0},
      {"DevSize", Info.DevShift >= 0},   {"StatRegFormat", Info.StatRegFormat >= 0}, {"Type4BMode", Info.Type4BMode >= 0},
      {"SpiApi", Info.pSpiApi != nullptr},
  };
  for (const auto& r : aRequired) {
    if (!r.Set) {
      APP_ErrorOutf("%s attribute for %s %s %d has not been set.", r.sName, sType, _sDeviceInfo, i);
      return false;
    }
  }
  // A device smaller than its page has no page count; one of 4 GiB or more no 32-bit size.
  if (Info.DevShift < Info.PageShift || Info.DevShift > SPI_MAX_SHIFT || Info.SectShift > SPI_MAX_SHIFT) {
    APP_ErrorOutf("Error while parsing attributes for %s %s %d.", sType, _sDeviceInfo, i);
    return false;
  }
  pTemplate->Id = (uint32_t)Info.Id3B;
  pTemplate->Ignore2ndIdByte = (uint32_t)Info.Ignore2ndIdByte;
  pTemplate->PageSizeShift = (uint32_t)Info.PageShift;
  pTemplate->SectSizeShift = (uint32_t)Info.SectShift;
  // DevSize "1000000" and PageSize "100" arrive as shifts 24 and 8. FLASHDB_SelectDevice later
  // computes 1 << (24 - 8) = 65536 pages from them, which is why the check above must keep the
  // difference from going negative.
  pTemplate->DevSizeShift = (uint32_t)Info.DevShift;
  pTemplate->StatRegFormat = (uint32_t)Info.StatRegFormat;
  pTemplate->Type4BMode = (uint32_t)Info.Type4BMode;
  pTemplate->pSpiApi = Info.pSpiApi;
  pTemplate->pQspiInfo = Info.pQspiInfo;
  pTemplate->pIdInfo = Info.pIdInfo;
  return true;
}

/*********************************************************************
 * Devices
 */

/* Name and Vendor of a Device element into the buffers: false when faulty (reported). */
bool FLASHDB_ParseDevice(XML_DOC* pDoc, XML_ELEMENT* pElement, char (&acName)[_VALUE_SIZE], char (&acVendor)[_VALUE_SIZE],
                         const char* sType, int j) {
  // Emptied before the loop because an empty text is the sign of a missing attribute below;
  // Name="" is therefore reported as not set.
  acName[0] = acVendor[0] = 0;
  char acAttr[_VALUE_SIZE];
  for (XML_ATTRIBUTE* p = XML_GetNextAttribute(pDoc, pElement, nullptr, acAttr, sizeof(acAttr)); p != nullptr;
       p = XML_GetNextAttribute(pDoc, pElement, p, acAttr, sizeof(acAttr))) {
    char acValue[_VALUE_SIZE];
    if (!_Value(pDoc, p, acValue)) {
      return false;
    }
    // MeasuredSpeedKbS is accepted without being stored; any other attribute besides Name and
    // Vendor makes the whole Device faulty.
    if (_Is(acAttr, "Name")) {
      UTIL_CopyString(acName, acValue, sizeof(acName));
    } else if (_Is(acAttr, "Vendor")) {
      UTIL_CopyString(acVendor, acValue, sizeof(acVendor));
    } else if (!_Is(acAttr, "MeasuredSpeedKbS")) {
      APP_ErrorOutf("Invalid attribute for %s tag: %s.", "Device", acAttr);
      APP_ErrorOutf("Error while parsing attributes for %s %s %d.", sType, "Device", j);
      return false;
    }
  }
  // Name is tested first, so an element that lacks both attributes is reported for Name alone.
  const char* sMissing = acName[0] == 0 ? "Name" : acVendor[0] == 0 ? "Vendor" : nullptr;
  if (sMissing != nullptr) {
    APP_ErrorOutf("%s attribute for %s %s %d has not been set.", sMissing, sType, "Device", j);
    return false;
  }
  return true;
}

const char* _TypeText(uint32_t Type) { return Type == 1 ? "NOR" : Type == 2 ? "FRAM" : "EEPROM"; }

// Both counters start at 0 and serve the messages only. i counts every child of the section, even
// one with a wrong tag. j runs on across the DeviceInfo elements: after one with three children,
// the first child of the next is number 3. The children of a skipped DeviceInfo are not counted.
void FLASHDB_ParseTypeSection(XML_DOC* pDoc, XML_ELEMENT* pSection, uint32_t Type, int Custom) {
  const char* sType = _TypeText(Type);
  char        acTag[_VALUE_SIZE];
  int         j = 0;
  int         i = 0;
  for (XML_ELEMENT* pInfo = XML_GetFirstChild(pDoc, pSection); pInfo != nullptr;
       pInfo = XML_GetNextSibling(pDoc, pInfo), ++i) {
    _TagName(pDoc, pInfo, acTag);
    if (!_Is(acTag, _sDeviceInfo)) {
      APP_ErrorOutf("Invalid XML tag: %s.", acTag);
      continue;
    }
    // Built anew for each DeviceInfo, so that an optional attribute of one element cannot carry
    // over to the next.
    FLASHDB_DEVICE Template = {};
    Template.FlashType = Type;
    if (!FLASHDB_ParseDeviceInfo(pDoc, pInfo, &Template, sType, i)) {
      continue;
    }
    for (XML_ELEMENT* pDev = XML_GetFirstChild(pDoc, pInfo); pDev != nullptr; pDev = XML_GetNextSibling(pDoc, pDev), ++j) {
      _TagName(pDoc, pDev, acTag);
      if (!_Is(acTag, "Device")) {
        APP_ErrorOutf("Invalid XML tag: %s.", acTag);
        continue;
      }
      char acName[_VALUE_SIZE];
      char acVendor[_VALUE_SIZE];
      if (!FLASHDB_ParseDevice(pDoc, pDev, acName, acVendor, sType, j)) {
        continue;
      }
      // A built-in device gives way to a custom one that is already loaded. This works only
      // because FLASHDB_Init walks the custom folder before it reads the built-in file; custom
      // devices are added without this check.
      if (!Custom && FLASHDB__FindOverridden(Template.Id, acName, Type) != nullptr) {
        continue;
      }
      FLASHDB_DEVICE Device = Template;
      // The buffers live only for this pass of the loop, so these pointers are good for the call
      // below and no longer.
      Device.sName = acName;
      Device.sVendor = acVendor;
      FLASHDB__AddDevice(&Device, Custom);  // copies the texts; out of memory: the device is not added
    }
  }
}

/*********************************************************************
 * Custom folder walk
 */

struct FLASHDB_DIR_WALK {
  // One record serves the whole recursion. Each level changes Depth, PathLen and acPath and puts
  // them back before it returns, so the next entry finds the path of its own folder.
  uint8_t  Depth;
  // Length of the folder path now being enumerated, without the NUL; entry names are appended from
  // there.
  uint32_t PathLen;
  char     acPath[_WALK_PATH_SIZE];
  char     acExt[256];
};

void FLASHDB_OnDirEntry(const SYS_DIR_ENTRY* pEntry, void* pContext) {
  FLASHDB_DIR_WALK* pWalk = static_cast<FLASHDB_DIR_WALK*>(pContext);
  size_t            NameLen = std::strlen(pEntry->sName);
  // Room is needed for the slash, the name and the NUL: with PathLen 500 a name of 10 characters
  // just fits (511 < 512) and one of 11 is skipped. Returning before Depth is raised leaves
  // nothing to undo.
  if (pWalk->Depth > _WALK_MAX_DEPTH || pWalk->PathLen + NameLen + 1 >= _WALK_PATH_SIZE) {
    return;  // too deep (this also ends a loop of folder links) or too long: skipped
  }
  uint32_t Len = pWalk->PathLen;
  ++pWalk->Depth;
  pWalk->acPath[Len] = '/';
  std::memcpy(pWalk->acPath + Len + 1, pEntry->sName, NameLen + 1);
  if (SYS_IsDir(pWalk->acPath)) {
    // The nested enumeration appends to this longer path; the old length is restored afterwards
    // for the remaining entries of this folder.
    pWalk->PathLen = Len + 1 + (uint32_t)NameLen;
    SYS_DIR_EnumFiles(pWalk->acPath, pWalk, FLASHDB_OnDirEntry);
    pWalk->PathLen = Len;
  } else if (SYS_GetFileExt(pWalk->acPath, pWalk->acExt, sizeof(pWalk->acExt)) > 0 && _Is(pWalk->acExt, ".xml")) {
    APP_LogOutf("XML file found at: %s", pWalk->acPath);
    // The result is dropped on purpose of the walk: a faulty custom file does not keep the files
    // after it from loading.
    FLASHDB_LoadXml(pWalk->acPath, 1);
  }
  pWalk->acPath[Len] = 0;
  --pWalk->Depth;
}

}  // namespace

// Returns -1 when the root, the Flash element or a type section is wrong, otherwise 0. Faulty
// DeviceInfo and Device elements are only reported and do not change the result.
int FLASHDB_LoadXml(const char* sPath, int Custom) {
  XML_DOC*     pDoc = XML_ParseFile(sPath);
  XML_ELEMENT* pRoot = XML_GetRootElement(pDoc);
  if (pRoot == nullptr) {
    APP_ErrorOutf("Flash device XML database is empty. Expected root tag %s.", _sDeviceList);
    XML_FreeDoc(pDoc);
    return -1;
  }
  int  r = 0;
  char acTag[_VALUE_SIZE];
  _TagName(pDoc, pRoot, acTag);
  // Only the first child of the root is examined; anything that follows it is ignored.
  XML_ELEMENT* pFlash = XML_GetFirstChild(pDoc, pRoot);
  char         acFlash[_VALUE_SIZE] = "";
  if (pFlash != nullptr) {
    _TagName(pDoc, pFlash, acFlash);
  }
  if (!_Is(acTag, _sDeviceList)) {
    APP_ErrorOutf("Invalid XML tag: %s. Expected %s.", acTag, _sDeviceList);
    r = -1;
  } else if (pFlash == nullptr) {
    APP_ErrorOutf("%s tag is empty.", _sDeviceList);
    r = -1;
  } else if (!_Is(acFlash, "Flash")) {
    APP_ErrorOutf("Invalid XML tag: %s. Expected %s.", acFlash, "Flash");
    r = -1;
  } else {
    for (XML_ELEMENT* p = XML_GetFirstChild(pDoc, pFlash); p != nullptr; p = XML_GetNextSibling(pDoc, p)) {
      _TagName(pDoc, p, acTag);
      // These numbers become the FlashType of the devices and must agree with _TypeText; 0 is free
      // to mean an unknown tag.
      uint32_t Type = _Is(acTag, "Eeprom") ? 3 : _Is(acTag, "Nor") ? 1 : _Is(acTag, "Fram") ? 2 : 0;
      if (Type == 0) {
        APP_ErrorOutf("Invalid flash type: %s.", acTag);
        r = -1;
        // Leaves the loop and not the function, so that the document is still freed below.
        break;
      }
      FLASHDB_ParseTypeSection(pDoc, p, Type, Custom);
    }
  }
  XML_FreeDoc(pDoc);
  return r;
}

// The custom folder goes first so that its devices can take precedence over built-in ones. The
// result is that of the built-in file alone; trouble with the custom folder does not show in it.
int FLASHDB_Init(const char* sBuiltInPath) {
  // The zeroed memory provides the starting Depth of 0. Without memory only the custom walk is
  // skipped, and the free below accepts null.
  FLASHDB_DIR_WALK* pWalk = static_cast<FLASHDB_DIR_WALK*>(std::calloc(1, sizeof(FLASHDB_DIR_WALK)));
  if (pWalk != nullptr && SYS_GetAppDataDir(pWalk->acPath, sizeof(pWalk->acPath)) == 0) {
    size_t Len = std::strlen(pWalk->acPath);
    // Trailing slashes are dropped because the folder name brings its own: "/home/u/" becomes
    // "/home/u/FlashDevices".
    while (Len > 0 && pWalk->acPath[Len - 1] == '/') {
      --Len;
    }
    const char sFolder[] = "/FlashDevices";
    // sizeof counts the NUL, 14 bytes in all, so a data path of up to 498 characters fits; the
    // length stored below leaves the NUL out.
    if (Len + sizeof(sFolder) <= sizeof(pWalk->acPath)) {
      std::memcpy(pWalk->acPath + Len, sFolder, sizeof(sFolder));
      pWalk->PathLen = (uint32_t)(Len + sizeof(sFolder) - 1);
      if (SYS_IsDir(pWalk->acPath)) {
        SYS_DIR_EnumFiles(pWalk->acPath, pWalk, FLASHDB_OnDirEntry);
      }
    }
  }
  std::free(pWalk);
  return FLASHDB_LoadXml(sBuiltInPath, 0);
}
