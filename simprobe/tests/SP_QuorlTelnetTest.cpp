/* The Quorl telnet server: welcome, one client at a time, the refusing and
 * the silent server, the configuration block, the relay of terminal 0 in
 * both directions (also through a down ring that is full), the end at
 * Close, and its trace lines. Clients are plain sockets on 127.0.0.1. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SP_SamplerLib.h"
#include "TESTSUPPORT_NET.h"

namespace {

// Tests read exactly this many bytes from a new connection first, so that the next read starts
// with terminal output.
const std::string kWelcome = "Quorl telnet server of the simulated probe\r\n";

/* A terminal whose up channel 0 echoes down channel 0 (a ring of 4 bytes),
 * and whose block lies at 0x20008000. */
std::string EchoTarget() {
  // The chunk "3e20" is the hex of "> ", which a test reads right after the welcome. A ring of 4
  // keeps one byte free, so it takes at most 3 bytes of input at once.
  return R"({"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20008000", 1024],
      "period_us": 1000, "up": [{"name": "Terminal", "size": 256, "chunks": ["3e20"], "echo_from": 0}],
      "down": [{"name": "Terminal", "size": 4}]}]})";
}

struct Server {
  // sLibrary is pasted behind the port number inside the JSON object, so it must be empty or start
  // with a comma.
  explicit Server(const std::string& sLibrary = "", const std::string& sTarget = EchoTarget())
      : Port(TestFreeTcpPort()),
        L(sTarget, R"({"caps_ex": [53]})", "{\"quorl_telnet_port\": " + std::to_string(Port) + sLibrary + "}") {}
  // L is still alive while this body runs, so the library can be called. After a test that called
  // Close itself, this is the second call.
  ~Server() { SIM_FN(L.Lib, Close)(); }
  // Port must stay declared before L: members are initialised in declaration order, and the text
  // given to L contains Port.
  int Port;
  SamplerLib L;
};

// MSG_NOSIGNAL makes a write to a closed connection an error result instead of a SIGPIPE that ends
// the process. A failed ASSERT leaves only this function; the calling test runs on.
void Send(int s, const std::string& sData) { ASSERT_EQ(send(s, sData.data(), sData.size(), MSG_NOSIGNAL), (ssize_t)sData.size()); }

/* The hex of all "rx" lines, one after the other. */
std::string RxHex(const SamplerLib& L) {
  std::string s;
  for (const std::string& l : L.TraceWith("{\"telnet\":\"rx\"")) {
    // The 8 skips the searched marker itself, so At is the first hex digit.
    size_t At = l.find("\"data\":\"") + 8;
    s += l.substr(At, l.find('"', At) - At);
  }
  return s;
}

