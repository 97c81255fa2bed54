/* SP_SwoInput: synthetic SWO bytes of the target, appended to the capture
 * at the start of every SWO read (SWO_Read, SWO_ReadStimulus) while capture
 * runs: first the next "swo_feed" entry (hex bytes as given, one entry per
 * read), then the "swo_generator"'s payload: BytesPerCall bytes of its text,
 * repeated without end, as stimulus packets of its port (4-byte packets,
 * a 2- and a 1-byte packet for a rest), at most kMaxRawBytes raw bytes per
 * read. The text position carries on from read to read. */
#include <algorithm>
#include <vector>

#include "SP.h"

namespace {

constexpr size_t kMaxRawBytes = 512u * 1024;
constexpr size_t kMaxPayload = kMaxRawBytes / 5 * 4;  /* whole 4-byte packets of 5 raw bytes */

/* One stimulus packet of 1, 2 or 4 payload bytes. */
void _Packet(std::vector<uint8_t>* pRaw, uint32_t Port, const uint8_t* pPayload, size_t n) {
  pRaw->push_back((uint8_t)((Port << 3) | (n == 1 ? 1u : n == 2 ? 2u : 3u)));
  pRaw->insert(pRaw->end(), pPayload, pPayload + n);
}

void _Generate(const SP_TARGET_CONF::SWO_GENERATOR& G, size_t* pPos) {
  size_t Payload = std::min<size_t>(G.BytesPerCall, kMaxPayload);
  std::vector<uint8_t> Text(Payload);
  const size_t Len = G.sText.size();
  for (size_t i = 0; i < Payload; ++i) {
    Text[i] = (uint8_t)G.sText[*pPos];
    *pPos = *pPos + 1 == Len ? 0 : *pPos + 1;
  }
  std::vector<uint8_t> Raw;
  Raw.reserve(Payload / 4 * 5 + 5);
  size_t i = 0;
  for (; i + 4 <= Payload; i += 4) {
    _Packet(&Raw, G.Port, &Text[i], 4);
  }
  if (Payload - i >= 2) {
    _Packet(&Raw, G.Port, &Text[i], 2);
    i += 2;
  }
  if (i < Payload) {
    _Packet(&Raw, G.Port, &Text[i], 1);
  }
  SP_SwoAppend(Raw.data(), Raw.size());
}

}  // namespace

void SP_SwoTakeInput() {
  SP_SESSION& S = SP_Session();
  SP_SESSION::SWO_CAPTURE& C = S.SWO;
  const SP_TARGET* pT = S.pTarget;
  if (!C.Running || pT == nullptr) {
    return;
  }
  if (C.NextFeed < pT->pConf->SWOFeed.size()) {
    const std::vector<uint8_t>& Feed = pT->pConf->SWOFeed[C.NextFeed++];
    SP_SwoAppend(Feed.data(), Feed.size());
  }
  const SP_TARGET_CONF::SWO_GENERATOR& G = pT->pConf->SWOGenerator;
  if (!G.sText.empty() && G.BytesPerCall > 0) {
    _Generate(G, &C.GeneratorPos);
  }
}
