/*
 * The buffered stream over a local socket pair: fields little endian and
 * whole or not at all, zero-byte reads that touch no socket, size-prefixed
 * structures of every relation of client to server size, time-outs, and
 * sends in full buffers (seen as records of a SOCK_SEQPACKET pair), and
 * the cork that joins the sends of a large reply on a TCP socket.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <cstring>

#include "CONNSRV_PROTOCOL.h"
#include "CONNSRV_TestStream.h"
#include "TESTSUPPORT.h"

namespace {

using namespace TestByteNames;

// The 64-bit field is fed as two 32-bit halves, low half first, which is its little-endian order:
// 0x9ABCDEF0 then 0x01020304 reads as 0x010203049ABCDEF0.
TEST(SOCKSTREAM, FieldsAreLittleEndianAndCrossTheBufferEdge) {
  TestStreamPair P;
  ASSERT_TRUE(P.Ok());
  ASSERT_TRUE(P.Feed(B(0x7F) + U16(0xBEEF) + U32(0x12345678) + U32(0x9ABCDEF0) + U32(0x01020304)));
  uint8_t b = 0;
  uint16_t h = 0;
  uint32_t w = 0;
  uint64_t q = 0;
  EXPECT_EQ(SOCKSTREAM_ReadU8(&P.Stream, &b), 0);
  EXPECT_EQ(SOCKSTREAM_ReadU16(&P.Stream, &h), 0);
  EXPECT_EQ(SOCKSTREAM_ReadU32(&P.Stream, &w), 0);
  EXPECT_EQ(SOCKSTREAM_ReadU64(&P.Stream, &q), 0);
  EXPECT_EQ(b, 0x7F);
  EXPECT_EQ(h, 0xBEEF);
  EXPECT_EQ(w, 0x12345678u);
  EXPECT_EQ(q, 0x010203049ABCDEF0ull);

  /* 20000 bytes: more than one buffer, read in pieces that straddle its end */
  std::string sBig;
  for (int i = 0; i < 20000; ++i) {
    // 7 is odd, so the pattern runs through 256 distinct bytes before it repeats, and a byte lost
    // or doubled shows in the comparison.
    sBig += (char)(i * 7);
  }
  ASSERT_TRUE(P.Feed(sBig));
  std::string sGot(20000, '\0');
  // If the first receive fills the 16384-byte buffer, this leaves 4 bytes in it; the next read
  // takes those 4, refills and copies the other 3616.
  EXPECT_EQ(SOCKSTREAM_Read(&P.Stream, &sGot[0], 16380), 0);
  EXPECT_EQ(SOCKSTREAM_Read(&P.Stream, &sGot[16380], 20000 - 16380), 0);
  EXPECT_EQ(sGot, sBig);
  ASSERT_TRUE(P.Feed(F(5000) + U32(77)));
  EXPECT_EQ(SOCKSTREAM_Skip(&P.Stream, 5000), 0);
  EXPECT_EQ(SOCKSTREAM_GetU32(&P.Stream, &w), 0);
  EXPECT_EQ(w, 77u);
}

TEST(SOCKSTREAM, AZeroByteReadTouchesNoSocket) {
  uint8_t abRecv[SOCKSTREAM_BUFFER_SIZE], abSend[SOCKSTREAM_BUFFER_SIZE];
  SOCKSTREAM s;
  // Socket -1 makes a receive fail, so a result of 0 shows that the call returned before reaching
  // the socket; the one-byte read at the end is the counter-check.
  SOCKSTREAM_Init(&s, -1, abRecv, abSend);  /* no socket at all */
  char c;
  EXPECT_EQ(SOCKSTREAM_Read(&s, &c, 0), 0);
  EXPECT_EQ(SOCKSTREAM_Read(&s, nullptr, 0), 0);
  EXPECT_EQ(SOCKSTREAM_ReadTimeout(&s, &c, 0, 100), 0);
  EXPECT_EQ(SOCKSTREAM_Skip(&s, 0), 0);
  EXPECT_EQ(SOCKSTREAM_Read(&s, &c, 1), SOCKSTREAM_ERR_BROKEN) << "one byte does need the socket";
}

