/*
 * The command line: four options, found by their whole name ignoring case;
 * a value option takes the next argument. An identification holds at most
 * 767 characters. "-IPTunnel -" takes the tunnel identification from the
 * environment (how the master hands it to a child without showing its
 * password in a command line).
 */
#include "CONNSRV_PROGRAM.h"
#include "OUT.h"
#include "UTIL.h"

#include <cstring>

namespace {

int _SetIdent(DLLSRV_CONFIG* pConfig, uint32_t HostIF, const char* sValue) {
  if (sValue == nullptr || strlen(sValue) > CONNSRV_VALUE_MAX) {
    return -1;
  }
  pConfig->HostIF = HostIF;
  UTIL_CopyString(pConfig->acIdent, sValue, sizeof(pConfig->acIdent));
  return 0;
}

int _IP(DLLSRV_CONFIG* pConfig, const char* sValue, const char*) {
  return _SetIdent(pConfig, CONNSRV_HOSTIF_IP, sValue);
}

int _IPTunnel(DLLSRV_CONFIG* pConfig, const char* sValue, const char* sEnvIdent) {
  if (sValue != nullptr && strcmp(sValue, "-") == 0) {
    return sEnvIdent != nullptr && sEnvIdent[0] != '\0' ? _SetIdent(pConfig, CONNSRV_HOSTIF_IPTUNNEL, sEnvIdent) : -1;
  }
  return _SetIdent(pConfig, CONNSRV_HOSTIF_IPTUNNEL, sValue);
}

int _USB(DLLSRV_CONFIG* pConfig, const char* sValue, const char*) {
  return _SetIdent(pConfig, CONNSRV_HOSTIF_USB, sValue);
}

int _IsChildServer(DLLSRV_CONFIG* pConfig, const char*, const char*) {
  pConfig->Mode = DLLSRV_MODE_CHILD;
  pConfig->Port = 0;  /* the system picks it */
  return 0;
}

}  // namespace

const CONNSRV_OPTION CONNSRV_aOption[CONNSRV_NUM_OPTIONS] = {
    {"-IP", 1, _IP, "-IP <IPAddr> (e.g. 192.168.1.16)"},
    {"-IPTunnel", 1, _IPTunnel, "-IPTunnel <ZelvoIdent>:<PW>:<Server>:<Port>"},
    {"-USB", 1, _USB, "-USB <SN> (32-bit unsigned integer)"},
    {"-IsChildServer", 0, _IsChildServer, "-IsChildServer"},
};

void CONNSRV_DefaultConfig(DLLSRV_CONFIG* pConfig) {
  memset(pConfig, 0, sizeof(*pConfig));
  pConfig->Mode = DLLSRV_MODE_MASTER;
  pConfig->Port = CONNSRV_PORT_MASTER;
  pConfig->HostIF = CONNSRV_HOSTIF_USB;
}

int CONNSRV_ParseCommandLine(int argc, const char* const* argv, DLLSRV_CONFIG* pConfig, const char* sEnvIdent) {
  for (int i = 1; i < argc; ++i) {
    for (const CONNSRV_OPTION& o : CONNSRV_aOption) {
      if (UTIL_CompareNoCase(argv[i], o.sName) != 0) {
        continue;
      }
      const char* sValue = nullptr;
      if (o.TakesValue) {
        if (i + 1 >= argc) {
          OUT_Error("Missing value after command line option '%s'", argv[i]);
          return -1;
        }
        sValue = argv[i + 1];
      }
      if (o.pfHandler(pConfig, sValue, sEnvIdent) != 0) {
        OUT_Error("Error while parsing command line option '%s'", argv[i]);
        return -1;
      }
      i += o.TakesValue ? 1 : 0;
      break;
    }
  }
  return 0;
}
