/*
 * Verify: the chip against a data image, in blocks of at most 128 KiB with
 * their validity maps. The engine compares only the bytes the image holds;
 * in download mode each run of such bytes becomes its own verify job, so
 * the bytes of a bridged gap are never compared in either mode and both
 * modes give the same verdict.
 */
#include <memory>
#include <new>

#include "APP.h"
#include "PRINTF.h"
#include "SPI_ENGINE.h"
#include "SPI_ENGINE_Internal.h"
#include "SPI_OPS_Internal.h"
#include "TARGET_SPI.h"

namespace {

// Checks an image against the chip in two passes over the same block sequence: the first adds up
// block sizes for the progress range, the second fetches data and validity map and checks each
// block. Outside download mode a block is read back and compared at once; in download mode its
// runs are only queued, and the verdict comes from the wait after the loop. Helpers report their
// own errors and return a negative value, which ends the loop. The error state read through
// APP_HasError then decides whether the wait and the mismatch report still run.
constexpr uint64_t kVerifyGap = 1024;

/* One job per run of valid bytes. */
int _SchedValidRuns(uint32_t Addr, uint32_t Size, const uint8_t* pData, const uint8_t* pValid) {
  // No step in the header: a gap byte advances i by one, a run moves it to the run's end. With
  // Addr 0x100 and map 1,1,0,1 the jobs are 0x100 for 2 bytes and 0x103 for 1.
  for (uint32_t i = 0; i < Size;) {
    if (pValid[i] == 0) {
      ++i;
      continue;
    }
    uint32_t j = i;
    while (j < Size && pValid[j] != 0) {
      ++j;
    }
    if (SPI_SchedVerifyJobs(Addr + i, j - i, pData + i) < 0) {
      APP_ErrorOutf("Verify failed @ address 0x%.8X", Addr + i);
      return -1;
    }
    i = j;
  }
  return 0;
}

/* A failed verify job names the same byte the engine's own compare would:
 * read it back; without it, the job's address alone. */
void _ReportJobMismatch(MEMAREA* pImage, uint32_t FailAddr) {
  uint8_t abRead[4] = {}, Expected = 0xFF;
  MEMAREA_Read(pImage, FailAddr, 1, &Expected, 0xFF);
  // Reads the aligned word around the byte: for 0x1006 it reads from 0x1004 and picks index 2.
  if (SPI_ReadBlock(FailAddr & ~3u, 4, abRead) == 0) {
    APP_ErrorOutf("Verification failed @ address 0x%.8X (Read: 0x%.2X, Expected: 0x%.2X)", FailAddr,
                  abRead[FailAddr & 3u], Expected);
  } else {
    APP_ErrorOutf("Verify failed @ address 0x%.8X", FailAddr);
  }
}

}  // namespace

// A null pValid compares every byte. Stops at the lowest mismatching address; allocation, read and
// compare failures all return -1 once reported.
int SPI_VerifyBlock(uint32_t Addr, uint32_t Size, const uint8_t* pExpected, const uint8_t* pValid) {
  std::unique_ptr<uint8_t[]> pRead(new (std::nothrow) uint8_t[Size > 0 ? Size : 1]);
  if (!pRead) {
    APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)Size);
    return -1;
  }
  if (SPI_ReadBlock(Addr, Size, pRead.get()) != 0) {
    APP_ErrorOutf("Failed to read memory (0x%02X bytes @ address 0x%08X)", Size, Addr);
    return -1;
  }
  for (uint32_t i = 0; i < Size; ++i) {
    if ((pValid == nullptr || pValid[i] != 0) && pRead[i] != pExpected[i]) {
      APP_ErrorOutf("Verification failed @ address 0x%.8X (Read: 0x%.2X, Expected: 0x%.2X)", Addr + i, pRead[i],
                    pExpected[i]);
      return -1;
    }
  }
  return 0;
}

