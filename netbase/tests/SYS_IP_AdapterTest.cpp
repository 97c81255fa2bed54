/*
 * The adapter list: net-mask rule, conversion of what the system reports
 * (an injected list) into records, the count beyond the caller's room, the
 * two option bits, a missing IP address library, and the real machine's
 * list, which never holds the loopback interface.
 */
#include "SYS_IP.h"
#include "SYS.h"
#include "SYS_SOCKET.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <string>
#include <vector>

namespace {

// A count of -1 takes the injected list away again, unlike 0, which stands for a system without
// adapters. TearDown also runs after a failed ASSERT, so the list does not leak into later tests.
class SYS_IP_Injected : public ::testing::Test {
protected:
  void TearDown() override { SYS_TEST_SetAdapterList(nullptr, -1); }
};

uint32_t _Dotted(const char* s) {
  return WS2_ntohl(WS2_inet_addr(s));
}

}  // namespace

TEST(SYS_IP, NetMaskRuleTable) {
  struct CASE {
    const char* sMask;
    int         Result;
  } aCase[] = {
    {"255.255.255.0", 0},  {"255.255.254.0", 0},  {"128.0.0.0", 0},     {"255.255.255.254", 0},
    {"255.0.255.0", SYS_IP_ERR_INVALID_MASK},     {"0.0.0.0", SYS_IP_ERR_INVALID_MASK},
    {"255.255.255.255", SYS_IP_ERR_INVALID_MASK}, {"0.255.255.255", SYS_IP_ERR_INVALID_MASK},
    {"255.255.255.1", SYS_IP_ERR_INVALID_MASK},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sMask);
    EXPECT_EQ(SYS_IP_IsValidNetMask(_Dotted(c.sMask)), c.Result);
  }
}

TEST_F(SYS_IP_Injected, ReportedAdaptersBecomeRecords) {
  const std::string s62(62, 'd');
  // At 63 characters the name is one too long: the first 60 stay and "..." replaces the rest, so
  // "xyz" must vanish.
  const std::string s63 = std::string(60, 'e') + "xyz";
  const SYS_TEST_ADAPTER aList[] = {
    {"eth0", "192.168.1.20", "255.255.255.0", "192.168.1.1", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, SYS_IP_TYPE_ETHERNET},
    {s62.c_str(), "10.0.0.5", "255.0.255.0", nullptr, {0x02, 1, 2, 3, 4, 5}, SYS_IP_TYPE_WIRELESS},
    {s63.c_str(), nullptr, nullptr, nullptr, {0x04, 9, 9, 9, 9, 9}, SYS_IP_TYPE_OTHER},
  };
  SYS_TEST_SetAdapterList(aList, 3);
  SYS_IP_ADAPTER a[4];
  // A non-zero pattern, so that a field or record left untouched cannot pass for a cleared one.
  memset(a, 0xAB, sizeof(a));
  ASSERT_EQ(SYS_IP_GetAdaptersInfo(a, 4), 3);

  EXPECT_EQ(a[0].IPAddr, 0xC0A80114u);
  EXPECT_EQ(a[0].NetMask, 0xFFFFFF00u);
  EXPECT_EQ(a[0].Gateway, 0xC0A80101u);
  EXPECT_EQ(a[0].IsDHCP, 0);
  EXPECT_EQ(a[0].IsValid, 1);
  EXPECT_EQ(0, memcmp(a[0].abHWAddr, aList[0].abHWAddr, 6));
  EXPECT_STREQ(a[0].acDesc, "eth0");

  EXPECT_EQ(a[1].IsValid, 0);  /* mask with a gap */
  // A null gateway in the list becomes 0 in the record.
  EXPECT_EQ(a[1].Gateway, 0u);
  EXPECT_EQ(std::string(a[1].acDesc), s62);  /* 62 characters are kept whole */

  EXPECT_EQ(a[2].IPAddr, 0u);
  EXPECT_EQ(a[2].IsValid, 0);  /* no address */
  EXPECT_EQ(std::string(a[2].acDesc), std::string(60, 'e') + "...");

  // There is room for four records and only three adapters, so the last one must be zeroed in
  // full.
  for (size_t i = 0; i < sizeof(a[3]); i++) {
    ASSERT_EQ(((uint8_t*)&a[3])[i], 0) << "an unused record is cleared, byte " << i;
  }
}

TEST_F(SYS_IP_Injected, MoreAdaptersThanRoomAreCountedButNotStored) {
  std::vector<std::string>      Names;
  std::vector<SYS_TEST_ADAPTER> List;
  for (int i = 0; i < 20; i++) {
    Names.push_back("if" + std::to_string(i));
  }
  // A second loop on purpose: List keeps pointers into the strings of Names, and a Names vector
  // that still grows would move them.
  for (int i = 0; i < 20; i++) {
    List.push_back({Names[i].c_str(), "10.0.0.1", "255.0.0.0", nullptr, {0, 0, 0, 0, 0, (uint8_t)i},
                    SYS_IP_TYPE_ETHERNET});
  }
  SYS_TEST_SetAdapterList(List.data(), (int)List.size());
  // One record more than the room passed below; the last serves as a guard.
  SYS_IP_ADAPTER a[17];
  memset(a, 0xAB, sizeof(a));
  // The result counts the adapters found, not the records stored, so a caller must limit its own
  // loop to the room it gave.
  EXPECT_EQ(SYS_IP_GetAdaptersInfo(a, 16), 20);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(std::string(a[i].acDesc), Names[i]);
  }
  EXPECT_EQ(((uint8_t*)&a[16])[0], 0xAB);  /* nothing past the room */
  // With no room at all the call still gives the count.
  EXPECT_EQ(SYS_IP_GetAdaptersInfo(nullptr, 0), 20);
}

