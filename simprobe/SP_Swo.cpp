/* SP_Swo: the probe's SWO capture and the target's ITM.
 *
 * Capture keeps the raw SWO bytes in a 1 MB buffer (the oldest dropped
 * when full); SWO_Read copies from it without taking, SWO_Control command 2
 * drops bytes from its head. The target keys "swo_feed" and "swo_generator"
 * add synthetic SWO bytes: after capture started, each read appends them
 * first (SP_SwoInput.cpp); SWO_ReadStimulus decodes the capture into its
 * stimulus ports (SP_SwoStimulus.cpp). Every call answers -1 when the probe
 * lacks the SWO capability.
 *
 * The ITM of an executing Cortex-M target sits in a register window at
 * 0xE0000000: a 1-, 2- or 4-byte write to stimulus port n (0xE0000000 +
 * 4n) while the port is enabled (TER at 0xE00), ITMENA (TCR bit 0 at 0xE80)
 * is set and capture runs appends the stimulus packet ((n << 3) | 1, 2 or
 * 3, then the bytes, little endian) to the capture. A stimulus port reads 1
 * (FIFO ready); TER and TCR read what the target and the host set. LAR
 * (0xFB0) takes the unlock key, LSR (0xFB4) reports it. Every target has
 * the window (on the virtual core only the host writes it). The TPIU
 * window (0xE0040000) is storage; the DWT is SP_Clock.cpp's. */
#include <cstring>
#include <string>

#include "SP.h"

namespace {

constexpr uint32_t kCapSWO = 0x00800000u;
constexpr uint32_t kITMBase = 0xE0000000u;
constexpr uint32_t kTPIUBase = 0xE0040000u;
constexpr uint32_t kOffTER = 0xE00, kOffTCR = 0xE80, kOffLAR = 0xFB0, kOffLSR = 0xFB4;
constexpr uint32_t kUnlockKey = 0xC5ACCE55u;

class SP_ITM : public SP_MMIO {
 public:
  uint8_t Read8(uint32_t Off, uint8_t Stored) override {
    if (Off < 0x80) {
      return (Off & 3u) == 0 ? 1 : 0;  /* FIFO ready */
    }
    if (Off == kOffLSR) {
      return m_Locked ? 3 : 1;         /* lock present, locked */
    }
    if (Off >= kOffTER && Off < kOffTER + 4) {
      return (uint8_t)(m_TER >> (8 * (Off - kOffTER)));
    }
    if (Off >= kOffTCR && Off < kOffTCR + 4) {
      return (uint8_t)(m_TCR >> (8 * (Off - kOffTCR)));
    }
    return Stored;
  }
  void Write8(uint32_t Off, uint8_t Value) override {
    if (Off >= kOffTER && Off < kOffTER + 4) {
      _SetByte(&m_TER, Off - kOffTER, Value);
    } else if (Off >= kOffTCR && Off < kOffTCR + 4) {
      _SetByte(&m_TCR, Off - kOffTCR, Value);
    }
  }
  void WriteAccess(uint32_t Off, uint32_t Size, const uint8_t* pData) override {
    if (Off == kOffLAR && Size == 4) {
      uint32_t Key;
      std::memcpy(&Key, pData, 4);
      m_Locked = Key != kUnlockKey;
      return;
    }
    if (Off >= 0x80 || (Size != 1 && Size != 2 && Size != 4) || (Off & 3u) + Size > 4) {
      return;
    }
    uint32_t Port = Off >> 2;
    if ((m_TCR & 1u) == 0 || (m_TER & (1u << Port)) == 0) {
      return;
    }
    uint8_t ab[5];
    ab[0] = (uint8_t)((Port << 3) | (Size == 1 ? 1u : Size == 2 ? 2u : 3u));
    std::memcpy(ab + 1, pData, Size);
    SP_SwoAppend(ab, 1 + Size);
  }
  void EnablePorts(uint32_t Mask) {
    m_TER |= Mask;
    m_TCR |= 1u;
  }
  void DisablePorts(uint32_t Mask) { m_TER &= ~Mask; }

 private:
  static void _SetByte(uint32_t* p, uint32_t i, uint8_t v) { *p = (*p & ~(0xFFu << (8 * i))) | ((uint32_t)v << (8 * i)); }
  uint32_t m_TER = 0, m_TCR = 0;
  bool m_Locked = true;
};

bool _HasSWO() {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  return p != nullptr && (p->EmuCaps & kCapSWO) != 0;
}

/* The ITM of the connected target, or null. */
SP_ITM* _ITM() {
  SP_TARGET* pT = SP_ConnectedTarget();
  SP_BUS_REGION* r = pT != nullptr ? pT->Bus.Find(kITMBase) : nullptr;
  return r != nullptr ? dynamic_cast<SP_ITM*>(r->pMmio.get()) : nullptr;
}

/* The probe's speeds are the base frequency over a divider within its
 * limits; a speed within 500 Hz of one of them is that one (a speed kept in
 * kHz comes back as 16667000 for 50 MHz / 3). */
constexpr uint32_t kSpeedToleranceHz = 500;

bool _DividerFits(const SP_PROBE_CONF* p, uint64_t Div) {
  return Div >= p->SWOMinDiv && (p->SWOMaxDiv == 0 || Div <= p->SWOMaxDiv);
}

bool _Compatible(uint32_t SWOHz) {
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  if (SWOHz == 0) {
    return false;
  }
  uint64_t Below = p->SWOBaseFreq / SWOHz;  /* base / Below >= SWOHz > base / (Below + 1) */
  for (uint64_t Div : {Below, Below + 1}) {
    if (Div > 0 && _DividerFits(p, Div)) {
      uint64_t Hz = p->SWOBaseFreq / Div;
      if ((Hz > SWOHz ? Hz - SWOHz : SWOHz - Hz) <= kSpeedToleranceHz) {
        return true;
      }
    }
  }
  return false;
}

void _Start(uint32_t Encoding, uint32_t FreqHz) {
  SP_SESSION::SWO_CAPTURE& C = SP_Session().SWO;
  C.Running = true;
  C.Encoding = Encoding;
  C.FreqHz = FreqHz;
}

}  // namespace

