/*
 * ELF reader: the application image. Sections that occupy target memory
 * (ALLOC, not NOBITS, not empty) are given the load address of the segment
 * that covers them and merged, in section order, into ranges of bytes that
 * are contiguous in the file and in the virtual address space and belong to
 * one segment. Every range lies inside the file's bytes (checked at open).
 */
#include "ELFFILE_Internal.h"

#include <cstring>

namespace {

// One loadable section on its way into the image. SegVAddr names the segment it was matched to and
// exists only so that the merge can tell segments apart.
struct _SECTION_REF {
  uint64_t    VAddr;
  uint64_t    LoadAddr;
  uint64_t    NumBytes;
  uint64_t    FileOff;
  uint64_t    SegVAddr;
  const char* sName;
};

/* Last address of a non-empty span, saturated at the top of the address space. */
uint64_t _LastAddr(uint64_t Addr, uint64_t NumBytes) {
  // NumBytes must not be 0. Comparing NumBytes - 1 with the room left above Addr avoids the wrap:
  // 0x1000 with 0x10 bytes gives 0x100F, while 0xFFFFFFFFFFFFFFF0 with 0x20 bytes saturates.
  return (NumBytes - 1 > ~(uint64_t)0 - Addr) ? ~(uint64_t)0 : Addr + NumBytes - 1;
}

}  // namespace

// Works in two passes: match each loadable section to a segment, then join neighbours into aRange.
// Both tables must be parsed before the call.
void ELFFILE_BuildImage(ELFFILE_INST* p) {
  p->aRange.clear();
  if (p->aSegment.empty() || p->aSection.empty()) {
    return;
  }
  // When no segment carries a physical address, the field counts as unset and the virtual address
  // serves as load address. A single nonzero PAddr switches all segments to PAddr, including those
  // where it is 0.
  bool AllPAddrZero = true;
  for (const ELFFILE_SEGMENT& g : p->aSegment) {
    if (g.PAddr != 0) {
      AllPAddrZero = false;
    }
  }
  std::vector<_SECTION_REF> aRef;
  for (const ELFFILE_SECTION& s : p->aSection) {
    if (s.Type == ELFFILE_SHT_NULL || s.Type == ELFFILE_SHT_NOBITS || (s.Flags & ELFFILE_SHF_ALLOC) == 0 ||
        s.Size == 0) {
      continue;
    }
    // The defaults stand if no segment matches: load address equal to virtual address, and the
    // section's own address as its segment.
    _SECTION_REF r = {s.Addr, s.Addr, s.Size, s.Offset, s.Addr, s.sName};
    bool         Found = false;
    uint64_t     SecLast = _LastAddr(s.Addr, s.Size);
    for (const ELFFILE_SEGMENT& g : p->aSegment) {
      if (g.FileSize == 0 || g.MemSize == 0) {
        continue;
      }
      uint64_t SegLast = _LastAddr(g.VAddr, g.MemSize);
      // Overlap of two inclusive spans, so a section that is only partly covered matches too. The
      // loop does not stop at a hit, so the last matching segment in table order decides.
      if (s.Addr <= SegLast && g.VAddr <= SecLast) {
        uint64_t Basis = AllPAddrZero ? g.VAddr : g.PAddr;
        // Keeps the section's distance from the segment start: section 0x20000010 in a segment
        // with VAddr 0x20000000 and PAddr 0x8000 loads at 0x8010.
        r.LoadAddr = Basis + (s.Addr - g.VAddr);
        r.SegVAddr = g.VAddr;
        Found = true;
      }
    }
    if (!Found) {
      ELFFILE_Report(p->pfWarning,
                     "No segment found for section '%s' (VAddr = 0x%llX, Size = 0x%llX). Assuming PAddr == VAddr.",
                     s.sName, (unsigned long long)s.Addr, (unsigned long long)s.Size);
    }
    aRef.push_back(r);
  }
  bool               Open = false;
  APP_IMG_RANGE_INFO Cur = {};
  for (const _SECTION_REF& r : aRef) {
    // All three conditions must hold, because a range is later copied as one block. After 0x200
    // bytes at VAddr 0x8000 and file offset 0x1000, only a section at 0x8200 and offset 0x1200
    // joins; an alignment gap starts a new range.
    if (Open && r.SegVAddr == Cur.SegVAddr && r.FileOff == Cur.FileOff + Cur.NumBytes &&
        r.VAddr == Cur.VAddr + Cur.NumBytes) {
      Cur.NumBytes += r.NumBytes;
      ELFFILE_Report(p->pfLog, "Merged to AppImg range collection: VAddr = 0x%08X, NumBytes = 0x%08X",
                     (unsigned)r.VAddr, (unsigned)r.NumBytes);
      continue;
    }
    if (Open) {
      ELFFILE_Report(p->pfLog, "Flushed AppImg range collection: VAddr = 0x%08X, NumBytes = 0x%08X",
                     (unsigned)Cur.VAddr, (unsigned)Cur.NumBytes);
      p->aRange.push_back(Cur);
    }
    // A merged range keeps the name of its first section.
    Cur = {r.VAddr, r.LoadAddr, r.NumBytes, r.FileOff, r.SegVAddr, r.sName};
    Open = true;
    ELFFILE_Report(p->pfLog, "Started AppImg range collection: VAddr = 0x%08X, NumBytes = 0x%08X",
                   (unsigned)r.VAddr, (unsigned)r.NumBytes);
  }
  // The loop stores a range only when the next one starts, so the last one is stored here.
  if (Open) {
    ELFFILE_Report(p->pfLog, "Flushed AppImg range collection: VAddr = 0x%08X, NumBytes = 0x%08X",
                   (unsigned)Cur.VAddr, (unsigned)Cur.NumBytes);
    p->aRange.push_back(Cur);
  }
}