TEST(SOCKSTREAM, APeerThatClosesInsideAFieldGivesMinusOneNeverAShortField) {
  struct CASE {
    int Width;
    size_t Sent;
  } aCase[] = {{1, 0}, {2, 1}, {4, 0}, {4, 3}, {8, 7}, {100, 99}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(std::to_string(c.Width) + " bytes, " + std::to_string(c.Sent) + " sent");
    TestStreamPair P;
    ASSERT_TRUE(P.Feed(F(c.Sent)));
    P.EndFeed();
    uint8_t ab[100];
    int r = c.Width == 1   ? SOCKSTREAM_ReadU8(&P.Stream, ab)
            : c.Width == 2 ? SOCKSTREAM_ReadU16(&P.Stream, (uint16_t*)ab)
            : c.Width == 4 ? SOCKSTREAM_GetU32(&P.Stream, (uint32_t*)ab)
            : c.Width == 8 ? SOCKSTREAM_ReadU64(&P.Stream, (uint64_t*)ab)
                           : SOCKSTREAM_Read(&P.Stream, ab, (uint32_t)c.Width);
    EXPECT_EQ(r, -1);
  }
}

TEST(SOCKSTREAM, SizedStructuresOfEveryRelationOfClientToServerSize) {
  TestConsole Console;
  struct CASE {
    const char* sWhat;
    std::string sWire;      /* what the client sends, then U32(0xC0FFEE) */
    int Result;
    std::string sExpected;  /* the server's 12 bytes afterwards */
  } aCase[] = {
      {"same size", U32(12) + U32(1) + U32(2), 12, U32(12) + U32(1) + U32(2)},
      {"client larger: surplus dropped", U32(20) + U32(1) + U32(2) + U32(3) + U32(4), 20, U32(12) + U32(1) + U32(2)},
      {"client smaller: zeros", U32(8) + U32(1), 8, U32(12) + U32(1) + U32(0)},
      {"client only the size", U32(4), 4, U32(12) + U32(0) + U32(0)},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    TestStreamPair P;
    // The marker behind the structure is read back afterwards: it comes out right only if exactly
    // the client's bytes were consumed.
    ASSERT_TRUE(P.Feed(c.sWire + U32(0xC0FFEE)));
    std::string sGot(12, '\x5A');
    EXPECT_EQ(SOCKSTREAM_ReadSizedStruct(&P.Stream, &sGot[0], 12), c.Result);
    EXPECT_EQ(sGot, c.sExpected);
    uint32_t Next = 0;
    EXPECT_EQ(SOCKSTREAM_ReadU32(&P.Stream, &Next), 0);
    EXPECT_EQ(Next, 0xC0FFEEu) << "the stream stays in step";
    EXPECT_EQ(Console.Take(), "");
  }
  // Two sizes below the 4 bytes of the size field itself, and one of 16 where the structure needs
  // 8 more bytes but only 6 follow. Each must give one console line.
  for (const std::string& sWire : {U32(3) + F(8), U32(0), U32(16) + F(6)}) {
    TestStreamPair P;
    ASSERT_TRUE(P.Feed(sWire));
    P.EndFeed();
    char ab[12];
    EXPECT_EQ(SOCKSTREAM_ReadSizedStruct(&P.Stream, ab, 12), -1);
    // The line names the connection by its socket number in hexadecimal, which can differ between
    // runs, so the expected text is built from the stream.
    EXPECT_EQ(Console.Take(), "ERROR: DLLSRV:   C" + [&] {
      char ac[16];
      snprintf(ac, sizeof(ac), "%X", (unsigned)P.Stream.Socket);
      return std::string(ac);
    }() + ": Internal error: Communication with client broke down\n");
  }
}

