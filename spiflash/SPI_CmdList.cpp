/*
 * Descriptor lists of the engine: filling descriptors, the command-and-read
 * pair, big-endian addresses, running a list through entry 1 and checking
 * a programming list page by page. Lists live for one call.
 */
#include "APP.h"
#include "SPI_ENGINE.h"
#include "ZELVO_API.h"

// Builds descriptor lists, hands them to the library in one call and turns the results into an
// error text with an address. Callers fill descriptors first, run the list, then have each Result
// checked. The preset Result of -1 matches no success value, so a descriptor the library never
// reached counts as failed. Descriptors hold pointers, not copies, so the buffers must live until
// the list has run.
void SPI_InitCmdDesc(SPI_CMD_DESC* pDesc, int32_t Type, const void* pParams, uint32_t ParamsSize, const void* pOut,
                     void* pIn, uint32_t NumBits, uint32_t Flags) {
  pDesc->Type = Type;
  pDesc->Reserved = 0;
  pDesc->pOut = pOut;
  pDesc->pIn = pIn;
  pDesc->NumBits = NumBits;
  pDesc->Flags = Flags;
  pDesc->pParams = pParams;
  pDesc->ParamsSize = ParamsSize;
  pDesc->Result = -1;
}

// The first descriptor leaves the chip selected and the second releases it, so the pair must stay
// adjacent. Three bytes to read become 24 bits.
int SPI_AddCmdAndRead(SPI_CMD_DESC** ppCursor, uint32_t NumFree, const uint8_t* pCmd, uint8_t* pIn,
                      uint32_t NumBytes) {
  if (ppCursor == nullptr || *ppCursor == nullptr || NumFree < 2) {
    return -1;
  }
  SPI_CMD_DESC* p = *ppCursor;
  SPI_InitCmdDesc(&p[0], SPI_DESC_TRANSFER, nullptr, 0, pCmd, nullptr, 8, SPI_FLAGS_BEGIN);
  SPI_InitCmdDesc(&p[1], SPI_DESC_TRANSFER, nullptr, 0, nullptr, pIn, NumBytes * 8, SPI_FLAGS_END);
  *ppCursor = p + 2;
  return 0;
}

void SPI_StoreAddrBE(uint8_t* pBuf, uint32_t Addr, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // With n = 3 the shifts are 16, 8 and 0, so 0x123456 is stored as 12 34 56. With n = 5 the
    // first shift is 32, which C++ leaves undefined for a 32-bit value, hence the test below.
    uint32_t Shift = (n - 1 - i) * 8;
    pBuf[i] = Shift < 32 ? (uint8_t)(Addr >> Shift) : 0;
  }
}

int SPI_RunCmdList(SPI_CMD_DESC* paDesc, uint32_t NumDesc) {
  auto pf = reinterpret_cast<ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE*>(ZELVO_GetpFunc(SPI_ENTRY_TRANSFER_MULTIPLE));
  if (pf == nullptr) {
    return SPI_LIST_NO_ENTRY;
  }
  return pf(paDesc, NumDesc);
}

const char* SPI_ListFailReason(int r) {
  if (r == SPI_LIST_NO_ENTRY) {
    return "API function not found";
  }
  if (r == ZELVO_ERR_OUT_OF_MEMORY) {
    return "not enough memory";
  }
  if (r == ZELVO_ERR_NOT_SUPPORTED) {
    return "feature not supported";
  }
  // Must come after the specific codes, which would otherwise all read as unspecified.
  return r < 0 ? "unspecified error" : nullptr;
}

namespace {

/* The address of a page: its own (paPageAddr), else FirstAddr + Page x PageSize. */
int _ExecProgCmdList(SPI_CMD_DESC* paDesc, uint32_t NumPages, uint32_t DescPerPage, const uint32_t* paPageAddr,
                     uint32_t FirstAddr, uint32_t PageSize) {
  // When the call itself fails no page can be singled out, so the first address is reported.
  const char* sReason = SPI_ListFailReason(SPI_RunCmdList(paDesc, NumPages * DescPerPage));
  if (sReason != nullptr) {
    APP_ErrorOutf("Programming failed @ address 0x%08X (%s)", FirstAddr, sReason);
    return -1;
  }
  for (uint32_t Page = 0; Page < NumPages; ++Page) {
    const uint32_t Addr = paPageAddr != nullptr ? paPageAddr[Page] : FirstAddr + Page * PageSize;
    for (uint32_t i = 0; i < DescPerPage; ++i) {
      const SPI_CMD_DESC& d = paDesc[Page * DescPerPage + i];
      // A poll transfers no counted data, so any result of 0 or more passes.
      if (d.Type == SPI_DESC_POLL) {
        sReason = d.Result < 0 ? "timeout occurred" : nullptr;
      } else if (d.Result == ZELVO_ERR_OUT_OF_MEMORY) {
        sReason = "not enough memory";
      } else {
        // A sending descriptor must report its bits rounded up to bytes: 2080 bits expect 260, 9
        // bits expect 2. One without output expects 0.
        int32_t Expected = d.pOut != nullptr ? (int32_t)((d.NumBits + 7) / 8) : 0;
        sReason = d.Result != Expected ? "program error" : nullptr;
      }
      if (sReason != nullptr) {
        APP_ErrorOutf("Programming failed @ address 0x%08X (%s)", Addr, sReason);
        return -1;
      }
    }
  }
  return 0;
}

}  // namespace

int SPI_ExecProgCmdList(SPI_CMD_DESC* paDesc, uint32_t NumPages, uint32_t DescPerPage, uint32_t FirstAddr,
                        uint32_t PageSize) {
  return _ExecProgCmdList(paDesc, NumPages, DescPerPage, nullptr, FirstAddr, PageSize);
}

int SPI_ExecProgCmdListAt(SPI_CMD_DESC* paDesc, uint32_t NumPages, uint32_t DescPerPage, const uint32_t* paPageAddr) {
  // The list's first address is read only if there is a page; the page size of 0 goes unused
  // because each page brings its own address.
  return _ExecProgCmdList(paDesc, NumPages, DescPerPage, paPageAddr, NumPages > 0 ? paPageAddr[0] : 0, 0);
}
