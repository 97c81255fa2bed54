/* SP_QuorlTerminal: the "quorl_terminal" activity, firmware with terminal
 * channels. Its control block lists the configured up and down channels
 * (each with its name, ring size and flags); every period each up channel
 * gets, in this order, its next chunk (when the whole chunk fits into the
 * ring; a chunk that does not fit waits), up to bytes_per_period bytes of
 * its stream (byte k is k & 0xFF, counted from the stream's first byte;
 * what does not fit waits) and what its echo_from down channel holds (as
 * much as fits). Down channels without an echo keep their bytes: a ring
 * that never empties.
 *
 * Layout in "ram": the control block, the names, then the rings, every
 * piece 4-byte aligned. */
#include <cstring>

#include "SP.h"
#include "target/quorl.h"

namespace {

uint32_t _Align4(uint64_t v) { return (uint32_t)((v + 3) & ~3ull); }

struct LAYOUT {
  uint32_t Block = 0;
  std::vector<SP_QUORL_CHANNEL> Up, Down;
  uint64_t End = 0;  /* first byte after the last ring */
};

LAYOUT _Layout(const SP_ACTIVITY_CONF& C) {
  LAYOUT L;
  L.Block = _Align4(C.RAMAddr);
  uint64_t Rec = (uint64_t)L.Block + sizeof(QUORL_HEADER);
  uint64_t At = Rec + (C.TermUp.size() + C.TermDown.size()) * sizeof(QUORL_CHANNEL);
  auto Place = [&](const std::vector<SP_TERM_CHANNEL_CONF>& Conf, std::vector<SP_QUORL_CHANNEL>* pOut) {
    for (const SP_TERM_CHANNEL_CONF& c : Conf) {
      SP_QUORL_CHANNEL Ch;
      Ch.Rec = (uint32_t)Rec;
      Rec += sizeof(QUORL_CHANNEL);
      Ch.sName = c.sName;
      Ch.Name = (uint32_t)At;
      At = _Align4(At + c.sName.size() + 1);
      Ch.Size = c.Size;
      Ch.Flags = c.Flags;
      pOut->push_back(Ch);
    }
  };
  Place(C.TermUp, &L.Up);
  Place(C.TermDown, &L.Down);
  for (std::vector<SP_QUORL_CHANNEL>* pList : {&L.Up, &L.Down}) {
    for (SP_QUORL_CHANNEL& Ch : *pList) {
      Ch.Buffer = (uint32_t)At;
      At = _Align4(At + Ch.Size);
    }
  }
  L.End = At;
  return L;
}

class SP_TERMINAL : public SP_FIRMWARE {
 public:
  explicit SP_TERMINAL(const SP_ACTIVITY_CONF& Conf)
      : SP_FIRMWARE(Conf.StartUs, Conf.PeriodUs, _Layout(Conf).Block), m_C(Conf), m_L(_Layout(Conf)),
        m_aNextChunk(Conf.TermUp.size(), 0), m_aStreamPos(Conf.TermUp.size(), 0) {}

 protected:
  void WriteBlock(SP_TARGET* pT) override { SP_QuorlWriteBlock(pT, m_L.Block, m_L.Up, m_L.Down); }

  void Restart() override {
    std::fill(m_aNextChunk.begin(), m_aNextChunk.end(), 0);
    std::fill(m_aStreamPos.begin(), m_aStreamPos.end(), 0);
  }

  void Period(SP_TARGET* pT) override {
    for (size_t i = 0; i < m_C.TermUp.size(); ++i) {
      const SP_TERM_CHANNEL_CONF& c = m_C.TermUp[i];
      const SP_QUORL_CHANNEL& Up = m_L.Up[i];
      if (m_aNextChunk[i] < c.Chunks.size()) {
        const std::vector<uint8_t>& Chunk = c.Chunks[m_aNextChunk[i]];
        if (SP_QuorlRingFree(pT, Up) >= (int)Chunk.size()) {
          SP_QuorlRingWrite(pT, Up, Chunk.data(), (uint32_t)Chunk.size());
          ++m_aNextChunk[i];
        }
      }
      if (c.StreamBytes > 0) {
        int Free = SP_QuorlRingFree(pT, Up);
        uint32_t n = Free > 0 ? std::min<uint32_t>(c.StreamBytes, (uint32_t)Free) : 0;
        std::vector<uint8_t> v(n);
        for (uint32_t k = 0; k < n; ++k) {
          v[k] = (uint8_t)((m_aStreamPos[i] + k) & 0xFF);
        }
        int r = SP_QuorlRingWrite(pT, Up, v.data(), n);
        m_aStreamPos[i] += r > 0 ? (uint64_t)r : 0;
      }
      if (c.EchoFrom >= 0) {
        int Free = SP_QuorlRingFree(pT, Up);
        if (Free > 0) {
          std::vector<uint8_t> v((size_t)Free);
          int n = SP_QuorlRingRead(pT, m_L.Down[(size_t)c.EchoFrom], v.data(), (uint32_t)Free);
          if (n > 0) {
            SP_QuorlRingWrite(pT, Up, v.data(), (uint32_t)n);
          }
        }
      }
    }
  }

 private:
  const SP_ACTIVITY_CONF& m_C;
  LAYOUT m_L;
  std::vector<size_t> m_aNextChunk;    /* per up channel: the next chunk to publish */
  std::vector<uint64_t> m_aStreamPos;  /* per up channel: stream bytes published so far */
};

}  // namespace

uint32_t SP_QuorlTerminalBytes(const SP_ACTIVITY_CONF& Conf) {
  LAYOUT L = _Layout(Conf);
  return (uint32_t)std::min<uint64_t>(L.End - Conf.RAMAddr, 0xFFFFFFFFu);
}

std::unique_ptr<SP_TIMED> SP_CreateQuorlTerminal(const SP_ACTIVITY_CONF& Conf) {
  return std::unique_ptr<SP_TIMED>(new SP_TERMINAL(Conf));
}