TEST(SOCKSTREAM, AReadWithATimeOutEndsWhenTheTimeIsUsedUp) {
  TestStreamPair P;
  char ab[4];
  auto t0 = std::chrono::steady_clock::now();
  // Nothing has been fed, so the wait uses up the 150 ms. The bounds are loose because two clocks
  // need not agree to the millisecond and a busy machine may wake the thread late.
  EXPECT_EQ(SOCKSTREAM_ReadTimeout(&P.Stream, ab, 4, 150), SOCKSTREAM_ERR_TIMEOUT);
  auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(Ms, 140);
  EXPECT_LT(Ms, 2000);
  ASSERT_TRUE(P.Feed("abcd"));
  EXPECT_EQ(SOCKSTREAM_ReadTimeout(&P.Stream, ab, 4, 150), 0);
  EXPECT_EQ(std::string(ab, 4), "abcd");
  // The four bytes are gone and the budget is 0, so the read gives up without waiting on the
  // socket.
  EXPECT_EQ(SOCKSTREAM_ReadTimeout(&P.Stream, ab, 1, 0), SOCKSTREAM_ERR_TIMEOUT);
}

TEST(SOCKSTREAM, ALargeReplyLeavesInFullBuffersAndTheRestAtTheFlush) {
  TestStreamPair P(SOCK_SEQPACKET);
  ASSERT_TRUE(P.Ok());
  std::string sReply(40 * 1024, '\0');
  for (size_t i = 0; i < sReply.size(); ++i) {
    // 251 does not divide 16384, so swapped or repeated buffers would not compare equal.
    sReply[i] = (char)(i % 251);
  }
  // With this 4-byte field 40964 bytes are written. A write sends the buffer only when it is full
  // and more follows, giving two sends of 16384 and 8196 left for the flush.
  SOCKSTREAM_WriteU32(&P.Stream, 0);
  EXPECT_EQ(SOCKSTREAM_Write(&P.Stream, sReply.data(), (uint32_t)sReply.size()), 0);
  std::string s1 = P.Drain(), s2 = P.Drain(), sNone = P.Drain();
  EXPECT_EQ(s1.size(), 16384u);
  EXPECT_EQ(s2.size(), 16384u);
  EXPECT_EQ(sNone.size(), 0u) << "nothing before the flush";
  EXPECT_EQ(SOCKSTREAM_Flush(&P.Stream), 0);
  std::string s3 = P.Drain();
  EXPECT_EQ(s3.size(), 4 + sReply.size() - 2 * 16384);
  EXPECT_EQ(s1 + s2 + s3, U32(0) + sReply);
  EXPECT_EQ(SOCKSTREAM_Flush(&P.Stream), 0);
  EXPECT_EQ(P.Drain().size(), 0u) << "an empty buffer sends nothing";
}

/* A connected TCP pair on 127.0.0.1 (port 0): a[0] the stream's end. */
bool _TcpPair(int a[2]) {
  int l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Sa = {};
  Sa.sin_family = AF_INET;
  Sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Len = sizeof(Sa);
  // Port 0 lets the system pick one; getsockname reads it back into Sa for the connect below.
  bool Ok = l >= 0 && bind(l, (sockaddr*)&Sa, sizeof(Sa)) == 0 && listen(l, 1) == 0 &&
            getsockname(l, (sockaddr*)&Sa, &Len) == 0;
  a[1] = Ok ? socket(AF_INET, SOCK_STREAM, 0) : -1;
  // This can finish before the accept on the same thread because the listening socket queues the
  // connection.
  Ok = Ok && a[1] >= 0 && connect(a[1], (sockaddr*)&Sa, sizeof(Sa)) == 0;
  a[0] = Ok ? accept(l, nullptr, nullptr) : -1;
  if (l >= 0) {
    close(l);
  }
  return a[0] >= 0;
}

// Asks the kernel for the cork state: 1 or 0, or -1 when the option cannot be read. It is separate
// from the variable of the same name in SOCKSTREAM_Write.cpp, which is local to that file.
int _Corked(int s) {
  int On = -1;
  socklen_t Len = sizeof(On);
  return getsockopt(s, IPPROTO_TCP, TCP_CORK, &On, &Len) == 0 ? On : -1;
}

