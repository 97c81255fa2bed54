/*
 * Connection-info strings as a table of cases over a socket pair: what the
 * parser stores, what it refuses with which text, and that it never reads
 * beyond the NUL that ends the string; then the strings a server builds.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CONNSRV_PROTOCOL.h"
#include "CONNSRV_TestStream.h"
#include "TESTSUPPORT.h"

namespace {

// Log of the _Parse call in progress. _Log compares it with the context it is handed, so a parser
// that passed on another pointer would fail the test.
std::vector<std::string>* g_pLog = nullptr;
void _Log(void* pContext, const char* sText) {
  EXPECT_EQ(pContext, (void*)g_pLog);
  g_pLog->push_back(sText);
}

struct PARSED {
  int Result = 0;
  std::string sLog;
  CONNSRV_PEER_INFO Info;
  std::string sRest;  /* what the stream still holds after the parse */
};

// Runs one string through the parser over a fresh socket pair and returns what a case can check:
// result, log lines each ended by a newline, record and unread bytes.
PARSED _Parse(const std::string& sWire, uint32_t Flags = 0) {
  PARSED p;
  TestStreamPair P;
  EXPECT_TRUE(P.Feed(sWire));
  // Ending the peer's side first makes a string without its NUL run into a closed connection, and
  // it ends the sRest loop below, which would otherwise block.
  P.EndFeed();
  std::vector<std::string> Log;
  g_pLog = &Log;
  // A nonzero fill, so a field the parser leaves untouched shows up where a case expects 0 or an
  // empty text.
  memset(&p.Info, 0x5A, sizeof(p.Info));
  p.Result = CONNSRV_ReadFeatureString(&P.Stream, &p.Info, &Log, _Log, -1, Flags);
  for (const std::string& s : Log) {
    p.sLog += s + "\n";
  }
  for (char c; SOCKSTREAM_Read(&P.Stream, &c, 1) == 0;) {
    p.sRest += c;
  }
  return p;
}

std::string Z(const std::string& s) { return s + std::string(1, '\0'); }

TEST(CONNSRV_FeatureString, TheKeysAndWhatTheyStore) {
  // Ver packs three numbers: 96403 is 9 * 10000 + 64 * 100 + 3, expected as 9, 64 and 3. PortCP is
  // sent in hexadecimal.
  PARSED p = _Parse(Z("ConnType=1;Proc=Parvi V9.64;PPath=/opt/p;Ver=96403;AppType=5;USB=123456;Port=19700;PortCP=0x4A2D"));
  EXPECT_EQ(p.Result, 0) << p.sLog;
  EXPECT_EQ(p.sLog, "");
  EXPECT_EQ(p.Info.ConnType, 1u);
  EXPECT_STREQ(p.Info.acProc, "Parvi V9.64");
  EXPECT_STREQ(p.Info.acPath, "/opt/p");
  EXPECT_EQ(p.Info.VerMajor, 9u);
  EXPECT_EQ(p.Info.VerMinor, 64u);
  EXPECT_EQ(p.Info.VerRevision, 3u);
  EXPECT_EQ(p.Info.AppType, 5u);
  EXPECT_EQ(p.Info.HostIF, CONNSRV_HOSTIF_USB);
  EXPECT_STREQ(p.Info.acIdent, "123456");
  EXPECT_EQ(p.Info.Port, 19700u);
  EXPECT_EQ(p.Info.PortCP, 0x4A2Du);
  EXPECT_EQ(sizeof(CONNSRV_PEER_INFO), 1188u) << "the record of the work area";

  // Keys match in either case, and a value may hold blanks.
  p = _Parse(Z("ip=Lab Probe;CONNTYPE=3"));
  EXPECT_EQ(p.Info.HostIF, CONNSRV_HOSTIF_IP);
  EXPECT_STREQ(p.Info.acIdent, "Lab Probe");
  // The colons belong to the value: the tunnel identification is stored whole, not split.
  p = _Parse(Z("IPTunnel=123:pw:host:19020"));
  EXPECT_EQ(p.Info.HostIF, CONNSRV_HOSTIF_IPTUNNEL);
  EXPECT_STREQ(p.Info.acIdent, "123:pw:host:19020");
  EXPECT_EQ(p.Info.AppType, 0u) << "keys not sent stay 0";
  EXPECT_STREQ(p.Info.acProc, "");

  // Too long for the field but below the 768-character limit, so it is cut without an error.
  p = _Parse(Z("Proc=" + std::string(300, 'p')));
  EXPECT_EQ(p.Result, 0);
  EXPECT_EQ(strlen(p.Info.acProc), 127u) << "cut to its field";
}

