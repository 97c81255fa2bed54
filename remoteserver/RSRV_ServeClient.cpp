/*
 * One client session from the greeting to its end: the command loop, the
 * probe lock brackets of the client and the firmware-command parser's
 * callbacks. Whatever way the session ends, every probe lock it still holds
 * is released and the parser's buffers are freed.
 */
#include "RSRV.h"
#include "RSRV_Server_Internal.h"
#include "RSRV_Session.h"
#include "RSRV_Tunnel.h"
#include "FWPROT.h"
#include "PROBE.h"
#include "SYS.h"
#include "SYS_MEM.h"

#include <string.h>

#include <memory>

namespace {

RSRV_SESSION* _Session(FWPROT_CONTEXT* p) {
  return static_cast<RSRV_SESSION*>(p->user);
}

int _RecvClient(FWPROT_CONTEXT* p, void* pDest, uint32_t n) {
  RSRV_SESSION* s = _Session(p);
  return s->pfRecv(s, pDest, n);
}

int _SendClient(FWPROT_CONTEXT* p, const void* pSrc, uint32_t n) {
  RSRV_SESSION* s = _Session(p);
  return s->pfSend(s, pSrc, n);
}

int _ProbeWriteRead(FWPROT_CONTEXT* p, const void* pWrite, uint32_t NumWrite, void* pRead, uint32_t NumRead,
                    int First) {
  (void)First;
  return RSRV_ProbeWriteRead(_Session(p), pWrite, NumWrite, pRead, NumRead, 0);
}

int _ProbeWrite(FWPROT_CONTEXT* p, const void* pData, uint32_t n, int First) {
  (void)First;
  return RSRV_ProbeWrite(_Session(p), pData, n, 0);
}

int _ProbeRead(FWPROT_CONTEXT* p, void* pDest, uint32_t n) {
  return RSRV_ProbeRead(_Session(p), pDest, n);
}

void _ReportError(FWPROT_CONTEXT* p, const char* sText) {
  (void)p;
  RSRV_ShowWarning(sText);
}

void _CommandStartEnd(FWPROT_CONTEXT* p, int Code) {
  (void)p;
  (void)Code;
}

void _Trace(FWPROT_CONTEXT* p, const char* sText) {
  (void)p;
  RSRV_LogWriteText(RSRV_LOG_ZELVO, sText);  /* offered to the log, which drops it */
}

void _SpeedChanged(FWPROT_CONTEXT* p, int32_t SpeedHz) {
  _Session(p)->ClientSpeed = SpeedHz;
  RSRV_SetLastSpeedSent(SpeedHz == -1 ? 0xFFFFu : (uint32_t)SpeedHz / 1000u);
}

const FWPROT_OPS _Ops = {_RecvClient, _SendClient, _ProbeWriteRead, _ProbeWrite, _ProbeRead,
                         _ReportError, _CommandStartEnd, _CommandStartEnd, _Trace, _SpeedChanged};

struct CONTEXT_FREE {
  void operator()(FWPROT_CONTEXT* p) const {
    FWPROT_Exit(p);
    SYS_MEM_Free(p);
  }
};
using CONTEXT_PTR = std::unique_ptr<FWPROT_CONTEXT, CONTEXT_FREE>;

/* The parse context of the session, or null. */
CONTEXT_PTR _NewContext(void) {
  FWPROT_CONTEXT* p = static_cast<FWPROT_CONTEXT*>(SYS_MEM_Alloc(sizeof(FWPROT_CONTEXT), FWPROT_CONTEXT_DESC));
  if (p == nullptr) {
    return nullptr;
  }
  memset(p, 0, sizeof(*p));
  if (FWPROT_Init(p) != 0) {
    SYS_MEM_Free(p);
    return nullptr;
  }
  return CONTEXT_PTR(p);
}

/* Releases the probe locks the session still holds, on any way out. */
struct LOCKS_RELEASE {
  RSRV_SESSION* s;
  ~LOCKS_RELEASE() {
    for (; s->LockDepth > 0; s->LockDepth--) {
      VEZOREVI_Unlock();
    }
  }
};

void _Lock(RSRV_SESSION* s) {
  if (VEZOREVI_Lock() >= 0) {  /* a lock that failed is not counted, so it is never undone */
    s->LockDepth++;
  }
  RSRV_RestoreSpeed(s);
}

/* An unlock without a lock of this session makes no library call: it would
 * release a lock the thread does not own, maybe another client's. */
void _Unlock(RSRV_SESSION* s) {
  if (s->LockDepth > 0) {
    VEZOREVI_Unlock();
    s->LockDepth--;
  }
  if (s->TrackState == RSRV_TRACK_PAUSED) {
    s->TrackState   = RSRV_TRACK_ON;
    s->TrackPending = 0;
  }
}

/* One command after its command byte: 0 = go on. */
int _Dispatch(RSRV_SESSION* s, FWPROT_CONTEXT* pContext, uint8_t Code) {
  switch (Code) {
  case RSRV_CMD_READ:       return RSRV_CmdRead(s);
  case RSRV_CMD_WRITE:      return RSRV_CmdWrite(s);
  case RSRV_CMD_WRITE_READ: return RSRV_CmdWriteRead(s);
  case RSRV_CMD_LOCK:       _Lock(s); return 0;
  case RSRV_CMD_UNLOCK:     _Unlock(s); return 0;
  case RSRV_CMD_FIRMWARE:
    pContext->ops  = &_Ops;
    pContext->user = s;
    pContext->kind = RSRV_GetProbeInfo();
    return FWPROT_ProcessCommand(pContext) != FWPROT_OK ? 1 : 0;
  default:                  return 0;  /* ignored: the next byte is the next command */
  }
}

}  // namespace

void RSRV_ServeClient(RSRV_SESSION* pSession) {
  RSRV_SESSION* s         = pSession;
  bool          Encrypted = RSRV_Settings.TunnelMode != RSRV_TUNNEL_LAN && RSRV_Settings.UsePassword != 0 &&
                            RSRV_Settings.UseEncryption != 0;
  s->pfSend               = Encrypted ? RSRV_SendEncrypted : RSRV_Send;
  s->pfRecv               = Encrypted ? RSRV_RecvEncrypted : RSRV_Recv;
  if (RSRV_SendGreeting(s->Socket, Encrypted ? RSRV_GREET_ENCRYPTED : RSRV_GREET_SESSION, nullptr) != 0) {
    return;
  }
  s->GreetingMs = SYS_GetTickMs();
  s->FirstCommandDue = 1;
  CONTEXT_PTR pContext = _NewContext();
  if (!pContext) {
    return;
  }
  LOCKS_RELEASE Release{s};
  uint8_t       Code;
  if (s->pfRecv(s, &Code, 1) != 0) {
    return;
  }
  for (;;) {
    if (s->StopRequest.load(std::memory_order_acquire) != 0 && s->LockDepth == 0) {
      return;
    }
    if (RSRV__ExchangeStatus(RSRV_STATUS_CLIENT) != RSRV_STATUS_CLIENT) {
      RSRV_Print("Client connected");
    }
    if (_Dispatch(s, pContext.get(), Code) != 0) {
      return;
    }
    s->FirstCommandDue = 0;  /* an established session keeps no idle limit */
    if (s->pfRecv(s, &Code, 1) != 0) {
      return;
    }
  }
}