// Returns the number of ranges that exist, not the number written, so a call with a null array
// gives the size to allocate. The caller must set SizeOfStruct in each record first, since
// ELFFILE_CopySized reads it.
int ELFFILE_GetImageRanges(const ELFFILE_INST* pInst, ELFFILE_RANGE_INFO* paRange, uint32_t NumRecords) {
  if (ELFFILE_CheckHandle(pInst) != 0) {
    return ELFFILE_ERR_HANDLE;
  }
  uint64_t n = pInst->aRange.size();
  for (uint64_t i = 0; paRange != nullptr && i < n && i < NumRecords; i++) {
    const APP_IMG_RANGE_INFO& r = pInst->aRange[i];
    ELFFILE_RANGE_INFO        Whole = {};
    Whole.SizeOfStruct = sizeof(Whole);
    Whole.VAddr = r.VAddr;
    Whole.LoadAddr = r.LoadAddr;
    Whole.NumBytes = r.NumBytes;
    Whole.Index = i;
    ELFFILE_CopySized(&paRange[i], &Whole, sizeof(Whole));
  }
  return (int)n;
}

// Copies across range borders in one forward pass, so a span continues only into a range later in
// the list. On failure the destination may already hold the leading bytes.
int ELFFILE_ReadImage(const ELFFILE_INST* pInst, uint64_t VAddr, uint64_t NumBytes, void* pDest) {
  if (ELFFILE_CheckHandle(pInst) != 0 || NumBytes == 0 || pDest == nullptr) {
    return ELFFILE_ERR_HANDLE;
  }
  uint8_t* pD = (uint8_t*)pDest;
  for (const APP_IMG_RANGE_INFO& r : pInst->aRange) {
    // Written as a subtraction so that a range ending at the top of the address space does not
    // wrap.
    if (r.VAddr > VAddr || VAddr - r.VAddr >= r.NumBytes) {
      continue;
    }
    uint64_t Off = VAddr - r.VAddr;
    uint64_t n = r.NumBytes - Off;
    if (n > NumBytes) {
      n = NumBytes;
    }
    std::memcpy(pD, pInst->pFile + r.FileOff + Off, (size_t)n);
    pD += n;
    VAddr += n;
    NumBytes -= n;
    if (NumBytes == 0) {
      return 0;
    }
  }
  return ELFFILE_ERR_NOT_FOUND;
}

// Only Index is taken from the caller's record; address and size come from the instance. A request
// longer than the range is cut to it and still returns 0.
int ELFFILE_ReadImageRange(const ELFFILE_INST* pInst, const ELFFILE_RANGE_INFO* pRange, void* pDest,
                           uint64_t NumBytes) {
  if (ELFFILE_CheckHandle(pInst) != 0 || pRange == nullptr || pDest == nullptr) {
    return ELFFILE_ERR_HANDLE;
  }
  if (pRange->Index >= pInst->aRange.size()) {
    return ELFFILE_ERR_INDEX;
  }
  const APP_IMG_RANGE_INFO& r = pInst->aRange[pRange->Index];
  uint64_t                  n = NumBytes < r.NumBytes ? NumBytes : r.NumBytes;
  if (n != 0) {
    std::memcpy(pDest, pInst->pFile + r.FileOff, (size_t)n);
  }
  return 0;
}

// The pointer leads straight into the file bytes and is valid only as long as they are, at most
// until ELFFILE_Close for an instance that owns its buffer.
const void* ELFFILE_GetImageRangeData(const ELFFILE_INST* pInst, const ELFFILE_RANGE_INFO* pRange) {
  if (ELFFILE_CheckHandle(pInst) != 0 || pRange == nullptr || pRange->Index >= pInst->aRange.size()) {
    return nullptr;
  }
  return pInst->pFile + pInst->aRange[pRange->Index].FileOff;
}