TEST(SOCKSTREAM, ALargeReplyIsCorkedOnTcpUntilTheFlush) {
  int a[2] = {-1, -1};
  ASSERT_TRUE(_TcpPair(a));
  uint8_t abRecv[SOCKSTREAM_BUFFER_SIZE], abSend[SOCKSTREAM_BUFFER_SIZE];
  SOCKSTREAM s;
  SOCKSTREAM_Init(&s, a[0], abRecv, abSend);
  SOCKSTREAM_WriteU32(&s, 7);
  SOCKSTREAM_Flush(&s);
  EXPECT_EQ(_Corked(a[0]), 0) << "a reply within the buffer is one send, no cork";

  // With the field before it the reply is 50004 bytes: three full buffers, 49152 bytes, go out
  // during the write and 852 wait for the flush.
  std::string sReply(50000, '\0');
  for (size_t i = 0; i < sReply.size(); ++i) {
    sReply[i] = (char)(i % 253);
  }
  SOCKSTREAM_WriteU32(&s, 0);
  // Nothing reads from a[1] until all 50012 bytes of the test are sent, so the kernel's socket
  // buffers must hold them; a much larger reply could block the send on this one thread.
  SOCKSTREAM_Write(&s, sReply.data(), (uint32_t)sReply.size());
  EXPECT_EQ(_Corked(a[0]), 1) << "full buffers went out, more follows";
  SOCKSTREAM_Flush(&s);
  EXPECT_EQ(_Corked(a[0]), 0) << "the flush lets everything go";

  /* the next small reply is not held back behind a cork */
  SOCKSTREAM_WriteU32(&s, 9);
  SOCKSTREAM_Flush(&s);
  const std::string sWant = U32(7) + U32(0) + sReply + U32(9);
  std::string sGot(sWant.size(), '\0');
  size_t Done = 0;
  timeval Tv = {10, 0};  /* bounded: a lost byte fails, never hangs */
  setsockopt(a[1], SOL_SOCKET, SO_RCVTIMEO, &Tv, sizeof(Tv));
  while (Done < sGot.size()) {
    ssize_t n = recv(a[1], &sGot[Done], sGot.size() - Done, 0);
    if (n <= 0) {
      break;
    }
    Done += (size_t)n;
  }
  EXPECT_EQ(Done, sWant.size());
  EXPECT_TRUE(sGot == sWant) << "the bytes are the same, in order";
  close(a[0]);
  close(a[1]);
}

// Text goes out as a size that counts the NUL, then the bytes: 3 for "ab", 1 for an empty text,
// and 0 with nothing after it for null, so a reader can tell the last two apart.
TEST(SOCKSTREAM, StringsAndSizedStructuresOnTheWire) {
  TestStreamPair P;
  SOCKSTREAM_WriteString(&P.Stream, "ab");
  SOCKSTREAM_WriteString(&P.Stream, "");
  SOCKSTREAM_WriteString(&P.Stream, nullptr);
  std::string sStruct = U32(10) + "xyzuvw" + F(4);  /* the size field says 10: 10 bytes go */
  SOCKSTREAM_WriteSizedStruct(&P.Stream, sStruct.data());
  // In little-endian order the three values from here on give the bytes 1 to 11, so a swapped or
  // missing byte breaks the run.
  SOCKSTREAM_WriteU8(&P.Stream, 1);
  SOCKSTREAM_WriteU16(&P.Stream, 0x0302);
  SOCKSTREAM_WriteU64(&P.Stream, 0x0B0A090807060504ull);
  SOCKSTREAM_Flush(&P.Stream);
  EXPECT_EQ(P.Drain(), U32(3) + std::string("ab\0", 3) + U32(1) + std::string(1, '\0') + U32(0) + U32(10) +
                           "xyzuvw" + B(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
  EXPECT_EQ(DLLSRV_StringSize("ab"), 3u);
  EXPECT_EQ(DLLSRV_StringSize(""), 1u);
  EXPECT_EQ(DLLSRV_StringSize(nullptr), 0u);
}

}  // namespace
