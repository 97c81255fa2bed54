/*
 * Sizing after the first transfer: for some commands the first answer bytes
 * tell how many more the probe sends (or, for two commands, how many more
 * bytes the client sends). W and R change here, in 64 bits, and are checked
 * against the caps before anything more is read or transferred; an answer
 * that keeps asking for more ends after FWPROT_MAX_ROUNDS rounds.
 */
#include "FWPROT_Internal.h"

namespace {

// The command and its answer as far as they have arrived; a read behind them
// gives 0 and marks the command, which is then refused (the rules below never
// do it: each reads within the sizes its code fixed before).
struct ANSWER {
  FWPROT_CONTEXT* p;
  uint64_t        CmdOff;
  uint64_t        RespOff;
  int64_t         W;
  int64_t         R;
  bool            ReadPast;

  uint8_t C(uint64_t i) {
    if (CmdOff + i >= p->fetched) {
      ReadPast = true;
      return 0;
    }
    return p->wrBuf[p->cmd + CmdOff + i];
  }
  uint8_t A(uint64_t i) {
    if (RespOff + i >= p->received) {
      ReadPast = true;
      return 0;
    }
    return p->rdBuf[p->resp + RespOff + i];
  }
  uint32_t C16(uint64_t i) { return (uint32_t)C(i) | (uint32_t)C(i + 1) << 8; }
  uint32_t C32(uint64_t i) { return C16(i) | C16(i + 2) << 16; }
  uint32_t A16(uint64_t i) { return (uint32_t)A(i) | (uint32_t)A(i + 1) << 8; }
  uint32_t A32(uint64_t i) { return A16(i) | A16(i + 2) << 16; }
  int32_t  S32(uint64_t i) { return (int32_t)A32(i); }  // the answer value read as signed

