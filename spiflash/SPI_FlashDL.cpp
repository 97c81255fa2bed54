/*
 * The library's flash-download mode: the set-up from the working copies of
 * the project (entry 72 with SendInitCommands, else 45), scheduling program,
 * verify and erase jobs of at most 64 KiB, and waiting for them (entry 43,
 * with the engine's pause rule, a deadline and the cancel check). The
 * engine keeps 32-bit addresses and widens them at the call; failing
 * addresses are narrowed for its texts.
 */
#include <cstring>

#include "APP.h"
#include "FLASHDB.h"
#include "PROJ_SPI.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SYS.h"
#include "TARGET_SPI.h"
#include "ZELVO_API.h"

namespace {

// Looks the library function up by number at each use. Nothing ties T to Number, so a wrong pair
// compiles and calls through the wrong signature. The result can be null, which callers test
// before the call.
template <typename T>
T* _Entry(uint32_t Number) {
  return reinterpret_cast<T*>(ZELVO_GetpFunc(Number));
}

// Floor of the deadline, so a wait for one short page job, or with nothing pending, still allows
// 10 seconds.
constexpr uint32_t kMinWaitMs = 10000;

/* The work scheduled since the last wait: its time allowance and what it is. */
enum JOB_KIND { JOB_PROG, JOB_ERASE, JOB_VERIFY };
// Grows with every accepted job until _WaitJobs takes it and sets it back to 0.
uint64_t _PendingMs = 0;
// The last job scheduled decides the kind, which only picks the timeout text.
JOB_KIND _PendingKind = JOB_PROG;

void _AddPending(JOB_KIND Kind, uint64_t Ms) {
  _PendingMs += Ms;
  _PendingKind = Kind;
}

/* Drops every job and leaves the download mode (entry 44). */
void _Abandon(void) {
  auto pf = _Entry<ZELVO_ENTRY_FLASHDL_FREE_RESOURCES>(SPI_ENTRY_FLASHDL_FREE);
  if (pf != nullptr) {
    pf();
  }
  // Cleared even when the library has no entry 44, so SPI_IsDownloadMode reports 0 from here on.
  SPI__State().DownloadMode = false;
}

/* The fields both set-up blocks share. */
template <typename T>
void _FillSetup(T* p, const SPI_CONN_STATE& S, uint32_t StatRegFormat) {
  const SPI_FLASH_PARAMS& f = S.Flash;
  const SPI_PROJ_PRODUCTION& r = S.Production;
  p->FlashType = f.FlashType;
  p->StatRegFormat = StatRegFormat;
  p->NumPages = f.NumPages;
  p->TimeoutEraseSect = r.TimeoutEraseSect;
  p->TimeoutEraseChip = r.TimeoutEraseChip;
  p->TimeoutProgPage = r.TimeoutProgPage;
  p->TimeoutVerify = r.TimeoutVerify;
  // One bit per setting. The blank-skip setting is stored inverted, so 0 sets bit 3: a ready bit
  // of 1, quad mode and blank skipping without 4-byte mode give 1 + 4 + 8 = 0x0D.
  p->Flags = (f.StatusIsReadyBit != 0 ? 1u : 0u) | (f.Dedicated4BAddrMode != 0 ? 2u : 0u) |
             (f.UseQuadMode != 0 ? 4u : 0u) | (S.DisableSkipBlankDataOnProgram == 0 ? 8u : 0u);
  p->CmdWriteEnable = f.CmdWriteEnable;
  p->CmdWriteDisable = f.CmdWriteDisable;
  p->CmdReadID = f.CmdReadID;
  p->CmdReadStatus = f.CmdReadStatus;
  p->CmdWriteStatus = f.CmdWriteStatus;
  p->CmdReadData = f.CmdReadData;
  p->CmdWritePage = f.CmdWritePage;
  p->CmdEraseSector = f.CmdEraseSector;
  p->CmdEraseBulk = f.CmdEraseBulk;
  p->CmdEnter4ByteMode = f.CmdEnter4ByteMode;
  p->CmdExit4ByteMode = f.CmdExit4ByteMode;
  p->NumAddrBytes = f.NumAddrBytes;
  p->StatusBitPos = f.StatusBitPos;
  p->CmdReadDataQuad = f.CmdReadDataQuad;
  p->CmdWritePageQuad = f.CmdWritePageQuad;
  p->NumDummyCyclesQuad = f.NumDummyCyclesQuad;
  // The cast loses nothing: SPI_InitFlashApi has already returned for page shifts above 16.
  p->PageSizeShift = (uint8_t)f.PageSizeShift;
  p->SectorSizeShift = (uint8_t)f.SectorSizeShift;
  p->RdCmdTransferMode = f.RdCmdTransferMode;
  p->WrCmdTransferMode = f.WrCmdTransferMode;
  p->WrAddrTransferMode = f.WrAddrTransferMode;
  p->RdAddrTransferMode = f.RdAddrTransferMode;
  p->EraseType = r.EraseType;
}

// Cuts the request into pieces of at most SPI_FLASHDL_MAX_JOB: 150000 bytes become 65536, 65536
// and 18928. On a failure the pieces already accepted stay scheduled, with their time counted.
// Zero bytes schedule nothing and return 0.
int _SchedJobs(uint32_t Entry, uint32_t Addr, uint32_t NumBytes, const uint8_t* pData) {
  auto pf = _Entry<ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB>(Entry);
  if (pf == nullptr) {
    return -1;
  }
  const SPI_CONN_STATE& S = SPI__State();
  // The cap keeps the shifts below within the width of 1u, whatever the parameter block holds.
  const unsigned PageShift = S.Flash.PageSizeShift <= 16 ? S.Flash.PageSizeShift : 16;
  while (NumBytes > 0) {
    uint32_t n = NumBytes < SPI_FLASHDL_MAX_JOB ? NumBytes : SPI_FLASHDL_MAX_JOB;
    if (pf((uint64_t)Addr, n, pData) < 0) {
      return -1;
    }
    if (Entry == SPI_ENTRY_FLASHDL_PROG_JOB) {
      // Rounds up to whole pages: 300 bytes in 256-byte pages are (300 + 255) >> 8 = 2 page
      // timeouts. The sum is widened to 64 bits first.
      const uint64_t Pages = ((uint64_t)n + (1u << PageShift) - 1) >> PageShift;
      _AddPending(JOB_PROG, Pages * S.Production.TimeoutProgPage);
    } else {
      // One full verify timeout for each piece, whatever its length.
      _AddPending(JOB_VERIFY, S.Production.TimeoutVerify);
    }
    Addr += n;
    pData += n;
    NumBytes -= n;
  }
  return 0;
}

// Returns 0 when the jobs are done, -1 when one failed or the status entry is absent, and
// SPI_WAIT_STOPPED after a cancel or timeout. The failing address is filled in only for a negative
// status.
int _WaitJobs(uint32_t* pFailAddr) {
  if (pFailAddr != nullptr) {
    *pFailAddr = 0;
  }
  const uint64_t AllowMs = _PendingMs > kMinWaitMs ? _PendingMs : kMinWaitMs;
  const JOB_KIND Kind = _PendingKind;
  // Reset before polling, so however this wait ends, the next batch starts its allowance from
  // zero.
  _PendingMs = 0;
  auto pf = _Entry<ZELVO_ENTRY_FLASHDL_GET_STATUS>(SPI_ENTRY_FLASHDL_GET_STATUS);
  if (pf == nullptr) {
    return -1;
  }
  const uint32_t t0 = SYS_GetTickMs();
  SPI_POLL_PACE Pace = {};
  for (;;) {
    uint64_t FailAddr = 0;
    int r = pf(&FailAddr);
    // A positive status means work is left. It is tested before the cancel and the deadline, so
    // jobs that have just finished still count as done.
    if (r <= 0) {
      if (r < 0 && pFailAddr != nullptr) {
        *pFailAddr = (uint32_t)FailAddr;
      }
      return r < 0 ? -1 : 0;
    }
    if (TARGET_CheckContinue() == 0) {
      _Abandon();  /* cancelled: the operation reports its cancel text */
      return SPI_WAIT_STOPPED;
    }
    // The unsigned 32-bit difference stays right when the tick counter wraps: from 0xFFFFFFF0 to
    // 0x10 is 0x20, or 32 ms. It is widened only afterwards, to compare with the 64-bit allowance.
    if ((uint64_t)(uint32_t)(SYS_GetTickMs() - t0) >= AllowMs) {
      APP_ErrorOut(Kind == JOB_ERASE    ? "Erase failed (timeout occurred)"
                   : Kind == JOB_VERIFY ? "Verify failed (timeout occurred)"
                                        : "Programming failed (timeout occurred)");
      _Abandon();
      return SPI_WAIT_STOPPED;
    }
    SPI_PacePoll(&Pace);
  }
}

}  // namespace

