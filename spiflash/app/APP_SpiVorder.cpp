/*
 * ParviSPI's part of the stand-alone programmer's files: the two writers'
 * input records filled from the open project and the active image, and
 * the check a programmer must pass before the framework sends it files
 * (its module loop, APP_DownloadToVorderModules).
 */
#include "APP_SPIAPP.h"

#include <cstdarg>
#include <cstring>
#include <memory>

#include "APP.h"
#include "APP_DATA.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "SYS_MEM.h"
#include "VORDER_SPI.h"

namespace {

// Both numbers go to VEZOREVI_EMU_HasCapEx in APP_CheckVorderDownloadSpi, where a result of 0
// refuses the download.
constexpr uint32_t kCapFileIO = 26;
constexpr uint32_t kCapSpiStandAlone = 72;

/* The writers' texts, printf-style, into the running operation. */
void _Format(void (*pfSink)(const char*), const char* sFormat, va_list Args) {
  // The formatted text lives on this stack frame only, so a sink that wants to keep it must copy
  // it before returning.
  char ac[APP_FORMAT_SIZE];
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  pfSink(ac);
}

// The ignored first parameter is the record's pUserData, which the writers pass back with each
// message. It has to stay in the signature for the function to fit VORDER_TEXT_FUNC.
void _Error(void*, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Format(APP_ErrorOut, sFormat, Args);
  va_end(Args);
}

void _Info(void*, const char* sFormat, ...) {
  va_list Args;
  va_start(Args, sFormat);
  _Format(APP_LogOut, sFormat, Args);
  va_end(Args);
}

/* What the configuration takes of the project, copied at once. */
struct SETTINGS {
  // These four members are filled by one PROJ_Get call each in APP_WriteVorderConfig, and _Fill
  // then reads nothing but this copy.
  SPI_PROJ_CPU        Cpu;
  SPI_FLASH_PARAMS    Flash;
  SPI_PROJ_PRODUCTION Production;
  uint8_t             DisableSkipBlank;
};

// Expects c to arrive cleared, because pUserData is not set here. Step counts are copied
// unchecked; the writer limits them to SPI_MAX_STEPS when it stores them.
void _Fill(VORDER_SPI_CFG& c, const SETTINGS& s) {
  // The sizes come from the destination arrays, so the project's arrays must be at least as large
  // as those in VORDER_SPI_CFG.
  std::memcpy(c.InitSteps, s.Cpu.InitSteps, sizeof(c.InitSteps));
  std::memcpy(c.ExitSteps, s.Cpu.ExitSteps, sizeof(c.ExitSteps));
  c.NumInitSteps = s.Cpu.NumInitSteps;
  c.NumExitSteps = s.Cpu.NumExitSteps;
  c.Speed0 = s.Cpu.Speed0;
  const SPI_FLASH_PARAMS& f = s.Flash;
  // The position of a value is its meaning in the file, since the array is stored whole as block
  // 216: CmdWriteEnable is byte 0, NumAddrBytes byte 11 and CmdInitErase byte 16. A missing entry
  // would still compile and shift the ones behind it, leaving a zero at the end.
  const uint8_t aCmd[VORDER_SPI_NUM_CMDS] = {
      f.CmdWriteEnable,    f.CmdWriteDisable,  f.CmdReadID,           f.CmdReadStatus,    f.CmdWriteStatus,
      f.CmdReadData,       f.CmdWritePage,     f.CmdEraseSector,      f.CmdEraseBulk,     f.CmdEnter4ByteMode,
      f.CmdExit4ByteMode,  f.NumAddrBytes,     f.Dedicated4BAddrMode, f.StatusIsReadyBit, f.StatusBitPos,
      f.CmdInitPageProg,   f.CmdInitErase};
  std::memcpy(c.Cmd, aCmd, sizeof(c.Cmd));
  // These three bytes are stored as one block too (209), so their order is fixed in the same way.
  c.QuadCmd[0] = f.CmdReadDataQuad;
  c.QuadCmd[1] = f.CmdWritePageQuad;
  c.QuadCmd[2] = f.NumDummyCyclesQuad;
  std::memcpy(c.QuadEnableInitSteps, f.QuadEnableInitSteps, sizeof(c.QuadEnableInitSteps));
  c.NumQuadEnableInitSteps = f.NumQuadEnableInitSteps;
  c.WrCmdTransferMode = f.WrCmdTransferMode;
  c.RdCmdTransferMode = f.RdCmdTransferMode;
  c.WrAddrTransferMode = f.WrAddrTransferMode;
  c.RdAddrTransferMode = f.RdAddrTransferMode;
  c.StatusRegFormat = f.StatusRegFormat;
  c.SendInitCommands = f.SendInitCommands;
  // A value other than 0 makes the writer refuse the whole configuration, with a message through
  // pfMessage.
  c.AutoDetect = f.AutoDetect;
  c.FlashType = f.FlashType;
  c.NumPages = f.NumPages;
  c.PageSizeShift = f.PageSizeShift;
  c.SectorSizeShift = f.SectorSizeShift;
  std::memcpy(c.abID, f.abID, sizeof(c.abID));
  c.UseQuadMode = f.UseQuadMode;
  c.Ignore2ndIdByte = f.Ignore2ndIdByte;
  const SPI_PROJ_PRODUCTION& p = s.Production;  /* SNValue stays the programmer's own */
  c.TargetPowerDelay = p.TargetPowerDelay;
  c.TimeoutVerify = p.TimeoutVerify;
  c.MonitorVTrefMin = p.MonitorVTrefMin;
  c.MonitorVTrefMax = p.MonitorVTrefMax;
  c.FixedVTref = p.FixedVTref;
  c.SNAddr = p.SNAddr;
  c.SNLen = p.SNLen;
  c.SNInc = p.SNInc;
  c.TimeoutEraseSect = p.TimeoutEraseSect;
  c.TimeoutEraseChip = p.TimeoutEraseChip;
  c.TimeoutProgPage = p.TimeoutProgPage;
  c.PerformCompare = p.PerformCompare;
  c.EnableFixedVTref = p.EnableFixedVTref;
  c.EraseType = p.EraseType;
  c.AutoPerformsErase = p.AutoPerformsErase;
  c.AutoPerformsProgram = p.AutoPerformsProgram;
  c.AutoPerformsVerify = p.AutoPerformsVerify;
  c.EnableTargetPower = p.EnableTargetPower;
  c.ProgramSN = p.ProgramSN;
  c.MonitorVTref = p.MonitorVTref;
  c.OverrideTimeouts = p.OverrideTimeouts;
  c.DisableSkipBlankDataOnProgram = s.DisableSkipBlank;
  // The writer returns -1 without any message when Kind differs, so this line must not be lost.
  c.Kind = VORDER_SPI_KIND;
  c.pfMessage = _Error;
  // Only the pointer is stored, so the text has to stay valid until the writer has returned.
  c.sProductText = APP_GetProductVersion();
}

// Owns one zeroed T from the framework's allocator. No constructor or destructor of T is run, so T
// must be a plain record for which all zero bytes are a valid state. Users have to test p for null
// before they touch it.
template <typename T>
struct HEAP {
  T* p;
  explicit HEAP(const char* sTag) : p((T*)SYS_MEM_Alloc(sizeof(T), sTag)) {
    if (p != nullptr) {
      std::memset((void*)p, 0, sizeof(T));
    }
  }
  // Runs on each early return of the owner, also after a failed allocation, when p is null.
  ~HEAP() { SYS_MEM_Free(p); }
  // A copy would hold the same pointer and free it a second time.
  HEAP(const HEAP&) = delete;
  HEAP& operator=(const HEAP&) = delete;
};

}  // namespace

