/* TOVAN_Quorl: one polling pass over the Quorl channels (relays, sends,
 * channel 0 one byte per call) and the redirection list with its
 * loopback listeners. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "TOVAN_Internal.h"

void TOVAN__PollSends(void);
void TOVAN__ExamineQuorlLine(const char* sLine, uint32_t NumBytes);
void TOVAN__FreeSends(void);

namespace {

std::vector<TOVAN_REDIRECT*> _Redirects;
uint8_t  _abRelay[1024];
char*    _pLine = nullptr;  /* the Quorl line buffer, made on first use */
uint32_t _Pos = 0;

/* A peer may use the relay when it runs under this program's user (or is root). */
bool _PeerMayConnect(SYS_SOCKET s) {
  uint32_t Uid = 0;
  if (SYS_SOCKET_GetPeerUid(s, &Uid) != 0) {
    return false;
  }
  return Uid == (uint32_t)getuid() || Uid == 0;
}

/* Step 1 for one redirection: channel to socket, then socket to channel;
 * bytes the down ring did not take are written first in later passes. */
void _Relay(TOVAN_REDIRECT* r) {
  int n = TOVAN__QuorlRead(r->Channel, _abRelay, sizeof(_abRelay));
  if (n > 0 && r->Socket >= 0) {
    SYS_SOCKET_Send(r->Socket, _abRelay, n);
  }
  if (r->Socket < 0) {
    return;
  }
  if (r->RestOff == r->RestLen && SYS_SOCKET_WaitReadable(r->Socket, 1) > 0) {
    int Got = SYS_SOCKET_Receive(r->Socket, r->abRest, (int)sizeof(r->abRest));
    r->RestOff = 0;
    r->RestLen = Got > 0 ? (uint32_t)Got : 0;
  }
  if (r->RestOff < r->RestLen) {
    int w = TOVAN__QuorlWrite(r->Channel, r->abRest + r->RestOff, r->RestLen - r->RestOff);
    if (w > 0) {
      r->RestOff += (uint32_t)w;
    }
  }
}

}  // namespace

int TOVAN_AddRedirect(uint32_t Channel, uint32_t Port) {
  TOVAN_REDIRECT* r = static_cast<TOVAN_REDIRECT*>(calloc(1, sizeof(TOVAN_REDIRECT)));
  if (r == nullptr) {
    return -1;
  }
  r->Channel = Channel;
  r->Port = Port;
  r->Socket = -1;
  _Redirects.push_back(r);
  return 0;
}

void TOVAN_ConnectRedirects(void) {
  for (TOVAN_REDIRECT* r : _Redirects) {
    SYS_SOCKET l = SYS_SOCKET_Create();
    if (l < 0) {
      TOVAN_Exit(-1, "Could not open socket.\n");
      return;
    }
    TOVAN_Print(1, "Waiting for connection on port %u.\n", r->Port);
    if (SYS_SOCKET_Listen(l, 0x7F000001u, (int)r->Port, 1) < 0) {
      SYS_SOCKET_Close(l);
      TOVAN_Exit(-1, "Error while listening for connection on port %u.\n", r->Port);
      return;
    }
    SYS_SOCKET s = -1;
    while (s < 0) {
      s = SYS_SOCKET_AcceptNoWait(l);
      if (s < 0) {
        SYS_SOCKET_Close(l);
        TOVAN_Exit(-1, "Error accepting connection on port %u.\n", r->Port);
        return;
      }
      if (!_PeerMayConnect(s)) {
        TOVAN_Print(2, "Refused a connection on port %u from another user.\n", r->Port);
        SYS_SOCKET_Close(s);
        s = -1;
      }
    }
    SYS_SOCKET_Close(l);
    TOVAN_Print(1, "Connected Quorl channel %u to port %u on localhost.\n", r->Channel, r->Port);
    r->Socket = s;
    uint8_t b;
    while (!TOVAN_Settings.DryRun && TOVAN__QuorlRead(r->Channel, &b, 1) > 0) {  /* what it held before */
    }
  }
}

void TOVAN_PollQuorl(void) {
  for (TOVAN_REDIRECT* r : _Redirects) {
    _Relay(r);
  }
  TOVAN__PollSends();
  if (_pLine == nullptr) {
    _pLine = static_cast<char*>(malloc(TOVAN_LINE_BUF_SIZE));
    if (_pLine == nullptr) {
      TOVAN_Exit(-1, "Could not allocate memory for the target's text.");
      return;
    }
  }
  for (;;) {
    uint8_t b;
    int r = TOVAN__QuorlRead(0, &b, 1);
    if (r < 0) {
      TOVAN_Exit(-1, "error reading Quorl data.");
      return;
    }
    if (r == 0) {
      return;
    }
    TOVAN_MatchTriggers(&b, 1);
    _pLine[_Pos] = (char)b;
    if (b == '\n' || _Pos == TOVAN_LINE_FULL) {
      _pLine[_Pos + 1] = 0;
      uint32_t n = _Pos + 1;
      _Pos = 0;
      TOVAN__ExamineQuorlLine(_pLine, n);
    } else {
      ++_Pos;
    }
  }
}

void TOVAN_FreeLists(void) {
  for (size_t i = _Redirects.size(); i-- > 0;) {
    if (_Redirects[i]->Socket >= 0) {
      SYS_SOCKET_Close(_Redirects[i]->Socket);
    }
    free(_Redirects[i]);
  }
  _Redirects.clear();
  TOVAN__FreeSends();
}

void TOVAN__ResetQuorl(void) {
  TOVAN_FreeLists();
  _Pos = 0;
}
