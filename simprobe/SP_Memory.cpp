/* SP_Memory: the memory API on the target's bus (memory zones are not
 * modelled: zoned calls ignore the zone). Reads return the readable
 * prefix; item reads and writes convert between the target byte order and
 * the host value. Writes into flash program it the way the library's own flash
 * download does (touched sectors erased, untouched bytes merged back,
 * progress reported) unless flash download is disabled. */
#include <cstdio>
#include <cstring>

#include "SP.h"

// Carries the host's memory accesses to the target's bus. The exported calls are thin: they check
// width or alignment, convert items and turn a byte count into their own return convention, while
// the data passes through SP_ReadTarget and SP_WriteTarget, which hold the flash rules. Work areas
// go to the bus directly and stay listed in the connected target until they are restored. The
// session supplies the target, the flash download switch and the progress callback.
void SP_ReportProgress(const char* sAction, const char* sText, int Percent) {
  SP_SESSION& S = SP_Session();
  std::string s = "{\"callback\":\"progress\",\"action\":";
  SP_JsonString(s, sAction);
  s += ",\"percent\":" + std::to_string(Percent) + "}";
  SP_TraceLine(s);
  if (S.pfProgress != nullptr) {
    S.pfProgress(sAction, sText, Percent);
  }
}

namespace {

/* Programs n bytes at Off inside one flash region. The arrays are the
 * flash itself, so programming cannot fail here; refusals (disabled
 * download, locked or secured flash) are decided before. */
void _ProgramFlash(SP_TARGET* pT, SP_BUS_REGION& r, uint32_t Off, uint32_t n, const uint8_t* pData) {
  size_t First, End;
  // First and End index SectorStarts, with End one past the last touched sector. With starts 0,
  // 0x400 and 0x800, 4 bytes at 0x3FE span [0, 0x800).
  pT->Bus.TouchedSectors(r, Off, n, &First, &End);
  uint32_t SecStart = r.SectorStarts[First];
  uint32_t SecEnd = r.SectorStarts[End];
  // Equal contents end here: nothing is erased, no change is reported to the bus, and the callback
  // sees only Compare.
  if (std::memcmp(r.Data.data() + Off, pData, n) == 0) {
    SP_ReportProgress("Compare", "Contents already match", 100);
    return;
  }
  // The copy is taken before the erase, which would otherwise lose the bytes around the new data.
  // For Off 0x404 in a sector starting at 0x400, the data lands at index 4.
  std::vector<uint8_t> Merged(r.Data.begin() + SecStart, r.Data.begin() + SecEnd);
  std::memcpy(Merged.data() + (Off - SecStart), pData, n);
  SP_ReportProgress("Erase", "Erasing sectors", 0);
  std::memset(r.Data.data() + SecStart, 0xFF, SecEnd - SecStart);
  SP_ReportProgress("Erase", "Erasing sectors", 100);
  SP_ReportProgress("Program", "Programming", 0);
  std::memcpy(r.Data.data() + SecStart, Merged.data(), Merged.size());
  pT->Bus.Changed((uint64_t)r.Win.Base + SecStart, SecEnd - SecStart);
  SP_ReportProgress("Program", "Programming", 100);
  SP_ReportProgress("Verify", "Verifying", 0);
  SP_ReportProgress("Verify", "Verifying", 100);
}

}  // namespace

/* Bytes written from the start of [Addr, Addr+n); flash is programmed. */
uint32_t SP_WriteTarget(uint64_t Addr, uint32_t n, const void* pData) {
  SP_SESSION& S = SP_Session();
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || (pData == nullptr && n > 0)) {
    return 0;
  }
  const uint8_t* p = static_cast<const uint8_t*>(pData);
  // Done is the chunk's offset in the caller's data. Returning false marks the chunk as not
  // written, so the total falls short of n and callers see the failure.
  return pT->Bus.Walk(Addr, n, [&](SP_BUS_REGION& r, uint32_t Off, uint32_t Done, uint32_t Chunk) {
    uint32_t At = r.Win.Base + Off;
    if (r.Win.Kind != SP_WIN_FLASH) {
      return pT->Bus.Write(At, Chunk, p + Done) == Chunk;
    }
    // Both refusals come before _ProgramFlash touches an array. The controller is asked about this
    // chunk only, so a locked sector elsewhere does not stop it.
    if (!S.FlashDL) {
      SP_ErrorOut("Writing flash at 0x%08X failed: flash download is disabled", At);
      return false;
    }
    if (pT->pFlashCtrl && !pT->pFlashCtrl->HostMayProgram(At, Chunk)) {
      SP_ErrorOut("Writing flash at 0x%08X failed: the flash is %s", At,
                  pT->pFlashCtrl->IsSecured() ? "secured" : "write protected");
      return false;
    }
    _ProgramFlash(pT, r, Off, Chunk, p + Done);
    return true;
  });
}

