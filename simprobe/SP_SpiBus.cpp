/* SP_SpiBus: the probe's SPI bus. Transfers reach the target's chip only
 * while the open probe is in SPI mode (interface 5, or 14 for four-lane
 * phases, selected and offered by the probe) and chip select is active;
 * otherwise the bytes reach nobody and reads give 0xFF. A transfer clocks
 * NumBits on one lane, or four with ZELVO_SPI_FOUR_LANES (a dummy phase
 * drives nothing); what the chip drives comes back in the in buffer. The
 * SPI virtual clock advances by each transfer's bus time at the probe's
 * speed and by the chip's "call_us" per library call. Entry 1 runs a
 * descriptor list in one call and polls the status itself. */
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "SP.h"
#include "SP_BackDoor.h"

namespace {

const uint32_t kMaxBits = 8u * 0x100000u;  /* the largest transfer: 1 MiB */

// Null unless a probe is open, even if the session still holds a target; bus traffic must not
// reach a chip through a closed probe.
SP_TARGET* _Target() {
  SP_SESSION& S = SP_Session();
  return S.OpenProbe >= 0 ? S.pTarget : nullptr;
}

// Clock callback handed to each chip. The user pointer is unused because the time lives in the
// session, shared by bus and chip.
uint64_t _NowNs(void*) { return SP_Session().Spi.TimeNs; }

// Callers test first that a state folder is configured; with an empty one the path would start at
// the root.
std::string _StateFile(const SP_TARGET* pT) {
  return SP_Session().Config.sStateDir + "/" + pT->pConf->sName + "_spi.bin";
}

/* The bus time of Clocks clocks at the probe's speed. */
void _Clocks(uint64_t Clocks) {
  SP_SESSION& S = SP_Session();
  uint32_t kHz = S.SpeedKHz;
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  // Speeds 0 and 0xFFFF are not taken as a rate: the probe's maximum stands in, held to 1..0xFFFE
  // so the division below never sees 0, or 4000 kHz without a probe configuration.
  if (kHz == 0xFFFF || kHz == 0) {
    kHz = p != nullptr ? std::max<uint32_t>(1, std::min<uint32_t>(p->MaxSpeedKHz, 0xFFFE)) : 4000;
  }
  // One clock lasts 1000000 / kHz ns. Multiplying first keeps the fraction until the end: 8 clocks
  // at 3000 kHz give 2666 ns.
  S.Spi.TimeNs += Clocks * 1000000u / kHz;
}

// Charges the fixed cost of a library call, 100 us without a chip. It lets a chip with timed busy
// periods become ready between calls.
void _CallTime() {
  SP_SPI_CHIP* c = SP_SpiChip();
  SP_Session().Spi.TimeNs += (uint64_t)(c != nullptr ? c->Conf().CallUs : 100) * 1000u;
}

void _TraceCs(bool Assert) {
  if (SP_TraceIsOn()) {
    SP_TraceLine(Assert ? "{\"cs\":\"assert\"}" : "{\"cs\":\"release\"}");
  }
}

// The one place that moves chip select. A repeated level does nothing, so a CS_BEGIN inside an
// open frame continues that frame instead of restarting the opcode. Releasing runs the chip's
// Deselect, where pending writes take effect.
void _SetCs(bool Active) {
  SP_SESSION& S = SP_Session();
  if (S.Spi.CsActive == Active) {
    return;
  }
  S.Spi.CsActive = Active;
  _TraceCs(Active);
  SP_SPI_CHIP* c = SP_SpiChip();
  if (c != nullptr) {
    if (Active) {
      c->Select();
    } else {
      c->Deselect();
    }
  }
}

/* Clocks one phase: pIn (if any) gets what the lines carry. */
void _Run(const uint8_t* pOut, uint8_t* pIn, uint32_t NumBits, int Lanes, bool Dummy) {
  const uint32_t NumBytes = (NumBits + 7) / 8;
  // Rounded up to whole clocks: 9 bits on four lanes cost 3. The time is added before the chip
  // sees the phase and even when nobody listens, so a timed operation is judged by the clock as it
  // stands after this phase.
  _Clocks((NumBits + (uint32_t)Lanes - 1) / (uint32_t)Lanes);
  SP_SESSION& S = SP_Session();
  SP_SPI_CHIP* c = SP_SpiChip();
  // A grounded bus has no chip object; the whole answer is the 0x00 fill below, where an open bus
  // reads 0xFF.
  const bool Grounded = S.pTarget != nullptr && S.pTarget->pConf->Spi.Present &&
                        S.pTarget->pConf->Spi.Bus == SP_SPI_BUS_GROUNDED;
  if (pIn != nullptr) {
    std::memset(pIn, Grounded ? 0x00 : 0xFF, NumBytes);
  }
  if (Dummy) {
    pOut = nullptr;  /* nothing driven */
  }
  // The in buffer already holds its fill here, so a transfer without a listener still returns
  // defined bytes.
  if (!S.Spi.CsActive || c == nullptr) {
    if (SP_TraceIsOn() && NumBits > 0) {
      SP_TraceLine(std::string("{\"spi\":\"nobody\",\"why\":\"") +
                   (!S.Spi.CsActive ? "chip select inactive" : "no chip") + "\"}");
    }
    return;
  }
  uint32_t Bit = 0;
  // Each pass asks the chip again what it wants, because a single byte can change its phase and
  // lane count. Dummy clocks go first, then whole bytes, then single clocks when the lanes differ
  // or a byte is split.
  while (Bit < NumBits) {
    uint32_t Left = c->DummyClocksLeft();
    if (Left > 0) {
      // The chip counts clocks, the host bits. With 6 dummy clocks left on four lanes, Bit moves
      // by 24, so three host bytes pass before data; on one lane the same wait uses 6 bits, and
      // the data then starts inside a host byte.
      uint32_t n = std::min<uint32_t>(Left, (NumBits - Bit + (uint32_t)Lanes - 1) / (uint32_t)Lanes);
      c->TakeDummyClocks(n);
      Bit += n * (uint32_t)Lanes;
      continue;
    }
    // Whole bytes go in bulk only from a host byte boundary. A result of 0 means the chip is on
    // other lanes or inside a byte, and the loop falls through to one clock.
    if (Bit % 8 == 0 && NumBits - Bit >= 8) {
      uint32_t n = c->TakeBytes(pOut != nullptr ? pOut + Bit / 8 : nullptr, pIn != nullptr ? pIn + Bit / 8 : nullptr,
                                (NumBits - Bit) / 8, Lanes);
      if (n > 0) {
        Bit += 8 * n;
        continue;
      }
    }
    // Lines the host does not drive read high. On one lane IO0 carries the bit, most significant
    // first, and IO1..IO3 stay 1; a chip sampling four lanes therefore sees 0xE or 0xF per clock.
    uint8_t Lines = 0xF;
    const uint32_t Byte = Bit / 8, Shift = Bit % 8;
    if (pOut != nullptr) {
      if (Lanes == 4) {
        Lines = Shift < 4 ? (uint8_t)(pOut[Byte] >> 4) : (uint8_t)(pOut[Byte] & 0xF);
      } else {
        Lines = (uint8_t)(0xE | (pOut[Byte] >> (7 - Shift) & 1));
      }
    }
    uint8_t r = c->Clock(Lines);
    if (pIn != nullptr) {
      // Four lanes fill the high nibble, then the low one. On one lane the answer is taken from
      // IO1, hence the test of bit 1. Just the bits of this clock are replaced, so the rest of the
      // byte keeps its fill.
      if (Lanes == 4) {
        uint8_t Mask = Shift < 4 ? 0xF0 : 0x0F;
        uint8_t v = Shift < 4 ? (uint8_t)((r & 0xF) << 4) : (uint8_t)(r & 0xF);
        pIn[Byte] = (uint8_t)((pIn[Byte] & ~Mask) | v);
      } else {
        uint8_t Mask = (uint8_t)(0x80 >> Shift);
        pIn[Byte] = (uint8_t)((r & 2) ? (pIn[Byte] | Mask) : (pIn[Byte] & ~Mask));
      }
    }
    Bit += (uint32_t)Lanes;
  }
}

/* One transfer with its chip-select flags. */
void _Transfer(const uint8_t* pOut, uint8_t* pIn, uint32_t NumBits, uint32_t Flags) {
  // Chip select goes active before the first clock and is released after the last, so one transfer
  // can be a whole frame, or a piece of one when a flag is left out.
  if ((Flags & ZELVO_SPI_CS_BEGIN) != 0) {
    _SetCs(true);
  }
  _Run(pOut, pIn, NumBits, (Flags & ZELVO_SPI_FOUR_LANES) != 0 ? 4 : 1, (Flags & ZELVO_SPI_DUMMY) != 0);
  // Releasing needs all bits of ZELVO_SPI_CS_END to be set, not just some of them.
  if ((Flags & ZELVO_SPI_CS_END) == ZELVO_SPI_CS_END) {
    _SetCs(false);
  }
}

std::string _TraceTransfer(const uint8_t* pOut, const uint8_t* pIn, uint32_t NumBits, uint32_t Flags) {
  std::string s = "\"flags\":" + std::to_string(Flags) + ",\"bits\":" + std::to_string(NumBits);
  uint32_t n = (NumBits + 7) / 8;
  if (pOut != nullptr) {
    s += ",\"out\":\"" + SP_SpiHex(pOut, n) + "\"";
  }
  if (pIn != nullptr) {
    s += ",\"in\":\"" + SP_SpiHex(pIn, n) + "\"";
  }
  // The hex text stops at 64 bytes; the full count is added so a reader can tell that it was cut.
  if (n > 64 && (pOut != nullptr || pIn != nullptr)) {
    s += ",\"n\":" + std::to_string(n);
  }
  return s;
}

/* A status poll of entry 1: re-reads the status byte the chip drives. */
int32_t _Poll(const ZELVO_SPI_CMD_DESC& d, std::string* psWhy) {
  SP_SESSION& S = SP_Session();
  if (d.pParams == nullptr || d.ParamsSize != sizeof(ZELVO_SPI_POLL_PARAMS)) {
    *psWhy = "poll parameters must be 16 bytes";
    return -1;
  }
  ZELVO_SPI_POLL_PARAMS P;
  // Copied out instead of cast, so the caller's block needs no alignment.
  std::memcpy(&P, d.pParams, sizeof(P));
  SP_SPI_CHIP* c = SP_SpiChip();
  int32_t Result = -1;
  // The poll sends no command itself. An earlier descriptor must have clocked a status command and
  // left chip select active, so that the chip is driving its status byte.
  if (!S.Spi.CsActive || c == nullptr || !c->InStatusOutput()) {
    *psWhy = "poll without an open status frame";
    if (SP_TraceIsOn()) {
      SP_TraceLine("{\"model_error\":\"poll without an open status frame\"}");
    }
  } else {
    uint8_t St = 0xFF;
    // The limit counts reads, not time, and 0 still gives one read. Each read clocks 8 bits, which
    // moves the virtual clock and also counts down a busy period measured in status reads.
    const uint32_t Reads = std::max<uint32_t>(P.TimeOut, 1);
    for (uint32_t i = 1; i <= Reads; ++i) {
      _Run(nullptr, &St, 8, 1, false);
      if ((St & P.Mask) == P.ReadyValue) {
        // The result is the number of the read that matched: a chip busy for two reads, polled for
        // WIP clear, gives 3. Without a match it stays -1.
        Result = (int32_t)std::min<uint32_t>(i, 0x7FFFFFFF);
        break;
      }
    }
    // The last status byte seen is handed back, also after a timeout.
    if (d.pIn != nullptr) {
      *static_cast<uint8_t*>(d.pIn) = St;
    }
  }
  // Honoured for a poll that timed out or had no status frame too, so the next descriptor starts
  // with a released chip.
  if ((d.Flags & ZELVO_SPI_CS_END) == ZELVO_SPI_CS_END) {
    _SetCs(false);
  }
  return Result;
}

/* Entry 1: the descriptors in order inside one call. */
int _TransferMultiple(ZELVO_SPI_CMD_DESC* paDesc, uint32_t NumDesc) {
  SP_CALL_CHECK Check("entry 1");
  std::lock_guard<std::recursive_mutex> Guard(SP_Session().Lock);
  Check.Report();
  SP_SESSION& S = SP_Session();
  _CallTime();
  const bool Tracing = SP_TraceIsOn();
  std::string sDescs;
  // Exits go through this helper so that each outcome, refusals included, leaves one trace line
  // with the descriptors handled so far.
  auto Done = [&](int r, const char* sWhy) {
    if (Tracing) {
      std::string s = "{\"entry\":1";
      if (!sDescs.empty()) {
        s += ",\"descs\":[" + sDescs + "]";
      }
      if (sWhy != nullptr) {
        s += ",\"why\":\"" + std::string(sWhy) + "\"";
      }
      SP_TraceLine(s + ",\"result\":" + std::to_string(r) + "}");
    }
    return r;
  };
  long long Fault = 0;
  if (SP_CheckFault("entry 1", &Fault)) {
    return Done((int)Fault, "configured fault");
  }
  if (paDesc == nullptr) {
    return Done(ZELVO_ERR_GENERAL, "no descriptors");
  }
  if (NumDesc == 0) {
    return Done(ZELVO_ERR_NOT_SUPPORTED, "no descriptors");
  }
  // The lanes of the whole list are checked before anything is clocked; a four-lane descriptor at
  // the end refuses the list rather than leaving the chip halfway through it.
  bool Four = false;
  for (uint32_t i = 0; i < NumDesc; ++i) {
    Four |= (paDesc[i].Flags & ZELVO_SPI_FOUR_LANES) != 0;
  }
  const char* sWhy = nullptr;
  if (!SP_SpiBusReady(Four, &sWhy)) {
    return Done(ZELVO_ERR_NOT_SUPPORTED, sWhy);
  }
  SP_SPI_CHIP* c = SP_SpiChip();
  // Setting 1 fails the first call that gets here and then lets the list run; setting 2 fails each
  // one. Nothing has been clocked at this point.
  if (c != nullptr && c->Conf().OutOfMemory != 0 && !(c->Conf().OutOfMemory == 1 && S.Spi.OomDone)) {
    S.Spi.OomDone = true;
    return Done(ZELVO_ERR_OUT_OF_MEMORY, "spi_out_of_memory");
  }
  // A failed descriptor does not stop the list: it gets -1 in its own Result, the next one still
  // runs, and the call returns 0. Callers have to look at each Result.
  for (uint32_t i = 0; i < NumDesc; ++i) {
    ZELVO_SPI_CMD_DESC& d = paDesc[i];
    std::string sDescWhy;
    if (d.Type == 1) {
      if (d.NumBits > kMaxBits) {
        d.Result = -1;
        sDescWhy = "too many bits";
      } else {
        _Transfer(static_cast<const uint8_t*>(d.pOut), static_cast<uint8_t*>(d.pIn), d.NumBits, d.Flags);
        // Counts bytes sent, rounded up (12 bits give 2), and 0 for a descriptor without an out
        // buffer.
        d.Result = d.pOut != nullptr ? (int32_t)((d.NumBits + 7) / 8) : 0;
      }
    } else if (d.Type == 2) {
      d.Result = _Poll(d, &sDescWhy);
    } else {
      d.Result = -1;
      sDescWhy = "unknown descriptor type";
    }
    if (Tracing) {
      if (!sDescs.empty()) {
        sDescs += ",";
      }
      sDescs += "{\"type\":" + std::to_string(d.Type) + "," +
                _TraceTransfer(d.Type == 1 ? static_cast<const uint8_t*>(d.pOut) : nullptr,
                               static_cast<const uint8_t*>(d.pIn), d.NumBits <= kMaxBits ? d.NumBits : 0, d.Flags);
      if (!sDescWhy.empty()) {
        sDescs += ",\"why\":\"" + sDescWhy + "\"";
      }
      sDescs += ",\"result\":" + std::to_string(d.Result) + "}";
    }
  }
  return Done(0, nullptr);
}

}  // namespace

