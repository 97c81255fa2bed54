/*
 * The project module's state and what its files share (record, life
 * cycle, queries, RAM check, file reader and writer, the project helpers).
 */
#ifndef PROJ_INTERNAL_H
#define PROJ_INTERNAL_H

#include <stdint.h>

#include <cstring>
#include <memory>

#include "APP_PROJECT.h"
#include "PROJ.h"

struct PROJ_STATE {
  int        InitState = 0;  /* 0 not initialised, 1 ready, 2 closed for good */
  uint8_t    HasFile = 0;    /* the project has a file of its own */
  uint32_t   NumChanges = 0; /* the modified counter */
  int        CurBank = 0;    /* current bank of the bank queries (-1: all banks) */
  PROJ_DATA* pData = nullptr;  /* the live record (heap) */
};

PROJ_STATE& PROJ__State(void);
/* The live record, allocated on first use (never null). */
PROJ_DATA& PROJ__Live(void);

/* Records too large for the stack, zeroed. */
template <typename T>
std::unique_ptr<T> PROJ__New(void) {
  std::unique_ptr<T> p(new T);
  std::memset(p.get(), 0, sizeof(T));
  return p;
}

/* The file's section of bank i of NumBanks ("FLASH" for a single bank). */
void PROJ__BankSection(uint32_t NumBanks, uint32_t i, char* sBuf, uint32_t BufSize);
/* A new bank's defaults (AutoDetect 1, CheckId 3, OrgNumBits 16, OrgNumChips 1,
 * BankSelMode 1, EndSector 0xFFFF, every sector selected). */
void PROJ__SetBankDefaults(PROJ_FLASH_BANK* pBank);
/* Sectors of bank i of a flash record over its real count (a disabled bank
 * counts its sectors; auto-detecting 0), at most 65536. */
int  PROJ__GetSectorCount(const PROJ_FLASH* pFlash, uint32_t i);
/* Fills a bank from bank k of the device in the MCU database (the loader
 * name from the library; with Fallback "Default" when it names none, else
 * empty), every sector selected. */
void PROJ__SetBankFromDevice(PROJ_FLASH_BANK* pBank, int DeviceIndex, uint32_t k, int Fallback);
/* Sets DeviceIndex, DllDeviceIndex, DeviceRAMAddr/Size and UseCustomRAM of
 * a CPU copy for a device of the MCU database. */
void PROJ__TakeDevice(PROJ_CPU* pCpu, int DeviceIndex);
/* The external-bank keys of a bank section (OrgNumBits, OrgNumChips,
 * AutoDetect, DeviceName with its lookup, CheckId). */
void PROJ__ReadExternalKeys(PROJ_FLASH_BANK* pBank, const char* sSection);
/* Legacy bank reading (format versions 0 and 1); 0. */
int  PROJ__ReadLegacyBanks(const PROJ_CPU* pCpu, PROJ_FLASH* pFlash);
/* The sector-selection keys of a bank section (BankSelMode, aRangeSel or
 * aSectorSel, StartSector/EndSector) over the bank's sector count. */
void PROJ__ReadSectorSelection(PROJ_FLASH_BANK* pBank, int BankIndex, const char* sSection);

/* The device's own RAM from the probe library's device information:
 * 0, or -1 for an unknown device (outputs 0). */
int APP__GetDeviceRAM(int DeviceIndex, uint32_t* pAddr, uint32_t* pSize);

/* APP_CheckBankOverlap with the internal banks sized for a device of the
 * MCU database (a project being read is not the live one yet). */
int APP__CheckBankOverlapOn(const PROJ_FLASH* pFlash, int DeviceIndex);

#endif
