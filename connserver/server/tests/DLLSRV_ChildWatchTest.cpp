/*
 * A master server in this process (in a network namespace of its own, so
 * 19700 is free) starting real child servers (the built ZelvoConnServer):
 * the connection list the web page reads shows clients and children, and
 * the master's watcher learns a child's PortCP within 1.5 s of its probe
 * being opened and closed again. Then the teardown ends the child.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "DLLSRV.h"
#include "SYS.h"
#include "TESTSUPPORT.h"

namespace {

using Clock = std::chrono::steady_clock;

/* A client speaking the protocol: the two strings, then commands. */
struct CLIENT {
  SYS_SOCKET s = -1;
  std::string sServer;
  // The server speaks first: its string is read up to the NUL before this side sends its own.
  bool Connect(uint32_t Port, const std::string& sMine) {
    SYS_SOCKET_CONNECT_INFO Ci = {};
    Ci.Addr = 0x7F000001;
    Ci.Port = Port;
    Ci.TotalMs = 5000;
    if (SYS_SOCKET_ConnectRetry(&Ci) != 0) {
      return false;
    }
    s = Ci.Socket;
    // A server that stops answering makes the test fail instead of hang.
    SYS_SOCKET_SetTimeouts(s, 20000, 20000);
    // Starts at 1 just to enter the loop. Reading one byte at a time takes nothing beyond the NUL,
    // so later replies stay in the socket.
    for (char c = 1; c != 0;) {
      if (SYS_SOCKET_Receive(s, &c, 1) != 1) {
        return false;
      }
      if (c != 0) {
        sServer += c;
      }
    }
    // The NUL is added as a counted string; appending the literal "\0" would add nothing.
    std::string sSend = sMine + std::string(1, '\0');
    return SYS_SOCKET_Send(s, sSend.data(), (int)sSend.size()) == (int)sSend.size();
  }
  bool Send(const std::string& sData) { return SYS_SOCKET_Send(s, sData.data(), (int)sData.size()) == (int)sData.size(); }
  bool U32(uint32_t* p) { return SYS_SOCKET_ReceiveAll(s, p, 4) == 4; }
  /* An API reply's leading 0 after the callback messages (output strings only). */
  bool ReplyStart() {
    // Each message before the reply is a code from 1 to 4, a size and that many bytes. For example
    // 1, 5, "hello", 0 skips the five bytes and returns true at the 0.
    for (uint32_t Code = 0;;) {
      if (!U32(&Code)) {
        return false;
      }
      if (Code == 0) {
        return true;
      }
      uint32_t Size = 0;
      // A higher code is no plain output message, so its layout is unknown here and the read
      // fails.
      if (Code > 4 || !U32(&Size)) {
        return false;
      }
      std::string sSkip(Size, '\0');
      if (Size > 0 && SYS_SOCKET_ReceiveAll(s, &sSkip[0], (int)Size) != (int)Size) {
        return false;
      }
    }
  }
  // Closing the socket is how the client leaves; the server sees the connection end.
  ~CLIENT() { SYS_SOCKET_Close(s); }
};

/* The child entry of the list, or an empty one. */
DLLSRV_CONN_ENTRY _Child() {
  DLLSRV_CONN_ENTRY a[16];
  int n = DLLSRV_GetConnectionList(a, 16);
  // The returned count can exceed the capacity, so the loop is bounded by both.
  for (int i = 0; i < n && i < 16; ++i) {
    if (a[i].ConnType == CONNSRV_CONN_CHILD) {
      return a[i];
    }
  }
  DLLSRV_CONN_ENTRY e;
  // Zeroed, so an absent child reads as PortCP 0.
  memset(&e, 0, sizeof(e));
  return e;
}