// Returns no result: callers learn through SPI_IsDownloadMode whether the set-up was accepted.
void SPI_InitFlashApi(void) {
  SPI_CONN_STATE& S = SPI__State();
  _PendingMs = 0;
  // Must come before the checks below, which read the page shift and SendInitCommands from this
  // copy.
  SPI__LoadFlashParams();
  // Without an open project the timeouts stay 0, and the wait then falls back on kMinWaitMs.
  std::memset(&S.Production, 0, sizeof(S.Production));
  S.DisableSkipBlankDataOnProgram = 0;
  if (PROJ_IsOpen() == 1) {
    PROJ_GetProductionSettings(&S.Production);
    PROJ_GetPerformanceSettings(&S.DisableSkipBlankDataOnProgram);
  }
  int Dev = FLASHDB_GetSelectedIndex();
  FLASHDB_DEVICE d;
  if (Dev < 0 || FLASHDB_GetDevice(Dev, &d) != 0 || S.Flash.PageSizeShift > 16) {
    return;  /* no device, or pages above 64 KiB: raw transfers and lists */
  }
  int r;
  if (S.Flash.SendInitCommands != 0) {
    auto pf = _Entry<ZELVO_ENTRY_FLASHDL_SPI_SETUP_EX>(SPI_ENTRY_FLASHDL_SETUP_EX);
    if (pf == nullptr) {
      return;
    }
    ZELVO_SPI_FLASHDL_SETUP_EX Setup;
    std::memset(&Setup, 0, sizeof(Setup));
    Setup.Size = sizeof(Setup);
    // The status register format comes from the database device, not from the project's
    // StatusRegFormat.
    _FillSetup(&Setup, S, d.StatRegFormat);
    // Set only in this block, after _FillSetup has assigned Flags; done earlier, the bits would be
    // overwritten.
    Setup.Flags |= 0x30u;
    Setup.CmdInitPageProg = S.Flash.CmdInitPageProg;
    Setup.CmdInitErase = S.Flash.CmdInitErase;
    r = pf(&Setup);
  } else {
    auto pf = _Entry<ZELVO_ENTRY_FLASHDL_SPI_SETUP>(SPI_ENTRY_FLASHDL_SETUP);
    if (pf == nullptr) {
      return;
    }
    ZELVO_SPI_FLASHDL_SETUP Setup;
    std::memset(&Setup, 0, sizeof(Setup));
    _FillSetup(&Setup, S, d.StatRegFormat);
    r = pf(&Setup);
  }
  if (r >= 0) {
    S.DownloadMode = true;
  }
}

