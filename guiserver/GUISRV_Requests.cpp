/*
 * GUISRV: the keys of each request type and filling a request from the
 * key list of a split message.
 */
#include <stddef.h>
#include <string.h>

#include "GUISRV.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// Fills a request from the key list of a split message by table lookup. Each key entry names the
// kind of value and the offset of the request field that takes it. The parser sets defaults, walks
// the key and value pairs, and finally derives the fields that depend on the whole list. Texts are
// stored as pointers into the message, probes go to the caller's array, and devices to an
// allocated array that GUISRV_FreeRequest has to release, also after a failed parse.
enum KIND { TEXT, NUM, EMU, DEV };

struct KEY {
  const char* sKey;
  KIND        Kind;
  size_t      Off;
};

// The parser writes through a cast pointer, so a T field must be a const char* and an N field an
// int; the compiler does not check this.
#define T(k, f) {k, TEXT, offsetof(GUISRV_REQUEST, f)}
#define N(k, f) {k, NUM, offsetof(GUISRV_REQUEST, f)}

const KEY _aMsgBox[] = {T("Title", sTitle), T("Text", sText), N("Flags", Flags), T("Button0", sButton0),
                        T("Button1", sButton1), T("CheckBox", sCheckBox), N("IsChecked", IsChecked),
                        N("TimeoutMS", TimeoutMS), N("CloseBtn", CloseBtn)};
const KEY _aSelEmu[] = {T("Title", sTitle), T("Info", sInfo), N("HIF", HIF), {"EmuInfo", EMU, 0}};
const KEY _aFlashProg[] = {
    T("Action", sAction), T("Title", sTitle), T("Disclaimer", sDisclaimer), T("Description", sDescription),
    T("LabelComp", asLabel[0]), T("LabelErase", asLabel[1]), T("LabelProg", asLabel[2]),
    T("LabelVerify", asLabel[3]), N("ProgBarStateComp", aProgBarState[0]), N("ProgBarStateErase", aProgBarState[1]),
    N("ProgBarStateProg", aProgBarState[2]), N("ProgBarStateVerify", aProgBarState[3]), N("TimeMSComp", aTimeMS[0]),
    N("TimeMSErase", aTimeMS[1]), N("TimeMSProg", aTimeMS[2]), N("TimeMSVerify", aTimeMS[3]),
    N("TimeMSSum", TimeMSSum), N("HideStepComp", aHideStep[0]), N("HideStepErase", aHideStep[1]),
    N("HideStepProg", aHideStep[2]), N("HideStepVerify", aHideStep[3])};
const KEY _aFWUpdate[] = {T("Action", sAction), T("Title", sTitle), T("Info", sInfo), T("Log", sLog),
                          T("CheckBox", sCheckBox), T("Button0", sButton0), T("ProgBarInfo", sProgBarInfo),
                          N("ProgBarPcnt", ProgBarPcnt), N("ProgBarVal", ProgBarVal), N("ProgBarMin", ProgBarMin),
                          N("ProgBarMax", ProgBarMax), N("Button0Enabled", Button0Enabled),
                          N("IsChecked", IsChecked), N("IsSuccess", IsSuccess)};
const KEY _aNoEmuUSB[] = {T("Title", sTitle), T("Intro", sIntro), T("Button0", sButton0), T("Button1", sButton1)};
const KEY _aDeviceList[] = {T("Title", sTitle), {"DevInfo", DEV, 0}};
const KEY _aPopUpNotif[] = {T("Title", sTitle), T("Text", sText), T("AddInfo", sAddInfo), T("Icon", sIcon),
                            N("TimeoutMS", TimeoutMS)};
const KEY _aTrayIcon[] = {T("Action", sAction), T("Icon", sIcon), T("ToolTip", sToolTip), T("Page", sPage)};
const KEY _aIDCode[] = {T("Title", sTitle), T("Text", sText), T("Key", sKey), N("InputMode", InputMode)};

#undef T
#undef N

struct TYPE {
  const KEY* paKey;
  int        NumKeys;
};

#define E(a) {a, (int)(sizeof(a) / sizeof(a[0]))}
// Indexed by the type number. 2 is no known type, and 7 has no array because GUISRV_IsKnownType
// lets GUISRV_TYPE_GETCAPS through by itself.
const TYPE _aType[] = {E(_aMsgBox),    E(_aSelEmu),     {nullptr, 0},     E(_aFlashProg), E(_aFWUpdate), E(_aNoEmuUSB),
                       E(_aDeviceList), {nullptr, 0},   E(_aPopUpNotif), E(_aTrayIcon),  E(_aIDCode)};
#undef E

int _Number(const char* s) {
  uint32_t v = 0;
  if (UTIL_ParseInt(&s, &v) != 0) {
    return 0;
  }
  return (int)v;
}

// Sets the fields whose start value may differ from 0; the rest relies on the caller having
// cleared the request. The -1 in CloseBtn marks a key that was not sent, which is resolved after
// the keys are read.
void _Defaults(int Type, GUISRV_REQUEST* pReq) {
  pReq->Type = Type;
  pReq->TimeoutMS = (Type == GUISRV_TYPE_MSGBOX) ? -1 : 0;
  pReq->CloseBtn = -1;
  pReq->SelEmuID = -1;
  pReq->SelDeviceID = -1;
  pReq->EndianMode = -1;
  pReq->Button = (Type == GUISRV_TYPE_NOEMUUSB) ? 1 : 0;
}

/* Adds one device; -2 when the array cannot grow. Devices beyond the
 * largest array are ignored. */
