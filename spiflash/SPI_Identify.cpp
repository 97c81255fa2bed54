/*
 * Identification of the chip from the bytes it answers to the ID read:
 * compacting (continuation codes 0x7F left out), the lookup in the device
 * database with the partner rule of 34 2B 19, applying the device to the
 * project, and the check against the project's own ID. A bus on which no
 * chip answers (all 0x00 or all 0xFF) never identifies or verifies.
 */
#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "FLASHDB.h"
#include "PRINTF.h"
#include "PROJ_SPI.h"
#include "SPI_ENGINE.h"

namespace {

constexpr uint32_t kPartnerId = 0x192B34;  /* two chips answer 34 2B 19; a fifth byte 08 is the second */

/* No chip drove the lines: nothing kept, or every byte kept is 0x00 or every one 0xFF. */
bool _NoAnswer(const uint8_t* p, uint32_t n) {
  bool All00 = true, AllFF = true;
  for (uint32_t i = 0; i < n; ++i) {
    All00 = All00 && p[i] == 0x00;
    AllFF = AllFF && p[i] == 0xFF;
  }
  return n == 0 || All00 || AllFF;
}

/* ", "-separated "0x%02X" texts of n bytes behind sHead. */
void _BytesText(char* sBuf, uint32_t BufSize, const char* sHead, const uint8_t* p, uint32_t n) {
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s", sHead);
  for (uint32_t i = 0; i < n; ++i) {
    size_t Len = std::strlen(sBuf);
    PRINTF_Snprintf(sBuf + Len, (int32_t)(BufSize - Len), i == 0 ? "0x%02X" : ", 0x%02X", p[i]);
  }
}

}  // namespace

uint32_t SPI_CompactId(const uint8_t* pRaw, uint32_t NumRaw, uint8_t* pOut, uint32_t OutSize) {
  std::memset(pOut, 0, OutSize);
  uint32_t n = 0;
  for (uint32_t i = 0; i < NumRaw && n < OutSize; ++i) {
    if (pRaw[i] != 0x7F) {
      pOut[n++] = pRaw[i];
    }
  }
  return n;
}

uint32_t SPI_GetIdWord(const uint8_t* pBytes, uint32_t BitOffset) {
  const uint8_t* p = pBytes + BitOffset / 8;
  const uint32_t s = BitOffset % 8;
  uint32_t v = (uint32_t)p[0] >> s | (uint32_t)p[1] << (8 - s) | (uint32_t)p[2] << (16 - s) |
               (uint32_t)p[3] << (24 - s);
  if (s != 0) {
    v |= (uint32_t)p[4] << (32 - s);
  }
  return v;
}

int SPI_IdentifyFlash(const uint8_t* pRaw, uint32_t NumRaw) {
  uint8_t abId[SPI_ID_LEN_AUTODETECT];
  uint32_t n = SPI_CompactId(pRaw, NumRaw, abId, sizeof(abId));
  APP_LogOutf("Read SPI Flash Id = 0x%02X %02X %02X", abId[0], abId[1], abId[2]);
  int Dev = -1;
  if (_NoAnswer(abId, n)) {
    APP_LogOut("No SPI flash answered the ID read.");
  } else {
    std::unique_ptr<SPI_FLASH_PARAMS> p(new SPI_FLASH_PARAMS());
    PROJ_GetFlashParams(p.get());
    std::memcpy(p->abID, abId, sizeof(p->abID));
    PROJ_SetFlashParams(p.get());
    const uint32_t Word = SPI_GetIdWord(abId, 0);
    Dev = FLASHDB_FindById(Word & 0xFFFFFFu, abId, n < 32 ? n : 32);
    if (Dev >= 0 && (Word & 0xFFFFFFu) == kPartnerId && (SPI_GetIdWord(abId, 32) & 0xFFu) == 8) {
      Dev = FLASHDB_GetFollowingSameId(Dev);
    }
  }
  FLASHDB_DEVICE d;
  if (Dev < 0 || FLASHDB_GetDevice(Dev, &d) != 0) {
    APP_ErrorOut("Failed to auto-detect SPI Flash.");
    APP_LogOut("Failed to auto-detect SPI Flash.");
    APP_PROG_UpdateMenuState();
    return -1;
  }
  APP_LogOutf("Found SPI Flash: %s %s", d.sVendor != nullptr ? d.sVendor : "", d.sName != nullptr ? d.sName : "");
  int r = FLASHDB_SelectDevice(Dev, 1);  /* a failure has been reported by the database */
  APP_PROG_UpdateMenuState();
  return r < 0 ? -1 : 0;
}

int SPI_VerifyFlashId(const uint8_t* pExpected, uint32_t NumExpected, const uint8_t* pRaw, uint32_t NumRaw,
                      int Ignore2ndByte) {
  uint8_t abExpected[SPI_ID_LEN_VERIFY] = {};
  NumExpected = NumExpected < sizeof(abExpected) ? NumExpected : (uint32_t)sizeof(abExpected);
  std::memcpy(abExpected, pExpected, NumExpected);
  char ac[160];
  _BytesText(ac, sizeof(ac), "Verifying Flash Id = ", abExpected, NumExpected);
  std::strncat(ac, "...", sizeof(ac) - std::strlen(ac) - 1);
  APP_LogRaw(ac);
  uint8_t abId[SPI_ID_LEN_VERIFY];
  uint32_t n = SPI_CompactId(pRaw, NumRaw, abId, sizeof(abId));
  const bool NoAnswer = _NoAnswer(abId, n);  /* before the second byte is masked */
  if (Ignore2ndByte) {
    abId[1] = 0;
    abExpected[1] = 0;
  }
  if (NoAnswer) {
    APP_LogOut("No SPI flash answered the ID read.");
  } else if (std::memcmp(abId, abExpected, NumExpected) == 0) {
    APP_LogRaw("O.K.");
    return 0;
  } else {
    _BytesText(ac, sizeof(ac), "ERROR, read: ", abId, sizeof(abId));
    APP_LogRaw(ac);
  }
  APP_ErrorOut("Failed to verify Flash Id");
  return -1;
}