  // The command's own share of W and R within the cap of one command, the
  // whole within the cap of a merge block, and no size below what has
  // already moved.
  bool WithinCaps() const {
    return W >= (int64_t)p->fetched && R >= (int64_t)p->received && W - (int64_t)CmdOff <= (int64_t)FWPROT_MAX_TRANSFER &&
           R - (int64_t)RespOff <= (int64_t)FWPROT_MAX_TRANSFER && W <= (int64_t)FWPROT_MAX_MERGE &&
           R <= (int64_t)FWPROT_MAX_MERGE;
  }
};

constexpr int AFTER_OK = 0;
constexpr int AFTER_FAIL = -1;  // a client or probe transfer failed
constexpr int AFTER_STOP = -2;  // refused: a size beyond the caps

// More command bytes from the client (a length field behind the answer).
int _Fetch(ANSWER& a, uint64_t n) {
  return FWPROT_FetchClient(a.p, n) == 0 ? AFTER_OK : AFTER_FAIL;
}

// While the last four answer bytes read hold a negative value, four more are
// read and R grows by 4.
int _ReadWhileNegative(ANSWER& a) {
  FWPROT_CONTEXT* p = a.p;
  for (uint32_t Round = 0;; Round++) {
    if (p->received < a.RespOff + 4) {
      return AFTER_STOP;
    }
    const uint8_t* pLast = p->rdBuf + p->resp + p->received - 4;
    int32_t v = (int32_t)((uint32_t)pLast[0] | (uint32_t)pLast[1] << 8 | (uint32_t)pLast[2] << 16 | (uint32_t)pLast[3] << 24);
    if (v >= 0) {
      return AFTER_OK;
    }
    if (Round >= FWPROT_MAX_ROUNDS) {
      return AFTER_STOP;
    }
    a.R += 4;
    if (a.R - (int64_t)a.RespOff > (int64_t)FWPROT_MAX_TRANSFER || a.R > (int64_t)FWPROT_MAX_MERGE) {
      return AFTER_STOP;
    }
    if (FWPROT_ProbeRead(p, 4) != 0) {
      return AFTER_FAIL;
    }
  }
}

int _Apply(ANSWER& a, int Code) {
  switch (Code) {
    case 6:
      if (a.A(0) == 0) {
        if (int r = _Fetch(a, 2); r != AFTER_OK) {
          return r;
        }
        uint32_t L = a.C16(1);
        if (L <= 0x8000) {
          a.W += 2 + (int64_t)L;
        } else {
          if (int r = _Fetch(a, 2); r != AFTER_OK) {
            return r;
          }
          a.W += 4 + (int64_t)((a.C16(3) << 14) | (L & 0x3FFF));
        }
        a.R += 1;
      }
      return AFTER_OK;
    case 9:
      a.R = (int64_t)a.RespOff + (int64_t)a.A16(2) * a.A16(4) + a.A16(6) + 8;
      return AFTER_OK;
    case 16:
      if (a.C(1) == 1) {
        a.R += a.A32(0);
      }
      return AFTER_OK;
    case 22:
      if (a.S32(0) > 0) {
        a.R += a.S32(0);
      }
      return AFTER_OK;
    case 24:
      if (a.C(1) == 0 && a.S32(0) > 0) {
        a.R += a.S32(0);
      }
      return AFTER_OK;
    case 28:
      if (a.C(1) == 1) {
        a.R += a.A32(8);
      } else if (a.C(1) == 3 && a.S32(0) >= 0) {
        a.R += a.C32(6);
      }
      return AFTER_OK;
    case 30:
      if (a.C(1) == 104 && a.S32(0) >= 0) {
        a.R += a.S32(0);
      } else if (a.C(1) == 105) {
        return _ReadWhileNegative(a);
      }
      return AFTER_OK;
    case 185:
      if (a.C(1) == 3 && a.S32(0) > 0) {
        a.R += a.S32(0);
      }
      return AFTER_OK;
    case 190:
      if (a.A(0) == 0) {
        if (int r = _Fetch(a, 4); r != AFTER_OK) {
          return r;
        }
        a.W += (int64_t)a.C32(6) + 4;
        a.R += 1;
      }
      return AFTER_OK;
    case 197:
      switch (a.C(2)) {
        case 10: a.R += a.A32(0); break;
        case 12:
          if (a.A32(0) != 0) {
            a.R += 4 * (int64_t)a.C(3);
          }
          break;
        case 13:
          if (a.C(8) == 0) {
            a.R += 4 * (int64_t)a.A32(0);
          }
          break;
        case 14:
          if (a.C(3) == 3 && a.S32(0) >= 0) {
            a.R += a.S32(0);
          }
          break;
        case 15:
          if (a.C(3) == 0) {
            return _ReadWhileNegative(a);
          }
          if (a.C(3) == 3 && a.S32(0) > 0) {
            a.R += a.S32(0);
          }
          break;
        case 17:
          if (a.S32(0) > 0) {
            a.R += (a.C(3) + 31) / 32 + 4 * (int64_t)a.C(4) * a.C(3);
          }
          break;
        case 18:
          if (a.S32(0) > 0) {
            a.R += (a.C(3) + 31) / 32;
          }
          break;
        default: break;
      }
      return AFTER_OK;
    case 215:
      if (a.C(1) == 2) {
        a.R += a.A32(0);
      }
      return AFTER_OK;
    case 225:
      a.R += a.A32(0);
      return AFTER_OK;
    case 235:
      if (a.C(1) == 102) {
        a.R += a.A32(4);
      } else if (a.C(1) == 110) {
        a.R += (int64_t)a.A32(0) - 4;
      }
      return AFTER_OK;
    case 236:
      if (a.C(1) == 3) {
        a.R += a.A32(0);
      }
      return AFTER_OK;
    case 238:
      if (a.C(1) == 0) {
        a.R += a.A32(0);
      }
      return AFTER_OK;
    case 244:
    case 247:
      if (a.A(0) != 0) {
        a.R += 8;
      }
      return AFTER_OK;
    case 245: {
      uint32_t L = a.C32(FWPROT__MemHeadBlocks(a.p->wrBuf + a.p->cmd + a.CmdOff) + 6);
      if (a.A(0) != 0) {
        a.R += 8;
      } else if (L > 64) {
        a.R += L;
      }
      return AFTER_OK;
    }
    case 248:
      if (a.A(0) != 0) {
        a.R += 8;
      } else if (a.C32(14) > 64) {
        a.R += a.C32(14);
      }
      return AFTER_OK;
    case 250:
      a.R += 4 * (int64_t)a.A16(0);
      return AFTER_OK;
    default:
      return AFTER_OK;
  }
}

}  // namespace

int _ParseUnencryptedAfter(FWPROT_CONTEXT* p, int Code, uint64_t CmdOff, uint64_t RespOff) {
  ANSWER a = {p, CmdOff, RespOff, (int64_t)p->wrSize, (int64_t)p->rdSize, false};
  int r = _Apply(a, Code);
  if (r == AFTER_FAIL) {
    return FWPROT_ERROR;
  }
  if (r == AFTER_STOP || a.ReadPast || !a.WithinCaps()) {
    return FWPROT__Refuse(p, Code);
  }
  p->wrSize = (uint64_t)a.W;
  p->rdSize = (uint64_t)a.R;
  FWPROT__TraceSizes(p, "_ParseUnencryptedAfter: Command: %s, WrSize:0x%08X, RdSize:0x%08X", Code);
  return FWPROT_OK;
}