/*********************************************************************
 * The bus
 */
SP_SPI_CHIP* SP_SpiChip() {
  SP_TARGET* pT = _Target();
  return pT != nullptr ? pT->pSpiChip.get() : nullptr;
}

uint64_t SP_SpiNowNs() { return SP_Session().Spi.TimeNs; }
void SP_SpiAdvanceNs(uint64_t Ns) { SP_Session().Spi.TimeNs += Ns; }

std::string SP_SpiHex(const uint8_t* p, uint32_t n) {
  static const char acHex[] = "0123456789abcdef";
  std::string s;
  for (uint32_t i = 0; i < n && i < 64; ++i) {
    s += acHex[p[i] >> 4];
    s += acHex[p[i] & 15];
  }
  return s;
}

// Checked in order from no probe to wrong interface to too few lanes. The reason is stored on
// success as well, as null, so a caller may pass an uninitialised pointer.
bool SP_SpiBusReady(bool FourLanes, const char** psWhy) {
  SP_SESSION& S = SP_Session();
  const char* sWhy = nullptr;
  if (S.OpenProbe < 0) {
    sWhy = "no probe is open";
  } else if (S.Interface != 5 && S.Interface != 14) {
    sWhy = "the probe is not in SPI mode";
  } else if (FourLanes && S.Interface != 14) {
    sWhy = "four lanes need the QSPI interface";
  }
  if (psWhy != nullptr) {
    *psWhy = sWhy;
  }
  return sWhy == nullptr;
}

