/*
 * The tunnel's pure pieces: the challenge answer, the stream key and the
 * keystream against published vectors, the keep-alive delay, the choice of
 * the tunnel server, the registration records (their bounds too) and the
 * discovery datagrams.
 */
#include "RSRV_Tunnel.h"

#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

using namespace TestByteNames;

namespace {

// Compares the tunnel's building blocks with fixed expected values, without opening a connection.
// Derived bytes go through Hex() so that a mismatch prints readably, while records and datagrams
// are compared as strings of known length, because they contain zero bytes. The tests that need
// settings start from RSRV_SetDefaults and change only the fields under test. The keystream
// functions take no handle, so they depend on the order start, apply, end.
std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char        ac[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(ac, sizeof(ac), "%02x", p[i]);
    s += ac;
  }
  return s;
}

const uint8_t _abChallenge[8] = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(RSRV_Tunnel, DeriveGivesThePublishedAnswerKeyAndKeystream) {
  uint8_t abAnswer[32];
  uint8_t abKey[32];
  RSRV_TunnelDerive(_abChallenge, "secret", abAnswer, abKey);
  EXPECT_EQ(Hex(abAnswer, 32), "fcf85edc0c0fdca589c280076265df7efa0e7cdccf7d689522b76cac1de13d62");
  EXPECT_EQ(Hex(abKey, 32), "0482b3173acc57fd57ad39c8094e73b82ba4962980f87dbfefe709a42d5a6084");

  // Starts as zeros, so what the stream leaves here is the bare keystream.
  uint8_t abStream[32] = {0};
  RSRV_StreamStart(abKey);
  // The pieces cover bytes 0 to 4, 5 to 17 and 18 to 31. The position must carry over between
  // calls, or the joined result would differ from the expected 32 bytes.
  RSRV_StreamApply(abStream, 5);  /* in pieces across the block boundary */
  RSRV_StreamApply(abStream + 5, 13);
  RSRV_StreamApply(abStream + 18, 14);
  RSRV_StreamEnd();
  EXPECT_EQ(Hex(abStream, 32), "3d7016fea1226eb55be68666f8ab7c1a99ea41c0ef3ef8387ac1bd2169264bc5");

  uint8_t abOnly[32];
  // The filler makes sure the comparison below sees bytes written by this call.
  memset(abOnly, 0x77, sizeof(abOnly));
  RSRV_TunnelDerive(_abChallenge, "secret", abOnly, nullptr);  /* no key asked for */
  EXPECT_EQ(Hex(abOnly, 32), Hex(abAnswer, 32));
}

TEST(RSRV_Tunnel, KeepAliveDelay) {
  struct {
    int      First;
    uint32_t SinceMs;
    uint32_t Delay;
  } aCase[] = {{1, 0, 0}, {1, 9000, 0}, {0, 5000, 0}, {0, 4000, 0}, {0, 6200, 1200}, {0, 5001, 1}};
  for (const auto& c : aCase) {
    EXPECT_EQ(RSRV_KeepAliveDelay(c.First, c.SinceMs), c.Delay) << c.First << " " << c.SinceMs;
  }
}

TEST(RSRV_Tunnel, TargetOfEachMode) {
  RSRV_SETTINGS S;
  RSRV_SetDefaults(&S);
  char acHost[256];
  int  Port = 0;

  S.TunnelMode = RSRV_TUNNEL_NAMED;
  strcpy(S.acTunnelServer, "tunnel.example");
  S.TunnelPort = 4711;
  RSRV_GetTunnelTarget(&S, acHost, sizeof(acHost), &Port);
  EXPECT_STREQ(acHost, "tunnel.example");
  EXPECT_EQ(Port, 4711);

  // TunnelPort still holds 4711 from the named case, yet this mode is expected to answer
  // RSRV_DEFAULT_PORT.
  S.TunnelMode = RSRV_TUNNEL_DEFAULT;
  strcpy(S.acDefaultTunnelServer, "chosen.example");
  RSRV_GetTunnelTarget(&S, acHost, sizeof(acHost), &Port);
  EXPECT_STREQ(acHost, "chosen.example");
  EXPECT_EQ(Port, RSRV_DEFAULT_PORT);

  S.acDefaultTunnelServer[0] = '\0';
  RSRV_GetTunnelTarget(&S, acHost, sizeof(acHost), &Port);
  EXPECT_STREQ(acHost, RSRV_DEFAULT_TUNNEL_SERVER);
  EXPECT_EQ(Port, RSRV_DEFAULT_PORT);
}