/* Bytes readable from the start of [Addr, Addr+n). */
uint32_t SP_ReadTarget(uint64_t Addr, uint32_t n, void* pData) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || (pData == nullptr && n > 0)) {
    return 0;
  }
  uint32_t Got = pT->Bus.Read(Addr, n, pData);
  if (pT->pFlashCtrl) {
    uint8_t* p = static_cast<uint8_t*>(pData);
    // While the flash is secured, the result ends before the first flash byte: 16 bytes starting 4
    // below a flash window give 4 when the memory in front is readable.
    for (uint32_t i = 0; i < Got; ++i) {
      if (pT->pFlashCtrl->IsSecured() && pT->Bus.IsFlash(Addr + i)) {
        SP_ErrorOut("Reading memory at 0x%08X failed: the flash is secured", (uint32_t)(Addr + i));
        return i;  /* a secured device answers nothing from its flash */
      }
    }
    // The read-back fault changes the caller's buffer only. _ProgramFlash compares the arrays
    // themselves and so does not see it.
    pT->pFlashCtrl->FilterHostRead(Addr, Got, p);
  }
  return Got;
}

namespace {

// Widths 0 and 1 set no alignment. For the others, address and length must both be multiples: 8
// bytes at 0x20000002 fail for width 4 and pass for width 2.
bool _WidthOk(uint64_t Addr, uint32_t n, uint32_t Width) {
  if (Width == 0 || Width == 1) {
    return true;
  }
  if (Width != 2 && Width != 4 && Width != 8) {
    return false;
  }
  return (Addr % Width) == 0 && (n % Width) == 0;
}

// Returns a byte count, or -1 when nothing could be read. The width is checked before the empty
// case, so a zero-length call with width 3 still gives -1.
int _ReadEx(uint64_t Addr, uint32_t n, void* pData, uint32_t Width) {
  if (!_WidthOk(Addr, n, Width)) {
    return -1;
  }
  if (n == 0) {
    return 0;
  }
  uint32_t Got = SP_ReadTarget(Addr, n, pData);
  // Only whole items count: with width 4, 10 readable bytes become 8, and 3 become 0 and so -1.
  if (Width > 1) {
    Got -= Got % Width;
  }
  return Got == 0 ? -1 : (int)Got;
}

// Unlike _ReadEx, this does not round a partial count down to the width: the count tells how many
// bytes were written.
int _WriteEx(uint64_t Addr, uint32_t n, const void* pData, uint32_t Width) {
  if (!_WidthOk(Addr, n, Width)) {
    return -1;
  }
  if (n == 0) {
    return 0;
  }
  uint32_t Done = SP_WriteTarget(Addr, n, pData);
  return Done == 0 ? -1 : (int)Done;
}

/* An item between the target byte order and the host value. */
template <typename T>
T _TargetOrder(T v) {
  if (!SP_TargetIsBigEndian(SP_Session().pTarget)) {
    return v;
  }
  // Reverses the bytes: 0x1234 becomes 0x3412. Doing it twice gives the value back, so reads and
  // writes can share this function.
  T r = 0;
  for (size_t i = 0; i < sizeof(T); ++i) {
    r = (T)((r << 8) | ((v >> (8 * i)) & 0xFF));
  }
  return r;
}

// Reads item by item and returns how many leading items were good. -1 is kept for a missing
// buffer; a misaligned address gives 0, with every status 1.
template <typename T>
int _ReadItems(uint64_t Addr, uint32_t NumItems, T* pData, uint8_t* pStatus) {
  if (pData == nullptr && NumItems > 0) {
    return -1;
  }
  uint32_t Good = 0;
  for (uint32_t i = 0; i < NumItems; ++i) {
    // Good == i holds only while no item has failed, so nothing is read after the first failure.
    // With four items and the third unreadable, the result is 2 and the statuses are 0, 0, 1, 1.
    bool Ok = (Addr % sizeof(T)) == 0 && Good == i &&
              SP_ReadTarget(Addr + (uint64_t)i * sizeof(T), sizeof(T), &pData[i]) == sizeof(T);
    if (Ok) {
      pData[i] = _TargetOrder(pData[i]);
      ++Good;
    }
    if (pStatus != nullptr) {
      pStatus[i] = Ok ? 0 : 1;
    }
  }
  return (int)Good;
}

// Writes one item and returns 0 or -1. T follows from the caller's value and sets the alignment,
// so a u64 needs an address divisible by 8.
template <typename T>
int _WriteItem(uint64_t Addr, T Value) {
  if ((Addr % sizeof(T)) != 0) {
    return -1;
  }
  Value = _TargetOrder(Value);
  // In flash, even a single item takes the compare, merge and erase path of its sector.
  return SP_WriteTarget(Addr, sizeof(T), &Value) == sizeof(T) ? 0 : -1;
}

}  // namespace

