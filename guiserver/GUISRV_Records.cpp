/*
 * GUISRV: the two sub-records, EmuInfo (one probe) and DevInfo (one target
 * device). Inside the value each sub-key and sub-value ends with 0x80.
 */
#include <string.h>

#include <string>

#include "GUISRV.h"
#include "UTIL.h"

// Turns the packed text of one probe or one device into a struct. Both parsers hand a lambda to
// the same walker, which cuts a private copy into key and value pairs and stops at the first key
// the lambda does not know. Fields set before that point stay set, and absent keys leave their
// fields as they were, so the caller has to clear the struct first.
#define _END ((char)0x80)

static uint32_t _Number(const char* s) {
  uint32_t v = 0;
  if (UTIL_ParseInt(&s, &v) != 0) {
    return 0;
  }
  return v;
}

/* Walks the sub-fields of a copy of the value; pfField gets each pair and
 * says whether the sub-key is known. */
template <class F>
static int _Walk(const char* sValue, bool SemicolonEscape, F&& Field) {
  std::string Copy(sValue != nullptr ? sValue : "");
  // A semicolon would end the field in the message, so a probe record carries it as 0xFF; this is
  // undone on the copy before the walk.
  if (SemicolonEscape) {
    for (char& c : Copy) {
      if ((unsigned char)c == 0xFF) {
        c = ';';
      }
    }
  }
  size_t Pos = 0;
  while (Pos < Copy.size()) {
    size_t KeyEnd = Copy.find(_END, Pos);
    if (KeyEnd == std::string::npos) {
      break;  // a sub-key without its end: nothing more to read
    }
    std::string Key = Copy.substr(Pos, KeyEnd - Pos);
    size_t ValEnd = Copy.find(_END, KeyEnd + 1);
    // For "SN", 0x80, "1234", 0x80 the ends are at 2 and 7, so the value is the 4 characters from
    // 3. A last value without its end runs to the end of the text.
    std::string Val = Copy.substr(KeyEnd + 1, ValEnd == std::string::npos ? std::string::npos : ValEnd - KeyEnd - 1);
    if (!Field(Key, Val)) {
      return -1;
    }
    if (ValEnd == std::string::npos) {
      break;
    }
    Pos = ValEnd + 1;
  }
  return 0;
}

// Reports in *pIdentified whether a product, nickname or serial number was seen, even when a later
// unknown key makes the result -1.
int GUISRV_ParseEmuInfo(GUISRV_EMU_INFO* pInfo, const char* sValue, int* pIdentified) {
  int Identified = 0;
  int r = _Walk(sValue, true, [&](const std::string& Key, const std::string& Val) {
    const char* v = Val.c_str();
    if (Key == "Product") {
      UTIL_CopyString(pInfo->acProduct, v, sizeof(pInfo->acProduct));
      Identified = 1;
    } else if (Key == "Nickname") {
      UTIL_CopyString(pInfo->acNickname, v, sizeof(pInfo->acNickname));
      Identified = 1;
    } else if (Key == "SN") {
      pInfo->SerialNo = _Number(v);
      Identified = 1;
    } else if (Key == "USBIdent" || Key == "IPAddr") {
      // Both keys fill the same field, so the later one wins.
      UTIL_CopyString(pInfo->acIdent, v, sizeof(pInfo->acIdent));
    } else if (Key == "MACAddr") {
      UTIL_CopyString(pInfo->acMAC, v, sizeof(pInfo->acMAC));
    } else if (Key == "PingUS") {
      pInfo->PingUS = _Number(v);
    } else if (Key == "Image") {
      UTIL_CopyString(pInfo->acImage, v, sizeof(pInfo->acImage));
    } else {
      return false;
    }
    return true;
  });
  if (pIdentified != nullptr) {
    *pIdentified = Identified;
  }
  return r;
}

int GUISRV_ParseDevInfo(DEVSEL_DEVICE* pDevice, const char* sValue) {
  return _Walk(sValue, false, [&](const std::string& Key, const std::string& Val) {
    const char* v = Val.c_str();
    if (Key == "Devicename") {
      UTIL_CopyString(pDevice->acDevice, v, sizeof(pDevice->acDevice));
    } else if (Key == "Manufacturer") {
      UTIL_CopyString(pDevice->acManufacturer, v, sizeof(pDevice->acManufacturer));
    } else if (Key == "Flash") {
      UTIL_CopyString(pDevice->acFlashSize, v, sizeof(pDevice->acFlashSize));
    } else if (Key == "Core") {
      pDevice->CoreId = _Number(v);
    } else if (Key == "FlashAddr") {
      pDevice->Spare = _Number(v);  // the row's flash address: carried, not shown
    } else if (Key == "RAMAddr") {
      pDevice->RAMAddr = _Number(v);
    } else if (Key == "RAMSize") {
      pDevice->RAMSize = _Number(v);
    } else {
      return false;
    }
    return true;
  });
}