// Expects chip select to be inactive; in an open frame the phases would continue that frame. The
// closing release is what makes the chip carry out a program or erase.
void SP_SpiFrame(const SP_SPI_PHASE* paPhase, size_t n) {
  _SetCs(true);
  for (size_t i = 0; i < n; ++i) {
    _Run(paPhase[i].pOut, paPhase[i].pIn, paPhase[i].NumBits, paPhase[i].Lanes, paPhase[i].Dummy);
  }
  _SetCs(false);
}

// Chip select is active low, so a high line releases it. Outside SPI mode the pin has another
// role, and neither chip nor clock is touched.
void SP_SpiOnTMS(bool High) {
  if (SP_SpiBusReady(false, nullptr)) {
    _CallTime();
    _SetCs(!High);
  }
}

void SP_SpiOnClose() {
  SP_SESSION& S = SP_Session();
  // Has to run while the session still names the probe and target; afterwards SP_SpiChip gives
  // null and the chip would miss the release. A complete write frame still open takes effect here.
  _SetCs(false);
  S.Spi.DlOn = false;
  S.Spi.Jobs.clear();
  S.Spi.BusyCallsLeft = 0;
}

int SPI_SPI_Transfer(const uint8_t* pOut, uint8_t* pIn, uint32_t NumBits, uint32_t Flags) {
  // Charged before the checks, so refused and empty calls cost virtual time too.
  _CallTime();
  const char* sWhy = nullptr;
  if (NumBits == 0 && pOut == nullptr && pIn == nullptr) {
    return 0;
  }
  if (NumBits > kMaxBits) {
    sWhy = "too many bits";
  }
  // An earlier reason short-circuits the bus check, which would otherwise overwrite it with null.
  if (sWhy != nullptr || !SP_SpiBusReady((Flags & ZELVO_SPI_FOUR_LANES) != 0, &sWhy)) {
    if (SP_TraceIsOn()) {
      SP_TraceLine(std::string("{\"spi\":\"refused\",\"why\":\"") + sWhy + "\"}");
    }
    return -1;
  }
  _Transfer(pOut, pIn, NumBits, Flags);
  if (SP_TraceIsOn()) {
    SP_TraceLine("{\"spi\":{" + _TraceTransfer(pOut, pIn, NumBits, Flags) + "}}");
  }
  return (int)((NumBits + 7) / 8);
}

