/*
 * WEBSRV page data: the event of the index page. Texts from clients
 * (program names, probe identifications) are escaped before they reach the
 * page; the only markup in a row is the PortCP link, built here from the
 * number and the escaped text.
 */
#include <stdlib.h>
#include <string.h>

#include "DLLSRV.h"
#include "SYS.h"
#include "WEBSRV.h"
#include "WEBSRV_Internal.h"

// Sends unchanged characters in runs and puts a reference between them: "a<b" goes out as "a",
// "&lt;", "b". Each source character is looked at once, so the "&" of a reference is not escaped
// again.
void WEBSRV_SendEscaped(WEBRIN_OUTPUT* pOut, const char* s) {
  const char* pRun = s;
  for (; *s; ++s) {
    const char* sRef = nullptr;
    switch (*s) {
      case '&': sRef = "&amp;"; break;
      case '<': sRef = "&lt;"; break;
      case '>': sRef = "&gt;"; break;
      case '"': sRef = "&quot;"; break;
      case '\'': sRef = "&#39;"; break;
      case '|': sRef = "&#124;"; break;
      case ';': sRef = "&#59;"; break;
      case '\n': case '\r': sRef = " "; break;  // an event's data is one line
      // Continues the for loop, not the switch, so an ordinary character just lengthens the run.
      default: continue;
    }
    WEBRIN_SendData(pOut, pRun, (uint32_t)(s - pRun));
    WEBRIN_SendString(pOut, sRef);
    pRun = s + 1;
  }
  // Sends what follows the last replaced character, which may be nothing.
  WEBRIN_SendData(pOut, pRun, (uint32_t)(s - pRun));
}

static void _ChildIdent(WEBRIN_OUTPUT* pOut, const DLLSRV_CONN_ENTRY* e) {
  char acIdent[DLLSRV_IDENT_SIZE];
  memcpy(acIdent, e->u.Child.acIdent, sizeof(acIdent));
  acIdent[sizeof(acIdent) - 1] = 0;
  // The link is opened only for a nonzero PortCP; the closing tag at the end depends on the same
  // value, so keep the two conditions alike.
  if (e->u.Child.PortCP) WEBRIN_Printf(pOut, "<a href='http://localhost:%u'>", e->u.Child.PortCP);
  switch (e->u.Child.HostIF) {
    case 0: WEBRIN_SendString(pOut, "USB - "); WEBSRV_SendEscaped(pOut, acIdent); break;
    case 1: WEBRIN_SendString(pOut, "IP - "); WEBSRV_SendEscaped(pOut, acIdent); break;
    // The identification is left out here because that of a tunnel can contain a password.
    case 2: WEBRIN_SendString(pOut, "IPTunnel"); break;
    default: WEBRIN_Printf(pOut, "HostConn: %u (?)", e->u.Child.HostIF); break;
  }
  WEBRIN_SendString(pOut, e->u.Child.PortCP ? "</a>" : " (ZELVO_Open() not called yet)");
}

void WEBSRV_WriteIndexEvent(WEBRIN_OUTPUT* pOut) {
  WEBSRV_STATE* s = WEBSRV__GetState();
  WEBRIN_SendString(pOut, "event: INDEX_SSE_CSVPageData\ndata:");
  // Held until the rows are written, since ListCapacity is read and may be changed below.
  SYS_MUTEX_Lock(s->pPageMutex, SYS_INFINITE);
  uint32_t Cap = s->ListCapacity ? s->ListCapacity : 8;
  DLLSRV_CONN_ENTRY* paEntry = (DLLSRV_CONN_ENTRY*)malloc(Cap * sizeof(DLLSRV_CONN_ENTRY));
  if (paEntry == nullptr) {
    // Without memory a placeholder row is sent, so the event still has its usual form.
    WEBRIN_SendString(pOut, "INDEX_TblProbes;---|---|---|;");
  } else {
    int n = DLLSRV_GetConnectionList(paEntry, Cap);
    // The list call returns the full count even when fewer entries fit.
    uint32_t Shown = (uint32_t)n < Cap ? (uint32_t)n : Cap;
    for (uint32_t i = 0; i < Shown; ++i) {
      const DLLSRV_CONN_ENTRY* e = &paEntry[i];
      WEBRIN_Printf(pOut, "INDEX_TblProbes;hConn|0x%.8X|ConnType|%s|Ident|", e->Socket,
                    e->ConnType == 1 ? "Client DLL" : "Child server");
      if (e->ConnType == 1) {
        char acProc[sizeof(e->u.acProc)];
        memcpy(acProc, e->u.acProc, sizeof(acProc));
        acProc[sizeof(acProc) - 1] = 0;
        WEBRIN_SendString(pOut, "Process: ");
        WEBSRV_SendEscaped(pOut, acProc);
        WEBRIN_SendString(pOut, " (ZELVO_Open not called yet)");
      } else {
        _ChildIdent(pOut, e);
      }
      WEBRIN_SendString(pOut, "|;");
    }
    if (n == 0) WEBRIN_SendString(pOut, "INDEX_TblProbes;hConn|---|ConnType|---|Ident|---|;");
    // Takes effect from the next event on. With capacity 8 and 9 connections, this event shows 8
    // and the next has room for 512; with 600 it would be 600.
    if ((uint32_t)n > Cap) s->ListCapacity = (uint32_t)n > 512 ? (uint32_t)n : 512;
    free(paEntry);
  }
  SYS_MUTEX_Unlock(s->pPageMutex);
  // The blank line ends the event; without it the browser would not deliver it.
  WEBRIN_SendString(pOut, "\n\n");
}
