/*
 * A session and a probe for the parser's tests: the client's stream comes
 * from a byte string (then, optionally, from a generator for ever), every
 * probe transfer is recorded with its kind, written bytes, read count and
 * first flag, probe answers come from a per-case script (then, optionally,
 * from a generator), and the bytes sent to the client are kept. Transfers
 * beyond the script come back short, as from a probe that stopped talking.
 */
#ifndef FWPROT_TESTPEER_H
#define FWPROT_TESTPEER_H

#include "FWPROT.h"
#include "SYS_MEM.h"

#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

using namespace TestByteNames;  // B(1, 2, 3), U16(v), U32(v), F(n)

/* One probe transfer: 'X' write-read, 'W' write, 'R' read (no first flag). */
struct XF {
  char     Kind;
  uint32_t NumWrite;
  uint32_t NumRead;
  int      First;
  bool operator==(const XF& o) const {
    return Kind == o.Kind && NumWrite == o.NumWrite && NumRead == o.NumRead && (Kind == 'R' || First == o.First);
  }
};

inline std::ostream& operator<<(std::ostream& os, const XF& x) {
  return os << "{" << x.Kind << " w" << x.NumWrite << " r" << x.NumRead << " first " << x.First << "}";
}

/* The single first transfer of a command of sizes (W, R). */
inline std::vector<XF> One(uint32_t W, uint32_t R) {
  if (R == 0) {
    return {{'W', W, 0, 1}};
  }
  return {{'X', W, R, 1}};
}

class FwPeer {
public:
  std::string Client;                              // the client's stream
  size_t      ClientPos = 0;                       // bytes taken from it
  std::function<uint8_t(size_t)> ClientMore;       // bytes behind Client (null: the stream ends)
  std::string Answer;                              // the probe's answers in order
  size_t      AnswerPos = 0;
  std::function<uint8_t(size_t)> AnswerMore;       // bytes behind Answer (null: short transfers)
  bool        AnswerZeros = false;                 // zeros behind Answer, for ever (fast)
  uint32_t    Kind = 1;
  int         SendShortBy = 0;                     // SendClient reports this many bytes fewer

  std::vector<XF>          Xfers;
  std::string              Written;                // every byte written to the probe
  std::string              Delivered;              // every byte sent to the client
  std::vector<uint32_t>    RecvSizes;              // the counts RecvClient was asked for
  std::vector<std::string> Errors;
  std::vector<std::string> Traces;
  std::vector<int32_t>     Speeds;
  std::vector<int>         Starts;
  std::vector<int>         Ends;

  FWPROT_OPS      Ops;
  FWPROT_CONTEXT* Ctx = nullptr;

  explicit FwPeer(std::string sClient = "", std::string sAnswer = "", bool WithTraceAndSpeed = true)
      : Client(std::move(sClient)), Answer(std::move(sAnswer)) {
    Ops = {_Recv, _Send, _WriteRead, _Write, _Read, _Error, _Start, _End,
           WithTraceAndSpeed ? _Trace : nullptr, WithTraceAndSpeed ? _Speed : nullptr};
    Ctx = (FWPROT_CONTEXT*)SYS_MEM_Alloc(sizeof(FWPROT_CONTEXT), FWPROT_CONTEXT_DESC);
    memset(Ctx, 0, sizeof(*Ctx));
    EXPECT_EQ(FWPROT_OK, FWPROT_Init(Ctx));
  }
  ~FwPeer() {
    FWPROT_Exit(Ctx);
    SYS_MEM_Free(Ctx);
  }
  FwPeer(const FwPeer&) = delete;
  FwPeer& operator=(const FwPeer&) = delete;

  /* One FWPROT_ProcessCommand as the session makes it. */
  int Process() {
    Ctx->ops = &Ops;
    Ctx->user = this;
    Ctx->kind = Kind;
    return FWPROT_ProcessCommand(Ctx);
  }
  /* Commands until one fails or the client's stream is used up (at most
   * MaxCalls); the last result. */
  int ProcessAll(int MaxCalls = 100000) {
    int r = FWPROT_OK;
    for (int i = 0; i < MaxCalls && r == FWPROT_OK && (ClientPos < Client.size() || ClientMore); i++) {
      r = Process();
    }
    return r;
  }
  size_t NumRead() const {
    size_t n = 0;
    for (const XF& x : Xfers) {
      n += x.NumRead;
    }
    return n;
  }

private:
  static FwPeer* _Of(FWPROT_CONTEXT* p) { return (FwPeer*)p->user; }