TEST(QuorlTelnet, OneClientIsWelcomedRelayedAndClosedAtClose) {
  Server Sv;
  ASSERT_EQ(Sv.L.Control(0, nullptr), 0);
  int c1 = TestTcpConnect(Sv.Port);
  ASSERT_GE(c1, 0);
  EXPECT_EQ(TestTcpRead(c1, kWelcome.size(), 2000), kWelcome);
  // c1 has read its welcome by now, so the server already holds a client when c2 arrives.
  int c2 = TestTcpConnect(Sv.Port);
  bool Closed = false;
  EXPECT_EQ(TestTcpRead(c2, 100, 2000, &Closed), "ERROR: Only one connection at a time.\r\n");
  EXPECT_TRUE(Closed);
  close(c2);
  EXPECT_EQ(TestTcpRead(c1, 2, 2000), "> ") << "up channel 0 follows the welcome";
  /* 20 bytes through a down ring of 3: they wait for the target's echo */
  Send(c1, "abcdefghijklmnopqrst");
  EXPECT_EQ(TestTcpRead(c1, 20, 3000), "abcdefghijklmnopqrst");
  EXPECT_EQ(RxHex(Sv.L), "6162636465666768696a6b6c6d6e6f7071727374");
  // 6 passes of 3 bytes carry only 18 of the 20, so at least 7 are needed.
  EXPECT_GE(Sv.L.TraceWith("{\"telnet\":\"rx\"").size(), 7u) << "at most 3 bytes per pass";
  SIM_FN(Sv.L.Lib, Close)();
  EXPECT_EQ(TestTcpRead(c1, 1, 2000, &Closed), "");
  EXPECT_TRUE(Closed) << "Close ends the client";
  close(c1);
  EXPECT_LT(TestTcpConnect(Sv.Port, 50), 0) << "and the listener";
  std::vector<std::string> Tr = Sv.L.TraceWith("{\"telnet\":");
  ASSERT_GE(Tr.size(), 4u);
  EXPECT_NE(Tr[0].find("{\"telnet\":\"listen\",\"port\":" + std::to_string(Sv.Port)), std::string::npos) << Tr[0];
  EXPECT_NE(Tr[1].find("{\"telnet\":\"accept\""), std::string::npos) << Tr[1];
  EXPECT_NE(Tr[2].find("{\"telnet\":\"refuse\",\"text\":\"Only one connection at a time.\\r\\n\""), std::string::npos) << Tr[2];
  // The close line is taken from the end because the "rx" lines before it vary in number.
  EXPECT_NE(Tr.back().find("{\"telnet\":\"close\""), std::string::npos) << Tr.back();
}

TEST(QuorlTelnet, TheRefusingAndTheSilentServer) {
  {
    // The terminal is not started here: the refusal does not depend on it. The scope closes this
    // server before the silent one is built.
    Server Sv(", \"quorl_telnet_refuse\": \"busy\"");
    for (int i = 0; i < 2; ++i) {
      int c = TestTcpConnect(Sv.Port);
      bool Closed = false;
      EXPECT_EQ(TestTcpRead(c, 100, 2000, &Closed), "ERROR: busy");
      EXPECT_TRUE(Closed);
      close(c);
    }
    EXPECT_EQ(Sv.L.TraceWith("{\"telnet\":\"refuse\",\"text\":\"busy\"").size(), 2u);
  }
  Server Sv(", \"quorl_telnet_silent\": true");
  ASSERT_EQ(Sv.L.Control(0, nullptr), 0);
  int c = TestTcpConnect(Sv.Port);
  bool Closed = false;
  EXPECT_EQ(TestTcpRead(c, 1, 200, &Closed), "");
  EXPECT_FALSE(Closed);
  close(c);
}

/* The block of 256 bytes: the prefix, the command, "$$", zeros. */
std::string Block(const std::string& sCommand) {
  // The command "SetQuorlAddr;zz" gives 26 + 15 + 2 = 43 characters and 213 zeros. More than 228
  // characters of command would push the closing "$$" past the cut at 256.
  std::string s = "$$KOVREN_TELNET_ConfigStr=" + sCommand + "$$";
  s.resize(256, '\0');
  return s;
}

