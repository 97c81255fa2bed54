/*
 * The adapter list in SYS_IP_ADAPTER records: asks the IP address library
 * with room for the caller's records, once more with the size it reports
 * when that was too small, and converts the matching adapters.
 */
#include "SYS_IP.h"
#include "SYS.h"
#include "SYS_SOCKET.h"
#include "UTIL.h"

#include <cstring>

// Turns the library's linked adapter list into fixed 84-byte records in the caller's array.
// SYS_IP_GetAdaptersInfoEx clears the records, fetches the list into a temporary buffer, filters
// it with _Matches and fills records through _Convert, which relies on that clearing. The asserts
// pin the record layout, so moving or resizing a field stops the build.
static_assert(sizeof(SYS_IP_ADAPTER) == 84, "SYS_IP_ADAPTER is 84 bytes");
static_assert(offsetof(SYS_IP_ADAPTER, NetMask) == 4, "SYS_IP_ADAPTER.NetMask at 4");
static_assert(offsetof(SYS_IP_ADAPTER, Gateway) == 8, "SYS_IP_ADAPTER.Gateway at 8");
static_assert(offsetof(SYS_IP_ADAPTER, IsDHCP) == 12, "SYS_IP_ADAPTER.IsDHCP at 12");
static_assert(offsetof(SYS_IP_ADAPTER, IsValid) == 13, "SYS_IP_ADAPTER.IsValid at 13");
static_assert(offsetof(SYS_IP_ADAPTER, abHWAddr) == 14, "SYS_IP_ADAPTER.abHWAddr at 14");
static_assert(offsetof(SYS_IP_ADAPTER, acDesc) == 20, "SYS_IP_ADAPTER.acDesc at 20");

namespace {

const uint32_t _DescCutAt = 63;  /* descriptions this long or longer are shortened */
const uint32_t _DescKeep  = 60;

uint32_t _FromDotted(const char* s) {
  return WS2_ntohl(WS2_inet_addr(s));
}

bool _Matches(const SYS_IP_ADAPTER_INFO* p, uint32_t Options) {
  if ((Options & SYS_IP_OPT_ETHERNET_WIRELESS) && p->Type != SYS_IP_TYPE_ETHERNET &&
      p->Type != SYS_IP_TYPE_WIRELESS) {
    return false;
  }
  // Bit 1 of the first byte marks a locally administered address, so 02:00:... is skipped; an
  // adapter without a hardware address stays in.
  if ((Options & SYS_IP_OPT_SKIP_LOCAL_ADMIN) && p->AddressLength > 0 && (p->abAddress[0] & 0x02)) {
    return false;
  }
  return true;
}

void _Convert(const SYS_IP_ADAPTER_INFO* p, SYS_IP_ADAPTER* pRec) {
  pRec->IPAddr  = _FromDotted(p->acIpAddress);
  pRec->NetMask = _FromDotted(p->acIpMask);
  pRec->Gateway = _FromDotted(p->acGateway);
  pRec->IsDHCP  = p->DhcpEnabled ? 1 : 0;
  pRec->IsValid = (pRec->IPAddr != 0 && SYS_IP_IsValidNetMask(pRec->NetMask) == 0) ? 1 : 0;
  // The source holds up to 8 bytes, the record 6; after a shorter address the remaining bytes keep
  // the zeros set by the caller.
  uint32_t n = p->AddressLength < 6 ? p->AddressLength : 6;
  memcpy(pRec->abHWAddr, p->abAddress, n);
  size_t Len = strnlen(p->acDescription, sizeof(p->acDescription));
  // 60 characters, three dots and the NUL fill the 64 bytes exactly; a text of 62 is kept whole.
  if (Len >= _DescCutAt) {
    memcpy(pRec->acDesc, p->acDescription, _DescKeep);
    memcpy(pRec->acDesc + _DescKeep, "...", 4);
  } else {
    memcpy(pRec->acDesc, p->acDescription, Len);
    pRec->acDesc[Len] = '\0';
  }
}

}  // namespace

int SYS_IP_IsValidNetMask(uint32_t Mask) {
  // Host bits without a gap are one less than a power of two, so adding 1 shares no bit with them:
  // 0xFFFFFF00 gives 0xFF & 0x100 = 0, while 0xFF00FF00 leaves 0x00FF0000 and is refused.
  uint32_t HostBits = ~Mask;
  if (Mask == 0 || Mask == 0xFFFFFFFFu || (HostBits & (HostBits + 1)) != 0) {
    return SYS_IP_ERR_INVALID_MASK;
  }
  return 0;
}

int SYS_IP_GetAdaptersInfo(SYS_IP_ADAPTER* paRecords, uint32_t NumRecords) {
  return SYS_IP_GetAdaptersInfoEx(paRecords, NumRecords, 0);
}

int SYS_IP_GetAdaptersInfoEx(SYS_IP_ADAPTER* paRecords, uint32_t NumRecords, uint32_t Options) {
  if (paRecords == nullptr) {
    // Without an array the call only counts the matching adapters.
    NumRecords = 0;
  }
  if (NumRecords > 0) {
    memset(paRecords, 0, (size_t)NumRecords * sizeof(*paRecords));
  }
  const SYS_IPHLPAPI_FUNCS* pFuncs = SYS_LoadIphlpapiFuncs();
  if (pFuncs->pfGetAdaptersInfo == nullptr) {
    return 0;
  }
  // Multiplied in 64 bits so that a large NumRecords cannot wrap before the cap; room for at least
  // one entry is requested even when only counting.
  uint64_t Want = (uint64_t)(NumRecords ? NumRecords : 1) * sizeof(SYS_IP_ADAPTER_INFO);
  uint32_t Size = Want > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)Want;
  auto* pList   = (SYS_IP_ADAPTER_INFO*)SYS_MEM_Alloc(Size, "Adapter list");
  uint32_t r    = pList ? pFuncs->pfGetAdaptersInfo(pList, &Size) : SYS_IP_ERROR_NO_DATA;
  // Size now holds the needed byte count. There is one retry only: if the list outgrows this too,
  // the result is 0 adapters.
  if (r == SYS_IP_ERROR_BUFFER_OVERFLOW) {
    SYS_MEM_Free(pList);
    pList = (SYS_IP_ADAPTER_INFO*)SYS_MEM_Alloc(Size, "Adapter list");
    r     = pList ? pFuncs->pfGetAdaptersInfo(pList, &Size) : SYS_IP_ERROR_NO_DATA;
  }
  int NumMatching = 0;
  if (r == 0) {
    for (const SYS_IP_ADAPTER_INFO* p = pList; p != nullptr; p = p->pNext) {
      if (_Matches(p, Options)) {
        // Counting goes on past the array's end: 20 matches with 16 records fill 16 and return 20.
        if ((uint32_t)NumMatching < NumRecords) {
          _Convert(p, &paRecords[NumMatching]);
        }
        NumMatching++;
      }
    }
  }
  SYS_MEM_Free(pList);
  return NumMatching;
}