/*********************************************************************
 * The chip of a target and its state file
 */
void SP_AddSpiChip(SP_TARGET* pT) {
  const SP_SPI_CONF& C = pT->pConf->Spi;
  // An open or grounded bus gets no chip object; _Run then answers with its fill alone.
  if (!C.Present || C.Bus != SP_SPI_BUS_CHIP) {
    return;
  }
  pT->pSpiChip = std::make_shared<SP_SPI_CHIP>(C, &_NowNs, nullptr);
  std::vector<uint8_t>& a = pT->pSpiChip->Array();
  /* the state folder's file wins over the configured image; the
   * configuration checked both sizes */
  std::string sFile = C.sImage;
  struct stat St;
  if (!SP_Session().Config.sStateDir.empty() && stat(_StateFile(pT).c_str(), &St) == 0) {
    sFile = _StateFile(pT);
  }
  if (sFile.empty()) {
    return;
  }
  std::vector<uint8_t> Data;
  std::string sWhy;
  // A file that cannot be read or has another size only warns and leaves the array erased. The
  // size must match exactly because the chip masks addresses with Conf.Size - 1 and would index
  // past a shorter array.
  if (!SP_ReadFile(sFile, &Data, &sWhy)) {
    SP_WarnOut("Target %s: SPI flash content not loaded: %s", pT->pConf->sName.c_str(), sWhy.c_str());
  } else if (Data.size() != a.size()) {
    SP_WarnOut("Target %s: %s holds %zu bytes, the SPI flash %zu; not loaded", pT->pConf->sName.c_str(),
               sFile.c_str(), Data.size(), a.size());
  } else {
    a.swap(Data);
  }
}

void SP_PersistSpiChip(SP_TARGET* pT) {
  if (pT == nullptr || !pT->pSpiChip || SP_Session().Config.sStateDir.empty()) {
    return;
  }
  std::string sPath = _StateFile(pT);
  // The result is not looked at, since the folder usually exists already. Just the last path level
  // is created.
  mkdir(SP_Session().Config.sStateDir.c_str(), 0777);
  SP_SaveStateFile("SPI flash contents", sPath, pT->pSpiChip->Array());
}

void* SP_SpiEntry(uint32_t Entry) {
  if (Entry == 1) {
    return (void*)&_TransferMultiple;
  }
  return SP_SpiFlashDLEntry(Entry);
}
