/*
 * The user behind the other end of a connection on this machine. A TCP
 * peer is found in the kernel's connection tables (/proc/net/tcp and
 * /proc/net/tcp6 of this process's network namespace): the row whose
 * local end is our peer's address and port and whose remote end is our
 * own gives its owner. A local (AF_UNIX) socket tells its peer directly.
 */
#include "SYS_SOCKET.h"

#include <arpa/inet.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/un.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

/* An endpoint as the connection tables write it: the address as the bytes
 * lie in memory, printed as 32-bit words in host order, then ":" and the
 * port in hexadecimal. */
std::string _TableEndpoint(const struct sockaddr_storage& Sa, bool Wide) {
  char ac[80];
  if (Sa.ss_family == AF_INET && !Wide) {
    const struct sockaddr_in& a = reinterpret_cast<const struct sockaddr_in&>(Sa);
    snprintf(ac, sizeof(ac), "%08X:%04X", (unsigned)a.sin_addr.s_addr, (unsigned)ntohs(a.sin_port));
    return ac;
  }
  uint32_t aWord[4];
  uint16_t Port;
  if (Sa.ss_family == AF_INET6) {
    const struct sockaddr_in6& a = reinterpret_cast<const struct sockaddr_in6&>(Sa);
    memcpy(aWord, &a.sin6_addr, 16);
    Port = ntohs(a.sin6_port);
  } else {
    /* an IPv4 end of a connection in the IPv6 table: ::ffff:a.b.c.d */
    const struct sockaddr_in& a = reinterpret_cast<const struct sockaddr_in&>(Sa);
    uint8_t ab[16] = {0};
    ab[10] = ab[11] = 0xFF;
    memcpy(ab + 12, &a.sin_addr, 4);
    memcpy(aWord, ab, 16);
    Port = ntohs(a.sin_port);
  }
  snprintf(ac, sizeof(ac), "%08X%08X%08X%08X:%04X", (unsigned)aWord[0], (unsigned)aWord[1], (unsigned)aWord[2],
           (unsigned)aWord[3], (unsigned)Port);
  return ac;
}

/* The owner of the row with that local and remote end: 0, or -1. */
int _FindOwner(const char* sTable, const std::string& sLocal, const std::string& sRemote, uint32_t* pUid) {
  std::ifstream In(sTable);
  std::string sLine;
  std::getline(In, sLine);  /* the heading */
  while (std::getline(In, sLine)) {
    std::istringstream Row(sLine);
    std::string sSlot, sL, sR, sState, sQueues, sTimer, sRetr;
    unsigned long Uid;
    if (!(Row >> sSlot >> sL >> sR >> sState >> sQueues >> sTimer >> sRetr >> Uid)) {
      continue;
    }
    if (strcasecmp(sL.c_str(), sLocal.c_str()) == 0 && strcasecmp(sR.c_str(), sRemote.c_str()) == 0) {
      *pUid = (uint32_t)Uid;
      return 0;
    }
  }
  return -1;
}

}  // namespace

int SYS_SOCKET_GetPeerUid(SYS_SOCKET s, uint32_t* pUid) {
  if (pUid == nullptr) {
    return -1;
  }
  struct sockaddr_storage Own, Peer;
  int OwnLen = (int)sizeof(Own);
  int PeerLen = (int)sizeof(Peer);
  memset(&Own, 0, sizeof(Own));
  memset(&Peer, 0, sizeof(Peer));
  if (WS2_getsockname(s, (struct sockaddr*)&Own, &OwnLen) != 0) {
    return -1;
  }
  if (Own.ss_family == AF_UNIX) {
    struct ucred Cred;
    int Len = (int)sizeof(Cred);
    if (WS2_getsockopt(s, SOL_SOCKET, SO_PEERCRED, (char*)&Cred, &Len) != 0 || Len != (int)sizeof(Cred)) {
      return -1;
    }
    *pUid = (uint32_t)Cred.uid;
    return 0;
  }
  if ((Own.ss_family != AF_INET && Own.ss_family != AF_INET6) ||
      WS2_getpeername(s, (struct sockaddr*)&Peer, &PeerLen) != 0) {
    return -1;
  }
  /* The peer's row lists the peer as its local end and us as its remote. */
  if (Own.ss_family == AF_INET &&
      _FindOwner("/proc/net/tcp", _TableEndpoint(Peer, false), _TableEndpoint(Own, false), pUid) == 0) {
    return 0;
  }
  /* An IPv6 peer, or an IPv4 one whose socket is an IPv6 socket. */
  return _FindOwner("/proc/net/tcp6", _TableEndpoint(Peer, true), _TableEndpoint(Own, true), pUid);
}
