/*
 * MEMAREA writer frame: what every data-file writer does around its body.
 * A failed write leaves the target file as it was and the image marked as
 * modified; only a complete file replaces the target.
 */
#include "MEMAREA_WRITE_Internal.h"
#include "SAFESAVE.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Without a callback the text is dropped, and the result code is the caller's only sign of
// failure.
void _Report(MEMAREA_REPORT_FUNC* pfReport, void* pContext, const char* sText) {
  if (pfReport != nullptr) {
    pfReport(pContext, MEMAREA_REPORT_ERROR, sText);
  }
}

}  // namespace

// The digits of byte v stand at index 2 * v: 0x1F is at 62 and 63. The size is 256 pairs plus the
// closing NUL.
const char MEMAREA__acHexPairs[513] = {
  // "00" "01" ... "FF", written out so that no start-up code builds it
  "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
  "202122232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F"
  "404142434445464748494A4B4C4D4E4F505152535455565758595A5B5C5D5E5F"
  "606162636465666768696A6B6C6D6E6F707172737475767778797A7B7C7D7E7F"
  "808182838485868788898A8B8C8D8E8F909192939495969798999A9B9C9D9E9F"
  "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"
  "C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDF"
  "E0E1E2E3E4E5E6E7E8E9EAEBECEDEEEFF0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF"
};

// Counts the bytes from First through the last data byte at or below Last, gaps included. Later
// ranges overwrite End, which relies on the list being sorted. With 0x100 to 0x1FF and ranges
// 0x80-0x10F and 0x180-0x18F, End becomes 0x10, then 0x90.
uint64_t MEMAREA__DataSpan(const MEMAREA* pImg, uint64_t First, uint64_t Last) {
  uint64_t End = 0;  // one past the last data byte, 0 for none
  for (const MEMAREA_RANGE* r = pImg->pFirst; r != nullptr && r->Addr <= Last; r = r->pNext) {
    // Subtracting 1 first keeps a range that ends at the top of the address space from wrapping to
    // 0.
    uint64_t RangeLast = r->Addr + (r->NumBytes - 1);
    if (RangeLast >= First) {
      End = (RangeLast < Last ? RangeLast : Last) - First + 1;
    }
  }
  return End;
}

// A size equal to the limit passes. Beyond it the error is recorded on pOut, as a writer body has
// no return value to pass it through.
int MEMAREA__CheckFileSize(OUTFILE* pOut, const char* sPath, uint64_t Size) {
  if (Size <= SAFESAVE_MAX_SIZE) {
    return 0;
  }
  std::vector<char> Text(std::strlen(sPath != nullptr ? sPath : "") + 160);
  std::snprintf(Text.data(), Text.size(), "Could not write file [%s]: the file would be longer than %llu bytes.",
                sPath != nullptr ? sPath : "", (unsigned long long)SAFESAVE_MAX_SIZE);
  OUTFILE_SetError(pOut, Text.data());
  return -1;
}

int MEMAREA__RunWriter(MEMAREA* pImg, const char* sPath, MEMAREA_REPORT_FUNC* pfReport, void* pContext,
                       MEMAREA_WRITE_BODY* pfBody, const void* pArgs) {
  if (pImg == nullptr) {
    return MEMAREA_WRITE_ERR_GENERAL;
  }
  MEMAREA_LOCK_GUARD Lock(pImg);
  if (!Lock.Ok()) {
    _Report(pfReport, pContext, "Could not write file. The memory image is in use.");
    return MEMAREA_WRITE_ERR_GENERAL;
  }
  // Room for the longest text: a fixed part plus the path.
  std::vector<char> Error(256 + (sPath != nullptr ? std::strlen(sPath) : 0), '\0');
  // Taken before the commit, so that the failure paths can put back the count the caller had.
  uint32_t SavedCnt = pImg->ChangeCnt;
  if (MEMAREA_CommitEdits(pImg) != 0) {
    // A failed commit must leave the image counted as modified, so a saved 0 becomes 1 while 5
    // stays 5.
    pImg->ChangeCnt = SavedCnt != 0 ? SavedCnt : 1;
    _Report(pfReport, pContext, "Could not write file. Out of memory.");
    return MEMAREA_WRITE_ERR_GENERAL;
  }
  // Error is handed over here and read again after the close, so it has to outlive pOut.
  OUTFILE* pOut = OUTFILE_Create(sPath, Error.data(), (uint32_t)Error.size());
  if (pOut == nullptr) {
    pImg->ChangeCnt = SavedCnt;
    _Report(pfReport, pContext, Error[0] != '\0' ? Error.data() : "Could not write file.");
    return MEMAREA_WRITE_ERR_GENERAL;
  }
  pfBody(pImg, pOut, pArgs);
  int r = OUTFILE_Close(pOut);
  // Either sign counts as failure: a nonzero close result or a text left in Error.
  if (r != 0 || Error[0] != '\0') {
    pImg->ChangeCnt = SavedCnt;
    _Report(pfReport, pContext, Error[0] != '\0' ? Error.data() : "Error writing file.");
    return MEMAREA_WRITE_ERR_GENERAL;
  }
  pImg->ChangeCnt = 0;
  return 0;
}

void MEMAREA_WriteRecords32(MEMAREA* pImg, OUTFILE* pOut, const char* sFormat, MEMAREA_WRITE_RECORD* pfRecord,
                            void* pState) {
  const uint64_t MaxRecordData = 32;
  // Being a multiple of 32, a full fetch ends on a record boundary, so a long run is cut as if it
  // were read whole.
  const uint64_t MaxFetch = 128 * MaxRecordData;  /* a run read at once, cut into the same records */
  uint8_t abData[MaxFetch];
  uint64_t Addr = 0;
  for (;;) {
    uint64_t Start = 0;
    uint64_t n = MEMAREA_GetNextBlockNoLock(pImg, Addr, UINT64_MAX, 0, 0xFF, abData, nullptr, &Start, MaxFetch, 0,
                                            0);
    if (n == 0 || OUTFILE_HasError(pOut)) {
      return;
    }
    // A run of 70 bytes at 0x1000 gives records of 32, 32 and 6 bytes at 0x1000, 0x1020 and
    // 0x1040.
    for (uint64_t Done = 0; Done < n; Done += MaxRecordData) {
      uint64_t Chunk = n - Done < MaxRecordData ? n - Done : MaxRecordData;
      uint64_t At = Start + Done;
      // Tests the chunk's last byte, so a chunk that crosses the limit is refused whole. For 32
      // bytes at 0xFFFFFFF0 the text names 0x100000000, the first address that does not fit.
      if (At + (Chunk - 1) > 0xFFFFFFFFu) {
        char acText[160];
        std::snprintf(acText, sizeof(acText),
                      "Could not write file. Data at 0x%llX lies above 0xFFFFFFFF, beyond what %s files can hold.",
                      (unsigned long long)(At > 0xFFFFFFFFu ? At : 0x100000000ull), sFormat);
        OUTFILE_SetError(pOut, acText);
        return;
      }
      pfRecord(pOut, (uint32_t)At, abData + Done, (uint32_t)Chunk, pState);
      if (OUTFILE_HasError(pOut)) {
        return;
      }
    }
    // Cannot wrap: data that got this far ends at or below 0xFFFFFFFF, so the sum is at most
    // 0x100000000.
    Addr = Start + n;
  }
}
