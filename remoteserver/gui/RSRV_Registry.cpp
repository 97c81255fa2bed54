/*
 * The GUI edition's per-user settings in the registry: 13 values, written
 * in one order, texts with their whole field. Reading is strict: a value
 * of another type, a number out of its range or a text that does not end
 * inside its field keeps the default, since a cut host or name would reach
 * another machine. The password and the chosen default tunnel server are
 * never stored.
 */
#include "RSRVGUI.h"
#include "SYS.h"
#include "UTIL.h"

#include <stddef.h>
#include <string.h>

namespace {

enum KIND { DWORD_VALUE, TEXT_VALUE };

struct VALUE_DESC {
  const char* sName;
  KIND        Kind;
  size_t      Offset;  /* into RSRV_SETTINGS */
  uint32_t    Size;    /* text: the field's size */
  int64_t     Min;     /* DWORD: the range that loads */
  int64_t     Max;
};

#define RSRV_FIELD(f) offsetof(RSRV_SETTINGS, f)
#define RSRV_TEXT(f)  RSRV_FIELD(f), (uint32_t)sizeof(RSRV_SETTINGS::f)

const VALUE_DESC _aValue[RSRVGUI_REG_NUM_VALUES] = {
  {"ConnectMethod", DWORD_VALUE, RSRV_FIELD(TunnelMode), 4, RSRV_TUNNEL_LAN, RSRV_TUNNEL_NAMED},
  {"ZelvoHostIF", DWORD_VALUE, RSRV_FIELD(ConnectionType), 4, RSRV_CONN_USB, RSRV_CONN_IP},
  {"ZelvoUSBIndex", DWORD_VALUE, RSRV_FIELD(USBIndex), 4, 0, INT32_MAX},
  {"ZelvoHostname", TEXT_VALUE, RSRV_TEXT(acIPHost), 0, 0},
  {"ZelvoUseUSBSN", DWORD_VALUE, RSRV_FIELD(SelectBySN), 4, 0, 1},
  {"ZelvoSN", DWORD_VALUE, RSRV_FIELD(SerialNumber), 4, 0, UINT32_MAX},
  {"IdentMethod", DWORD_VALUE, RSRV_FIELD(IdentifyByName), 4, 0, 1},
  {"ProtMethod", DWORD_VALUE, RSRV_FIELD(UsePassword), 4, 0, 1},
  {"CustTunnelServer", TEXT_VALUE, RSRV_TEXT(acTunnelServer), 0, 0},
  {"CustTunnelPort", DWORD_VALUE, RSRV_FIELD(TunnelPort), 4, 1, 65535},
  {"Nickname", TEXT_VALUE, RSRV_TEXT(acTunnelName), 0, 0},
  {"UseEncryption", DWORD_VALUE, RSRV_FIELD(UseEncryption), 4, 0, 1},
  {"LANListenPort", DWORD_VALUE, RSRV_FIELD(LANPort), 4, 1, 65535},
};

void _Load(SYS_HKEY hKey, const VALUE_DESC& d, RSRV_SETTINGS* pSettings) {
  char*    pField = reinterpret_cast<char*>(pSettings) + d.Offset;
  uint32_t Type   = 0;
  if (d.Kind == DWORD_VALUE) {
    uint32_t v    = 0;
    uint32_t Size = sizeof(v);
    if (SYS_REG_QueryValue(hKey, d.sName, &Type, &v, &Size) != 0 || Type != SYS_REG_DWORD || Size != sizeof(v)) {
      return;
    }
    if ((int64_t)v < d.Min || (int64_t)v > d.Max) {
      return;
    }
    memcpy(pField, &v, sizeof(v));  /* int32_t and uint32_t fields alike */
    return;
  }
  char     ac[256];
  uint32_t Size = d.Size;
  if (SYS_REG_QueryValue(hKey, d.sName, &Type, ac, &Size) != 0 || Type != SYS_REG_SZ || Size > d.Size) {
    return;
  }
  size_t Len = strnlen(ac, Size);
  if (Len == Size) {
    return;  /* no zero inside the field: the text would be cut */
  }
  if (d.Offset == offsetof(RSRV_SETTINGS, acTunnelName) && Len > RSRV_MAX_TUNNEL_NAME) {
    return;
  }
  memcpy(pField, ac, Len + 1);
}

void _Save(SYS_HKEY hKey, const VALUE_DESC& d, const RSRV_SETTINGS* pSettings) {
  const char* pField = reinterpret_cast<const char*>(pSettings) + d.Offset;
  if (d.Kind == DWORD_VALUE) {
    uint32_t v;
    memcpy(&v, pField, sizeof(v));
    SYS_REG_SetValue(hKey, d.sName, SYS_REG_DWORD, &v, sizeof(v));
    return;
  }
  char ac[256];
  memset(ac, 0, sizeof(ac));
  memcpy(ac, pField, strnlen(pField, d.Size - 1));  /* the whole field, zero bytes behind the text */
  SYS_REG_SetValue(hKey, d.sName, SYS_REG_SZ, ac, d.Size);
}

}  // namespace

void RSRV_LoadSettings(RSRV_SETTINGS* pSettings) {
  RSRV_SetDefaults(pSettings);
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, RSRVGUI_REG_KEY);
  if (hKey == nullptr) {
    return;
  }
  for (const VALUE_DESC& d : _aValue) {
    _Load(hKey, d, pSettings);
  }
  SYS_REG_CloseKey(hKey);
}

void RSRV_SaveSettings(const RSRV_SETTINGS* pSettings) {
  SYS_HKEY hKey = SYS_REG_CreateKey(SYS_HKEY_CURRENT_USER, RSRVGUI_REG_KEY);
  if (hKey == nullptr) {
    return;
  }
  for (const VALUE_DESC& d : _aValue) {
    _Save(hKey, d, pSettings);
  }
  SYS_REG_CloseKey(hKey);
}