int _AddDevice(GUISRV_REQUEST* pReq, uint32_t* pCapacity, const char* sValue) {
  if (pReq->NumDevices == *pCapacity) {
    if (*pCapacity >= GUISRV_DEVICES_MAX) {
      return 0;
    }
    uint32_t NewCap = (*pCapacity == 0) ? GUISRV_DEVICES_FIRST : *pCapacity * 2u;
    if (NewCap > GUISRV_DEVICES_MAX) {
      NewCap = GUISRV_DEVICES_MAX;
    }
    DEVSEL_DEVICE* p = (DEVSEL_DEVICE*)SYS_MEM_Alloc(NewCap * (uint32_t)sizeof(DEVSEL_DEVICE), "GUI SRV device list");
    if (p == nullptr) {
      return -2;
    }
    // Sub-keys may be missing, and GUISRV_ParseDevInfo leaves their fields untouched, so new rows
    // have to start at zero.
    memset(p, 0, NewCap * sizeof(DEVSEL_DEVICE));
    if (pReq->paDevice != nullptr) {
      memcpy(p, pReq->paDevice, pReq->NumDevices * sizeof(DEVSEL_DEVICE));
      SYS_MEM_Free(pReq->paDevice);
    }
    pReq->paDevice = p;
    *pCapacity = NewCap;
  }
  DEVSEL_DEVICE* pDev = &pReq->paDevice[pReq->NumDevices];
  if (GUISRV_ParseDevInfo(pDev, sValue) != 0) {
    return -1;
  }
  pDev->DeviceId = (int32_t)pReq->NumDevices;
  pReq->NumDevices++;
  return 0;
}

}  // namespace

int GUISRV_IsKnownType(int Type) {
  // The range test has to come first, since it guards the table index.
  return (Type >= 0 && Type <= GUISRV_TYPE_IDCODE && (Type == GUISRV_TYPE_GETCAPS || _aType[Type].paKey != nullptr)) ? 1 : 0;
}

int GUISRV_ParseRequest(int Type, const char* pKeys, const char* pEnd, GUISRV_REQUEST* pReq, GUISRV_EMU_INFO* paEmu) {
  _Defaults(Type, pReq);
  if (GUISRV_IsKnownType(Type) == 0) {
    return -1;
  }
  if (Type == GUISRV_TYPE_GETCAPS) {
    return 0;  // its keys are not read
  }
  const TYPE* pType = &_aType[Type];
  pReq->paEmu = paEmu;
  uint32_t DevCapacity = 0;
  int AnyIdentified = 0;
  const char* p = pKeys;
  // The flag sends an empty first key to the lookup, where it fails: a message without keys is
  // invalid, while an empty key later on just ends the list.
  for (bool First = true;; First = false) {
    if (p >= pEnd) {
      p = pEnd;  // the message's own NUL: an empty key
    }
    const char* sKey = p;
    if (sKey[0] == 0 && !First) {
      break;
    }
    const char* sValue = sKey + strlen(sKey) + 1;
    if (sValue > pEnd) {
      // A key without a value gets the message's own NUL as an empty text: in "0;Title" the key
      // ends at pEnd, and sValue would lie one past it.
      sValue = pEnd;
    }
    const KEY* pKey = nullptr;
    for (int i = 0; i < pType->NumKeys; i++) {
      if (strcmp(pType->paKey[i].sKey, sKey) == 0) {
        pKey = &pType->paKey[i];
        break;
      }
    }
    if (pKey == nullptr) {
      return -1;
    }
    char* pField = (char*)pReq + pKey->Off;
    switch (pKey->Kind) {
    case TEXT:
      *(const char**)pField = sValue;
      break;
    case NUM:
      *(int*)pField = _Number(sValue);
      break;
    case EMU:
      if (pReq->NumEmu < GUISRV_MAX_EMU && paEmu != nullptr) {
        GUISRV_EMU_INFO* pInfo = &paEmu[pReq->NumEmu++];
        // The caller may reuse the array, as the connection threads do, so the entry can still
        // hold a probe of an earlier request.
        memset(pInfo, 0, sizeof(*pInfo));
        int Identified = 0;
        GUISRV_ParseEmuInfo(pInfo, sValue, &Identified);  // an unknown sub-key ends this probe only
        AnyIdentified |= Identified;
      }
      break;
    case DEV: {
      int r = _AddDevice(pReq, &DevCapacity, sValue);
      // A bad record gives -1 and a failed allocation -2; the caller answers them with different
      // errors.
      if (r != 0) {
        return r;
      }
      break;
    }
    }
    if (sValue >= pEnd) {
      break;
    }
    p = sValue + strlen(sValue) + 1;
  }
  if (Type == GUISRV_TYPE_MSGBOX && pReq->CloseBtn == -1) {
    // Without the key, bit 0 of Flags decides: Flags 5 gives 1, Flags 4 gives 0.
    pReq->CloseBtn = pReq->Flags & 1;
  }
  if (Type == GUISRV_TYPE_SELEMU) {
    // Also 1 when the request had no probe at all.
    pReq->NoneIdentified = AnyIdentified ? 0 : 1;
  }
  // The result starts from the client's own value, which is what the reply carries if nothing
  // changes it.
  pReq->ResIsChecked = pReq->IsChecked;
  return 0;
}

void GUISRV_FreeRequest(GUISRV_REQUEST* pReq) {
  SYS_MEM_Free(pReq->paDevice);
  pReq->paDevice = nullptr;
  pReq->NumDevices = 0;
}