  static int _Recv(FWPROT_CONTEXT* p, void* pDest, uint32_t n) {
    FwPeer* t = _Of(p);
    t->RecvSizes.push_back(n);
    uint8_t* pOut = (uint8_t*)pDest;
    for (uint32_t i = 0; i < n; i++) {
      size_t Pos = t->ClientPos + i;
      if (Pos < t->Client.size()) {
        pOut[i] = (uint8_t)t->Client[Pos];
      } else if (t->ClientMore) {
        pOut[i] = t->ClientMore(Pos - t->Client.size());
      } else {
        t->ClientPos = t->Client.size();
        return -1;  // the client closed the connection
      }
    }
    t->ClientPos += n;
    return 0;
  }
  static int _Send(FWPROT_CONTEXT* p, const void* pSrc, uint32_t n) {
    FwPeer* t = _Of(p);
    t->Delivered.append((const char*)pSrc, n);
    return (int)n - t->SendShortBy;
  }
  uint32_t _Answer(void* pDest, uint32_t n) {
    uint8_t* pOut = (uint8_t*)pDest;
    if (AnswerZeros && AnswerPos >= Answer.size()) {
      memset(pOut, 0, n);
      AnswerPos += n;
      return n;
    }
    uint32_t i = 0;
    for (; i < n; i++, AnswerPos++) {
      if (AnswerPos < Answer.size()) {
        pOut[i] = (uint8_t)Answer[AnswerPos];
      } else if (AnswerMore) {
        pOut[i] = AnswerMore(AnswerPos - Answer.size());
      } else {
        break;
      }
    }
    return i;
  }
  static int _WriteRead(FWPROT_CONTEXT* p, const void* pW, uint32_t nW, void* pR, uint32_t nR, int First) {
    FwPeer* t = _Of(p);
    t->Xfers.push_back({'X', nW, nR, First});
    t->Written.append((const char*)pW, nW);
    return (int)t->_Answer(pR, nR);
  }
  static int _Write(FWPROT_CONTEXT* p, const void* pData, uint32_t n, int First) {
    FwPeer* t = _Of(p);
    t->Xfers.push_back({'W', n, 0, First});
    t->Written.append((const char*)pData, n);
    return (int)n;
  }
  static int _Read(FWPROT_CONTEXT* p, void* pDest, uint32_t n) {
    FwPeer* t = _Of(p);
    t->Xfers.push_back({'R', 0, n, -1});
    return (int)t->_Answer(pDest, n);
  }
  static void _Error(FWPROT_CONTEXT* p, const char* s) { _Of(p)->Errors.push_back(s); }
  static void _Start(FWPROT_CONTEXT* p, int Code) { _Of(p)->Starts.push_back(Code); }
  static void _End(FWPROT_CONTEXT* p, int Code) { _Of(p)->Ends.push_back(Code); }
  static void _Trace(FWPROT_CONTEXT* p, const char* s) { _Of(p)->Traces.push_back(s); }
  static void _Speed(FWPROT_CONTEXT* p, int32_t Hz) { _Of(p)->Speeds.push_back(Hz); }
};

/* "Unknown EMU command #<code> received. ..." */
inline std::string UnknownText(int Code) {
  return "Unknown EMU command #" + std::to_string(Code) + " received. Discontinuing parsing of communication.";
}

/* One command with its expected traffic: the parser must take exactly In
 * from the client (a trailing byte stays unread), pass In whole and in order
 * to the probe in the transfers Xfers, and send every answer byte it read to
 * the client. */
struct SIZE_CASE {
  const char*     sName;
  std::string     In;
  std::string     Answer;
  std::vector<XF> Xfers;
  const char*     sError = nullptr;  // a ReportError text that goes with it
};

inline void ExpectCase(const SIZE_CASE& c) {
  SCOPED_TRACE(c.sName);
  FwPeer Peer(c.In + B(0xEE), c.Answer);
  EXPECT_EQ(FWPROT_OK, Peer.Process());
  EXPECT_EQ(c.In.size(), Peer.ClientPos) << "bytes taken from the client";
  EXPECT_EQ(c.Xfers, Peer.Xfers);
  EXPECT_TRUE(Peer.Written == c.In) << "the command reaches the probe whole";
  EXPECT_EQ(c.Answer.size(), Peer.AnswerPos) << "answer bytes read from the probe";
  EXPECT_EQ(Peer.NumRead(), Peer.Delivered.size());
  EXPECT_TRUE(Peer.Delivered == c.Answer.substr(0, Peer.Delivered.size()));
  if (c.sError != nullptr) {
    EXPECT_EQ(std::vector<std::string>{c.sError}, Peer.Errors);
  } else {
    EXPECT_TRUE(Peer.Errors.empty()) << Peer.Errors[0];
  }
  EXPECT_EQ(std::vector<int>{(uint8_t)c.In[0]}, Peer.Ends);
}

#endif