TEST(CONNSRV_FeatureString, CasesAndTheirTexts) {
  // Lengths on either side of two limits: 31 characters and a NUL make 32 bytes, 767 and a NUL
  // make 768. One character more is refused.
  const std::string k31(31, 'k'), k32(32, 'k'), v767(767, 'v'), v768(768, 'v');
  // Result and full log text are compared together, so an accepted string must also log nothing. A
  // key with '=' and no value passes, while the same key without '=' is refused and logged as if
  // it had one.
  struct CASE {
    const char* sWhat;
    std::string sWire;
    int Result;
    std::string sLog;
    uint32_t Flags;
  } aCase[] = {
      {"a key of 31 characters (unknown keys allowed)", Z(k31 + "=1"), 0, "", CONNSRV_FLAG_ALLOW_UNKNOWN_KEYS},
      {"a key of 32 characters", Z(k32 + "=1"), -1, "Internal error: Feature string <Key> too long (> 32 bytes).\n",
       CONNSRV_FLAG_ALLOW_UNKNOWN_KEYS},
      {"a value of 767 characters", Z("Proc=" + v767), 0, "", 0},
      {"a value of 768 characters", Z("Proc=" + v768), -1,
       "Internal error: Feature string <Value> too long (> 768 bytes).\n", 0},
      {"CONNTYPE in capitals, AppType=0x5", Z("CONNTYPE=1;AppType=0x5"), 0, "", 0},
      {"ConnType 3", Z("ConnType=3"), 0, "", 0},
      {"ConnType 4", Z("ConnType=4"), -1, "Internal error: Unsupported probe host interface (4) selected.\n", 0},
      {"AppType 0", Z("AppType=0"), -1, "Internal error: App type has not been detected yet by client.\n", 0},
      {"AppType 9", Z("AppType=9"), 0, "", 0},
      {"AppType 10", Z("AppType=10"), -1,
       "Internal error: Unknown client app type (10). Client newer than server? (Must not happen)\n", 0},
      {"an unknown key", Z("ConnType=1;Colour=blue"), -1,
       "Unknown key-value pair 'Colour=blue' received in feature string\n", 0},
      {"a key without a value at the end", Z("ConnType=1;Proc"), -1,
       "Unknown key-value pair 'Proc=' received in feature string\n", 0},
      {"an empty value", Z("Proc="), 0, "", 0},
      {"the connection ends inside the string", "ConnType=1;Proc=x", -1, "Communication breakdown\n", 0},
      {"the connection ends inside a key", "Conn", -1, "Communication breakdown\n", 0},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    PARSED p = _Parse(c.sWire, c.Flags);
    EXPECT_EQ(p.Result, c.Result);
    EXPECT_EQ(p.sLog, c.sLog);
  }
  EXPECT_EQ(_Parse(Z(k31 + "=1")).Result, -1) << "without the flag the 31-character key is unknown";
  EXPECT_EQ(_Parse(Z("AppType=10"), CONNSRV_FLAG_ANY_APP_TYPE).Result, 0);
  // The table checks only result and log, so the values stored from the hexadecimal case are
  // checked here.
  PARSED p = _Parse(Z("CONNTYPE=1;AppType=0x5"));
  EXPECT_EQ(p.Info.ConnType, 1u);
  EXPECT_EQ(p.Info.AppType, 5u);
}

