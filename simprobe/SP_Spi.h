/*
 * SP_Spi: the SPI bus of the probe and the SPI NOR, FRAM or EEPROM chip on
 * it (target key "spi_flash", see README.md, "SPI bus and SPI flash").
 * The bus reaches the open probe's target while interface 5 (SPI) or 14
 * (QSPI) is selected; the probe's TMS line is the chip select. The chip is
 * modelled clock by clock: it sees what the host drives on IO0..IO3 in each
 * clock and drives its answer, so a wrong lane mode, a wrong dummy count
 * or a missing command shows as wrong data, exactly as on a real chip.
 * Three doors lead to it, all through the same command decoder: raw
 * transfers (SPI_Transfer, ClrTMS/SetTMS), descriptor lists (entry 1) and
 * the flash download mode (entries 43-48, 72).
 *
 *   SP_SPI_CHIP Chip(Conf, &NowNs, pUser);
 *   Chip.Select(); Chip.TakeBytes(abCmd, nullptr, 1, 1); Chip.Deselect();
 *
 * The array is the chip's content, exactly Conf.Size bytes; it is what the
 * state folder saves as <target>_spi.bin.
 */
#ifndef SP_SPI_H
#define SP_SPI_H

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZELVO_API.h"

/*********************************************************************
 * Configuration of the chip (target key "spi_flash", SP_SpiConfig.cpp)
 */
enum SP_SPI_TYPE { SP_SPI_NOR = 1, SP_SPI_FRAM = 2, SP_SPI_EEPROM = 3 };
enum SP_SPI_BUSKIND { SP_SPI_BUS_CHIP, SP_SPI_BUS_OPEN, SP_SPI_BUS_GROUNDED };
enum SP_SPI_ADDR4 { SP_SPI_ADDR4_NONE, SP_SPI_ADDR4_ENTER_EXIT, SP_SPI_ADDR4_EXTRA_CMDS };
enum SP_SPI_BUSY { SP_SPI_BUSY_PAGE, SP_SPI_BUSY_SECTOR, SP_SPI_BUSY_BLOCK, SP_SPI_BUSY_CHIP, SP_SPI_BUSY_STATUS,
                   SP_SPI_BUSY_NUM };

struct SP_SPI_CONF {
  bool     Present = false;                 /* the target has "spi_flash" */
  int      Type = SP_SPI_NOR;
  std::vector<uint8_t> Id;                  /* what 9F drives, then 0xFF; empty = no answer */
  int      Bus = SP_SPI_BUS_CHIP;
  uint32_t Size = 0;                        /* bytes, a power of two 256 .. 256 MiB */
  uint32_t PageSize = 256;
  uint32_t AddrBytes = 3;                   /* 2 (EEPROM), 3 or 4 */
  uint8_t  BpMask = 0x1C;                   /* protection bits of SR1 */
  int      QeReg = 2;                       /* 0 none, 1 SR1, 2 SR2 */
  int      QeBit = 1;
  bool     Sr3 = false;
  uint8_t  Sr[3] = {0, 0, 0};               /* initial SR1..SR3 */
  bool     WrsrOneByteClearsSr2 = false;
  std::set<uint8_t> StatusCmds = {0x05};    /* of 05, 70, D7 */
  bool     NeedsWren = true;
  int      InitCmd = -1;                    /* command of the frame before each program and erase; -1 none */
  std::set<uint8_t> ProgramCmds = {0x02, 0x12, 0x32, 0x38, 0x34};
  std::map<uint8_t, uint32_t> EraseCmds = {{0x20, 4096}, {0x52, 32768}, {0xD8, 65536}, {0x21, 4096}, {0xDC, 65536}};
  std::set<uint8_t> ChipErase = {0xC7, 0x60};
  std::vector<uint8_t> ChipEraseSeq;        /* the only frame that erases the chip, when given */
  std::map<uint8_t, uint32_t> ReadCmds = {{0x03, 0}, {0x0B, 8}, {0x13, 0}, {0x0C, 8}, {0x6B, 8}, {0xEB, 6}};
  int      QpiEnter = -1, QpiExit = -1;
  int      Addr4 = SP_SPI_ADDR4_NONE;
  bool     Addr4NeedsWren = false;
  std::map<uint8_t, std::pair<uint32_t, uint32_t>> BpRanges;  /* BP value -> [start, size) */
  bool     WpPinLow = false;                /* "wp_pin": "low" */
  bool     GlobalUnlock = false;            /* starts locked; 06 then 98 unlock */
  std::vector<uint8_t> UnprotectSeq;        /* clears the BP bits */
  uint32_t BusyReads[SP_SPI_BUSY_NUM] = {2, 4, 6, 20, 2};
  bool     HasBusyUs = false;               /* "busy_us" given: virtual time wins */
  uint64_t BusyUs[SP_SPI_BUSY_NUM] = {0, 0, 0, 0, 0};
  uint32_t CallUs = 100;                    /* virtual time of one library call */
  std::vector<uint8_t> Sfdp;
  bool     HasSfdp = false;
  std::set<uint8_t> NeverReady;             /* opcodes whose operation never finishes */
  std::set<uint32_t> ProgramFailsAt, EraseFailsAt;
  int      OutOfMemory = 0;                 /* entry 1 answers -263: 1 once, 2 always */
  std::string sImage;                       /* raw file of Size bytes: initial content (absolute) */
};