void TARGET_Verify(MEMAREA* pImage) {
  const int NumRanges = pImage != nullptr ? MEMAREA_GetNumRanges(pImage) : 0;
  APP_BeginOperation((SPI__ImageText("Verifying target", pImage) + " ...").c_str());
  // Zeroed because SPI__CommonEnd receives it on every path, including those that never open a
  // progress display.
  SPI_OP_PROGRESS Op = {};
  if (pImage == nullptr) {
    APP_ErrorOut("Could not verify target, no data file opened.");
  } else if (TARGET_Connect() != 0) {
    APP_ErrorOut("Could not verify target, not connected.");
  } else if (NumRanges > 0) {
    SPI__OpenProgress(&Op, "Verifying target");
    // Widens the range to whole 4-byte words, Last being inclusive: 0x1005 to 0x200A becomes
    // 0x1004 to 0x200B.
    const uint64_t First = MEMAREA_GetStartAddr(pImage) & ~(uint64_t)3;
    const uint64_t Last = MEMAREA_GetEndAddr(pImage) | 3;
    std::unique_ptr<uint8_t[]> pData(new (std::nothrow) uint8_t[SPI_READ_BLOCK_SIZE]);
    std::unique_ptr<uint8_t[]> pValid(new (std::nothrow) uint8_t[SPI_READ_BLOCK_SIZE]);
    if (!pData || !pValid) {
      APP_ErrorOutf("Failed to allocate %d bytes of memory", (int)SPI_READ_BLOCK_SIZE);
    } else {
      uint64_t Sum = 0;
      // Must use the same range, gap and block limit as the fetch below, or Sum and Done would
      // disagree. The next search starts at b + n because a block may begin beyond a.
      for (uint64_t a = First, b = 0, n; (n = MEMAREA_GetNextBlock(pImage, a, Last, kVerifyGap, 0xFF, nullptr, nullptr,
                                                                    &b, SPI_READ_BLOCK_SIZE, 2, 2)) != 0;
           a = b + n) {
        Sum += n;
      }
      PROGRESS_SetRange(Op.pProgress, 0, (int)Sum);
      const bool Download = SPI_IsDownloadMode() != 0;
      const bool Wide = Last > 0xFFFFFFFFull;
      uint64_t Addr = First, Done = 0;
      while (Addr <= Last && TARGET_CheckContinue() != 0) {
        char ac[64];
        PRINTF_Snprintf(ac, sizeof(ac), Wide ? "Verifying @ address 0x%.16llX" : "Verifying @ address 0x%.8llX",
                        (unsigned long long)Addr);
        PROGRESS_SetText(Op.pProgress, ac);
        uint64_t BlockAddr = 0;
        const uint64_t n = MEMAREA_GetNextBlock(pImage, Addr, Last, kVerifyGap, 0xFF, pData.get(), pValid.get(),
                                                &BlockAddr, SPI_READ_BLOCK_SIZE, 2, 2);
        if (n == 0) {
          break;
        }
        const int r = Download ? _SchedValidRuns((uint32_t)BlockAddr, (uint32_t)n, pData.get(), pValid.get())
                               : SPI_VerifyBlock((uint32_t)BlockAddr, (uint32_t)n, pData.get(), pValid.get());
        if (r < 0) {
          break;
        }
        // In download mode this counts bytes queued, not yet verified.
        Done += n;
        PROGRESS_SetValue(Op.pProgress, (int)Done);
        Addr = BlockAddr + n;
      }
      if (Download && APP_HasError() == 0) {
        uint32_t FailAddr = 0;
        // The address is reported only if the wait recorded no error itself.
        if (SPI_WaitJobsDone(&FailAddr) == -1 && APP_HasError() == 0) {
          _ReportJobMismatch(pImage, FailAddr);
        }
      }
    }
  }
  SPI__ReportOutcome("Failed to verify target.", "Verify canceled by user", "All loaded bytes verified OK!");
  SPI__CommonEnd(&Op);
}
