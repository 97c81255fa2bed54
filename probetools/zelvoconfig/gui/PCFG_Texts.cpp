/*
 * PCFG_Texts: the texts the window builds from a probe record for its cells
 * and for Copy info. Qt-free. The WiFi password is in the record but never
 * in any of these texts.
 */
#include <string.h>

#include "APP_CFG.h"
#include "FWINFO.h"
#include "PCFG.h"
#include "PRINTF.h"
#include "UTIL.h"
#include "UTIL_NET.h"

void GUI_FormatIPAddr(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo) {
  char acIP[20];
  UTIL_FormatIPv4(pInfo->IPAddr, acIP, sizeof(acIP));
  const char* sHow = "";
  if (pInfo->DHCP == 0) {
    sHow = " (Manually assigned)";
  } else if (pInfo->DHCP != -1) {
    sHow = " (DHCP)";
  }
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s%s", acIP, sHow);
}

void PCFG_FormatReactTime(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo) {
  // The remainder is padded to three digits: 10005 microseconds give "10.005ms", not "10.5ms".
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%d.%03dms", (int)(pInfo->ReactionTime / 1000u),
                  (int)(pInfo->ReactionTime % 1000u));
}

/* The visible text of rich text: everything outside the tags. */
static void _StripTags(char* sBuf, uint32_t BufSize, const char* sRich) {
  // The loop stops with one byte left for the terminator, so longer text is cut, and for a BufSize
  // of 0 nothing is written. Entities are not decoded but copied as they stand, and a closing
  // bracket is dropped even outside a tag.
  uint32_t n = 0;
  int InTag = 0;
  for (const char* p = sRich; *p != '\0' && n + 1 < BufSize; p++) {
    if (*p == '<') {
      InTag = 1;
    } else if (*p == '>') {
      InTag = 0;
    } else if (!InTag) {
      sBuf[n++] = *p;
    }
  }
  if (BufSize > 0) {
    sBuf[n] = '\0';
  }
}

void PCFG_FormatHostFW(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo) {
  if (pInfo->sHostFWLink != NULL) {
    _StripTags(sBuf, BufSize, pInfo->sHostFWLink);
  } else {
    FWINFO_Format(sBuf, BufSize, &pInfo->HostFW, NULL);
  }
}

void PCFG_FormatCopyInfo(char* sBuf, uint32_t BufSize, const EMU_INFO* pInfo) {
  char acHost[256];
  char acProbe[64];
  PCFG_FormatHostFW(acHost, sizeof(acHost), pInfo);
  FWINFO_Format(acProbe, sizeof(acProbe), &pInfo->ProbeFW, &pInfo->HostFW);
  // Whatever is not EMU_CONN_IP gets the short text, so address, MAC and reaction time are
  // formatted only for a TCP/IP probe.
  if (pInfo->Connection != EMU_CONN_IP) {
    // The serial number is printed signed, so 0xFFFFFFFF appears as -1, as it does in the table.
    PRINTF_Snprintf(sBuf, (int32_t)BufSize, "Product = %s\nNickname = %s\nSN = %d\nHostFW = %s\nEmuFW = %s",
                    pInfo->acDisplayName, pInfo->acNickname, (int)pInfo->SerialNo, acHost, acProbe);
    return;
  }
  char acIP[64];
  char acMAC[32];
  char acReact[32];
  GUI_FormatIPAddr(acIP, sizeof(acIP), pInfo);
  UTIL_FormatMAC(pInfo->abMAC, ':', acMAC, sizeof(acMAC));
  PCFG_FormatReactTime(acReact, sizeof(acReact), pInfo);
  PRINTF_Snprintf(sBuf, (int32_t)BufSize,
                  "Product = %s\nNickname = %s\nSN = %d\nIPAddr = %s\nMACAddr = %s\nHostFW = %s\nEmuFW = %s\n"
                  "ReactTime = %s\nConnections = %d",
                  pInfo->acDisplayName, pInfo->acNickname, (int)pInfo->SerialNo, acIP, acMAC, acHost, acProbe,
                  acReact, (int)pInfo->NumConnections);
}

int PCFG_IsThirdPartyCMSISDAP(uint32_t SerialNo) {
  // One unsigned comparison checks both ends. 1040000000 gives 0 and 1049999999 gives 9999999,
  // both inside; 1039999999 wraps round to 4294967295 and falls outside.
  return (uint32_t)(SerialNo - 1040000000u) <= 9999999u ? 1 : 0;
}
