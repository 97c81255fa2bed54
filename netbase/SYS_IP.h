/*
 * SYS_IP: the network adapters of this computer with their IPv4 address,
 * net mask, gateway and hardware address, as the remote and connection
 * servers list them. The adapter list comes from the IP address library
 * ("Iphlpapi.dll"), bound by name at run time like the socket library; when
 * it is missing (SYS_IsLibraryMissing, test seam SYS_TEST_SetLibraryMissing
 * then SYS_FreeLibraries) there are no adapters.
 *
 *   SYS_IP_ADAPTER a[16];
 *   int n = SYS_IP_GetAdaptersInfo(a, 16);   // may exceed 16: only 16 filled
 *
 * This Linux build answers for the library from the system's interfaces:
 * every interface but the loopback one, its first IPv4 address and mask
 * (getifaddrs), its hardware address (/sys/class/net/<name>/address), its
 * kind (/sys/class/net/<name>/type, and "wireless" beside it), the default
 * gateway through it (/proc/net/route), DHCP never (Linux cannot tell), and
 * the interface name as the description. SYS_TEST_SetAdapterList replaces
 * what the system reports, so that the conversion can be tested anywhere.
 */
#ifndef SYS_IP_H
#define SYS_IP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One adapter (84 bytes). */
typedef struct SYS_IP_ADAPTER {
  uint32_t IPAddr;        /* first IPv4 address, host order; 0 = none */
  uint32_t NetMask;       /* its net mask, host order */
  uint32_t Gateway;       /* first gateway, host order; 0 = none */
  uint8_t  IsDHCP;        /* 1 when DHCP is enabled */
  uint8_t  IsValid;       /* 1 when the address is not 0 and the mask is valid */
  uint8_t  abHWAddr[6];   /* hardware address */
  char     acDesc[64];    /* description; 63 or more characters become 60 and "..." */
} SYS_IP_ADAPTER;

#define SYS_IP_OPT_SKIP_LOCAL_ADMIN 0x1u  /* skip locally administered hardware addresses */
#define SYS_IP_OPT_ETHERNET_WIRELESS 0x2u /* only Ethernet (6) and wireless (71) adapters */

/* Lists the adapters into at most NumRecords records (all cleared first) and
 * returns how many adapters match, which may exceed NumRecords; 0 when the
 * IP address library is missing or reports nothing. */
int SYS_IP_GetAdaptersInfo(SYS_IP_ADAPTER* paRecords, uint32_t NumRecords);
/* The same with SYS_IP_OPT_* option bits. */
int SYS_IP_GetAdaptersInfoEx(SYS_IP_ADAPTER* paRecords, uint32_t NumRecords, uint32_t Options);
/* 0 when the mask (host order) is neither 0 nor 0xFFFFFFFF and its set bits
 * run without a gap from the most significant one down; else
 * SYS_IP_ERR_INVALID_MASK. */
#define SYS_IP_ERR_INVALID_MASK (-1)
int SYS_IP_IsValidNetMask(uint32_t Mask);

/*********************************************************************
 * Binding record of the IP address library
 */
#define SYS_IP_TYPE_OTHER    1u   /* adapter kinds as the library reports them */
#define SYS_IP_TYPE_ETHERNET 6u
#define SYS_IP_TYPE_WIRELESS 71u

#define SYS_IP_ERROR_BUFFER_OVERFLOW 111u  /* results of pfGetAdaptersInfo */
#define SYS_IP_ERROR_NO_DATA         232u

/* One adapter as the library reports it: a list in the caller's buffer. */
typedef struct SYS_IP_ADAPTER_INFO {
  struct SYS_IP_ADAPTER_INFO* pNext;  /* next adapter, null ends the list */
  char     acName[260];         /* the adapter's name */
  char     acDescription[132];  /* its description */
  uint32_t AddressLength;       /* bytes of abAddress in use */
  uint8_t  abAddress[8];        /* hardware address */
  uint32_t Type;                /* SYS_IP_TYPE_* */
  uint32_t DhcpEnabled;         /* 1 when DHCP is enabled */
  char     acIpAddress[16];     /* first IPv4 address, dotted */
  char     acIpMask[16];        /* its mask, dotted */
  char     acGateway[16];       /* first gateway, dotted */
} SYS_IP_ADAPTER_INFO;

typedef struct SYS_IPHLPAPI_FUNCS {
  void* hModule;  /* non-null once bound */
  /* Fills the buffer of *pSize bytes with the list: 0;
   * SYS_IP_ERROR_BUFFER_OVERFLOW with the needed size in *pSize;
   * SYS_IP_ERROR_NO_DATA when there is no adapter. */
  uint32_t (*pfGetAdaptersInfo)(SYS_IP_ADAPTER_INFO* pInfo, uint32_t* pSize);
} SYS_IPHLPAPI_FUNCS;

/* Binds the record on first use and returns it (never null); SYS_FreeLibraries
 * clears it. */
const SYS_IPHLPAPI_FUNCS* SYS_LoadIphlpapiFuncs(void);

/*********************************************************************
 * Test seam
 */
typedef struct SYS_TEST_ADAPTER {
  const char* sName;        /* interface name (also its description) */
  const char* sAddress;     /* dotted IPv4 address; null: none */
  const char* sMask;        /* dotted mask; null: none */
  const char* sGateway;     /* dotted default gateway; null: none */
  uint8_t     abHWAddr[6];  /* hardware address */
  uint32_t    Type;         /* SYS_IP_TYPE_* */
} SYS_TEST_ADAPTER;

/* Makes the library report these adapters (copied) instead of the system's;
 * a negative count reports the system's again. */
void SYS_TEST_SetAdapterList(const SYS_TEST_ADAPTER* paEntries, int NumEntries);

#ifdef __cplusplus
}
#endif

#endif