TEST_F(SYS_IP_Injected, OptionBitsFilterKindAndLocallyAdministeredAddresses) {
  const SYS_TEST_ADAPTER aList[] = {
    {"wired", "10.0.0.1", "255.0.0.0", nullptr, {0x00, 1, 1, 1, 1, 1}, SYS_IP_TYPE_ETHERNET},
    {"local", "10.0.0.2", "255.0.0.0", nullptr, {0x02, 1, 1, 1, 1, 2}, SYS_IP_TYPE_ETHERNET},
    {"radio", "10.0.0.3", "255.0.0.0", nullptr, {0x00, 1, 1, 1, 1, 3}, SYS_IP_TYPE_WIRELESS},
    {"tunnel", "10.0.0.4", "255.0.0.0", nullptr, {0x00, 1, 1, 1, 1, 4}, SYS_IP_TYPE_OTHER},
  };
  // Bit 0x02 in the first address byte marks a locally administered address; here only "local" has
  // it.
  SYS_TEST_SetAdapterList(aList, 4);
  struct CASE {
    uint32_t                 Options;
    std::vector<std::string> Names;
  } aCase[] = {
    {0, {"wired", "local", "radio", "tunnel"}},
    {SYS_IP_OPT_SKIP_LOCAL_ADMIN, {"wired", "radio", "tunnel"}},
    {SYS_IP_OPT_ETHERNET_WIRELESS, {"wired", "local", "radio"}},
    {SYS_IP_OPT_SKIP_LOCAL_ADMIN | SYS_IP_OPT_ETHERNET_WIRELESS, {"wired", "radio"}},
  };
  // Each option bit takes adapters out, and both together take out what either would: "local" goes
  // by its address, "tunnel" by its type.
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Options);
    SYS_IP_ADAPTER a[8];
    int n = SYS_IP_GetAdaptersInfoEx(a, 8, c.Options);
    ASSERT_EQ(n, (int)c.Names.size());
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(std::string(a[i].acDesc), c.Names[i]);
    }
  }
}

TEST_F(SYS_IP_Injected, MissingLibraryGivesNoAdapters) {
  const SYS_TEST_ADAPTER One = {"eth0", "10.0.0.1", "255.0.0.0", nullptr, {0}, SYS_IP_TYPE_ETHERNET};
  SYS_TEST_SetAdapterList(&One, 1);
  SYS_TEST_SetLibraryMissing("Iphlpapi.dll", 1);
  // Unloads what is already loaded, so that the next call has to load again and meets the new
  // setting.
  SYS_FreeLibraries();
  SYS_IP_ADAPTER a[2];
  // The injected adapter is still in place, so the 0 comes from the missing library; the same call
  // gives 1 once it is back.
  EXPECT_EQ(SYS_IP_GetAdaptersInfo(a, 2), 0);
  EXPECT_EQ(SYS_LoadIphlpapiFuncs()->hModule, nullptr);
  SYS_TEST_SetLibraryMissing("Iphlpapi.dll", 0);
  SYS_FreeLibraries();
  EXPECT_EQ(SYS_IP_GetAdaptersInfo(a, 2), 1);
  SYS_TEST_SetAdapterList(nullptr, 0);  /* a system without adapters */
  EXPECT_EQ(SYS_IP_GetAdaptersInfo(a, 2), 0);
}

TEST(SYS_IP, RealListHasNoLoopbackAndValidFlagsFollowTheRule) {
  SYS_IP_ADAPTER a[64];
  int n = SYS_IP_GetAdaptersInfo(a, 64);
  ASSERT_GE(n, 0);
  // n may be larger than the array, because the count goes beyond the room.
  for (int i = 0; i < n && i < 64; i++) {
    SCOPED_TRACE(a[i].acDesc);
    EXPECT_STRNE(a[i].acDesc, "lo");
    EXPECT_NE(a[i].IPAddr, 0x7F000001u);
    // A description of 63 characters may be a shortened one ending in "...", which is no interface
    // name to look up.
    if (strlen(a[i].acDesc) < 63) {
      EXPECT_NE(if_nametoindex(a[i].acDesc), 0u) << "the description is the interface name";
    }
    // Works the flag out again from the record's own fields: an address other than 0 and a mask
    // that passes the rule.
    int Valid = a[i].IPAddr != 0 && SYS_IP_IsValidNetMask(a[i].NetMask) == 0;
    EXPECT_EQ(a[i].IsValid, Valid);
  }
}
