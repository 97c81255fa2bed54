/* SP_Bus: address decoding over the windows of the target's memory map.
 * Windows are kept sorted by base and never overlap. */
#include <algorithm>
#include <cstring>

#include "SP_Bus.h"

int SP_BUS::AddWindow(const SP_BUS_WINDOW& Win, const std::string& sName) {
  // In 64 bits a window may end exactly at the top of the address space: base 0xFFFFF000 with size
  // 0x1000 is accepted.
  uint64_t End = (uint64_t)Win.Base + Win.Size;
  if (Win.Size == 0 || End > 0x100000000ull) {
    return -1;
  }
  for (const SP_BUS_REGION& r : m_Regions) {
    uint64_t rEnd = (uint64_t)r.Win.Base + r.Win.Size;
    // Both ranges exclude their end, so windows that only touch do not overlap.
    if (Win.Base < rEnd && r.Win.Base < End) {
      return -1;
    }
  }
  SP_BUS_REGION Reg;
  Reg.Win = Win;
  Reg.Data.assign(Win.Size, Win.Kind == SP_WIN_FLASH ? 0xFF : 0x00);
  // Until SetSectors is called, the whole window counts as one sector.
  Reg.SectorStarts = {0, Win.Size};
  Reg.sName = sName;
  // Adding and sorting move the regions, so pointers obtained from Find earlier are no longer
  // valid.
  m_Regions.push_back(std::move(Reg));
  std::sort(m_Regions.begin(), m_Regions.end(),
            [](const SP_BUS_REGION& a, const SP_BUS_REGION& b) { return a.Win.Base < b.Win.Base; });
  return 0;
}

void SP_BUS::SetSectors(uint32_t Base, const std::vector<uint32_t>& Starts) {
  SP_BUS_REGION* p = Find(Base);
  // A layout needs at least one start and the end; a shorter list leaves the old layout in place.
  if (p != nullptr && Starts.size() >= 2) {
    p->SectorStarts = Starts;
  }
}

SP_BUS_REGION* SP_BUS::Find(uint64_t Addr) {
  for (SP_BUS_REGION& r : m_Regions) {
    if (Addr >= r.Win.Base && Addr < (uint64_t)r.Win.Base + r.Win.Size) {
      return &r;
    }
  }
  return nullptr;
}

bool SP_BUS::IsFlash(uint64_t Addr) {
  SP_BUS_REGION* p = Find(Addr);
  return p != nullptr && p->Win.Kind == SP_WIN_FLASH;
}

uint32_t SP_BUS::Read(uint64_t Addr, uint32_t n, void* pBuf) {
  uint8_t* pOut = static_cast<uint8_t*>(pBuf);
  return Walk(Addr, n, [pOut](SP_BUS_REGION& r, uint32_t Off, uint32_t Done, uint32_t Chunk) {
    // A model that declines the block is asked byte by byte, with the stored byte as input.
    if (r.pMmio && r.pMmio->ReadBlock(Off, Chunk, pOut + Done)) {
      return true;
    }
    if (r.pMmio) {
      for (uint32_t i = 0; i < Chunk; ++i) {
        pOut[Done + i] = r.pMmio->Read8(Off + i, r.Data[Off + i]);
      }
    } else {
      std::memcpy(pOut + Done, r.Data.data() + Off, Chunk);
    }
    return true;
  });
}

uint32_t SP_BUS::Write(uint64_t Addr, uint32_t n, const void* pData) {
  const uint8_t* pIn = static_cast<const uint8_t*>(pData);
  return Walk(Addr, n, [this, pIn](SP_BUS_REGION& r, uint32_t Off, uint32_t Done, uint32_t Chunk) {
    if (r.Win.Kind == SP_WIN_FLASH) {
      // Ends the walk, so a 16-byte write starting 8 bytes before a flash bank returns 8.
      return false;
    }
    if (r.pMmio && r.pMmio->WriteBlock(Off, Chunk, pIn + Done)) {
      return true;
    }
    // The bytes are stored before the model is called, as Write8 expects.
    std::memcpy(r.Data.data() + Off, pIn + Done, Chunk);
    if (r.Win.Kind == SP_WIN_RAM) {
      Changed((uint64_t)r.Win.Base + Off, Chunk);
    }
    if (r.pMmio) {
      for (uint32_t i = 0; i < Chunk; ++i) {
        r.pMmio->Write8(Off + i, pIn[Done + i]);
      }
      r.pMmio->WriteAccess(Off, Chunk, pIn + Done);
    }
    return true;
  });
}

void SP_BUS::TouchedSectors(const SP_BUS_REGION& Reg, uint32_t Off, uint32_t n, size_t* pFirst,
                            size_t* pEnd) const {
  const std::vector<uint32_t>& s = Reg.SectorStarts;
  size_t First = 0;
  // Finds the sector holding Off; an offset equal to a sector start belongs to that sector.
  while (First + 1 < s.size() && s[First + 1] <= Off) {
    ++First;
  }
  size_t End = First;
  // Advances past each sector that begins before the range ends. With starts 0, 0x4000, 0x8000,
  // two bytes at 0x3FFF give First 0 and End 2.
  while (End + 1 < s.size() && s[End] < Off + n) {
    ++End;
  }
  *pFirst = First;
  *pEnd = End;
}
