/*
 * What the files of the SPI project share: the module state with the live
 * record, and the table of the project file's keys that the reader and the
 * writer both walk.
 */
#ifndef PROJ_SPI_INTERNAL_H
#define PROJ_SPI_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

#include "PROJ_SPI.h"

struct PROJ_SPI_STATE {
  int                InitState = 0;  /* 0 not initialised, 1 ready, 2 closed for exit */
  uint8_t            HasFile = 0;    /* the project came from a path or was saved under one */
  uint32_t           NumChanges = 0; /* the modified counter */
  SPI_PROJ_DATA*     pData = nullptr;
  PROJ_CHANGED_FUNC* pfNotify = nullptr;
};

PROJ_SPI_STATE& PROJ__State(void);
SPI_PROJ_DATA&  PROJ__Live(void);     /* allocated on first use, zeros */
void            PROJ__Notify(uint32_t Refresh);

/* How a key's value is written and read. */
enum PROJ_KEY_FORM : uint8_t {
  PROJ_KEY_DEC,          /* "%d" */
  PROJ_KEY_HEX,          /* "0x%08X" */
  PROJ_KEY_HEX_BYTE,     /* "0x%02X" */
  PROJ_KEY_TEXT,         /* "\"%s\"", at most the field's size - 1 characters */
  PROJ_KEY_BYTES,        /* "[n] = a,b,c", decimal items */
  PROJ_KEY_HEX_BYTES,    /* "[n] = 0x0A,0x0B", hexadecimal items */
  PROJ_KEY_STEPS,        /* a step count, then one key group per step */
  PROJ_KEY_DEVICE_NAME,  /* FlashType 3: "Custom" or the EEPROM list's name */
};

/* When the writer writes a key (the reader reads every key). */
enum PROJ_KEY_WHEN : uint8_t {
  PROJ_WHEN_ALWAYS,
  PROJ_WHEN_NO_AUTODETECT,  /* AutoDetect is 0 */
  PROJ_WHEN_INIT_COMMANDS,  /* SendInitCommands is not 0 */
};

/* The older spelling the reader takes when a key is missing. */
enum PROJ_KEY_OLD : uint8_t {
  PROJ_OLD_NONE,
  PROJ_OLD_CONNECT_IP,  /* ConnectMode: "ConnectIP" 0..1, not 0 giving mode 2 */
  PROJ_OLD_ADDR_BYTES,  /* NumAddrBytes: 4 when one of the four "AddrBytes*" keys is 4, else 3 */
};

/* One key: where its value lives in SPI_PROJ_DATA, its form, and the
 * reader's range and default of a missing key. */
struct PROJ_KEY {
  const char*   sSection;
  const char*   sKey;
  PROJ_KEY_FORM Form;
  PROJ_KEY_WHEN When;
  PROJ_KEY_OLD  Old;
  uint16_t      Size;     /* bytes of a number (1 or 4), of a text, or items of a list */
  size_t        Offset;   /* in SPI_PROJ_DATA */
  uint32_t      Min, Max, Default;
};

/* The keys of one step: "<prefix><n>_Action", "_Comment", "_Value0", "_Value1". */
enum PROJ_STEP_PART : uint8_t { PROJ_STEP_ACTION, PROJ_STEP_COMMENT, PROJ_STEP_VALUE0, PROJ_STEP_VALUE1 };

/* A step sequence of the file. */
struct PROJ_STEP_SEQ {
  const char*    sPrefix;      /* "InitStep", "ExitStep", "QuadEnableInitStep" */
  size_t         StepsOffset;  /* of the SPI_STEP array in SPI_PROJ_DATA */
  PROJ_STEP_PART aOrder[4];    /* the writer's order of a step's keys */
};

/* The keys in the writer's order, sections GENERAL to PERFORMANCE. */
const PROJ_KEY* PROJ__GetKeys(uint32_t* pNumKeys);
/* The sequence of a PROJ_KEY_STEPS key (its count's offset). */
const PROJ_STEP_SEQ* PROJ__GetStepSeq(size_t CountOffset);

/* A field of a record by its offset. */
template <typename T>
T& PROJ__Field(SPI_PROJ_DATA& d, size_t Offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(&d) + Offset);
}
template <typename T>
const T& PROJ__Field(const SPI_PROJ_DATA& d, size_t Offset) {
  return *reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&d) + Offset);
}

/* "InitStep3_Value0" */
void PROJ__StepKey(const PROJ_STEP_SEQ& Seq, uint32_t n, PROJ_STEP_PART Part, char* sBuf, uint32_t BufSize);

#endif
