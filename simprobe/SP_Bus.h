/*
 * SP_Bus: the target's memory map as the probe sees it: RAM blocks, flash
 * banks and register windows (MMIO), each a host byte array. Windows never
 * overlap; an address outside every window is unmapped and fails.
 *
 *   SP_BUS Bus; Bus.AddWindow({0x20000000, 0x10000, SP_WIN_RAM});
 *   uint32_t n = Bus.Read(0x2000FFF8, 16, buf);   // 8: the readable prefix
 *
 * Flash windows are not written by Write(): the library's flash download
 * and the flash controller change their arrays and report it (Changed()).
 * Register windows hold what was written; a peripheral model behind one
 * plugs in through SP_MMIO.
 */
#ifndef SP_BUS_H
#define SP_BUS_H

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/* The failure result of the library's internal int functions (bus, cores,
 * session); what an exported function returns is its row's ZELVO_ result. */
#define SP_ERR_GENERAL (-1)

enum SP_WIN_KIND { SP_WIN_RAM, SP_WIN_FLASH, SP_WIN_MMIO };

/* A peripheral behind a register window; offsets are from the window base. */
struct SP_MMIO {
  virtual ~SP_MMIO() = default;
  virtual uint8_t Read8(uint32_t Off, uint8_t Stored) = 0;    /* value the core sees */
  virtual void    Write8(uint32_t Off, uint8_t Value) = 0;    /* after the byte is stored */
  /* The whole access, after its bytes went through Write8 (a core's store
   * of Size bytes, or the part of a host write that falls in the window). */
  virtual void    WriteAccess(uint32_t Off, uint32_t Size, const uint8_t* pData) { (void)Off; (void)Size; (void)pData; }
  /* A model that sees whole accesses (one read or write of n bytes, as the
   * core or a probe call made it) answers true and is then not called byte
   * by byte; the window's storage is left alone. */
  virtual bool ReadBlock(uint32_t Off, uint32_t n, uint8_t* pOut) { (void)Off; (void)n; (void)pOut; return false; }
  virtual bool WriteBlock(uint32_t Off, uint32_t n, const uint8_t* pIn) { (void)Off; (void)n; (void)pIn; return false; }
  /* A model with memory of its own (an array behind a bus interface): its
   * bytes, which a test bench reads and writes directly; null for none. */
  virtual std::vector<uint8_t>* Array() { return nullptr; }
};

struct SP_BUS_WINDOW {
  uint32_t    Base;
  uint32_t    Size;
  SP_WIN_KIND Kind;
};

struct SP_BUS_REGION {
  SP_BUS_WINDOW Win;
  std::vector<uint8_t> Data;             /* host bytes, Size long */
  std::vector<uint32_t> SectorStarts;    /* flash: sector offsets, ascending, plus the end */
  std::string sName;                     /* flash: bank name */
  std::shared_ptr<SP_MMIO> pMmio;        /* register window: optional model */
};

class SP_BUS {
 public:
  /* Adds a window (bytes 0 for RAM/MMIO, 0xFF for flash); SP_ERR_GENERAL on overlap or size 0. */
  int AddWindow(const SP_BUS_WINDOW& Win, const std::string& sName = std::string());
  /* Flash sector layout: offsets of the sector starts (ascending) and the end. */
  void SetSectors(uint32_t Base, const std::vector<uint32_t>& Starts);
  /* Copies up to n bytes from Addr; returns the length of the readable prefix. */
  uint32_t Read(uint64_t Addr, uint32_t n, void* pBuf);
  /* Writes up to n bytes to RAM/MMIO; stops at the first byte that is
   * unmapped or in flash and returns the count written. */
  uint32_t Write(uint64_t Addr, uint32_t n, const void* pData);
  /* Walks [Addr, Addr+n) window by window: Visit(Region, Off, Done, Chunk)
   * for each piece (Off in the region, Done bytes before it), up to the
   * first unmapped byte or a Visit that returns false; the bytes visited
   * with success. */
  template <typename VISIT>
  uint32_t Walk(uint64_t Addr, uint32_t n, VISIT Visit) {
    uint32_t Done = 0;
    while (Done < n) {
      SP_BUS_REGION* r = Find(Addr + Done);
      if (r == nullptr) {
        break;
      }
      uint32_t Off = (uint32_t)(Addr + Done - r->Win.Base);
      uint32_t Chunk = std::min<uint32_t>(n - Done, r->Win.Size - Off);
      if (!Visit(*r, Off, Done, Chunk)) {
        break;
      }
      Done += Chunk;
    }
    return Done;
  }
  /* Region of an address, or null. */
  SP_BUS_REGION* Find(uint64_t Addr);
  /* true when [Addr, Addr+n) lies in flash (at least its first byte). */
  bool IsFlash(uint64_t Addr);
  /* Sectors [first, end) of a flash region touched by [Off, Off+n). */
  void TouchedSectors(const SP_BUS_REGION& Reg, uint32_t Off, uint32_t n, size_t* pFirst, size_t* pEnd) const;
  std::vector<SP_BUS_REGION>& Regions() { return m_Regions; }
  /* Whoever keeps copies of memory contents (the core's translated code)
   * is told of bytes changed behind its back: host writes to RAM through
   * Write(), and flash arrays changed by the flash download or the flash
   * controller, which call Changed(). */
  void SetChangeListener(void (*pfChanged)(void* pUser, uint64_t Addr, uint32_t n), void* pUser) {
    m_pfChanged = pfChanged;
    m_pChangedUser = pUser;
  }
  void Changed(uint64_t Addr, uint32_t n) {
    if (m_pfChanged != nullptr && n > 0) {
      m_pfChanged(m_pChangedUser, Addr, n);
    }
  }

 private:
  std::vector<SP_BUS_REGION> m_Regions;
  void (*m_pfChanged)(void*, uint64_t, uint32_t) = nullptr;
  void* m_pChangedUser = nullptr;
};

#endif
