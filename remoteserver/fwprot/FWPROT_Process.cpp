/*
 * One firmware command of the client's stream: size it, read it whole, pass
 * it to the probe, read the answer (a second transfer when the first answer
 * bytes ask for more) and send exactly the answer back. A merge command
 * opens a block: the commands it names stay in the buffers behind each
 * other and go to the probe as one transfer, with one answer of the summed
 * sizes, once the last of them has arrived. Any failure closes an open
 * block, so the next call starts clean.
 */
#include "FWPROT_Internal.h"

#include <string.h>

namespace {

constexpr int GATHERED = 1;  // the command waits in an open merge block

int _Transfer(FWPROT_CONTEXT* p, int First) {
  uint64_t dW = p->wrSize - p->sent;
  uint64_t dR = p->rdSize - p->received;
  if (dW == 0 && dR == 0) {
    return FWPROT_OK;
  }
  if (dW == 0) {
    return FWPROT_ProbeRead(p, dR);
  }
  if (dR == 0) {
    return FWPROT_ProbeWrite(p, dW, First);
  }
  return FWPROT_ProbeWriteRead(p, dW, dR, First);
}

void _CloseBlock(FWPROT_CONTEXT* p) {
  p->mergeLeft = 0;
  p->mergeWr = 0;
  p->mergeRd = 0;
  memset(p->mergeCounters, 0, sizeof(p->mergeCounters));
}

// Puts a byte 7 in front of the gathered command (protocol kind 2).
int _PrefixSeven(FWPROT_CONTEXT* p) {
  if (FWPROT_GrowBuffer(p, &p->wrBuf, &p->wrCap, p->cmd + p->wrSize, p->cmd + p->wrSize + 1) != 0) {
    return FWPROT_ERROR;
  }
  memmove(p->wrBuf + p->cmd + 1, p->wrBuf + p->cmd, (size_t)p->wrSize);
  p->wrBuf[p->cmd] = 7;
  p->wrSize++;
  p->fetched++;
  return FWPROT_OK;
}

int _Process(FWPROT_CONTEXT* p, int* pCode) {
  bool BlockOpen = p->mergeLeft != 0;
  if (BlockOpen) {  // the previous command stays where it is
    p->cmd += p->wrSize;
    p->resp += p->rdSize;
    p->mergeWr += (int64_t)p->wrSize;
    p->mergeRd += (int64_t)p->rdSize;
    p->mergeCounters[0] += (int64_t)p->fetched;
    p->mergeCounters[1] += (int64_t)p->delivered;
    p->mergeCounters[2] += (int64_t)p->received;
    p->mergeCounters[3] += (int64_t)p->sent;
  } else {
    p->cmd = 0;
    p->resp = 0;
  }
  p->wrSize = p->rdSize = 0;
  p->fetched = p->delivered = p->received = p->sent = 0;
  if (_ParseUnencryptedBefore(p, pCode) != 0 || FWPROT_FetchClient(p, p->wrSize - p->fetched) != 0) {
    return FWPROT_ERROR;
  }
  uint64_t CmdOff = 0;  // where the command whose answer rules apply lies
  uint64_t RespOff = 0;
  if (p->mergeLeft != 0) {
    if (!BlockOpen) {
      return GATHERED;  // the merge command itself opens the block
    }
    if (p->kind == 2 && _PrefixSeven(p) != 0) {
      return FWPROT_ERROR;
    }
    if (--p->mergeLeft != 0) {
      return GATHERED;
    }
    // The block is complete and goes to the probe from the merge command on.
    CmdOff = p->cmd + (p->kind == 2 ? 1 : 0);
    RespOff = p->resp;
    p->cmd = 0;
    p->resp = 0;
    p->wrSize += (uint64_t)p->mergeWr;
    p->rdSize += (uint64_t)p->mergeRd;
    p->fetched += (uint64_t)p->mergeCounters[0];
    p->delivered += (uint64_t)p->mergeCounters[1];
    p->received += (uint64_t)p->mergeCounters[2];
    p->sent += (uint64_t)p->mergeCounters[3];
    _CloseBlock(p);
  }
  if (_Transfer(p, 1) != 0 || _ParseUnencryptedAfter(p, *pCode, CmdOff, RespOff) != 0 ||
      FWPROT_FetchClient(p, p->wrSize - p->fetched) != 0 || _Transfer(p, 0) != 0) {
    return FWPROT_ERROR;
  }
  uint64_t n = p->rdSize - p->delivered;
  if (n != 0) {
    if (p->ops->SendClient(p, p->rdBuf + p->resp + p->delivered, (uint32_t)n) != (int)n) {
      return FWPROT_ERROR;
    }
    p->delivered += n;
  }
  return FWPROT_OK;
}

}  // namespace

int FWPROT_ProcessCommand(FWPROT_CONTEXT* p) {
  int Code = -1;
  int r = _Process(p, &Code);
  if (r == GATHERED) {
    return FWPROT_OK;
  }
  if (r != FWPROT_OK) {  // the command ends with what has moved
    p->wrSize = p->fetched;
    p->rdSize = p->received;
    _CloseBlock(p);
  }
  if (Code >= 0 && p->ops->CommandEnd != nullptr) {
    p->ops->CommandEnd(p, Code);
  }
  return r == FWPROT_OK ? FWPROT_OK : FWPROT_ERROR;
}
