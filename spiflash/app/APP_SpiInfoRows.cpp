/*
 * What the project information tree shows of an SPI project: the rows of
 * the connection, the interface speed and the flash chip with its command
 * bytes. The chip's rows appear once it is known: connected, or configured
 * by hand. The Qt tree only puts these texts into its items.
 */
#include <string>

#include "APP.h"
#include "APP_SPIAPP.h"
#include "PRINTF.h"
#include "UTIL.h"

namespace {

// Turns a snapshot of the project, the connection and the flash parameters into pairs of row
// number and text. APP_GetProjectInfoRows appends them to the caller's array through ROWS, which
// also counts them. Rows that do not apply are left out, so an entry's place in the array is not
// its row number and each entry carries its own. The caption and the page are then looked up by
// that number. Captions and row numbers are tied by position alone, so both lists must keep the
// same order.
const char* const _aCaption[APP_INFO_NUM_ROWS] = {
    "Project name",     "Host connection",  "Vorder modules", "Interface speed", "Mode",
    "Memory type",      "Data Transfer Mode", "Device",       "Manufacturer",    "Flash ID",
    "EEPROM type",      "FlashSize",        "NumPages",       "PageSize",        "SectorSize",
    "NumAddrBytes",     "4ByteAddrMode",    "StatusIsReadyBit", "StatusBitPos",  "WriteEnable",
    "WriteDisable",     "EraseBulk",        "EraseSector",    "ReadID",          "ReadStatus",
    "WriteStatus",      "Enter4ByteMode",   "Exit4ByteMode",  "UseQuadMode",     "ReadDataQuad",
    "WritePageQuad",    "NumDummyCyclesQuad"};

// Each value is an index into _aCaption: R_FLASHSIZE is 11 and selects "FlashSize". A new row goes
// into both lists at the same place, and APP_GetInfoRowPage also relies on the order of the first
// rows.
enum {
  R_NAME, R_HOST, R_MODULES, R_SPEED, R_MODE, R_MEMTYPE, R_TRANSFER, R_DEVICE, R_VENDOR, R_ID, R_EEPROM,
  R_FLASHSIZE, R_NUMPAGES, R_PAGESIZE, R_SECTORSIZE, R_ADDRBYTES, R_4BMODE, R_READYBIT, R_BITPOS, R_WREN,
  R_WRDI, R_ERASEBULK, R_ERASESECTOR, R_READID, R_READSTATUS, R_WRITESTATUS, R_ENTER4B, R_EXIT4B, R_QUAD,
  R_READQUAD, R_WRITEQUAD, R_DUMMYQUAD
};

// Appends to the caller's array without a bound of its own. The array needs room for
// APP_INFO_NUM_ROWS entries, which is enough because a call sets each row number at most once.
struct ROWS {
  APP_INFO_ROW* pa;
  int           n = 0;
  void Set(int Row, const std::string& s) {
    APP_INFO_ROW& r = pa[n++];
    r.Row = Row;
    UTIL_CopyString(r.acValue, s.c_str(), sizeof(r.acValue));
  }
  // Two digits are the minimum, not a limit: 5 gives "0x05" and 0x8000 gives "0x8000".
  void Byte(int Row, unsigned v) {
    char ac[16];
    PRINTF_Snprintf(ac, sizeof(ac), "0x%.2X", v);
    Set(Row, ac);
  }
  void Size(int Row, uint64_t v) {
    char ac[32];
    UTIL_FormatSize(v, ac, sizeof(ac));
    Set(Row, ac);
  }
};

std::string _Host(const SPI_PROJ_GENERAL& g) {
  char ac[200];
  switch (g.ConnectMode) {
  case 0: PRINTF_Snprintf(ac, sizeof(ac), "USB [Device %d]", g.USBPort); break;
  case 1: PRINTF_Snprintf(ac, sizeof(ac), "USB [SN %d]", (int)g.USBSerialNo); break;
  case 2: {
    char acHost[sizeof(g.HostName)];
    APP_CopyField(acHost, sizeof(acHost), g.HostName, sizeof(g.HostName));
    PRINTF_Snprintf(ac, sizeof(ac), "TCP/IP [Host '%s']", acHost);
    break;
  }
  default: return "???";
  }
  return ac;
}

/* " 1,  2, 12"; a line break after every tenth separator. */
std::string _Modules(const SPI_PROJ_GENERAL& g) {
  std::string s;
  int n = 0;
  for (size_t i = 0; i < sizeof(g.aATEModuleSel); ++i) {
    if (g.aATEModuleSel[i] == 0) {
      continue;
    }
    if (n > 0) {
      s += ", ";
      // n counts the modules already written. When the eleventh selected one arrives n is 10, so
      // the break lands behind the separator that follows the tenth.
      if (n % 10 == 0) {
        s += "\n";
      }
    }
    char ac[8];
    // Entry i stands for module i + 1. The width of two keeps the lines aligned: entry 0 prints "
    // 1" and entry 11 prints "12".
    PRINTF_Snprintf(ac, sizeof(ac), "%2d", (int)i + 1);
    s += ac;
    ++n;
  }
  return n > 0 ? s : "<None>";
}

const char* _MemoryType(uint32_t FlashType) {
  switch (FlashType) {
  case 1: return "SPI NOR flash";
  case 2: return "FRAM";
  case 3: return "SPI EEPROM";
  default: return "???";
  }
}

}  // namespace

const char* APP_GetInfoRowCaption(int Row) { return Row >= 0 && Row < APP_INFO_NUM_ROWS ? _aCaption[Row] : nullptr; }

