/*
 * The reader of the SPI project file: every key of the key table into
 * staging records (a missing or malformed number takes the key's default,
 * others are clamped to their range; a text that does not fit its field
 * stays empty), the older spellings of ConnectMode and NumAddrBytes, the
 * three step sequences, then the records stored through their setters and
 * the serial file's number over SNValue. Files of every version are read
 * alike; keys the reader does not know are ignored. Nothing read is
 * trusted: counts are limited to the step arrays, texts to their fields,
 * and a "Write Data" step to its 16 data bytes.
 */
#include "PROJ_SPI_Internal.h"

#include <cstring>
#include <memory>

#include "FLASHDB.h"
#include "PROJFILE.h"
#include "SNFILE.h"
#include "TARGET_SPI.h"
#include "UTIL.h"

namespace {

uint32_t _ReadNumber(const char* sSection, const char* sKey, uint32_t Min, uint32_t Max, uint32_t Default,
                     int* pFound = nullptr) {
  uint32_t v = Default;
  int r = PROJ_ReadIntChecked(sSection, sKey, &v, Min, Max, Default);
  if (pFound != nullptr) {
    *pFound = r == 0;
  }
  return v;
}

/* A text key into its field; empty when missing or when it does not fit. */
void _ReadText(const char* sSection, const char* sKey, char* sField, uint32_t Size) {
  if (PROJFILE_ReadString(sSection, sKey, sField, Size) != 0) {
    std::memset(sField, 0, Size);
  }
}

void _Store(SPI_PROJ_DATA& d, const PROJ_KEY& k, uint32_t v) {
  if (k.Size == 1) {
    PROJ__Field<uint8_t>(d, k.Offset) = (uint8_t)v;
  } else {
    PROJ__Field<uint32_t>(d, k.Offset) = v;
  }
}

/* A number key, or its older spelling when it is missing. */
uint32_t _ReadNumberKey(const PROJ_KEY& k) {
  int Found = 0;
  uint32_t v = _ReadNumber(k.sSection, k.sKey, k.Min, k.Max, k.Default, &Found);
  if (Found || k.Old == PROJ_OLD_NONE) {
    return v;
  }
  if (k.Old == PROJ_OLD_CONNECT_IP) {
    return _ReadNumber(k.sSection, "ConnectIP", 0, 1, 0) != 0 ? 2 : 0;
  }
  static const char* const s_aOld[] = {"AddrBytesWritePage", "AddrBytesEraseSector", "AddrBytesReadData",
                                       "AddrBytesReadFast"};
  uint32_t n = 3;
  for (const char* sOld : s_aOld) {
    if (_ReadNumber(k.sSection, sOld, 0, 0xFF, 3) == 4) {
      n = 4;
    }
  }
  return n;
}

void _ReadStep(const PROJ_KEY& k, const PROJ_STEP_SEQ& Seq, uint32_t n, SPI_STEP& Step) {
  char acKey[64], acAction[160];
  PROJ__StepKey(Seq, n, PROJ_STEP_ACTION, acKey, sizeof(acKey));
  _ReadText(k.sSection, acKey, acAction, sizeof(acAction));
  PROJ__StepKey(Seq, n, PROJ_STEP_VALUE0, acKey, sizeof(acKey));
  Step.Value0 = _ReadNumber(k.sSection, acKey, 0, 0xFFFFFFFFu, 0);
  PROJ__StepKey(Seq, n, PROJ_STEP_VALUE1, acKey, sizeof(acKey));
  if (UTIL_CompareNoCase(acAction, "Write data") == 0) {
    PROJFILE_ReadHexByteArray(k.sSection, acKey, Step.abData, sizeof(Step.abData));
  } else {
    Step.Value1 = _ReadNumber(k.sSection, acKey, 0, 0xFFFFFFFFu, 0);
  }
  PROJ__StepKey(Seq, n, PROJ_STEP_COMMENT, acKey, sizeof(acKey));
  _ReadText(k.sSection, acKey, Step.acComment, sizeof(Step.acComment));
  int Row = SPI_FindStepAction(acAction);
  if (Row < 0) {
    Step.Action = SPI_STEP_DELAY;  /* an action no row names: a delay of nothing */
    Step.Value0 = Step.Value1 = 0;
  } else {
    Step.Action = (uint32_t)Row;
  }
  if (Step.Action == SPI_STEP_WRITE_DATA && Step.Value0 > SPI_STEP_DATA_SIZE) {
    Step.Value0 = SPI_STEP_DATA_SIZE;  /* no writer reads past the step's data */
  }
}

/* FlashType 3 only: "Custom", or the EEPROM list's device of that name. */
void _ReadDeviceName(const PROJ_KEY& k, SPI_FLASH_PARAMS& f) {
  if (f.FlashType != SPI_FLASH_TYPE_EEPROM) {
    return;
  }
  char acName[160];
  _ReadText(k.sSection, k.sKey, acName, sizeof(acName));
  if (UTIL_CompareNoCase(acName, "Custom") == 0) {
    f.CustomDevice = 1;
    f.DeviceIndex = 0;
  } else {
    f.DeviceIndex = FLASHDB_FindEepromByName(acName);
  }
}

void _ReadKey(const PROJ_KEY& k, SPI_PROJ_DATA& d) {
  uint8_t* pField = &PROJ__Field<uint8_t>(d, k.Offset);
  switch (k.Form) {
    case PROJ_KEY_TEXT:
      _ReadText(k.sSection, k.sKey, reinterpret_cast<char*>(pField), k.Size);
      break;
    case PROJ_KEY_BYTES:
      PROJFILE_ReadByteArray(k.sSection, k.sKey, pField, k.Size);
      break;
    case PROJ_KEY_HEX_BYTES:
      PROJFILE_ReadHexByteArray(k.sSection, k.sKey, pField, k.Size);
      break;
    case PROJ_KEY_DEVICE_NAME:
      _ReadDeviceName(k, d.Flash);
      break;
    case PROJ_KEY_STEPS: {
      uint32_t n = _ReadNumber(k.sSection, k.sKey, k.Min, k.Max, k.Default);
      _Store(d, k, n);
      const PROJ_STEP_SEQ* pSeq = PROJ__GetStepSeq(k.Offset);
      SPI_STEP* aStep = &PROJ__Field<SPI_STEP>(d, pSeq->StepsOffset);
      for (uint32_t i = 0; i < n && i < SPI_MAX_STEPS; ++i) {
        _ReadStep(k, *pSeq, i, aStep[i]);
      }
      break;
    }
    default:
      _Store(d, k, _ReadNumberKey(k));
      break;
  }
}

}  // namespace

int PROJ_LoadSpi(void) {
  if (!PROJ_CheckOpen()) {
    return PROJ_ERR_GENERAL;
  }
  std::unique_ptr<SPI_PROJ_DATA> p(new SPI_PROJ_DATA());  /* zeros: the staging records */
  uint32_t NumKeys = 0;
  const PROJ_KEY* aKey = PROJ__GetKeys(&NumKeys);
  for (uint32_t i = 0; i < NumKeys; ++i) {
    _ReadKey(aKey[i], *p);
  }
  PROJ_SetGeneralSettings(&p->General);
  PROJ_SetFlashParams(&p->Flash);
  PROJ_SetCpuSettings(&p->Cpu);
  PROJ_SetPerformanceSettings(&p->DisableSkipBlankDataOnProgram);
  const SPI_PROJ_PRODUCTION& Prod = p->Production;
  TARGET_SetTargetPower(Prod.EnableTargetPower, Prod.TargetPowerDelay);  /* whether or not they changed */
  TARGET_SetFixedVTref(Prod.EnableFixedVTref, Prod.FixedVTref);
  PROJ_SetProductionSettings(&Prod);
  SNFILE_ReadSerialFile(nullptr);  /* the serial file beside the project holds the next number */
  return 0;
}
