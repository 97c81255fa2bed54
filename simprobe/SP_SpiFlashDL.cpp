/* SP_SpiFlashDL: the library's flash download mode for SPI flash (entries
 * 43-48 and 72). A set-up block hands over the chip's commands, geometry
 * and time-outs; program, verify and erase jobs of at most 64 KiB are
 * queued and run when the caller asks for their state (entry 43), frame by
 * frame through the same bus and chip as the raw transfers: write enable,
 * the init command where the block asks for it, the command with the
 * block's address bytes and lanes, and a status poll under the block's
 * time-out; a programmed page is read back and compared. The block is the
 * only truth the jobs know: a block that names wrong commands programs
 * nothing and the job fails, as on a real stand-alone job engine. */
#include <algorithm>
#include <cstring>

#include "SP.h"

namespace {

// Bounds NumBytes of program and verify jobs in _JobCheck, and the page size as well: a
// PageSizeShift of 16 still passes, 17 does not.
const uint32_t kMaxJob = 65536;
const uint64_t kDefaultTimeoutMs = 10000;  /* a block time-out of 0 */

// The values are stored in SP_SPI_JOB::Kind and index _asJob, so both lists must keep the same
// order. _RunJob runs whatever is neither program nor verify as an erase.
enum { JOB_PROGRAM, JOB_VERIFY, JOB_ERASE };
const char* const _asJob[] = {"program", "verify", "erase"};

// Every entry function creates one of these first. It holds the session lock until the function
// returns, so entries do not interleave on the queue or the block; the mutex is recursive, so a
// thread that already holds it may enter.
struct CALL {
  explicit CALL(uint32_t Num) : m_Check(Num == 43 ? "entry 43" : Num == 44 ? "entry 44" : Num == 45 ? "entry 45"
                                        : Num == 46 ? "entry 46" : Num == 47 ? "entry 47" : Num == 48 ? "entry 48"
                                        : "entry 72"),
                                m_Guard(SP_Session().Lock), m_Num(Num) {
    m_Check.Report();
    // A call costs SPI virtual time even when it is refused afterwards: CallUs microseconds of the
    // chip, or 100 us (100000 ns) without one.
    SP_SPI_CHIP* c = SP_SpiChip();
    SP_SpiAdvanceNs((uint64_t)(c != nullptr ? c->Conf().CallUs : 100) * 1000u);
  }
  // Passes Result through, so an entry can trace and return in one statement. sMembers is pasted
  // straight behind the entry number and therefore has to start with a comma when it is not empty.
  int Done(int Result, const std::string& sMembers = std::string()) {
    if (SP_TraceIsOn()) {
      SP_TraceLine("{\"entry\":" + std::to_string(m_Num) + sMembers + ",\"result\":" + std::to_string(Result) + "}");
    }
    return Result;
  }
  int Refuse(const char* sWhy) { return Done(-1, std::string(",\"why\":\"") + sWhy + "\""); }
  SP_CALL_CHECK m_Check;
  std::lock_guard<std::recursive_mutex> m_Guard;
  uint32_t m_Num;
};

SP_SPI_STATE& _St() { return SP_Session().Spi; }
// A reference to the live block, not a copy: a job reads its commands and time-outs when it runs,
// not when it is queued. _Setup empties the queue for this reason, so no job runs under a block it
// was not checked against.
const ZELVO_SPI_FLASHDL_SETUP_EX& _B() { return _St().Dl; }

// The shift is capped because shifting a 32-bit value by 32 or more is undefined in C++. A
// PageSizeShift of 8 gives 256 bytes.
uint32_t _PageSize() { return 1u << std::min<uint32_t>(_B().PageSizeShift, 31); }
uint64_t _SectorSize() { return 1ull << std::min<uint32_t>(_B().SectorSizeShift, 63); }
// Widened before the shift: 0x1000000 pages of 256 bytes are 4 GiB, which would wrap to 0 in 32
// bits.
uint64_t _FlashSize() { return (uint64_t)_B().NumPages << std::min<uint32_t>(_B().PageSizeShift, 31); }

/* The block's fields as trace members, by name. */
std::string _SetupJson(const ZELVO_SPI_FLASHDL_SETUP_EX& b, bool Ex) {
  std::string s = ",\"setup\":{";
  auto Add = [&s](const char* sName, uint32_t v) {
    // No comma directly behind the opening brace, so it does not matter whether Size or FlashType
    // comes first.
    if (s.back() != '{') {
      s += ",";
    }
    s += std::string("\"") + sName + "\":" + std::to_string(v);
  };
  if (Ex) {
    Add("Size", b.Size);
  }
  Add("FlashType", b.FlashType);
  Add("StatRegFormat", b.StatRegFormat);
  Add("NumPages", b.NumPages);
  Add("TimeoutEraseSect", b.TimeoutEraseSect);
  Add("TimeoutEraseChip", b.TimeoutEraseChip);
  Add("TimeoutProgPage", b.TimeoutProgPage);
  Add("TimeoutVerify", b.TimeoutVerify);
  Add("Flags", b.Flags);
  Add("CmdWriteEnable", b.CmdWriteEnable);
  Add("CmdWriteDisable", b.CmdWriteDisable);
  Add("CmdReadID", b.CmdReadID);
  Add("CmdReadStatus", b.CmdReadStatus);
  Add("CmdWriteStatus", b.CmdWriteStatus);
  Add("CmdReadData", b.CmdReadData);
  Add("CmdWritePage", b.CmdWritePage);
  Add("CmdEraseSector", b.CmdEraseSector);
  Add("CmdEraseBulk", b.CmdEraseBulk);
  Add("CmdEnter4ByteMode", b.CmdEnter4ByteMode);
  Add("CmdExit4ByteMode", b.CmdExit4ByteMode);
  Add("NumAddrBytes", b.NumAddrBytes);
  Add("StatusBitPos", b.StatusBitPos);
  Add("CmdReadDataQuad", b.CmdReadDataQuad);
  Add("CmdWritePageQuad", b.CmdWritePageQuad);
  Add("NumDummyCyclesQuad", b.NumDummyCyclesQuad);
  Add("PageSizeShift", b.PageSizeShift);
  Add("SectorSizeShift", b.SectorSizeShift);
  Add("RdCmdTransferMode", b.RdCmdTransferMode);
  Add("WrCmdTransferMode", b.WrCmdTransferMode);
  Add("WrAddrTransferMode", b.WrAddrTransferMode);
  Add("RdAddrTransferMode", b.RdAddrTransferMode);
  Add("EraseType", b.EraseType);
  if (Ex) {
    Add("CmdInitPageProg", b.CmdInitPageProg);
    Add("CmdInitErase", b.CmdInitErase);
  }
  return s + "}";
}

int _Setup(CALL& Call, const ZELVO_SPI_FLASHDL_SETUP_EX& b, bool Ex) {
  std::string sMembers = _SetupJson(b, Ex);
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (p == nullptr) {
    return Call.Done(-1, sMembers + ",\"why\":\"no probe is open\"");
  }
  // A FlashDL setting of 1 refuses both set-up entries, 2 refuses only entry 72, so a caller can
  // still fall back to entry 45. A refusal leaves the earlier block and its queue as they were.
  if (p->Spi.FlashDL == 1 || (p->Spi.FlashDL == 2 && Ex)) {
    return Call.Done(-1, sMembers + ",\"why\":\"refused by the probe\"");
  }
  SP_SPI_STATE& St = _St();
  // Queued jobs are dropped without being run, and with the busy count at 0 the next status call
  // answers 0.
  St.Jobs.clear();
  St.Dl = b;
  St.DlOn = true;
  St.BusyCallsLeft = 0;
  return Call.Done(0, sMembers);
}

int _SetupPlain(const ZELVO_SPI_FLASHDL_SETUP* pSetup) {
  CALL Call(45);
  if (pSetup == nullptr) {
    return Call.Refuse("no set-up block");
  }
  ZELVO_SPI_FLASHDL_SETUP_EX b{};
  b.Size = 0;
  // Fills bytes 4 to 58; what lies behind them keeps the zeros from b{}.
  std::memcpy(reinterpret_cast<uint8_t*>(&b) + 4, pSetup, 55);  /* the same fields from offset 4 */
  return _Setup(Call, b, false);
}

int _SetupEx(const ZELVO_SPI_FLASHDL_SETUP_EX* pSetup) {
  CALL Call(72);
  if (pSetup == nullptr) {
    return Call.Refuse("no set-up block");
  }
  uint32_t Size = 0;
  // Only the first word is read until the size is known to match, so a caller with a shorter block
  // is refused before the full copy below would run past its end.
  std::memcpy(&Size, pSetup, 4);
  if (Size != sizeof(ZELVO_SPI_FLASHDL_SETUP_EX)) {
    return Call.Done(-1, ",\"size\":" + std::to_string(Size) + ",\"why\":\"the block's first word must be 64\"");
  }
  ZELVO_SPI_FLASHDL_SETUP_EX b;
  std::memcpy(&b, pSetup, sizeof(b));
  return _Setup(Call, b, true);
}

/* Checks common to the three schedulers; null when fine. */
const char* _JobCheck(uint64_t Addr, uint32_t NumBytes) {
  if (!_St().DlOn) {
    return "no download set-up";
  }
  if (_PageSize() > kMaxJob) {
    return "a page of more than 64 KiB";
  }
  if (NumBytes == 0 || NumBytes > kMaxJob) {
    return "NumBytes must be 1 to 65536";
  }
  if (Addr + NumBytes > _FlashSize()) {
    return "beyond the flash";
  }
  return nullptr;
}

int _Queue(CALL& Call, int Kind, uint64_t Addr, uint32_t NumBytes, const void* pData) {
  SP_SPI_STATE& St = _St();
  SP_SPI_JOB J;
  J.Kind = Kind;
  J.Addr = Addr;
  J.Len = NumBytes;
  // The bytes are copied into the job, so the caller may reuse its buffer as soon as the call
  // returns, although the job runs only in a later status call.
  if (pData != nullptr) {
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    J.Data.assign(p, p + NumBytes);
  }
  St.Jobs.push_back(std::move(J));
  // Each queued job starts the busy count afresh instead of adding to it. At 0, the next status
  // call runs the whole queue.
  St.BusyCallsLeft = SP_OpenProbeConf() != nullptr ? SP_OpenProbeConf()->Spi.JobsBusyCalls : 0;
  return Call.Done(0, ",\"job\":\"" + std::string(_asJob[Kind]) + "\",\"addr\":" + std::to_string(Addr) +
                          ",\"n\":" + std::to_string(NumBytes));
}

int _SchedProg(uint64_t Addr, uint32_t NumBytes, const void* pData) {
  CALL Call(46);
  const char* sWhy = pData == nullptr ? "no data" : _JobCheck(Addr, NumBytes);
  return sWhy != nullptr ? Call.Refuse(sWhy) : _Queue(Call, JOB_PROGRAM, Addr, NumBytes, pData);
}

int _SchedVerify(uint64_t Addr, uint32_t NumBytes, const void* pData) {
  CALL Call(47);
  const char* sWhy = pData == nullptr ? "no data" : _JobCheck(Addr, NumBytes);
  return sWhy != nullptr ? Call.Refuse(sWhy) : _Queue(Call, JOB_VERIFY, Addr, NumBytes, pData);
}

// One call erases exactly one sector: with a SectorSizeShift of 12, NumBytes must be 4096 and Addr
// a multiple of it. Shifts from 32 on are refused, as no 32-bit NumBytes could equal such a
// sector. _JobCheck is not used here, so kMaxJob does not limit the sector size.
int _SchedErase(uint64_t Addr, uint32_t NumBytes) {
  CALL Call(48);
  const char* sWhy = nullptr;
  if (!_St().DlOn) {
    sWhy = "no download set-up";
  } else if (_B().SectorSizeShift >= 32 || NumBytes != _SectorSize() || Addr % _SectorSize() != 0) {
    sWhy = "not one aligned sector";
  } else if (Addr + NumBytes > _FlashSize()) {
    sWhy = "beyond the flash";
  }
  return sWhy != nullptr ? Call.Refuse(sWhy) : _Queue(Call, JOB_ERASE, Addr, NumBytes, nullptr);
}

/*********************************************************************
 * Running the jobs through the chip
 */
void _Cmd(uint8_t Cmd) {
  // A frame of its own, 8 bits on one lane, whether or not the block asks for quad transfers.
  SP_SPI_PHASE P = {&Cmd, nullptr, 8, 1, false};
  SP_SpiFrame(&P, 1);
}

/* The address in NumAddrBytes bytes (at most 4), most significant first. */
uint32_t _AddrBytes(uint64_t Addr, uint8_t* ab) {
  // The cap protects the callers' buffers, which have room for four address bytes.
  uint32_t n = std::min<uint32_t>(_B().NumAddrBytes, 4);
  for (uint32_t i = 0; i < n; ++i) {
    // With n = 3, address 0x012345 is shifted by 16, 8 and 0 and gives 01 23 45. Address bits
    // above the n bytes are not sent.
    ab[i] = (uint8_t)(Addr >> (8 * (n - 1 - i)));
  }
  return n;
}

/* Polls the status until the ready bit says ready: false after the
 * time-out (ms of SPI virtual time). A probe's firmware polls without
 * pause; while the chip is busy by time, the clock moves on to its end. */
bool _WaitReady(uint32_t TimeoutMs) {
  const ZELVO_SPI_FLASHDL_SETUP_EX& b = _B();
  // kDefaultTimeoutMs makes the product 64 bits wide; 5000 ms are already 5000000000 ns, more than
  // 32 bits hold.
  const uint64_t Deadline = SP_SpiNowNs() + (TimeoutMs != 0 ? TimeoutMs : kDefaultTimeoutMs) * 1000000u;
  // Flags bit 0 holds the value the status bit has when the chip is ready. With it clear and
  // StatusBitPos 0, a status of 0x03 means busy and 0x02 means ready.
  const uint8_t Ready = (b.Flags & 1) != 0 ? 1 : 0;
  const uint8_t Bit = b.StatusBitPos & 7;
  uint8_t Cmd = b.CmdReadStatus;
  for (;;) {
    // Preset so that a frame which stores nothing reads as all ones.
    uint8_t St = 0xFF;
    SP_SPI_PHASE P[2] = {{&Cmd, nullptr, 8, 1, false}, {nullptr, &St, 8, 1, false}};
    SP_SpiFrame(P, 2);
    if ((St >> Bit & 1) == Ready) {
      return true;
    }
    // Tested after the poll, so the status is read once more when the clock has reached the
    // deadline, and a chip that gets ready just then still counts.
    if (SP_SpiNowNs() >= Deadline) {
      return false;
    }
    SP_SPI_CHIP* c = SP_SpiChip();
    uint64_t Wait = c != nullptr ? c->NsUntilReady() : UINT64_MAX;
    if (c == nullptr || !c->Busy()) {
      Wait = UINT64_MAX;  /* nothing will change: the status stays as it reads */
    }
    if (Wait > 0) {
      // Never moves past the deadline. The test above has returned unless the deadline is still
      // ahead, so the difference cannot wrap. A wait of UINT64_MAX goes straight to the deadline
      // and its last poll.
      SP_SpiAdvanceNs(std::min<uint64_t>(Wait, Deadline - SP_SpiNowNs()));
    }
  }
}

/* Reads n bytes as the block's read command gives them. */
void _Read(uint64_t Addr, uint32_t n, uint8_t* p) {
  const ZELVO_SPI_FLASHDL_SETUP_EX& b = _B();
  // Flags bit 2 selects quad transfers: the data then uses four lanes, while command and address
  // do so only where their transfer mode is 2.
  const bool Quad = (b.Flags & 4) != 0;
  uint8_t Cmd = Quad ? b.CmdReadDataQuad : b.CmdReadData;
  uint8_t ab[4];
  uint32_t na = _AddrBytes(Addr, ab);
  int AddrLanes = Quad && b.RdAddrTransferMode == 2 ? 4 : 1;
  // Without quad, the dummy count comes from the command: 8 cycles for 0x0B and 0x0C, otherwise
  // none.
  uint32_t Dummy = Quad ? b.NumDummyCyclesQuad : (Cmd == 0x0B || Cmd == 0x0C ? 8 : 0);
  // Phases are counted in bits, so dummy cycles are multiplied by the lanes: 6 cycles on four
  // lanes are 24 bits. A phase that is not needed stays in the frame with 0 bits.
  SP_SPI_PHASE P[4] = {{&Cmd, nullptr, 8, Quad && b.RdCmdTransferMode == 2 ? 4 : 1, false},
                       {ab, nullptr, 8 * na, AddrLanes, false},
                       {nullptr, nullptr, Dummy * (uint32_t)AddrLanes, AddrLanes, true},
                       {nullptr, p, 8 * n, Quad ? 4 : 1, false}};
  SP_SpiFrame(P, 4);
}

/* 0, or the failing address in *pFail. */
int _RunProgram(const SP_SPI_JOB& J, uint64_t* pFail) {
  const ZELVO_SPI_FLASHDL_SETUP_EX& b = _B();
  const bool Quad = (b.Flags & 4) != 0;
  const uint32_t Page = _PageSize();
  std::vector<uint8_t> Back;
  for (uint32_t Off = 0; Off < J.Len;) {
    uint64_t At = J.Addr + Off;
    // Cuts at page borders, since a flash chip wraps within the page when a program command runs
    // past its end. With 256-byte pages, 300 bytes from 0x1F0 go out as 16, 256 and 28.
    uint32_t n = std::min<uint32_t>(J.Len - Off, Page - (uint32_t)(At % Page));
    const uint8_t* pData = J.Data.data() + Off;
    // Advanced before the blank test, or its continue would repeat the same page forever; At and
    // pData already hold this piece's position.
    Off += n;
    // With Flags bit 3 set, a piece of only 0xFF is neither sent nor read back.
    if ((b.Flags & 8) != 0 && std::all_of(pData, pData + n, [](uint8_t v) { return v == 0xFF; })) {
      continue;  /* a blank page */
    }
    // Repeated for each page, because a flash chip drops its write enable when a program operation
    // ends.
    _Cmd(b.CmdWriteEnable);
    if ((b.Flags & 0x10) != 0) {
      _Cmd(b.CmdInitPageProg);
    }
    uint8_t Cmd = Quad ? b.CmdWritePageQuad : b.CmdWritePage;
    uint8_t ab[4];
    uint32_t na = _AddrBytes(At, ab);
    SP_SPI_PHASE P[3] = {{&Cmd, nullptr, 8, Quad && b.WrCmdTransferMode == 2 ? 4 : 1, false},
                         {ab, nullptr, 8 * na, Quad && b.WrAddrTransferMode == 2 ? 4 : 1, false},
                         {pData, nullptr, 8 * n, Quad ? 4 : 1, false}};
    SP_SpiFrame(P, 3);
    if (!_WaitReady(b.TimeoutProgPage)) {
      *pFail = At;
      return -1;
    }
    Back.resize(n);
    _Read(At, n, Back.data());
    // Catches a page that was not erased: programming only clears bits, so 0x0F over 0xF0 leaves
    // 0x00. The address reported is the start of the piece, not the differing byte.
    if (std::memcmp(Back.data(), pData, n) != 0) {
      *pFail = At;
      return -1;
    }
  }
  return 0;
}

int _RunVerify(const SP_SPI_JOB& J, uint64_t* pFail) {
  std::vector<uint8_t> Back(J.Len);
  _Read(J.Addr, J.Len, Back.data());
  // Both ranges are J.Len long, as _Queue copied that many bytes. The failure is exact to the
  // byte: a difference at index 5 of a job at 0x1000 reports 0x1005.
  auto m = std::mismatch(Back.begin(), Back.end(), J.Data.begin());
  if (m.first != Back.end()) {
    *pFail = J.Addr + (uint64_t)(m.first - Back.begin());
    return -1;
  }
  return 0;
}

int _RunErase(const SP_SPI_JOB& J, uint64_t* pFail) {
  const ZELVO_SPI_FLASHDL_SETUP_EX& b = _B();
  _Cmd(b.CmdWriteEnable);
  if ((b.Flags & 0x20) != 0) {
    _Cmd(b.CmdInitErase);
  }
  // Command and up to four address bytes go out as one single-lane phase, also when Flags bit 2 is
  // set; three address bytes make 32 bits.
  uint8_t ab[5];
  ab[0] = b.CmdEraseSector;
  uint32_t na = _AddrBytes(J.Addr, ab + 1);
  SP_SPI_PHASE P = {ab, nullptr, 8 * (1 + na), 1, false};
  SP_SpiFrame(&P, 1);
  if (!_WaitReady(b.TimeoutEraseSect)) {
    *pFail = J.Addr;
    return -1;
  }
  /* the firmware reads the sector back, as it does a programmed page */
  std::vector<uint8_t> Back(J.Len);
  _Read(J.Addr, J.Len, Back.data());
  // One byte other than 0xFF fails the job, which catches an erase command the chip did not carry
  // out. The sector's start is reported.
  if (!std::all_of(Back.begin(), Back.end(), [](uint8_t v) { return v == 0xFF; })) {
    *pFail = J.Addr;
    return -1;
  }
  return 0;
}

int _RunJob(const SP_SPI_JOB& J, uint64_t* pFail) {
  const char* sWhy = nullptr;
  // Checked for each job as it runs, since the bus may have changed since it was queued; no frame
  // is sent when it is not ready.
  if (!SP_SpiBusReady((_B().Flags & 4) != 0, &sWhy)) {
    *pFail = J.Addr;
    if (SP_TraceIsOn()) {
      SP_TraceLine(std::string("{\"job_end\":\"") + _asJob[J.Kind] + "\",\"addr\":" + std::to_string(J.Addr) +
                   ",\"why\":\"" + sWhy + "\",\"result\":-1}");
    }
    return -1;
  }
  if (SP_TraceIsOn()) {
    SP_TraceLine(std::string("{\"job\":\"") + _asJob[J.Kind] + "\",\"addr\":" + std::to_string(J.Addr) +
                 ",\"n\":" + std::to_string(J.Len) + "}");
  }
  int r = J.Kind == JOB_PROGRAM ? _RunProgram(J, pFail) : J.Kind == JOB_VERIFY ? _RunVerify(J, pFail)
                                                                                : _RunErase(J, pFail);
  if (SP_TraceIsOn()) {
    std::string s = std::string("{\"job_end\":\"") + _asJob[J.Kind] + "\",\"addr\":" + std::to_string(J.Addr);
    if (r != 0) {
      s += ",\"fail_addr\":" + std::to_string(*pFail);
    }
    SP_TraceLine(s + ",\"result\":" + std::to_string(r) + "}");
  }
  return r;
}

/* Entry 43: runs a share of the queued jobs so that they are done by the
 * last of "spi_jobs_busy_calls" busy answers. */
int _GetStatus(uint64_t* pFailAddr) {
  CALL Call(43);
  SP_SPI_STATE& St = _St();
  if (St.Jobs.empty()) {
    // Jobs can run out before the busy count does: one job with a count of 3 runs in the first
    // call, and the next two still answer 1.
    if (St.BusyCallsLeft > 0) {
      --St.BusyCallsLeft;
      return Call.Done(1);
    }
    return Call.Done(0);
  }
  // Rounded up, so the queue is empty by the last busy answer. Ten jobs over four calls run as 3,
  // 3, 2 and 2, answering 7, 4, 2 and 1; the fifth call answers 0.
  size_t Share = St.BusyCallsLeft > 0 ? (St.Jobs.size() + St.BusyCallsLeft - 1) / St.BusyCallsLeft : St.Jobs.size();
  for (size_t i = 0; i < Share && !St.Jobs.empty(); ++i) {
    uint64_t Fail = 0;
    // Moved out and popped before it runs, so the job is not counted in Dropped if it fails.
    SP_SPI_JOB J = std::move(St.Jobs.front());
    St.Jobs.pop_front();
    if (_RunJob(J, &Fail) != 0) {
      size_t Dropped = St.Jobs.size();
      // The first failure ends the batch: later jobs are not run, and the next status call answers
      // 0, so the error is reported only once. The set-up stays valid for new jobs.
      St.Jobs.clear();
      St.BusyCallsLeft = 0;
      if (pFailAddr != nullptr) {
        *pFailAddr = Fail;
      }
      return Call.Done(-1, ",\"fail_addr\":" + std::to_string(Fail) + ",\"dropped\":" + std::to_string(Dropped));
    }
  }
  if (St.BusyCallsLeft > 0) {
    --St.BusyCallsLeft;
    // The number of jobs left, but at least 1, because 0 would tell the caller that all is done.
    return Call.Done((int)std::max<size_t>(St.Jobs.size(), 1));
  }
  return Call.Done(0);
}

// Pending jobs are discarded, not finished. With DlOn false the schedulers refuse until a new
// set-up, although the old block's bytes stay in the state.
int _FreeResources(void) {
  CALL Call(44);
  SP_SPI_STATE& St = _St();
  size_t Dropped = St.Jobs.size();
  St.Jobs.clear();
  St.BusyCallsLeft = 0;
  St.DlOn = false;
  return Call.Done(0, ",\"dropped\":" + std::to_string(Dropped));
}

}  // namespace

// The functions differ in their parameters, so the caller must cast the pointer back to the exact
// signature of the entry it asked for. Other numbers give null.
void* SP_SpiFlashDLEntry(uint32_t Entry) {
  switch (Entry) {
    case 43: return (void*)&_GetStatus;
    case 44: return (void*)&_FreeResources;
    case 45: return (void*)&_SetupPlain;
    case 46: return (void*)&_SchedProg;
    case 47: return (void*)&_SchedVerify;
    case 48: return (void*)&_SchedErase;
    case 72: return (void*)&_SetupEx;
    default: return nullptr;
  }
}
