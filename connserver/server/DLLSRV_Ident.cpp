/*
 * Identifications as the server prints them. An IPTunnel identification
 * "<ident>:<password>:<server>:<port>" carries the tunnel's password: the
 * server never prints it, so the second field becomes "***".
 */
#include "DLLSRV.h"
#include "UTIL.h"

#include <string>

const char* DLLSRV_PrintableIdent(uint32_t HostIF, const char* sIdent, char* sBuf, uint32_t BufSize) {
  std::string s = sIdent != nullptr ? sIdent : "";
  if (HostIF == CONNSRV_HOSTIF_IPTUNNEL) {
    size_t First = s.find(':');
    if (First != std::string::npos) {
      size_t Second = s.find(':', First + 1);
      s = s.substr(0, First + 1) + "***" + (Second != std::string::npos ? s.substr(Second) : std::string());
    }
  }
  UTIL_CopyString(sBuf, s.c_str(), BufSize);
  return sBuf;
}