TEST(QuorlTelnet, TheConfigurationBlockSaysWhereTheControlBlockIs) {
  Server Sv;
  char ac[64];
  // The range ends at 0x200000FF, far below the block at 0x20008000, so the search cannot find the
  // terminal until a client sends other ranges.
  ASSERT_EQ(SIM_FN(Sv.L.Lib, ExecCommand)("SetQuorlSearchRanges 0x20000000 0x100", ac, sizeof(ac)), 0);
  ASSERT_EQ(Sv.L.Control(0, nullptr), 0);
  int c = TestTcpConnect(Sv.Port);
  ASSERT_EQ(TestTcpRead(c, kWelcome.size(), 2000), kWelcome);
  Send(c, Block("SetQuorlAddr;zz"));  /* not understood: traced, ignored */
  EXPECT_EQ(TestTcpRead(c, 1, 300), "") << "the block lies outside the ranges";
  close(c);
  c = TestTcpConnect(Sv.Port, 2000);
  ASSERT_EQ(TestTcpRead(c, kWelcome.size(), 2000), kWelcome);
  /* the block in two pieces, then terminal bytes in the same write */
  std::string b = Block("SetQuorlSearchRanges;0x20008000 0x1000");
  // The cut after 10 bytes lies inside the prefix, so the server has to keep a partial block until
  // the rest comes. What follows byte 256 is terminal input again.
  Send(c, b.substr(0, 10));
  Send(c, b.substr(10) + "hi");
  EXPECT_EQ(TestTcpRead(c, 4, 2000), "> hi");
  std::vector<std::string> Tr = Sv.L.TraceWith("{\"telnet\":\"config\"");
  ASSERT_EQ(Tr.size(), 2u);
  EXPECT_NE(Tr[0].find("\"ignored\":true"), std::string::npos) << Tr[0];
  std::string sHex;
  for (unsigned char ch : b) {
    char ab[3];
    std::snprintf(ab, sizeof(ab), "%02x", ch);
    sHex += ab;
  }
  EXPECT_NE(Tr[1].find("\"block\":\"" + sHex + "\","), std::string::npos) << Tr[1];
  EXPECT_EQ(RxHex(Sv.L), "6869") << "the block is no terminal input";
  close(c);
}

TEST(QuorlTelnet, AClientWhoseBytesTheTargetNeverTakesIsClosedAsTooSlow) {
  Server Sv("", R"({"core": "virtual", "activities": [{"kind": "quorl_terminal", "ram": ["0x20008000", 1024],
      "period_us": 1000, "up": [{"name": "Terminal", "size": 64}], "down": [{"name": "Terminal", "size": 16}]}]})");
  ASSERT_EQ(Sv.L.Control(0, nullptr), 0);
  int c = TestTcpConnect(Sv.Port);
  ASSERT_EQ(TestTcpRead(c, kWelcome.size(), 2000), kWelcome);
  std::string sMuch(70000, 'x');
  // The result is left unchecked, unlike in Send: the server may end the connection before all
  // 70000 bytes are taken.
  send(c, sMuch.data(), sMuch.size(), MSG_NOSIGNAL);
  bool Closed = false;
  TestTcpRead(c, 1, 3000, &Closed);
  EXPECT_TRUE(Closed);
  close(c);
  EXPECT_EQ(Sv.L.TraceWith("{\"telnet\":\"close\",\"why\":\"too slow\"").size(), 1u);
  // The "rx" lines carry only what entered the ring, 16 - 1 = 15 bytes, and not what the client
  // sent.
  EXPECT_EQ(RxHex(Sv.L), "787878787878787878787878787878") << "15 bytes went into the ring";
}

TEST(QuorlTelnet, APortTakenByAnotherProgramIsAnErrorOfConnect) {
  int Port = TestFreeTcpPort();
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A = {};
  A.sin_family = AF_INET;
  A.sin_port = htons((uint16_t)Port);
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // This socket holds the port before the library tries to listen on it.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&A), sizeof(A)), 0);
  ASSERT_EQ(listen(s, 1), 0);
  SamplerLib L(EchoTarget(), R"({"caps_ex": [53]})", "{}", false);
  char ac[64];
  ASSERT_EQ(SIM_FN(L.Lib, ExecCommand)(("SetQuorlTelnetPort " + std::to_string(Port)).c_str(), ac, sizeof(ac)), 0);
  // Connect still returns 0 with the port taken; the failure shows in the two trace lines checked
  // below.
  EXPECT_EQ(SIM_FN(L.Lib, Connect)(), 0);
  EXPECT_EQ(L.TraceWith("{\"telnet\":\"listen_failed\",\"port\":" + std::to_string(Port)).size(), 1u);
  EXPECT_EQ(L.TraceWith("cannot listen on 127.0.0.1:" + std::to_string(Port)).size(), 1u);
  close(s);
}

}  // namespace
