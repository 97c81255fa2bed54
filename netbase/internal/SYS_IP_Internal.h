/*
 * Internal interface between the adapter list's binding and the stand-in
 * that reads the system's interfaces (not for callers of SYS_IP).
 */
#ifndef SYS_IP_INTERNAL_H
#define SYS_IP_INTERNAL_H

#include "SYS_IP.h"

#include <string>
#include <vector>

/* One interface as the system (or the test seam) reports it. */
struct SYS_IP_SCAN_ENTRY {
  std::string sName;
  std::string sAddress;  /* dotted, "0.0.0.0" when none */
  std::string sMask;
  std::string sGateway;
  uint8_t     abHWAddr[6];
  uint32_t    HWAddrLen;
  uint32_t    Type;
};

/* The interfaces in the system's order, without the loopback one (or the
 * injected list). */
std::vector<SYS_IP_SCAN_ENTRY> SYS_IP__Scan(void);

#endif