TEST(CONNSRV_FeatureString, NothingAfterTheNulIsRead) {
  // The pair and the four bytes play the part of whatever the peer sends next. The explicit length
  // 4 keeps the two NULs; all 13 bytes must still be readable afterwards.
  PARSED p = _Parse(Z("ConnType=1") + "AppType=5" + std::string("\xE8\x03\0\0", 4));
  EXPECT_EQ(p.Result, 0);
  EXPECT_EQ(p.Info.ConnType, 1u);
  EXPECT_EQ(p.Info.AppType, 0u) << "the pair after the NUL is no part of the string";
  EXPECT_EQ(p.sRest, "AppType=5" + std::string("\xE8\x03\0\0", 4));
}

TEST(CONNSRV_FeatureString, TheStringsAServerBuilds) {
  char ac[CONNSRV_FEATURE_SIZE];
  uint32_t Needed = 0;
  // PortCP 0 and a null identification leave their keys out of the text.
  CONNSRV_FEATURE_STRING Master = {2, "Kovren Zelvo Connection Server V9.64", 96400, 19700, 9, 0, 0, nullptr};
  EXPECT_GT(CONNSRV_BuildFeatureString(&Master, ac, sizeof(ac), &Needed), 0);
  EXPECT_STREQ(ac, "ConnType=2;Proc=Kovren Zelvo Connection Server V9.64;Ver=96400;Port=19700;AppType=9");
  EXPECT_EQ(Needed, strlen(ac) + 1);
  CONNSRV_FEATURE_STRING Child = {3, "Kovren Zelvo Connection Server V9.64", 96400, 40001, 9, 19021, 0, "123"};
  EXPECT_GT(CONNSRV_BuildFeatureString(&Child, ac, sizeof(ac), &Needed), 0);
  EXPECT_STREQ(ac, "ConnType=3;Proc=Kovren Zelvo Connection Server V9.64;Ver=96400;Port=40001;AppType=9;"
                   "PortCP=19021;USB=123");
  Child.HostIF = 2;
  Child.sIdent = "7:pw:tunnel:19020";
  EXPECT_GT(CONNSRV_BuildFeatureString(&Child, ac, sizeof(ac), &Needed), 0);
  EXPECT_NE(strstr(ac, ";PortCP=19021;IPTunnel=7:pw:tunnel:19020"), nullptr) << ac;
  Child.HostIF = 3;
  EXPECT_EQ(CONNSRV_BuildFeatureString(&Child, ac, sizeof(ac), &Needed), CONNSRV_ERR_UNKNOWN_HOSTIF);
  // The parser accepts a value of 767 characters, but together with the other keys the text
  // outgrows the buffer. Needed is set even so, to more than the buffer holds.
  std::string sLong(767, 'i');
  Child.HostIF = 1;
  Child.sIdent = sLong.c_str();
  EXPECT_EQ(CONNSRV_BuildFeatureString(&Child, ac, sizeof(ac), &Needed), CONNSRV_ERR_TOO_LONG);
  EXPECT_GT(Needed, (uint32_t)sizeof(ac));

  /* what a server sends is what a parser reads back */
  Child.sIdent = "Lab";
  int n = CONNSRV_BuildFeatureString(&Child, ac, sizeof(ac), &Needed);
  // n does not count the NUL; the + 1 sends it along, as the parser needs it to find the end.
  PARSED p = _Parse(std::string(ac, (size_t)n + 1));
  EXPECT_EQ(p.Result, 0) << p.sLog;
  EXPECT_EQ(p.Info.ConnType, 3u);
  EXPECT_EQ(p.Info.Port, 40001u);
  EXPECT_EQ(p.Info.PortCP, 19021u);
  EXPECT_EQ(p.Info.HostIF, 1u);
  EXPECT_STREQ(p.Info.acIdent, "Lab");
}

TEST(CONNSRV_FeatureString, ListEntriesUpToTheEndEntry) {
  // Read in threes, the list is {1,5,0}, {2,6,0}, {3,0,0}, {9,9,9}: the expected 3 includes the
  // end entry, and the 9s would raise the count if the scan ran past it.
  const uint32_t aList[] = {1, 5, 0, 2, 6, 0, 3, 0, 0, 9, 9, 9};
  EXPECT_EQ(DLLSRV_CountListEntries(aList), 3u);
  EXPECT_EQ(DLLSRV_CountListEntries(nullptr), 0u);
}

}  // namespace