// A short read is a failure here, while the Ex forms return the bytes they got. With n = 0 the
// call succeeds before a target is looked for.
int SPI_ReadMem(uint32_t Addr, uint32_t n, void* pData) {
  if (n == 0) {
    return 0;
  }
  return SP_ReadTarget(Addr, n, pData) == n ? 0 : -1;
}
// A result of -1 does not mean that nothing changed: bytes before the failing address may already
// be written.
int SPI_WriteMem(uint32_t Addr, uint32_t n, const void* pData) {
  if (n == 0) {
    return 0;
  }
  return SP_WriteTarget(Addr, n, pData) == n ? 0 : -1;
}
// The Ex, 64-bit and zoned variants share one path. A result below n that is not -1 is a partial
// transfer, so callers must compare it with n.
int SPI_ReadMemEx(uint32_t Addr, uint32_t n, void* p, uint32_t w) { return _ReadEx(Addr, n, p, w); }
int SPI_WriteMemEx(uint32_t Addr, uint32_t n, const void* p, uint32_t w) { return _WriteEx(Addr, n, p, w); }
int SPI_ReadMemEx_64(uint64_t Addr, uint32_t n, void* p, uint32_t w) { return _ReadEx(Addr, n, p, w); }
int SPI_WriteMemEx_64(uint64_t Addr, uint32_t n, const void* p, uint32_t w) { return _WriteEx(Addr, n, p, w); }
int SPI_ReadMemZonedEx(uint32_t Addr, uint32_t n, void* p, uint32_t w, const char*) { return _ReadEx(Addr, n, p, w); }
int SPI_WriteMemZonedEx(uint32_t Addr, uint32_t n, const void* p, uint32_t w, const char*) { return _WriteEx(Addr, n, p, w); }
int SPI_ReadMemZonedEx_64(uint64_t Addr, uint32_t n, void* p, uint32_t w, const char*) { return _ReadEx(Addr, n, p, w); }
int SPI_WriteMemZonedEx_64(uint64_t Addr, uint32_t n, const void* p, uint32_t w, const char*) { return _WriteEx(Addr, n, p, w); }
int SPI_ReadMemZonedU16(uint32_t Addr, uint32_t n, uint16_t* p, uint8_t* s, const char*) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemZonedU32(uint32_t Addr, uint32_t n, uint32_t* p, uint8_t* s, const char*) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemZonedU16_64(uint64_t Addr, uint32_t n, uint16_t* p, uint8_t* s, const char*) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemZonedU32_64(uint64_t Addr, uint32_t n, uint32_t* p, uint8_t* s, const char*) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemHW(uint32_t Addr, uint32_t n, void* p) { return SPI_ReadMem(Addr, n, p); }
int SPI_WriteMemHW(uint32_t Addr, uint32_t n, const void* p) { return SPI_WriteMem(Addr, n, p); }
int SPI_ReadCodeMem(uint32_t Addr, uint32_t n, void* p) { return SPI_ReadMem(Addr, n, p); }
int SPI_ReadMemIndirect(uint32_t Addr, uint32_t n, void* p) { return SPI_ReadMem(Addr, n, p); }
int SPI_WriteMemDelayed(uint32_t Addr, uint32_t n, const void* p) { return SPI_WriteMem(Addr, n, p); }
// The result is a byte count as from SPI_WriteMemEx, not 0 for success.
int SPI_WriteVerifyMem(uint32_t Addr, uint32_t n, const void* p, uint32_t w) { return _WriteEx(Addr, n, p, w); }

