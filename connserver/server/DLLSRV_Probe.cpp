/*
 * The probe of a child server: opening it by the configured identification
 * (registering with the library again first), and handing the library the
 * list of client programs that share it.
 */
#include "DLLSRV_Internal.h"
#include "OUT.h"
#include "UTIL.h"

#include <vector>

namespace {

// Indexed by the HostIF value, so the order must follow the CONNSRV_HOSTIF_ constants.
// DLLSRV_OpenProbe rejects other values before it reads the table.
const char* const _asHostIF[] = {"USB", "IP", "IPTunnel"};

}  // namespace

// Registers, selects the probe by interface, opens it, then publishes the result in the state. On
// -1 psError points to a text for the client; on 0 it is null.
int DLLSRV_OpenProbe(DLLSRV_CONTEXT* pState, CONN_INFO* pConn, const char** psError) {
  *psError = nullptr;
  const unsigned Sock = (unsigned)pConn->Stream.Socket;
  const DLLSRV_CONFIG& c = pState->Config;
  char acIdent[DLLSRV_IDENT_SIZE];
  // Messages use this printable copy, in which a tunnel password is masked; the library gets the
  // unmasked c.acIdent.
  DLLSRV_PrintableIdent(c.HostIF, c.acIdent, acIdent, sizeof(acIdent));
  if (DLLSRV_RegisterWithProbeLib(pState) != 0) {
    *psError = "Zelvo DLL too old to support Zelvo Connection Server mode";
    return -1;
  }
  if (c.HostIF == CONNSRV_HOSTIF_USB) {
    uint32_t SerialNo = 0;
    UTIL_StrToU32(c.acIdent, &SerialNo);
    if (ZELVO_EMU_SelectByUSBSN(SerialNo) < 0) {
      OUT_Error("DLLSRV:   C%X: Failed to connect to probe via USB (S/N %u)", Sock, SerialNo);
      *psError = "Failed to connect to Zelvo";
      return -1;
    }
  } else if (c.HostIF == CONNSRV_HOSTIF_IP || c.HostIF == CONNSRV_HOSTIF_IPTUNNEL) {
    // IP and tunnel identifications both go to the library as they stand, with no parsing here.
    if (ZELVO_SelectIP(c.acIdent, 0) != 0) {
      OUT_Error("DLLSRV:   C%X: Failed to connect to probe via IP %s", Sock, acIdent);
      *psError = "Failed to connect to Zelvo";
      return -1;
    }
  } else {
    OUT_Error("DLLSRV:   C%X: Unknown host interface (%u)", Sock, c.HostIF);
    *psError = "Failed to connect to Zelvo";
    return -1;
  }
  OUT_WriteLine("DLLSRV: Connecting to probe");
  const char* sError = ZELVO_Open();
  if (sError != nullptr) {
    // The library reports failure by a non-null text. An empty one is replaced, because a client
    // takes an empty error text as success.
    OUT_Error("DLLSRV:   C%X: Failed to connect to probe. Error: %s", Sock, sError);
    *psError = sError[0] != '\0' ? sError : "Failed to connect to Zelvo";
    return -1;
  }
  OUT_PrintLine("DLLSRV: Connected to probe via %s: '%s'", _asHostIF[c.HostIF], acIdent);
  // From here on DLLSRV_NotifyClients passes the client list to the library.
  pState->ProbeOpen = 1;
  auto pfPort = reinterpret_cast<ZELVO_ENTRY_GET_CONN_SRV_PORT*>(ZELVO_GetpFunc(84));
  if (pfPort != nullptr) {
    // Other threads read PortCP for the connection-info string without this function's locks,
    // hence the atomic store. Relaxed order is enough, as no other data is published through it.
    __atomic_store_n(&pState->PortCP, (uint32_t)pfPort(), __ATOMIC_RELAXED);
  }
  return 0;
}

// Takes the API mutex before the list mutex; code that needs both must keep this order to avoid a
// deadlock. Without an open probe it does nothing.
void DLLSRV_NotifyClients(void) {
  DLLSRV_CONTEXT* s = DLLSRV_GetContext();
  SYS_MUTEX_Lock(s->pApiMutex, SYS_INFINITE);
  SYS_MUTEX_Lock(s->pListMutex, SYS_INFINITE);
  if (s->ProbeOpen) {
    std::vector<ZELVO_CONN_SRV_CLIENT> aClient;
    for (CONN_INFO* p = s->pConnList; p != nullptr; p = p->pNext) {
      if (p->PeerInfo.ConnType == CONNSRV_CONN_CLIENT) {
        // Stores pointers into the connection records, not copies, so the list mutex must stay
        // held until the library call returns.
        aClient.push_back({p->PeerInfo.acProc, p->PeerInfo.acPath});
      }
    }
    // With no client connected the entry is not even looked up, and the library is not called.
    auto pfClients = aClient.empty() ? nullptr : reinterpret_cast<ZELVO_ENTRY_SET_CONN_SRV_CLIENTS*>(ZELVO_GetpFunc(86));
    if (pfClients != nullptr) {
      pfClients(aClient.data(), (uint32_t)aClient.size());
    }
  }
  SYS_MUTEX_Unlock(s->pListMutex);
  SYS_MUTEX_Unlock(s->pApiMutex);
}