// Rows 0 to 2 belong to page 0, the speed row to page 1 and everything from R_MODE on to page 4. A
// row out of range gives -1, where the caption lookup gives null.
int APP_GetInfoRowPage(int Row) {
  if (Row < 0 || Row >= APP_INFO_NUM_ROWS) {
    return -1;
  }
  return Row <= R_MODULES ? 0 : Row == R_SPEED ? 1 : 4;
}

// Returns how many entries of paRows were filled; the entries behind that count are left
// untouched. Without an open project the count is 0.
int APP_GetProjectInfoRows(const APP_PROJECT_INFO* p, APP_INFO_ROW* paRows) {
  if (p == nullptr || paRows == nullptr || p->ProjectOpen == 0) {
    return 0;
  }
  ROWS r;
  r.pa = paRows;
  const SPI_PROJ_GENERAL& g = p->General;
  const SPI_FLASH_PARAMS& f = p->Flash;
  char acName[sizeof(p->acProjectName)];
  APP_CopyField(acName, sizeof(acName), p->acProjectName, sizeof(p->acProjectName));
  r.Set(R_NAME, acName[0] != 0 ? acName : "---");
  r.Set(R_HOST, _Host(g));
  if (g.UseATEModuleSelection == 1) {
    r.Set(R_MODULES, _Modules(g));
  }
  char ac[64];
  PRINTF_Snprintf(ac, sizeof(ac), "%d kHz", (int)p->Cpu.Speed0);
  r.Set(R_SPEED, ac);
  r.Set(R_MODE, f.AutoDetect != 0 ? "Auto detection" : "Manual configuration");
  r.Set(R_MEMTYPE, _MemoryType(f.FlashType));
  if (f.AutoDetect != 0 && f.FlashType == 1) {
    r.Set(R_TRANSFER, f.DataTransferMode == 2 ? "Quad" : "Single");
  }
  // With auto detection and no connection the list ends here, at seven rows or fewer, because the
  // parameters below would not describe a detected chip.
  if (p->Connected == 0 && f.AutoDetect != 0) {
    return r.n;
  }
  const bool HasDevice = p->Device.sName != nullptr;
  const bool Eeprom = f.FlashType == 3;
  // An EEPROM's name is shown in the R_EEPROM row below instead, so it does not appear twice.
  if (HasDevice && !Eeprom) {
    r.Set(R_DEVICE, p->Device.sName);
  }
  if (HasDevice && f.CustomDevice == 0 && p->Device.sVendor != nullptr) {
    r.Set(R_VENDOR, p->Device.sVendor);
  }
  if (!Eeprom) {
    PRINTF_Snprintf(ac, sizeof(ac), "0x%.2X %.2X %.2X", f.abID[0], f.abID[1], f.abID[2]);
    r.Set(R_ID, ac);
  } else {
    r.Set(R_EEPROM, f.CustomDevice != 0 ? "Custom" : (HasDevice ? p->Device.sName : ""));
  }
  // A shift by the full width of the type or more is undefined, so an exponent of 32 or above
  // counts as 0. The page count is widened before the shift, since the product may exceed 32 bits:
  // 32768 pages with shift 8 give 8388608 bytes, and 65536 pages with shift 16 already need 33
  // bits.
  const uint32_t PageShift = f.PageSizeShift < 32 ? f.PageSizeShift : 0;
  r.Size(R_FLASHSIZE, (uint64_t)f.NumPages << PageShift);
  // The page count is shown in hex like the command bytes, with as many digits as it needs: 32768
  // pages appear as "0x8000".
  r.Byte(R_NUMPAGES, f.NumPages);
  r.Size(R_PAGESIZE, (uint64_t)1 << PageShift);
  if (!Eeprom) {
    r.Size(R_SECTORSIZE, (uint64_t)1 << (f.SectorSizeShift < 32 ? f.SectorSizeShift : 0));
  }
  r.Size(R_ADDRBYTES, f.NumAddrBytes);
  if (!Eeprom) {
    r.Byte(R_4BMODE, f.Dedicated4BAddrMode);
  }
  r.Byte(R_READYBIT, f.StatusIsReadyBit);
  r.Byte(R_BITPOS, f.StatusBitPos);
  r.Byte(R_WREN, f.CmdWriteEnable);
  r.Byte(R_WRDI, f.CmdWriteDisable);
  if (f.FlashType == 1) {
    r.Byte(R_ERASEBULK, f.CmdEraseBulk);
    r.Byte(R_ERASESECTOR, f.CmdEraseSector);
  }
  if (!Eeprom) {
    r.Byte(R_READID, f.CmdReadID);
  }
  r.Byte(R_READSTATUS, f.CmdReadStatus);
  r.Byte(R_WRITESTATUS, f.CmdWriteStatus);
  // The enter and exit commands are listed only for a chip with a dedicated 4-byte address mode.
  // This test does not depend on the memory type.
  if (f.Dedicated4BAddrMode != 0) {
    r.Byte(R_ENTER4B, f.CmdEnter4ByteMode);
    r.Byte(R_EXIT4B, f.CmdExit4ByteMode);
  }
  // Only NOR flash has the quad rows, and the quad commands follow only when the mode is in use.
  if (f.FlashType == 1) {
    r.Set(R_QUAD, f.UseQuadMode != 0 ? "Yes" : "No");
    if (f.UseQuadMode != 0) {
      r.Byte(R_READQUAD, f.CmdReadDataQuad);
      r.Byte(R_WRITEQUAD, f.CmdWritePageQuad);
      r.Byte(R_DUMMYQUAD, f.NumDummyCyclesQuad);
    }
  }
  return r.n;
}