void SP_SwoAppend(const uint8_t* pData, size_t n) {
  SP_SESSION::SWO_CAPTURE& C = SP_Session().SWO;
  if (!C.Running || n == 0) {
    return;
  }
  if (n >= SP_SWO_BUFFER_BYTES) {
    pData += n - SP_SWO_BUFFER_BYTES;
    n = SP_SWO_BUFFER_BYTES;
  }
  SP_SwoDropHead(C.Buf.size() + n > SP_SWO_BUFFER_BYTES ? C.Buf.size() + n - SP_SWO_BUFFER_BYTES : 0);
  C.Buf.insert(C.Buf.end(), pData, pData + n);
}

void SP_SwoDropHead(size_t n) {
  SP_SESSION::SWO_CAPTURE& C = SP_Session().SWO;
  n = std::min(n, C.Buf.size());
  C.Buf.erase(C.Buf.begin(), C.Buf.begin() + (long)n);
  C.DecodePos -= std::min(n, C.DecodePos);
}

void SP_AddTraceWindows(SP_TARGET* pT) {
  if (pT->Bus.AddWindow({kITMBase, 0x1000, SP_WIN_MMIO}) == 0) {
    pT->Bus.Find(kITMBase)->pMmio = std::make_shared<SP_ITM>();
  }
  pT->Bus.AddWindow({kTPIUBase, 0x1000, SP_WIN_MMIO});
}

int SPI_SWO_Control(uint32_t Cmd, void* pData) {
  if (!_HasSWO()) {
    return -1;
  }
  SP_SESSION::SWO_CAPTURE& C = SP_Session().SWO;
  uint32_t* p = static_cast<uint32_t*>(pData);
  switch (Cmd) {
    case 0:  /* start {size 12, encoding, frequency} */
      if (p == nullptr || p[0] < 12) {
        return -1;
      }
      if (SP_TraceIsOn()) {  /* the start record, as the trace line's "start" */
        SP_TraceCallExtra(",\"start\":[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                          std::to_string(p[2]) + "]");
      }
      if (p[2] == 0) {
        return -1;
      }
      _Start(p[1], p[2]);
      return 0;
    case 1:
      C.Running = false;
      return 0;
    case 2:  /* drop the u32 count from the head */
      if (p == nullptr) {
        return -1;
      }
      SP_SwoDropHead(*p);
      return 0;
    case 3: {  /* speed information {size 28, interface 0, base frequency, minimum divider} */
      if (p == nullptr || p[0] < 16 || p[1] != 0) {
        return -1;
      }
      const SP_PROBE_CONF* pc = SP_OpenProbeConf();
      p[2] = pc->SWOBaseFreq;
      p[3] = pc->SWOMinDiv;
      return 0;
    }
    default:
      return -1;
  }
}

void SPI_SWO_Read(uint8_t* pData, uint32_t Offset, uint32_t* pNumBytes) {
  if (pNumBytes == nullptr) {
    return;
  }
  uint32_t Want = *pNumBytes;
  *pNumBytes = 0;
  if (!_HasSWO() || pData == nullptr) {
    return;
  }
  SP_SwoTakeInput();
  SP_SESSION::SWO_CAPTURE& C = SP_Session().SWO;
  if (Offset >= C.Buf.size()) {
    return;
  }
  uint32_t n = (uint32_t)std::min<size_t>(Want, C.Buf.size() - Offset);
  std::copy(C.Buf.begin() + Offset, C.Buf.begin() + Offset + n, pData);
  *pNumBytes = n;
}

int SPI_SWO_EnableTarget(uint32_t CPUSpeed, uint32_t SWOSpeed, int32_t Mode, uint32_t PortMask) {
  if (!_HasSWO() || Mode != 0 || CPUSpeed == 0 || !_Compatible(SWOSpeed)) {
    return -1;
  }
  SP_ITM* pITM = _ITM();
  if (pITM == nullptr) {
    return -1;
  }
  pITM->EnablePorts(PortMask);
  _Start(0, SWOSpeed);
  return 0;
}

int SPI_SWO_DisableTarget(uint32_t PortMask) {
  SP_ITM* pITM = _HasSWO() ? _ITM() : nullptr;
  if (pITM == nullptr) {
    return -1;
  }
  pITM->DisablePorts(PortMask);
  return 0;
}

int SPI_SWO_GetCompatibleSpeeds(uint32_t CPUSpeed, uint32_t MaxSWOSpeed, uint32_t* paSpeed, uint32_t NumEntries) {
  (void)CPUSpeed;
  if (!_HasSWO() || (paSpeed == nullptr && NumEntries > 0)) {
    return -1;
  }
  const SP_PROBE_CONF* p = SP_OpenProbeConf();
  uint64_t Div = p->SWOMinDiv;
  if (MaxSWOSpeed != 0) {
    Div = std::max<uint64_t>(Div, ((uint64_t)p->SWOBaseFreq + MaxSWOSpeed - 1) / MaxSWOSpeed);
  }
  uint32_t n = 0;
  for (; n < NumEntries && Div <= p->SWOBaseFreq && _DividerFits(p, Div); ++Div) {
    paSpeed[n++] = (uint32_t)(p->SWOBaseFreq / Div);
  }
  return (int)n;
}
