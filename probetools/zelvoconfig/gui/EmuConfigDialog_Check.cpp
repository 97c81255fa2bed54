/*
 * EmuConfigDialog: the input checks of OK, in their order, each storing
 * its value into the record once it passed, and the list of the probe's
 * virtual COM ports. Texts are taken as bytes (UTF-8 of what was typed), at
 * most 127 of them; a byte of 0x80 or above is not ASCII.
 */
#include <stdlib.h>
#include <string.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "EmuConfigDialog.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "UTIL.h"
#include "UTIL_NET.h"

#define PCFG_FIRST_LIST 30  /* connect-info records asked for first */

/* The first 127 bytes of the edit's text. */
static void _Text(const QLineEdit* pEdit, char* sBuf, int BufSize) {
  QByteArray b = pEdit->text().toUtf8();
  int n = b.size() < PCFG_INPUT_MAX_CHARS ? (int)b.size() : PCFG_INPUT_MAX_CHARS;
  n = n < BufSize - 1 ? n : BufSize - 1;
  memcpy(sBuf, b.constData(), (size_t)n);
  sBuf[n] = '\0';
  explicit_bzero(b.data(), (size_t)b.size());
}

static int _IsAscii(const char* s) {
  for (; *s != '\0'; s++) {
    if ((uint8_t)*s > 0x7F) {
      return 0;
    }
  }
  return 1;
}

/* A WiFi text: too long, not ASCII, or stored zero-padded. */
static const char* _CheckWiFi(const QLineEdit* pEdit, char* pField, const char* sTooLong, const char* sInvalid) {
  char ac[PCFG_INPUT_MAX_CHARS + 1];
  _Text(pEdit, ac, sizeof(ac));
  const char* sError = nullptr;
  if (strlen(ac) >= EMU_INFO_TEXT_SIZE) {
    sError = sTooLong;
  } else if (!_IsAscii(ac)) {
    sError = sInvalid;
  } else {
    memset(pField, 0, EMU_INFO_TEXT_SIZE);
    memcpy(pField, ac, strlen(ac));
  }
  explicit_bzero(ac, sizeof(ac));
  return sError;
}

/* A subnet mask is a run of ones from the most significant bit (the first
 * octet) followed only by zeros. */
static int _IsContiguousMask(uint32_t Stored) {
  uint32_t m = ((Stored & 0xFFu) << 24) | ((Stored & 0xFF00u) << 8) | ((Stored >> 8) & 0xFF00u) | (Stored >> 24);
  uint32_t Inverted = ~m;
  return (Inverted & (Inverted + 1u)) == 0 ? 1 : 0;  /* the zeros below form a run 0...01...1 */
}

const char* EmuConfigDialog::CheckInput() {
  EMU_INFO* p = m_pInfo;
  char ac[PCFG_INPUT_MAX_CHARS + 1];
  /* 1. nickname */
  _Text(m_pEdNickname, ac, sizeof(ac));
  if (!UTIL_IsAsciiNoQuote(ac)) {
    return "Nickname contains invalid characters. (Allowed: ASCII, except for \")";
  }
  memset(p->acNickname, 0, sizeof(p->acNickname));
  UTIL_CopyString(p->acNickname, ac, sizeof(p->acNickname));
  /* 2. SWO speed (no number counts as 0) */
  _Text(m_pEdSWO, ac, sizeof(ac));
  long long Speed = strtoll(ac, nullptr, 10);
  if (Speed < 0) {
    return "Max. SWO speed is invalid.";
  }
  p->MaxSWOSpeed = Speed > 0xFFFFFFFFll ? 0xFFFFFFFFu : (uint32_t)Speed;
  /* 3. WiFi */
  if (p->HasWiFi) {
    const char* sError = _CheckWiFi(m_pEdSSID, p->acWiFiSSID, "WiFi SSID is too long. (31 characters max.)",
                                    "WiFi SSID is invalid. (Only ASCII characters allowed)");
    if (sError == nullptr) {
      sError = _CheckWiFi(m_pEdPass, p->acWiFiPass, "WiFi PW is too long. (31 characters max.)",
                          "WiFi PW is invalid. (Only ASCII characters allowed)");
    }
    if (sError != nullptr) {
      return sError;
    }
  }
  /* 4. fixed VTref */
  if (p->HasFixedVTref && m_pRbVTrefFixed->isChecked()) {
    int v = m_pSpVTref->value();
    if (v < 1200 || v > 3300) {
      return "Fixed VTref is invalid. Fixed VTref must be between 1200mV and 3300mV.";
    }
  }
  /* 5. addresses only without DHCP */
  if (p->DHCP != 0) {
    return nullptr;
  }
  uint32_t Addr;
  _Text(m_pEdIP, ac, sizeof(ac));
  if (UTIL_ParseIPv4(ac, &Addr) != 0) {
    return "IP address is invalid.";
  }
  p->IPAddr = Addr;
  _Text(m_pEdMask, ac, sizeof(ac));
  if (UTIL_ParseIPv4(ac, &Addr) != 0 || !_IsContiguousMask(Addr)) {
    return "Subnet mask is invalid. The subnet mask is expected in decimal notation (e.g. 255.255.255.0).";
  }
  p->SubnetMask = Addr;
  _Text(m_pEdGateway, ac, sizeof(ac));
  if (UTIL_ParseIPv4(ac, &Addr) != 0) {
    return "Gateway address is invalid.";
  }
  p->Gateway = Addr;
  return nullptr;
}

int EmuConfigDialog::GetVCOMPorts(ZELVO_VCOM_PORT* paPorts, int MaxPorts) {
  ZELVO_EMU_CONNECT_INFO aFirst[PCFG_FIRST_LIST];
  ZELVO_EMU_CONNECT_INFO* paCI = aFirst;
  int n = VEZOREVI_EMU_GetList(3, aFirst, PCFG_FIRST_LIST);
  if (n > PCFG_FIRST_LIST) {  /* more than asked for: once more with room for all */
    uint64_t Bytes = (uint64_t)n * sizeof(ZELVO_EMU_CONNECT_INFO);
    paCI = Bytes <= 0xFFFFFFFFu ? (ZELVO_EMU_CONNECT_INFO*)SYS_MEM_Alloc((uint32_t)Bytes, "EmuConfigDialog: Connect info")
                                : nullptr;
    int Room = n;
    n = paCI != nullptr ? VEZOREVI_EMU_GetList(3, paCI, (uint32_t)Room) : 0;
    n = n < Room ? n : Room;
  }
  int Result = 0;
  for (int i = 0; i < n; i++) {
    if (paCI[i].SerialNumber != m_pInfo->SerialNo) {
      continue;
    }
    int r = ZELVO_EMU_GetVCOMPorts(&paCI[i], paPorts, paPorts != nullptr ? (uint32_t)MaxPorts : 0u);
    Result = r <= 0 ? 0 : (r < MaxPorts || paPorts == nullptr ? r : MaxPorts);
    break;
  }
  if (paCI != aFirst) {
    SYS_MEM_Free(paCI);
  }
  return Result;
}
