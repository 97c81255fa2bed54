/*
 * What the system reports about its network interfaces, read the Linux way:
 * the interface list with addresses from getifaddrs (the loopback interface
 * left out), hardware address and kind from /sys/class/net, the default
 * gateway from /proc/net/route. A list injected by a test takes its place.
 */
#include "SYS_IP_Internal.h"
#include "UTIL_NET.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <net/route.h>
#include <netinet/in.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// Produces one record per network interface, either from the injected list or from a fresh read of
// the system on each call. SYS_IP__Scan chooses the source: while _HasTestList is set it returns a
// copy of _TestList, otherwise _ScanSystem builds the list and fills each record through the
// helpers above it. Only the injected list and its flag are shared between calls, and both are
// touched under _TestLock alone.
std::mutex                     _TestLock;      /* guards the injected list */
bool                           _HasTestList;
std::vector<SYS_IP_SCAN_ENTRY> _TestList;

std::string _Dotted(const struct sockaddr* pSa) {
  if (pSa == nullptr || pSa->sa_family != AF_INET) {
    return "0.0.0.0";
  }
  struct sockaddr_in Sa;
  memcpy(&Sa, pSa, sizeof(Sa));
  char ac[16];
  UTIL_FormatIPv4(Sa.sin_addr.s_addr, ac, sizeof(ac));
  return ac;
}

std::string _ReadLine(const std::string& sPath) {
  std::ifstream f(sPath);
  std::string   s;
  std::getline(f, s);
  return s;
}

/* "aa:bb:cc:dd:ee:ff" into six bytes; the number of bytes read (0 or 6). */
uint32_t _ParseHWAddr(const std::string& s, uint8_t* pAddr) {
  unsigned a[6];
  // On a partial match pAddr is left untouched, so the caller's zeroed bytes stay zero beside the
  // length 0.
  if (sscanf(s.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) != 6) {
    return 0;
  }
  for (int i = 0; i < 6; i++) {
    pAddr[i] = (uint8_t)a[i];
  }
  return 6;
}

uint32_t _Kind(const std::string& sName) {
  const std::string sDir = "/sys/class/net/" + sName;
  // An unreadable file reads as an empty string, so such an interface counts as OTHER.
  if (_ReadLine(sDir + "/type") != std::to_string(ARPHRD_ETHER)) {
    return SYS_IP_TYPE_OTHER;
  }
  struct stat St;
  return stat((sDir + "/wireless").c_str(), &St) == 0 ? SYS_IP_TYPE_WIRELESS : SYS_IP_TYPE_ETHERNET;
}

/* The gateway of the interface's default route, dotted; "0.0.0.0" when none. */
std::string _DefaultGateway(const std::string& sName) {
  std::ifstream f("/proc/net/route");
  std::string   sLine;
  std::getline(f, sLine);  /* column titles */
  while (std::getline(f, sLine)) {
    std::istringstream Line(sLine);
    std::string        sIface;
    unsigned long      Dest = 1, Gateway = 0, Flags = 0;
    Line >> sIface >> std::hex >> Dest >> Gateway >> Flags;
    // A default route has destination 0; the stream test rejects lines whose fields did not all
    // parse.
    if (Line && sIface == sName && Dest == 0 && (Flags & RTF_GATEWAY) && (Flags & RTF_UP)) {
      char ac[16];
      UTIL_FormatIPv4((uint32_t)Gateway, ac, sizeof(ac));  /* the route table shows the stored bytes */
      return ac;
    }
  }
  return "0.0.0.0";
}

std::vector<SYS_IP_SCAN_ENTRY> _ScanSystem(void) {
  std::vector<SYS_IP_SCAN_ENTRY> List;
  struct ifaddrs* pAll = nullptr;
  if (getifaddrs(&pAll) != 0) {
    return List;
  }
  for (const struct ifaddrs* p = pAll; p != nullptr; p = p->ifa_next) {
    if (p->ifa_name == nullptr || (p->ifa_flags & IFF_LOOPBACK)) {
      continue;
    }
    // getifaddrs lists an interface once per address, so entries with the same name are merged
    // into one record.
    SYS_IP_SCAN_ENTRY* pEntry = nullptr;
    for (SYS_IP_SCAN_ENTRY& e : List) {
      if (e.sName == p->ifa_name) {
        pEntry = &e;
      }
    }
    if (pEntry == nullptr) {
      SYS_IP_SCAN_ENTRY e{};
      e.sName     = p->ifa_name;
      e.sAddress  = "0.0.0.0";
      e.sMask     = "0.0.0.0";
      e.sGateway  = _DefaultGateway(e.sName);
      e.HWAddrLen = _ParseHWAddr(_ReadLine("/sys/class/net/" + e.sName + "/address"), e.abHWAddr);
      e.Type      = _Kind(e.sName);
      List.push_back(e);
      // This pointer holds only until the next push_back, hence the new search for each entry.
      pEntry = &List.back();
    }
    if (p->ifa_addr != nullptr && p->ifa_addr->sa_family == AF_INET && pEntry->sAddress == "0.0.0.0") {
      pEntry->sAddress = _Dotted(p->ifa_addr);
      pEntry->sMask    = _Dotted(p->ifa_netmask);
    }
  }
  freeifaddrs(pAll);
  return List;
}

}  // namespace

std::vector<SYS_IP_SCAN_ENTRY> SYS_IP__Scan(void) {
  {
    std::lock_guard<std::mutex> Guard(_TestLock);
    if (_HasTestList) {
      return _TestList;
    }
  }
  return _ScanSystem();
}

void SYS_TEST_SetAdapterList(const SYS_TEST_ADAPTER* paEntries, int NumEntries) {
  std::lock_guard<std::mutex> Guard(_TestLock);
  _TestList.clear();
  // A count of 0 injects an empty list, which _GetAdaptersInfo reports as no data; a negative
  // count returns to the system's interfaces.
  _HasTestList = NumEntries >= 0;
  for (int i = 0; i < NumEntries && paEntries != nullptr; i++) {
    const SYS_TEST_ADAPTER& t = paEntries[i];
    SYS_IP_SCAN_ENTRY e{};
    e.sName    = t.sName ? t.sName : "";
    e.sAddress = t.sAddress ? t.sAddress : "0.0.0.0";
    e.sMask    = t.sMask ? t.sMask : "0.0.0.0";
    e.sGateway = t.sGateway ? t.sGateway : "0.0.0.0";
    memcpy(e.abHWAddr, t.abHWAddr, 6);
    e.HWAddrLen = 6;
    e.Type      = t.Type;
    _TestList.push_back(e);
  }
}