/* The probe's side: how the download mode answers (probe keys). */
struct SP_SPI_PROBE_CONF {
  int      FlashDL = 0;                     /* "spi_flashdl": 0 accept, 1 refuse, 2 refuse_ex */
  uint32_t JobsBusyCalls = 2;               /* "spi_jobs_busy_calls" */
};

/*********************************************************************
 * The chip (SP_SpiChip.cpp)
 */
class SP_SPI_CHIP {
 public:
  /* pfNowNs(pUser): the SPI virtual clock in ns (busy_us times). */
  SP_SPI_CHIP(const SP_SPI_CONF& Conf, uint64_t (*pfNowNs)(void*), void* pUser);
  const SP_SPI_CONF& Conf() const { return m_Conf; }
  std::vector<uint8_t>& Array() { return m_Array; }
  uint8_t* Status() { return m_Sr; }          /* SR1..SR3 */

  /* Chip select edges: a release ends the frame and the chip acts on it. */
  void Select();
  void Deselect();
  /* One clock: Lines are IO0..IO3 as the host leaves them (1 = high,
   * undriven lines read 1); the result is the lines with the chip's drive. */
  uint8_t Clock(uint8_t Lines);
  /* Whole bytes at HostLanes lanes while the chip's current phase takes them
   * as bytes: the count taken (0 when it cannot; then Clock one by one).
   * pOut null: the host drives nothing; pIn null: nothing kept. */
  uint32_t TakeBytes(const uint8_t* pOut, uint8_t* pIn, uint32_t n, int HostLanes);
  /* Dummy clocks the current phase still waits for, 0 outside a dummy phase. */
  uint32_t DummyClocksLeft() const;
  void     TakeDummyClocks(uint32_t n);

  /* The frame reads a status register continuously (after 05, 35, 15, 70, D7). */
  bool InStatusOutput() const;
  /* ns until the running operation ends by virtual time: 0 = ready or
   * counted in status reads, UINT64_MAX = never. */
  uint64_t NsUntilReady() const;
  bool Busy() const;

 private:
  enum PHASE { P_IDLE, P_OPCODE, P_ADDR, P_DUMMY, P_IN, P_OUT, P_SEQ, P_IGNORE };
  enum CMD { C_NONE, C_ID, C_STATUS, C_READ, C_SFDP, C_PROGRAM, C_ERASE, C_WRSR, C_SIMPLE, C_SEQ };
  struct BUSY { bool On = false; bool ByTime = false; bool Never = false; uint32_t Reads = 0; uint64_t UntilNs = 0; };

  void     _Opcode(uint8_t Op);
  void     _InByte(uint8_t b);
  uint8_t  _NextOutByte();
  void     _AfterAddress();
  void     _Commit();
  void     _Ignore(const char* sWhy, int Op = -1);
  void     _Trace(const char* sWhat, const char* sWhy, int Op, int64_t Addr = -1);
  void     _SetBusy(int Kind, uint8_t Op);
  void     _UpdateBusy();
  bool     _QuadEnabled() const;
  bool     _Protected(uint32_t Addr, uint32_t Len) const;
  bool     _CheckWrite(uint8_t Op, bool NeedsInit, uint32_t Addr, uint32_t Len);
  uint32_t _AddrBytesOf(uint8_t Op) const;
  uint32_t _Index(uint64_t Addr) const;
  void     _Program();
  void     _Erase();
  void     _EraseRange(uint32_t Base, uint32_t Size);
  void     _WriteStatus();
  void     _Simple();
  void     _Sequence();
  void     _Reset();
  bool     _PhaseTakesBytes(int HostLanes) const;

  SP_SPI_CONF m_Conf;
  uint64_t (*m_pfNowNs)(void*);
  void* m_pUser;
  std::vector<uint8_t> m_Array;
  uint8_t  m_Sr[3];

