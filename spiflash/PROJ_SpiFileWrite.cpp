/*
 * The writer of the SPI project file: it empties the project text, puts
 * AppVersion before the first section and then every key of the key table
 * from the live record, so a save writes exactly these keys and drops
 * anything else the file held. Where a line goes inside its section is the
 * store's decision. A text the store refuses (a double quote, CR or LF)
 * makes the store refuse the save, so the file is never written without it.
 */
#include "PROJ_SPI_Internal.h"

#include "APP.h"
#include "FLASHDB.h"
#include "PROJFILE.h"
#include "UTIL.h"

namespace {

/* The first failure of a series of writes. */
struct WRITE_RESULT {
  int r = 0;
  void operator+=(int Result) {
    if (r == 0 && Result < 0) {
      r = Result;
    }
  }
};

uint32_t _Number(const SPI_PROJ_DATA& d, const PROJ_KEY& k) {
  return k.Size == 1 ? PROJ__Field<uint8_t>(d, k.Offset) : PROJ__Field<uint32_t>(d, k.Offset);
}

/* A text field, terminated whatever the record holds. */
int _WriteText(const char* sSection, const char* sKey, const char* sField, uint32_t Size) {
  char ac[512];  /* the largest text field */
  APP_CopyField(ac, sizeof(ac), sField, Size);
  return PROJFILE_WriteString(sSection, sKey, ac);
}

int _WriteSteps(const SPI_PROJ_DATA& d, const PROJ_KEY& k) {
  WRITE_RESULT r;
  uint32_t n = _Number(d, k);
  n = n < SPI_MAX_STEPS ? n : SPI_MAX_STEPS;
  r += PROJFILE_WriteInt(k.sSection, k.sKey, (int32_t)n);
  const PROJ_STEP_SEQ* pSeq = PROJ__GetStepSeq(k.Offset);
  const SPI_STEP* aStep = &PROJ__Field<SPI_STEP>(d, pSeq->StepsOffset);
  for (uint32_t i = 0; i < n; ++i) {
    const SPI_STEP& Step = aStep[i];
    const SPI_STEP_ACTION* pRow = SPI_GetStepAction(Step.Action);
    bool WriteData = pRow != nullptr && UTIL_CompareNoCase(pRow->sName, "Write data") == 0;
    for (PROJ_STEP_PART Part : pSeq->aOrder) {
      char acKey[64];
      PROJ__StepKey(*pSeq, i, Part, acKey, sizeof(acKey));
      switch (Part) {
        case PROJ_STEP_ACTION:
          if (pRow != nullptr) {  /* a step of no row has no action key */
            r += PROJFILE_WriteString(k.sSection, acKey, pRow->sName);
          }
          break;
        case PROJ_STEP_COMMENT:
          r += _WriteText(k.sSection, acKey, Step.acComment, sizeof(Step.acComment));
          break;
        case PROJ_STEP_VALUE0:
          r += PROJFILE_WriteHex(k.sSection, acKey, Step.Value0);
          break;
        case PROJ_STEP_VALUE1:
          if (WriteData) {
            uint32_t NumBytes = Step.Value0 < SPI_STEP_DATA_SIZE ? Step.Value0 : SPI_STEP_DATA_SIZE;
            r += PROJFILE_WriteHexByteArray(k.sSection, acKey, Step.abData, NumBytes);
          } else {
            r += PROJFILE_WriteHex(k.sSection, acKey, Step.Value1);
          }
          break;
      }
    }
  }
  return r.r;
}

/* FlashType 3: "Custom", or the EEPROM list's name of DeviceIndex (none
 * when the index names no device). */
int _WriteDeviceName(const SPI_FLASH_PARAMS& f, const PROJ_KEY& k) {
  if (f.FlashType != SPI_FLASH_TYPE_EEPROM) {
    return 0;
  }
  const char* sName = f.CustomDevice ? "Custom" : FLASHDB_GetEepromName(f.DeviceIndex);
  return sName != nullptr ? PROJFILE_WriteString(k.sSection, k.sKey, sName) : 0;
}

bool _Wanted(const SPI_PROJ_DATA& d, const PROJ_KEY& k) {
  switch (k.When) {
    case PROJ_WHEN_NO_AUTODETECT:
      return d.Flash.AutoDetect == 0;
    case PROJ_WHEN_INIT_COMMANDS:
      return d.Flash.SendInitCommands != 0;
    default:
      return true;
  }
}

int _WriteKey(const SPI_PROJ_DATA& d, const PROJ_KEY& k) {
  const uint8_t* pField = &PROJ__Field<uint8_t>(d, k.Offset);
  switch (k.Form) {
    case PROJ_KEY_DEC:
      return PROJFILE_WriteInt(k.sSection, k.sKey, (int32_t)_Number(d, k));
    case PROJ_KEY_HEX:
      return PROJFILE_WriteHex(k.sSection, k.sKey, _Number(d, k));
    case PROJ_KEY_HEX_BYTE:
      return PROJFILE_WriteHexByte(k.sSection, k.sKey, (uint8_t)_Number(d, k));
    case PROJ_KEY_TEXT:
      return _WriteText(k.sSection, k.sKey, reinterpret_cast<const char*>(pField), k.Size);
    case PROJ_KEY_BYTES:
      return PROJFILE_WriteByteArray(k.sSection, k.sKey, pField, k.Size);
    case PROJ_KEY_HEX_BYTES:
      return PROJFILE_WriteHexByteArray(k.sSection, k.sKey, pField, k.Size);
    case PROJ_KEY_DEVICE_NAME:
      return _WriteDeviceName(d.Flash, k);
    case PROJ_KEY_STEPS:
      return _WriteSteps(d, k);
  }
  return 0;
}

}  // namespace

int PROJ_SaveSpi(void) {
  if (!PROJ_CheckOpen()) {
    return PROJ_ERR_GENERAL;
  }
  const SPI_PROJ_DATA& d = PROJ__Live();
  WRITE_RESULT r;
  r += PROJFILE_Clear();
  r += PROJFILE_WriteInt(nullptr, "AppVersion", PROJ_APP_VERSION);
  uint32_t NumKeys = 0;
  const PROJ_KEY* aKey = PROJ__GetKeys(&NumKeys);
  for (uint32_t i = 0; i < NumKeys; ++i) {
    if (_Wanted(d, aKey[i])) {
      r += _WriteKey(d, aKey[i]);
    }
  }
  return r.r < 0 ? PROJ_ERR_GENERAL : 0;
}
