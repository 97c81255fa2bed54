/*
 * The forwarding hooks: what the probe library emits or asks during a call
 * goes to the client whose command runs (the current client) as a callback
 * message, flushed at once; the answers of codes 6, 7 and 9 come back on
 * the same connection before the call goes on. The library calls the hooks
 * from inside the call that the current client's thread made, which holds
 * the API mutex, so the current client's stream needs no lock of its own.
 * Without a current client nothing is sent.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

CONN_INFO* _pCurrent = nullptr;  /* the API mutex guards it */
std::atomic<ZELVO_ENTRY_SET_HOOK_UNLOCK_IDCODE*> _pfSetIDCodeHook{nullptr};  /* entry 0, fetched once */

void _WriteText(SOCKSTREAM* s, const char* sText) {
  if (sText != nullptr) {
    SOCKSTREAM_Write(s, sText, DLLSRV_StringSize(sText));
  }
}

/* The head of a question (codes 6 and 7): the code, both text sizes, the value. */
void _QuestionHead(SOCKSTREAM* s, uint32_t Code, const char* sTitle, const char* sMsg, uint32_t Value) {
  SOCKSTREAM_WriteU32(s, Code);
  SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(sTitle));
  SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(sMsg));
  SOCKSTREAM_WriteU32(s, Value);
}

void _Output(uint32_t Code, const char* sText) {
  CONN_INFO* c = _pCurrent;
  if (c == nullptr) {
    return;
  }
  SOCKSTREAM_WriteU32(&c->Stream, Code);
  SOCKSTREAM_WriteString(&c->Stream, sText);
  SOCKSTREAM_Flush(&c->Stream);
}

/* The four output handlers of entry 85, in its argument order. */
void _Out1(const char* s) { _Output(CONNSRV_CB_OUT1, s); }
void _Out2(const char* s) { _Output(CONNSRV_CB_OUT2, s); }
void _Out3(const char* s) { _Output(CONNSRV_CB_OUT3, s); }
void _Out4(const char* s) { _Output(CONNSRV_CB_OUT4, s); }

void _Progress(const char* sAction, const char* sProg, int Percent) {
  CONN_INFO* c = _pCurrent;
  if (c == nullptr) {
    return;
  }
  SOCKSTREAM* s = &c->Stream;
  SOCKSTREAM_WriteU32(s, CONNSRV_CB_PROGRESS);
  SOCKSTREAM_WriteU32(s, (uint32_t)Percent);
  SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(sAction));
  SOCKSTREAM_WriteU32(s, DLLSRV_StringSize(sProg));
  _WriteText(s, sAction);
  _WriteText(s, sProg);
  SOCKSTREAM_Flush(s);
}

int _Unsecure(const char* sTitle, const char* sMsg, uint32_t Value) {
  CONN_INFO* c = _pCurrent;
  if (c == nullptr) {
    return -1;
  }
  SOCKSTREAM* s = &c->Stream;
  _QuestionHead(s, CONNSRV_CB_UNSECURE, sTitle, sMsg, Value);
  _WriteText(s, sTitle);
  _WriteText(s, sMsg);
  SOCKSTREAM_Flush(s);
  uint32_t Answer = 0;
  if (SOCKSTREAM_ReadU32(s, &Answer) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  return (int)Answer;
}

int _UnlockIDCode(const char* sTitle, const char* sMsg, uint32_t Value, void* pBuf, uint32_t BufSize) {
  CONN_INFO* c = _pCurrent;
  if (c == nullptr) {
    OUT_Error("DLLSRV:   C%X: %s", 0xFFFFFFFFu, "  Unlock IDCODE dialog callback call while no client connected");
    return -1;
  }
  if (pBuf == nullptr) {
    BufSize = 0;
  }
  SOCKSTREAM* s = &c->Stream;
  _QuestionHead(s, CONNSRV_CB_UNLOCK_ID, sTitle, sMsg, Value);
  SOCKSTREAM_WriteU32(s, BufSize);
  _WriteText(s, sTitle);
  _WriteText(s, sMsg);
  SOCKSTREAM_Write(s, pBuf, BufSize);
  SOCKSTREAM_Flush(s);
  uint32_t Answer = 0;
  if (SOCKSTREAM_ReadU32(s, &Answer) != 0 || SOCKSTREAM_Read(s, pBuf, BufSize) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  return (int)Answer;
}

int _TextRequest(char* sBuf, uint32_t BufSize) {
  if (sBuf == nullptr) {
    BufSize = 0;
  }
  CONN_INFO* c = _pCurrent;
  if (c == nullptr) {
    if (BufSize > 0) {
      sBuf[0] = '\0';  /* an empty text */
    }
    return 0;
  }
  SOCKSTREAM* s = &c->Stream;
  SOCKSTREAM_WriteU32(s, CONNSRV_CB_TEXT_REQUEST);
  SOCKSTREAM_Flush(s);
  uint32_t n = 0;
  if (SOCKSTREAM_ReadU32(s, &n) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  if (n > BufSize) {
    if (SOCKSTREAM_Skip(s, n) != 0) {
      DLLSRV_LogCommBroken(s);
    }
    return -1;  /* larger than the library's buffer */
  }
  if (SOCKSTREAM_Read(s, sBuf, n) != 0) {
    DLLSRV_LogCommBroken(s);
    return -1;
  }
  if (n < BufSize) {
    sBuf[n] = '\0';
  }
  return 0;
}

}  // namespace

void DLLSRV_SetCurrentClient(CONN_INFO* pConn) { _pCurrent = pConn; }
CONN_INFO* DLLSRV_GetCurrentClient(void) { return _pCurrent; }

void DLLSRV_RegisterOutputForwarders(ZELVO_ENTRY_SET_CONN_SRV_OUTPUT* pfSet) {
  pfSet(_Out1, _Out2, _Out3, _Out4);
}

void DLLSRV_RegisterTextForwarder(ZELVO_ENTRY_SET_CONN_SRV_TEXT_HOOK* pfSet) { pfSet(_TextRequest); }

void DLLSRV_InstallHooks(CONN_INFO* pConn) {
  ZELVO_SetHookUnsecureDialog(pConn->HookUnsecure != 0 ? _Unsecure : nullptr);
  ZELVO_ENTRY_SET_HOOK_UNLOCK_IDCODE* pfSet = _pfSetIDCodeHook.load();
  if (pfSet == nullptr) {
    pfSet = reinterpret_cast<ZELVO_ENTRY_SET_HOOK_UNLOCK_IDCODE*>(ZELVO_GetpFunc(0));
    _pfSetIDCodeHook = pfSet;
  }
  if (pfSet != nullptr) {
    pfSet(pConn->HookIDCode != 0 ? _UnlockIDCode : nullptr);
  }
  ZELVO_SetFlashProgProgressCallback(pConn->HookProgress != 0 ? _Progress : nullptr);
}

void DLLSRV_ForwardCompilerOutput(const char* sText) { _Output(CONNSRV_CB_COMPILER_OUT, sText); }

void* DLLSRV_AllocPlainBlock(uint32_t NumBytes) { return malloc(NumBytes != 0 ? NumBytes : 1); }
