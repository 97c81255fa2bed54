/* libFuzzer target: the firmware-command stream parser on an arbitrary
 * client stream and arbitrary probe answers. Input: byte 0 flags (bit 0:
 * protocol kind 2), bytes 1-2 the length of the client stream (little
 * endian, cut to what is there), then the client stream, then the probe's
 * answers (a transfer beyond them comes back short). FWPROT_ProcessCommand
 * runs until it fails or the stream is used up; after each call the fetched
 * bytes stay within W and the buffers within the caps. */
#include "FWPROT.h"
#include "SYS.h"
#include "SYS_MEM.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct FUZZ_PEER {
  const uint8_t* pClient;
  size_t         NumClient;
  size_t         ClientPos;
  const uint8_t* pAnswer;
  size_t         NumAnswer;
  size_t         AnswerPos;
};

FUZZ_PEER* _Of(FWPROT_CONTEXT* p) {
  return (FUZZ_PEER*)p->user;
}

// Reads every byte handed out, so that ASan checks the parser's pointers.
void _Touch(const void* pData, uint32_t n) {
  const volatile uint8_t* p = (const volatile uint8_t*)pData;
  uint8_t x = 0;
  for (uint32_t i = 0; i < n; i++) {
    x ^= p[i];
  }
  (void)x;
}

int _Recv(FWPROT_CONTEXT* p, void* pDest, uint32_t n) {
  FUZZ_PEER* t = _Of(p);
  if (t->NumClient - t->ClientPos < n) {
    t->ClientPos = t->NumClient;
    return 1;
  }
  memcpy(pDest, t->pClient + t->ClientPos, n);
  t->ClientPos += n;
  return 0;
}

int _Send(FWPROT_CONTEXT*, const void* pSrc, uint32_t n) {
  _Touch(pSrc, n);
  return (int)n;
}

int _Answer(FUZZ_PEER* t, void* pDest, uint32_t n) {
  size_t Avail = t->NumAnswer - t->AnswerPos;
  size_t Num = Avail < n ? Avail : n;
  memcpy(pDest, t->pAnswer + t->AnswerPos, Num);
  t->AnswerPos += Num;
  return (int)Num;
}

int _WriteRead(FWPROT_CONTEXT* p, const void* pW, uint32_t nW, void* pR, uint32_t nR, int) {
  _Touch(pW, nW);
  return _Answer(_Of(p), pR, nR);
}

int _Write(FWPROT_CONTEXT*, const void* pData, uint32_t n, int) {
  _Touch(pData, n);
  return (int)n;
}

int _Read(FWPROT_CONTEXT* p, void* pDest, uint32_t n) {
  return _Answer(_Of(p), pDest, n);
}

void _Text(FWPROT_CONTEXT*, const char* sText) {
  _Touch(sText, (uint32_t)strlen(sText));
}

void _Code(FWPROT_CONTEXT*, int Code) {
  if (Code < 0 || Code > 255) {
    abort();
  }
}

void _Speed(FWPROT_CONTEXT*, int32_t Hz) {
  if (Hz != -1 && (Hz < 0 || Hz > 0xFFFE * 1000)) {
    abort();
  }
}

const FWPROT_OPS _Ops = {_Recv, _Send, _WriteRead, _Write, _Read, _Text, _Code, _Code, _Text, _Speed};

void _Check(bool Ok, const char* sWhat, const FWPROT_CONTEXT& c) {
  if (!Ok) {
    fprintf(stderr, "fuzz_fwprot: %s: fetched %llu sent %llu W %llu received %llu R %llu wrCap %llu rdCap %llu\n", sWhat,
            (unsigned long long)c.fetched, (unsigned long long)c.sent, (unsigned long long)c.wrSize,
            (unsigned long long)c.received, (unsigned long long)c.rdSize, (unsigned long long)c.wrCap,
            (unsigned long long)c.rdCap);
    abort();
  }
}

int _QuietBox(const char*, const char*, uint32_t) {
  return SYS_IDOK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 3) {
    return 0;
  }
  SYS_SetMessageBoxHandler(_QuietBox);
  size_t    NumClient = (size_t)pData[1] | (size_t)pData[2] << 8;
  size_t    Rest = Size - 3;
  FUZZ_PEER Peer = {pData + 3, NumClient < Rest ? NumClient : Rest, 0, nullptr, 0, 0};
  Peer.pAnswer = Peer.pClient + Peer.NumClient;
  Peer.NumAnswer = Rest - Peer.NumClient;

  FWPROT_CONTEXT Ctx;
  memset(&Ctx, 0, sizeof(Ctx));
  if (FWPROT_Init(&Ctx) != 0) {
    return 0;
  }
  bool MergeSeen = false;
  while (Peer.ClientPos < Peer.NumClient) {
    Ctx.ops = &_Ops;
    Ctx.user = &Peer;
    Ctx.kind = (pData[0] & 1) != 0 ? 2 : 1;
    int r = FWPROT_ProcessCommand(&Ctx);
    MergeSeen = MergeSeen || Ctx.mergeLeft != 0;
    uint64_t Cap = MergeSeen ? FWPROT_MAX_MERGE : FWPROT_MAX_TRANSFER;
    _Check(r == FWPROT_OK || r == FWPROT_ERROR, "result", Ctx);
    _Check(Ctx.fetched <= Ctx.wrSize && Ctx.sent <= Ctx.wrSize && Ctx.received <= Ctx.rdSize, "counters beyond W or R", Ctx);
    _Check(Ctx.wrCap <= Cap && Ctx.rdCap <= Cap, "buffers beyond the caps", Ctx);
    if (r != FWPROT_OK) {
      break;
    }
  }
  FWPROT_Exit(&Ctx);
  return 0;
}