int SPI_ReadMemU8(uint32_t Addr, uint32_t n, uint8_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemU16(uint32_t Addr, uint32_t n, uint16_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemU32(uint32_t Addr, uint32_t n, uint32_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemU64(uint32_t Addr, uint32_t n, uint64_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemU8_64(uint64_t Addr, uint32_t n, uint8_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemU16_64(uint64_t Addr, uint32_t n, uint16_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemU32_64(uint64_t Addr, uint32_t n, uint32_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }
int SPI_ReadMemU64_64(uint64_t Addr, uint32_t n, uint64_t* p, uint8_t* s) { return _ReadItems(Addr, n, p, s); }

int SPI_WriteU8(uint32_t Addr, uint8_t v) { return _WriteItem(Addr, v); }
int SPI_WriteU16(uint32_t Addr, uint16_t v) { return _WriteItem(Addr, v); }
int SPI_WriteU32(uint32_t Addr, uint32_t v) { return _WriteItem(Addr, v); }
int SPI_WriteU64(uint32_t Addr, uint64_t v) { return _WriteItem(Addr, v); }
int SPI_WriteU8_64(uint64_t Addr, uint8_t v) { return _WriteItem(Addr, v); }
int SPI_WriteU16_64(uint64_t Addr, uint16_t v) { return _WriteItem(Addr, v); }
int SPI_WriteU32_64(uint64_t Addr, uint32_t v) { return _WriteItem(Addr, v); }
int SPI_WriteU64_64(uint64_t Addr, uint64_t v) { return _WriteItem(Addr, v); }

int SPI_WriteZonedU16(uint32_t Addr, uint16_t v, const char*) { return _WriteItem(Addr, v); }
int SPI_WriteZonedU32(uint32_t Addr, uint32_t v, const char*) { return _WriteItem(Addr, v); }
int SPI_WriteZonedU16_64(uint64_t Addr, uint16_t v, const char*) { return _WriteItem(Addr, v); }
int SPI_WriteZonedU32_64(uint64_t Addr, uint32_t v, const char*) { return _WriteItem(Addr, v); }
int SPI_WriteZonedU64_64(uint64_t Addr, uint64_t v, const char*) { return _WriteItem(Addr, v); }

/*********************************************************************
 * Work areas: RAM saved before the library's own target code and restored
 */
char SPI_WA_AddRange(uint32_t Addr, uint32_t NumBytes) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr || NumBytes == 0) {
    return 1;
  }
  SP_TARGET::WA_RANGE R;
  R.Addr = Addr;
  R.Data.resize(NumBytes);
  // Find looks at the first address only; the read must then deliver every byte, and it fills the
  // saved copy in the same step.
  SP_BUS_REGION* r = pT->Bus.Find(Addr);
  if (r == nullptr || r->Win.Kind != SP_WIN_RAM || pT->Bus.Read(Addr, NumBytes, R.Data.data()) != NumBytes) {
    SP_ErrorOut("Work area 0x%08X, %u bytes is not in RAM", Addr, NumBytes);
    return 1;
  }
  pT->WorkAreas.push_back(std::move(R));
  return 0;
}

char SPI_WA_Restore(void) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return 1;
  }
  bool Ok = true;
  // Newest first, so where ranges overlap, the contents saved first are written last and remain.
  for (auto it = pT->WorkAreas.rbegin(); it != pT->WorkAreas.rend(); ++it) {
    // &= does not short-circuit, so the other ranges are still restored after a failed write.
    Ok &= pT->Bus.Write(it->Addr, (uint32_t)it->Data.size(), it->Data.data()) == it->Data.size();
  }
  // The list is emptied even after a failure, so a repeated call restores nothing and returns 0.
  pT->WorkAreas.clear();
  return Ok ? 0 : 1;
}

int SPI_MeasureCPUSpeed(uint32_t RAMAddr, uint32_t PreserveMem) {
  (void)PreserveMem;
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  // 0xFFFFFFFF skips the RAM check. Any other address must lie in RAM, though its contents are
  // neither read nor changed.
  if (RAMAddr != 0xFFFFFFFFu) {
    SP_BUS_REGION* r = pT->Bus.Find(RAMAddr);
    if (r == nullptr || r->Win.Kind != SP_WIN_RAM) {
      SP_ErrorOut("Measuring the CPU speed needs RAM at 0x%08X", RAMAddr);
      return -1;
    }
  }
  return (int)pT->pCore->Conf().CPUHz;
}

int SPI_MeasureCPUSpeedEx(uint32_t RAMAddr, uint32_t PreserveMem, uint32_t AllowFail) {
  (void)AllowFail;
  return SPI_MeasureCPUSpeed(RAMAddr, PreserveMem);
}

/* The instruction at Addr as the halfword it starts with ("DCW 0x1234"):
 * its length 2, or -1 when the address cannot be read. */
int SPI_DisassembleInst(char* sBuf, uint32_t BufSize, uint32_t Addr) {
  uint8_t ab[2];
  if (SP_ReadTarget(Addr, 2, ab) != 2) {
    return -1;
  }
  bool Big = SP_TargetIsBigEndian(SP_Session().pTarget);
  // The bytes 34 12 on a little-endian target and 12 34 on a big-endian one both print as 0x1234.
  unsigned v = Big ? (ab[0] << 8) | ab[1] : (ab[1] << 8) | ab[0];
  char ac[16];
  snprintf(ac, sizeof(ac), "DCW 0x%04X", v);
  SP_CopyText(sBuf, BufSize, ac);
  return 2;
}

/* As DisassembleInst; the parameter record is not interpreted, its size
 * field goes into the trace line. */
int SPI_DisassembleInstEx(char* sBuf, uint32_t BufSize, uint32_t Addr, const void* pPara) {
  uint32_t Size = 0;
  // A non-null pPara must point to at least 4 readable bytes; null is traced as size 0.
  if (pPara != nullptr) {
    memcpy(&Size, pPara, 4);
  }
  SP_TraceCallExtra(",\"size\":" + std::to_string(Size));
  return SPI_DisassembleInst(sBuf, BufSize, Addr);
}

/*********************************************************************
 * Memory zones and the multiple write
 */
/* The target's "mem_zones": up to MaxNumZones records, the number of zones. */
int SPI_GetMemZones(void* paZoneInfo, uint32_t MaxNumZones) {
  SP_TARGET* pT = SP_ConnectedTarget();
  if (pT == nullptr) {
    return -1;
  }
  const auto& Zones = pT->pConf->MemZones;
  ZELVO_MEM_ZONE_INFO* pa = static_cast<ZELVO_MEM_ZONE_INFO*>(paZoneInfo);
  // A null array or a MaxNumZones of 0 just gets the count. With 5 zones and room for 2, two
  // records are filled and 5 is returned.
  for (uint32_t i = 0; pa != nullptr && i < MaxNumZones && i < Zones.size(); ++i) {
    // The pointers lead into the target's configuration, which keeps owning the text: the caller
    // must not free it or use it after that configuration is gone.
    pa[i].sName = Zones[i].sName.c_str();
    pa[i].sDesc = Zones[i].sDesc.c_str();
    pa[i].VirtAddr = Zones[i].Value;
    memset(pa[i].abDummy, 0, sizeof(pa[i].abDummy));
  }
  return (int)Zones.size();
}

/* Each operation written through the memory path and read back into its
 * result area (0 where nothing could be read); status 0 or -1; the number
 * of failed operations. The trace line carries every record and its data. */
int SPI_WriteMemMultiple(void* paDesc, uint32_t NumWrites) {
  if (paDesc == nullptr && NumWrites > 0) {
    return -1;
  }
  static const char acHex[] = "0123456789abcdef";
  ZELVO_WRITE_MEM_DESC* pa = static_cast<ZELVO_WRITE_MEM_DESC*>(paDesc);
  std::string s = ",\"ops\":[";
  int Failed = 0;
  for (uint32_t i = 0; i < NumWrites; ++i) {
    ZELVO_WRITE_MEM_DESC& Op = pa[i];
    s += std::string(i > 0 ? "," : "") + "{\"Addr\":" + std::to_string(Op.Addr) + ",\"NumBytes\":" +
         std::to_string(Op.NumBytes) + ",\"Value1\":" + std::to_string(Op.Value1) + ",\"Value2\":" +
         std::to_string(Op.Value2) + ",\"data\":\"";
    for (uint32_t k = 0; Op.pData != nullptr && k < Op.NumBytes; ++k) {
      s += acHex[Op.pData[k] >> 4];
      s += acHex[Op.pData[k] & 15];
    }
    s += "\"}";
    // A null pData fails even for 0 bytes. A failure does not end the loop; later operations still
    // run.
    bool Ok = Op.pData != nullptr && SP_WriteTarget(Op.Addr, Op.NumBytes, Op.pData) == Op.NumBytes;
    if (Op.pResult != nullptr && Op.NumBytes > 0) {
      // The read-back follows its own write directly, even a failed one, so a later operation on
      // the same address does not show in this result.
      memset(Op.pResult, 0, Op.NumBytes);
      SP_ReadTarget(Op.Addr, Op.NumBytes, Op.pResult);
    }
    Op.Status = Ok ? 0 : -1;
    Failed += Ok ? 0 : 1;
  }
  SP_TraceCallExtra(s + "]");
  return Failed;
}
