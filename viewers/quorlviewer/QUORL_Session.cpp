/* QUORL_Session: the operation tables of both back ends, the channel
 * queries they share. */
#include <string.h>

#include "PROBEDLL.h"
#include "QUORL.h"
#include "QVIEW_GUI.h"
#include "UTIL.h"

void QUORL_InitAttach(QuorlSession* p, uint8_t Reattach, uint32_t Port) {
  p->Reattach = Reattach;
  p->Port = Port;
  p->Socket = -1;
  p->pfOpen = QUORL_AttachOpen;
  p->pfStart = QUORL_AttachStart;
  p->pfClose = QUORL_AttachClose;
  p->pfRead = QUORL_AttachRead;
  p->pfWrite = QUORL_AttachWrite;
  p->pfNumChannels = QUORL_GetNumChannels;
  p->pfChannelDesc = QUORL_GetChannelDesc;
  p->pfLog = QVIEW_GuiLog;
  p->pfError = QVIEW_GuiError;
}

void QUORL_InitDirect(QuorlSession* p, uint8_t ForceGo) {
  QUORL_InitAttach(p, 0, 0);
  p->ForceGo = ForceGo;
  p->pfOpen = QUORL_DirectOpen;
  p->pfStart = QUORL_DirectStart;
  p->pfClose = QUORL_DirectClose;
  p->pfRead = QUORL_DirectRead;
  p->pfWrite = QUORL_DirectWrite;
}

int QUORL_GetNumChannels(QuorlSession* p, int Direction) {
  (void)p;
  uint32_t Dir = (uint32_t)Direction;
  return ZELVO_QUORLTERMINAL_Control(3, &Dir);
}

int QUORL_GetChannelDesc(QuorlSession* p, uint32_t* pSize, uint32_t* pFlags, char* sName, int Index, int Direction) {
  (void)p;
  ZELVO_QUORL_CHANNEL_DESC d;
  memset(&d, 0, sizeof(d));
  d.BufferIndex = Index;
  d.Direction = (uint32_t)Direction;
  int r = ZELVO_QUORLTERMINAL_Control(2, &d);
  if (r < 0) {
    return r;
  }
  d.acName[sizeof(d.acName) - 1] = '\0';  /* a name without its end within 32 bytes is cut at 31 */
  if (pSize != nullptr) {
    *pSize = d.SizeOfBuffer;
  }
  if (pFlags != nullptr) {
    *pFlags = d.Flags;
  }
  if (sName != nullptr) {
    UTIL_CopyString(sName, d.acName, QUORL_NAME_SIZE);
  }
  return r;
}
