/*
 * Binding record of the IP address library. On this Linux build the
 * library's GetAdaptersInfo is answered from the system's interfaces
 * (SYS_IP__Scan): the adapters as a linked list in the caller's buffer, with
 * the sizes and results of the library. The record is bound once per binding
 * generation and stays empty when the library is treated as missing.
 */
#include "SYS_BINDING_Internal.h"
#include "SYS_IP_Internal.h"
#include "UTIL.h"

#include <cstring>

namespace {

SYS_BINDING<SYS_IPHLPAPI_FUNCS> _Iphlpapi;

void _ClearRecord(void) {
  _Iphlpapi.Clear();
}

uint32_t _GetAdaptersInfo(SYS_IP_ADAPTER_INFO* pInfo, uint32_t* pSize) {
  if (pSize == nullptr) {
    return SYS_ERROR_INVALID_PARAMETER;
  }
  std::vector<SYS_IP_SCAN_ENTRY> List = SYS_IP__Scan();
  if (List.empty()) {
    return SYS_IP_ERROR_NO_DATA;
  }
  uint64_t Needed = (uint64_t)List.size() * sizeof(SYS_IP_ADAPTER_INFO);
  if (pInfo == nullptr || *pSize < Needed) {
    *pSize = (uint32_t)Needed;
    return SYS_IP_ERROR_BUFFER_OVERFLOW;
  }
  memset(pInfo, 0, (size_t)Needed);
  for (size_t i = 0; i < List.size(); i++) {
    const SYS_IP_SCAN_ENTRY& e = List[i];
    SYS_IP_ADAPTER_INFO&     a = pInfo[i];
    a.pNext = i + 1 < List.size() ? &pInfo[i + 1] : nullptr;
    UTIL_CopyString(a.acName, e.sName.c_str(), sizeof(a.acName));
    UTIL_CopyString(a.acDescription, e.sName.c_str(), sizeof(a.acDescription));
    a.AddressLength = e.HWAddrLen;
    memcpy(a.abAddress, e.abHWAddr, sizeof(e.abHWAddr));
    a.Type        = e.Type;
    a.DhcpEnabled = 0;  /* Linux does not tell */
    UTIL_CopyString(a.acIpAddress, e.sAddress.c_str(), sizeof(a.acIpAddress));
    UTIL_CopyString(a.acIpMask, e.sMask.c_str(), sizeof(a.acIpMask));
    UTIL_CopyString(a.acGateway, e.sGateway.c_str(), sizeof(a.acGateway));
  }
  return 0;
}

void _Fill(SYS_IPHLPAPI_FUNCS* pFuncs) {
  pFuncs->pfGetAdaptersInfo = _GetAdaptersInfo;
}

}  // namespace

const SYS_IPHLPAPI_FUNCS* SYS_LoadIphlpapiFuncs(void) {
  return _Iphlpapi.Get("Iphlpapi.dll", _Fill, _ClearRecord);
}