/* Milliseconds until the child's PortCP is Want (-1 after 5 s). */
long _MsUntilPortCP(uint32_t Want) {
  Clock::time_point t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::seconds(5)) {
    if (_Child().u.Child.PortCP == Want) {
      return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

// Client a asks the master for a probe and gets a child's port, then client k talks to that child
// directly. Opening and closing the probe through k must show up in the master's list, which
// learns of it only through the back channel.
TEST(DLLSRV_ChildWatch, TheListShowsClientsAndChildrenAndTheWatcherLearnsPortCP) {
  TestTempFolder Tmp("connsrv_watch_");
  Tmp.Write("config.json", R"({"probes": [{"serial": 123456, "conn_server_port": 19021}]})");
  // Both variables are set before the child is started, because a child process inherits the
  // environment of that moment.
  setenv("SIMPROBE_CONFIG", Tmp.Path("config.json").c_str(), 1);
  setenv(DLLSRV_ENV_CHILD_OUTPUT, Tmp.Path("child.txt").c_str(), 1);
  // The running program is the test binary, so the path used for starting children has to be
  // replaced.
  SYS_TEST_SetExePath(ZELVO_BIN_DIR "/ZelvoConnServer");  /* the children are the program itself */

  DLLSRV_CONFIG Config = {};
  Config.Mode = DLLSRV_MODE_MASTER;
  Config.Port = CONNSRV_PORT_MASTER;
  ASSERT_EQ(DLLSRV_Init(&Config), 0);
  {
    // Both clients live in this block, so they disconnect before the teardown below begins.
    CLIENT a;
    ASSERT_TRUE(a.Connect(19700, "ConnType=1;Proc=gtest;PPath=/x/gtest;Ver=96401;AppType=5"));
    // The first 11 characters are exactly "ConnType=2;", the type of a master.
    EXPECT_EQ(a.sServer.compare(0, 11, "ConnType=2;"), 0) << a.sServer;
    // Command 0 carries the probe identification with its NUL; the answer is a status and the
    // child's port.
    ASSERT_TRUE(a.Send(TestU32LE(0) + "USB=123456" + std::string(1, '\0')));
    uint32_t Status = 1, Port = 0;
    ASSERT_TRUE(a.U32(&Status) && a.U32(&Port));
    // On failure the child's own output is shown, since the cause may lie in that process.
    ASSERT_EQ(Status, 0u) << TestReadFile(Tmp.Path("child.txt"), "");
    ASSERT_NE(Port, 0u);

    DLLSRV_CONN_ENTRY aEntry[8];
    int n = DLLSRV_GetConnectionList(aEntry, 8);
    // One entry is client a, the other the child's back channel.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(DLLSRV_GetConnectionList(aEntry, 1), 2) << "the count also beyond the capacity";
    // Read again with full capacity, as the call before had room for one entry only.
    n = DLLSRV_GetConnectionList(aEntry, 8);
    // The order of the list is not assumed. With exactly two entries, 1 - iClient is the other
    // one.
    int iClient = aEntry[0].ConnType == CONNSRV_CONN_CLIENT ? 0 : 1;
    EXPECT_EQ(aEntry[iClient].ConnType, CONNSRV_CONN_CLIENT);
    EXPECT_STREQ(aEntry[iClient].u.acProc, "gtest");
    // The last two digits of Ver=96401 are the revision, 01.
    EXPECT_EQ(aEntry[iClient].VerRevision, 1u);
    const DLLSRV_CONN_ENTRY& c = aEntry[1 - iClient];
    EXPECT_EQ(c.ConnType, CONNSRV_CONN_CHILD);
    EXPECT_EQ(c.u.Child.Port, Port);
    // The child runs but has not opened its probe yet.
    EXPECT_EQ(c.u.Child.PortCP, 0u);
    EXPECT_EQ(c.u.Child.HostIF, CONNSRV_HOSTIF_USB);
    EXPECT_STREQ(c.u.Child.acIdent, "123456");

    CLIENT k;
    ASSERT_TRUE(k.Connect(Port, "ConnType=1;Proc=gtest2;AppType=5"));
    // Command 1000 opens the probe; its reply carries the length of the error text.
    ASSERT_TRUE(k.Send(TestU32LE(1000)));
    uint32_t Size = 1;
    ASSERT_TRUE(k.ReplyStart() && k.U32(&Size));
    EXPECT_EQ(Size, 0u) << "opened: no error text";
    // 19021 is the conn_server_port written to config.json above.
    long Ms = _MsUntilPortCP(19021);
    EXPECT_GE(Ms, 0);
    // The watcher asks once a second, so 1500 ms leaves half a second of margin.
    EXPECT_LE(Ms, 1500);
    // Command 1001 closes the probe, after which PortCP must return to 0.
    ASSERT_TRUE(k.Send(TestU32LE(1001)));
    ASSERT_TRUE(k.ReplyStart());
    Ms = _MsUntilPortCP(0);
    EXPECT_GE(Ms, 0);
    EXPECT_LE(Ms, 1500);
  }
  DLLSRV_CloseSockets();  /* the back channel breaks: the child ends, its watcher reaps it */
  auto t0 = Clock::now();
  DLLSRV_Exit();
  EXPECT_LT(Clock::now() - t0, std::chrono::seconds(10));
  EXPECT_EQ(DLLSRV_GetContext()->pConnList, nullptr);
  // Read after DLLSRV_Exit, when the child's watcher has finished waiting for the process.
  std::string sChild = TestReadFile(Tmp.Path("child.txt"), "");
  EXPECT_NE(sChild.find("DLLSRV: Connected to probe via USB: '123456'"), std::string::npos) << sChild;
}

TEST(DLLSRV_Scratch, GrowsInStepsAndRefusesTooMuch) {
  // A zeroed record is what a fresh connection looks like here: no buffer and capacity 0.
  CONN_INFO* p = static_cast<CONN_INFO*>(calloc(1, sizeof(CONN_INFO)));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(DLLSRV_GetScratchBuffer(p, 0), nullptr) << "a fresh connection has none";
  void* p1 = DLLSRV_GetScratchBuffer(p, 1);
  ASSERT_NE(p1, nullptr);
  // Sizes round up to whole 4096-byte steps: 1 gives 4096, and 4097 below gives 8192.
  EXPECT_EQ(p->ScratchCap, 4096u);
  EXPECT_EQ(DLLSRV_GetScratchBuffer(p, 4096), p1) << "kept while it fits";
  EXPECT_EQ(DLLSRV_GetScratchBuffer(p, 0), p1);
  ASSERT_NE(DLLSRV_GetScratchBuffer(p, 4097), nullptr);
  EXPECT_EQ(p->ScratchCap, 8192u);
  // The refusal comes before the old buffer is freed, so the record stays usable for the next
  // request.
  EXPECT_EQ(DLLSRV_GetScratchBuffer(p, DLLSRV_MAX_SCRATCH + 1), nullptr);
  EXPECT_NE(DLLSRV_GetScratchBuffer(p, DLLSRV_MAX_SCRATCH), nullptr);
  SYS_MEM_Free(p->pScratch);
  free(p);
}

// In a tunnel identification the part after the first colon is masked, up to the next colon or the
// end, even when it is empty. Without a colon, or for another interface, the text stays as it is.
TEST(DLLSRV_Ident, TunnelPasswordsAreNeverPrinted) {
  struct CASE {
    uint32_t HostIF;
    const char* sIdent;
    const char* sPrinted;
  } aCase[] = {
      {CONNSRV_HOSTIF_IPTUNNEL, "7:secret:tunnel.example:19020", "7:***:tunnel.example:19020"},
      {CONNSRV_HOSTIF_IPTUNNEL, "7:secret", "7:***"},
      {CONNSRV_HOSTIF_IPTUNNEL, "7::host:1", "7:***:host:1"},
      {CONNSRV_HOSTIF_IPTUNNEL, "plain", "plain"},
      {CONNSRV_HOSTIF_IP, "a:b:c", "a:b:c"},
      {CONNSRV_HOSTIF_USB, "123456", "123456"},
  };
  for (const CASE& c : aCase) {
    char ac[64];
    EXPECT_STREQ(DLLSRV_PrintableIdent(c.HostIF, c.sIdent, ac, sizeof(ac)), c.sPrinted) << c.sIdent;
  }
}

}  // namespace