  /* power-on state that lasts across frames */
  BUSY     m_Busy;
  bool     m_Wel = false;
  bool     m_VolatileWrsr = false;   /* 50 came before the next status write */
  bool     m_Addr4 = false;          /* 4-byte address mode */
  bool     m_Qpi = false;
  bool     m_DeepPowerDown = false;
  bool     m_ResetEnabled = false;   /* the frame before was 66 */
  bool     m_Locked = false;         /* global lock of "global_unlock" chips */
  int      m_PrevOp = -1;            /* command of the last whole frame */
  uint32_t m_BusyOnceReads = 0;      /* an ignored write shows WIP for this many reads */

  /* the frame */
  bool     m_Selected = false;
  PHASE    m_Phase = P_IDLE;
  CMD      m_Cmd = C_NONE;
  int      m_Op = -1;
  int      m_Lanes = 1;              /* lanes of the current phase */
  uint32_t m_Acc = 0;                /* bits of the byte being received */
  uint32_t m_AccBits = 0;
  uint32_t m_PhaseBytes = 0;         /* whole bytes of the current phase so far */
  uint32_t m_AddrLen = 0;
  uint64_t m_Addr = 0;
  uint32_t m_Dummy = 0;              /* dummy clocks left */
  int      m_DataLanes = 1;
  uint8_t  m_Out = 0xFF;             /* byte being driven */
  uint32_t m_OutBits = 8;            /* bits of m_Out driven so far (8 = fetch the next) */
  bool     m_Drives = false;
  uint64_t m_ReadAt = 0;             /* next byte of a read */
  uint32_t m_IdAt = 0;
  std::vector<uint8_t> m_In;         /* data bytes of the frame (program, status write, sequence) */
  std::vector<int16_t> m_Page;       /* page buffer of a program: -1 = not written */
};

/*********************************************************************
 * Bus and download-mode state of the open probe (in the session)
 */
struct SP_SPI_JOB {
  int Kind;                          /* 0 program, 1 verify, 2 erase */
  uint64_t Addr;
  std::vector<uint8_t> Data;         /* program / verify bytes; erase: empty */
  uint32_t Len;
};

struct SP_SPI_STATE {
  bool     CsActive = false;         /* chip select of the open probe */
  uint64_t TimeNs = 0;               /* the SPI virtual clock */
  bool     OomDone = false;          /* "spi_out_of_memory": "once" has hit */
  /* flash download mode */
  bool     DlOn = false;
  ZELVO_SPI_FLASHDL_SETUP_EX Dl{};   /* the set-up block, in the EX layout */
  std::deque<SP_SPI_JOB> Jobs;
  uint32_t BusyCallsLeft = 0;        /* entry 43 answers > 0 this many more times */
};

/*********************************************************************
 * Hooks of the rest of the library (SP_SpiBus.cpp, SP_SpiFlashDL.cpp)
 */
struct SP_TARGET;
/* Builds the target's chip (when configured); content from the state file,
 * else the configured image, else erased. */
void SP_AddSpiChip(SP_TARGET* pT);
/* Writes the chip's content to the state folder. */
void SP_PersistSpiChip(SP_TARGET* pT);
/* The probe's TMS line moved (ClrTMS / SetTMS): in SPI mode the chip select. */
void SP_SpiOnTMS(bool High);
/* The probe closes: chip select released, download mode ended. */
void SP_SpiOnClose();
/* Entry 1 and the download-mode entries (by number), null otherwise. */
void* SP_SpiEntry(uint32_t Entry);
void* SP_SpiFlashDLEntry(uint32_t Entry);  /* 43-48, 72 (SP_SpiFlashDL.cpp) */

/* The bus as the download mode drives it: true while the open probe is in
 * SPI mode; one frame of phases {out bytes, in bytes, lanes, dummy}. */
bool SP_SpiBusReady(bool FourLanes, const char** psWhy);
struct SP_SPI_PHASE {
  const uint8_t* pOut;
  uint8_t* pIn;
  uint32_t NumBits;
  int Lanes;
  bool Dummy;
};
void SP_SpiFrame(const SP_SPI_PHASE* paPhase, size_t n);
SP_SPI_CHIP* SP_SpiChip();           /* the open probe's target's chip, or null */
uint64_t SP_SpiNowNs();
void SP_SpiAdvanceNs(uint64_t Ns);
/* "aa bb ..." of at most 64 bytes, and whether it was cut. */
std::string SP_SpiHex(const uint8_t* p, uint32_t n);

#endif
