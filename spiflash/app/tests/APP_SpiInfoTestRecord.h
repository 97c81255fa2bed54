/*
 * A crafted project-information record of the tests and screenshots: an
 * open project "board" on USB S/N 123456 at 4000 kHz with a 16 MiB NOR
 * chip (EF 40 18, 256-byte pages, 4 KiB sectors, 3 address bytes, bulk
 * erase C7), the database entry "W-Chip" of "Maker".
 *
 *   std::unique_ptr<APP_PROJECT_INFO> p = APP_TestNorInfo(true, false);  // auto-detected, not connected
 */
#ifndef APP_SPIINFOTESTRECORD_H
#define APP_SPIINFOTESTRECORD_H

#include <cstring>
#include <memory>

#include "APP_SPIAPP.h"

inline std::unique_ptr<APP_PROJECT_INFO> APP_TestNorInfo(bool AutoDetect, bool Connected) {
  std::unique_ptr<APP_PROJECT_INFO> p(new APP_PROJECT_INFO());
  p->ProjectOpen = 1;
  p->Connected = Connected;
  std::strcpy(p->acProjectName, "board");
  p->General.ConnectMode = 1;
  p->General.USBSerialNo = 123456;
  p->Cpu.Speed0 = 4000;
  p->Flash.FlashType = 1;
  p->Flash.AutoDetect = AutoDetect;
  p->Flash.NumPages = 0x10000;
  p->Flash.PageSizeShift = 8;
  p->Flash.SectorSizeShift = 12;
  p->Flash.NumAddrBytes = 3;
  p->Flash.abID[0] = 0xEF;
  p->Flash.abID[1] = 0x40;
  p->Flash.abID[2] = 0x18;
  p->Flash.CmdEraseBulk = 0xC7;
  p->Device.sName = "W-Chip";
  p->Device.sVendor = "Maker";
  return p;
}

#endif