int SPI_IsDownloadMode(void) { return SPI__State().DownloadMode ? 1 : 0; }

int SPI_SchedProgJobs(uint32_t Addr, uint32_t NumBytes, const uint8_t* pData) {
  return _SchedJobs(SPI_ENTRY_FLASHDL_PROG_JOB, Addr, NumBytes, pData);
}

int SPI_SchedVerifyJobs(uint32_t Addr, uint32_t NumBytes, const uint8_t* pExpected) {
  return _SchedJobs(SPI_ENTRY_FLASHDL_VERIFY_JOB, Addr, NumBytes, pExpected);
}

// Passes the size on in one piece, unlike program and verify jobs, and hands back the entry's own
// result. Only an accepted job adds its sector timeout to the pending time.
int SPI_SchedEraseSector(const SPI_FLASH_PARAMS* pParams, uint32_t Addr, uint32_t Size) {
  (void)pParams;  /* the set-up block carries the chip's commands */
  auto pf = _Entry<ZELVO_ENTRY_FLASHDL_SPI_SCHED_ERASE_JOB>(SPI_ENTRY_FLASHDL_ERASE_JOB);
  if (pf == nullptr) {
    return -1;
  }
  const int r = pf((uint64_t)Addr, Size);
  if (r >= 0) {
    _AddPending(JOB_ERASE, SPI__State().Production.TimeoutEraseSect);
  }
  return r;
}

// Both waits share one routine and one pending sum, so either takes the allowance of all jobs
// scheduled so far.
int SPI_WaitProgJobsDone(uint32_t* pFailAddr) { return _WaitJobs(pFailAddr); }

int SPI_WaitJobsDone(uint32_t* pFailAddr) { return _WaitJobs(pFailAddr); }