TEST(RSRV_Tunnel, RegistrationRecords) {
  // Each record is a type word, a length word and then that many bytes; this one, with type
  // 0xFFFFFFFF and length 0, ends the list.
  const std::string End = U32(0xFFFFFFFF) + U32(0);
  struct {
    const char* sName;  /* null: by serial number */
    int         Password;
    uint32_t    Version;
    // Type 1 carries the name and type 0 the serial number. The empty type 2 record appears with a
    // password, the empty type 3 record from version 10000 on, and they keep that order.
    std::string Want;
  } aCase[] = {
      {"lab1", 0, 9999, U32(1) + U32(4) + "lab1" + End},
      {"lab1", 0, 10000, U32(1) + U32(4) + "lab1" + U32(3) + U32(0) + End},
      {"lab1", 1, 9999, U32(1) + U32(4) + "lab1" + U32(2) + U32(0) + End},
      {nullptr, 1, 10000, U32(0) + U32(4) + U32(123456) + U32(2) + U32(0) + U32(3) + U32(0) + End},
  };
  for (const auto& c : aCase) {
    RSRV_SETTINGS S;
    RSRV_SetDefaults(&S);
    S.SerialNumber = 123456;
    S.UsePassword  = c.Password;
    if (c.sName != nullptr) {
      S.IdentifyByName = 1;
      strcpy(S.acTunnelName, c.sName);
    }
    uint8_t ab[RSRV_TLV_MAX];
    int     n = RSRV_BuildTLVRecords(&S, c.Version, ab, sizeof(ab));
    // Must stop the test on -1, which the cast to size_t below would turn into a huge length.
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string((const char*)ab, (size_t)n), c.Want) << (c.sName ? c.sName : "S/N") << " " << c.Version;
  }
}

TEST(RSRV_Tunnel, RegistrationRecordsStayWithinTheirBuffer) {
  RSRV_SETTINGS S;
  RSRV_SetDefaults(&S);
  S.IdentifyByName = 1;
  S.UsePassword    = 1;
  memset(S.acTunnelName, 'n', 224);  /* the longest name the option takes: 232 + 8 + 8 + 8 bytes */
  S.acTunnelName[224] = '\0';
  // Eight spare bytes filled with 0xEE follow the size passed in, so a write just past the limit
  // shows up in the guard checks.
  uint8_t ab[RSRV_TLV_MAX + 8];
  memset(ab, 0xEE, sizeof(ab));
  EXPECT_EQ(RSRV_BuildTLVRecords(&S, 10000, ab, RSRV_TLV_MAX), 256);
  EXPECT_EQ(ab[RSRV_TLV_MAX], 0xEE);
  // This overwrites the terminator, so a new one has to follow at index 225. The records would now
  // take 257 bytes, and the builder must answer -1 without touching the guard byte.
  S.acTunnelName[224] = 'n';  /* one more no longer fits */
  S.acTunnelName[225] = '\0';
  EXPECT_EQ(RSRV_BuildTLVRecords(&S, 10000, ab, RSRV_TLV_MAX), -1);
  EXPECT_EQ(ab[RSRV_TLV_MAX], 0xEE);
}

TEST(RSRV_Tunnel, DiscoverDatagrams) {
  // A request is exactly 64 bytes: 8 letters, a zero byte and 55 more. The other rows break one
  // condition each: one byte short, one byte long, a non-zero ninth byte, and a lower-case first
  // letter.
  std::string Req = std::string("Discover") + B(0) + F(55);
  struct {
    std::string Data;
    int         Want;
  } aCase[] = {
      {Req, 1},
      {Req.substr(0, 63), 0},
      {Req + B(0), 0},
      {std::string("Discover") + B(1) + F(55), 0},
      {std::string("discover") + B(0) + F(55), 0},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(RSRV_IsDiscoverRequest((const uint8_t*)c.Data.data(), (int)c.Data.size()), c.Want) << c.Data.size();
  }
  uint8_t ab[RSRV_DISCOVER_REPLY_SIZE];
  RSRV_BuildDiscoverReply(ab);
  // The pieces add up to 128 bytes, with "Zelvo" at offset 64 and the 0xFF runs at offsets 16, 32
  // and 48. Since the whole array is compared, the builder has to write the zero bytes as well.
  std::string Want = std::string("Found") + F(11, 0) + F(4, 0xFF) + F(12, 0) + F(6, 0xFF) + F(10, 0) + F(8, 0xFF) +
                     F(8, 0) + "Zelvo" + F(27, 0) + F(32, 0);
  EXPECT_EQ(std::string((const char*)ab, sizeof(ab)), Want);
}

}  // namespace