// Collects the settings, turns them into the writer's record and passes on the writer's result. A
// failed allocation of the settings copy returns -1 before pBuf is touched.
int APP_WriteVorderConfig(DYNBUFFER* pBuf) {
  HEAP<SETTINGS> s("APP: Tmp. settings copy");
  if (s.p == nullptr) {
    return -1;
  }
  PROJ_GetCpuSettings(&s.p->Cpu);
  PROJ_GetFlashParams(&s.p->Flash);
  PROJ_GetProductionSettings(&s.p->Production);
  PROJ_GetPerformanceSettings(&s.p->DisableSkipBlank);
  // The parentheses zero the record, which gives _Fill the cleared pUserData it relies on.
  std::unique_ptr<VORDER_SPI_CFG> pCfg(new VORDER_SPI_CFG());
  _Fill(*pCfg, *s.p);
  return VORDER_CFG_WriteSpi(pBuf, pCfg.get());
}

// The image and memory checks come before the writer is called, so pBuf keeps its old content when
// one of them fails. The image is borrowed and stays the caller's.
int APP_WriteVorderDataOf(DYNBUFFER* pBuf, MEMAREA* pImage) {
  if (pImage == nullptr) {
    APP_ShowErrorBox("No data file open. Please ensure that you have opened a data file.");
    return -1;
  }
  if (APP_CheckDataFitsFlash(pImage) < 0) {
    return -1;
  }
  HEAP<VORDER_SPI_DAT> d("DAT File info");
  if (d.p == nullptr) {
    APP_ShowErrorBox("Insufficient memory!");
    return -1;
  }
  std::unique_ptr<SPI_FLASH_PARAMS> pFlash(new SPI_FLASH_PARAMS());
  PROJ_GetFlashParams(pFlash.get());
  // The shift is the log2 of the page size: 8 means blocks aligned to 256 bytes. 11 (2048 bytes)
  // is the largest the writer accepts.
  d.p->MinAlignShift = pFlash->PageSizeShift;
  // Erased flash reads as 0xFF, so programming the bridged gap bytes leaves those cells as the
  // erase left them.
  d.p->FillByte = 0xFF;
  d.p->pfInfo = _Info;
  d.p->pfError = _Error;
  d.p->pBuffer = pBuf;
  d.p->sProductText = APP_GetProductVersion();
  d.p->pImage = pImage;
  // Reduces the writer's result to two values: anything negative becomes -1, the rest 0.
  return VORDER_DAT_WriteSpi(d.p) < 0 ? -1 : 0;
}

// Returns null when the download may go ahead, otherwise the reason as a string literal that the
// caller must not free. File access is asked first, so a programmer lacking both abilities gets
// the first message.
const char* APP_CheckVorderDownloadSpi(void) {
  if (VEZOREVI_EMU_HasCapEx(kCapFileIO) == 0) {
    return "Connected programmer does not support file download.";
  }
  if (VEZOREVI_EMU_HasCapEx(kCapSpiStandAlone) == 0) {
    return "Connected programmer does not support SPI in stand-alone mode.";
  }
  return nullptr;
}
