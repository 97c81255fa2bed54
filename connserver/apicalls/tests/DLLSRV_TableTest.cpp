/*
 * The API call table and the row engine. The table against rows.tsv (the
 * python client's independent transcription, compared by row number and
 * API name only) and its refusals; the engine's rules with rows of this
 * test over a local socket pair: output areas zeroed, texts bounded by
 * their area, input texts ended, the scratch limit in 64 bits, requests
 * that break off leave no reply, and the reply fields' conditions.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

#include "DLLSRV_APICALL.h"
#include "OUT.h"
#include "TESTSUPPORT.h"

namespace {

using namespace TestByteNames;

// Exercises the API call table and the row engine in one process and, in the engine tests, on one
// thread. The table tests call the builder and lookup directly. The engine tests hand hand-made
// rows to a fixture that writes a request into one end of a socket pair, runs the row on the other
// end and collects what comes back. The rows' calls are lambdas without captures, so they exchange
// values with their test through globals and function statics. Messages arrive through a console
// writer that appends to one locked string, which a test takes and empties after a run.
std::mutex g_Lock;
std::string g_sConsole;
void _Console(const char* s, const char*) {
  std::lock_guard<std::mutex> g(g_Lock);
  g_sConsole += s;
}
// Swapping leaves the global text empty, so each take sees only what was written since the
// previous one.
std::string _TakeConsole() {
  std::lock_guard<std::mutex> g(g_Lock);
  std::string s;
  s.swap(g_sConsole);
  return s;
}

TEST(DLLSRV_Table, RowsAreThoseOfTheIndependentTranscription) {
  const DLLSRV_API_CALL* pTable = DLLSRV_GetApiTable();
  ASSERT_NE(pTable, nullptr) << "a family of rows is wrong";
  std::map<uint32_t, std::string> Rows;  /* rows.tsv: number -> API name */
  std::ifstream In(ZELVO_SOURCE_DIR "/connserver/tests/peers/rows.tsv");
  ASSERT_TRUE(In.good());
  for (std::string sLine; std::getline(In, sLine);) {
    if (sLine.empty() || sLine[0] == '#') {
      continue;
    }
    std::istringstream f(sLine);
    std::string sCmd, sCmdName, sApi;
    std::getline(f, sCmd, '\t');
    // The second column is read only to reach the third; columns after that are ignored.
    std::getline(f, sCmdName, '\t');
    std::getline(f, sApi, '\t');
    // A number listed twice keeps its last name and counts once, so a duplicate cannot make up for
    // a missing number in the size check below.
    Rows[(uint32_t)std::stoul(sCmd)] = sApi;
  }
  EXPECT_EQ(Rows.size(), ZELVO_CONN_SRV_CMD_NUM_API_CALLS) << "every number is transcribed";
  // Each of the 371 numbers is looked up here, so together with the size check a number outside
  // 1000 to 1370 in rows.tsv also fails the test.
  for (uint32_t n = 0; n < ZELVO_CONN_SRV_CMD_NUM_API_CALLS; ++n) {
    const DLLSRV_API_CALL& r = pTable[n];
    uint32_t Cmd = 1000 + n;
    SCOPED_TRACE(Cmd);
    auto it = Rows.find(Cmd);
    if (r.pfHandler == nullptr) {
      EXPECT_TRUE(it != Rows.end() && it->second == "(reserved)") << "transcribed but not served";
      continue;
    }
    ASSERT_NE(it, Rows.end()) << "served but not transcribed: " << r.sApiName;
    EXPECT_EQ(it->second, r.sApiName);
    EXPECT_EQ(std::string(r.sCmdName).compare(0, 28, "ZELVO_CONN_SRV_CMD_API_CALL_"), 0) << r.sCmdName;
  }
  // Indexes, not commands: 52 is command 1052 and 163 is command 1163, the two reserved numbers
  // the builder test below tries to fill.
  for (uint32_t n : {52u, 55u, 162u, 163u, 164u}) {
    EXPECT_EQ(pTable[n].pfHandler, nullptr) << "reserved row " << n;
  }
  EXPECT_STREQ(pTable[0].sCmdName, "ZELVO_CONN_SRV_CMD_API_CALL_ZELVO_OPEN");
  EXPECT_STREQ(pTable[365].sApiName, "ZELVO_SetHookDialogUnlockIDCODE");
}

void _Nothing(DLLSRV_CALL& c) { c.Result = 0; }

TEST(DLLSRV_Table, BuildingRefusesRowsOutOfRangeReservedOrTwice) {
  // Bad is the command the builder reports, or 0 when it accepts. The first case takes both ends
  // of the range, 1000 and 1000 + 370; 999 and 1371 lie one step outside it. In the last case each
  // row is valid alone and only the repetition of 1044 is refused.
  struct CASE {
    uint32_t Cmd1, Cmd2;
    int Result;
    uint32_t Bad;
  } aCase[] = {{1000, 1370, 0, 0}, {999, 1001, -1, 999}, {1371, 1001, -1, 1371}, {1052, 1001, -1, 1052},
               {1163, 1001, -1, 1163}, {1044, 1044, -1, 1044}};
  static DLLSRV_API_CALL aTable[ZELVO_CONN_SRV_CMD_NUM_API_CALLS];
  for (const CASE& c : aCase) {
    DLLSRV_ROW aRow[2] = {};
    aRow[0].Cmd = c.Cmd1;
    aRow[1].Cmd = c.Cmd2;
    // Both rows get a call, so the cases differ in nothing but their command numbers.
    aRow[0].pfCall = aRow[1].pfCall = _Nothing;
    DLLSRV_ROW_FAMILY f = {aRow, 2};
    uint32_t Bad = 0;
    EXPECT_EQ(DLLSRV_BuildApiTable(aTable, &f, 1, &Bad), c.Result) << c.Cmd1 << " " << c.Cmd2;
    EXPECT_EQ(Bad, c.Bad);
  }
}

/* A connection on end 0 of a socket pair; the test is end 1. */
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    OUT_SetConsoleWriter(_Console);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_afd), 0);
    // Zeroed memory means the record starts without a scratch buffer. The stream uses the record's
    // own two buffers, so the record must outlive it.
    m_pConn = static_cast<CONN_INFO*>(calloc(1, sizeof(CONN_INFO)));
    SOCKSTREAM_Init(&m_pConn->Stream, m_afd[0], m_pConn->abRecv, m_pConn->abSend);
    memset(&m_State, 0, sizeof(m_State));
    // Drops what an earlier test left, so that a check for an empty console holds.
    _TakeConsole();
  }
  void TearDown() override {
    // The scratch buffer goes back through the SYS allocator and the record through free, matching
    // the calloc in SetUp; the scratch pointer must be read before the record is gone.
    SYS_MEM_Free(m_pConn->pScratch);
    free(m_pConn);
    close(m_afd[0]);
    close(m_afd[1]);
    OUT_SetConsoleWriter(nullptr);
  }
  /* Runs the row on the request; the reply bytes (what the flush sent). */
  int Run(const DLLSRV_ROW& r, const std::string& sRequest, std::string* psReply, bool EndRequest = false) {
    EXPECT_EQ(write(m_afd[1], sRequest.data(), sRequest.size()), (ssize_t)sRequest.size());
    if (EndRequest) {
      // Closes only the sending direction: a row that wants more bytes then meets the end of the
      // stream instead of waiting forever, while a reply could still be received.
      shutdown(m_afd[1], SHUT_WR);
    }
    int Result = DLLSRV_RunRowOf(&r, &m_State, m_pConn);
    // Flushed after a failure too, so bytes a refused request had left in the send buffer would
    // show up in the reply.
    SOCKSTREAM_Flush(&m_pConn->Stream);
    psReply->assign(65536, '\0');
    // The row has finished and flushed by now, so nothing more is on its way. Not waiting turns
    // "no reply" into an empty string instead of a hang.
    ssize_t n = recv(m_afd[1], &(*psReply)[0], psReply->size(), MSG_DONTWAIT);
    psReply->resize(n > 0 ? (size_t)n : 0);
    return Result;
  }
  int m_afd[2];
  CONN_INFO* m_pConn = nullptr;
  DLLSRV_CONTEXT m_State;
};

std::string g_sSeen;  /* what the test row's call saw in its input text */

/* u32 n, u32 m, bytes[n] text: area 0 the text (ended), area 1 m bytes of output. */
DLLSRV_ROW _TextRow(DLLSRV_CALL_FUNC* pfCall) {
  // The inputs are taken in the order listed: both sizes, the refusal of m = 0, then n bytes of
  // text into area 0. Each area names the value that gives its size, and the reply sends area 1 as
  // a string after the result.
  return {DLLSRV_CMD(1003, "TEST"), "Test", 0,
          {{DLLSRV_IN_U32, 0, 0}, {DLLSRV_IN_U32, 1, 0}, {DLLSRV_IN_NONZERO, 1, 0}, {DLLSRV_IN_BYTES, 0, 0}},
          {{0, DLLSRV_AREA_NUL, 1, 0}, {1, DLLSRV_AREA_OUT, 1, 0}}, 2, pfCall,
          {{DLLSRV_OUT_I32_RESULT, DLLSRV_ALWAYS, 0}, {DLLSRV_OUT_STR_AREA, DLLSRV_ALWAYS, 1}}, nullptr};
}

TEST_F(Engine, OutputAreasAreZeroedAndTextsBoundedByTheirArea) {
  DLLSRV_ROW Fill = _TextRow([](DLLSRV_CALL& c) {
    g_sSeen = reinterpret_cast<const char*>(c.apArea[0]);
    memset(c.apArea[1], 'X', (size_t)c.aAreaSize[1]);  /* no NUL within the area */
    c.Result = 5;
  });
  std::string sReply;
  // The string's size is 9: the 8 bytes of the area and the NUL added after them.
  ASSERT_EQ(Run(Fill, U32(3) + U32(8) + "abc", &sReply), 0);  /* the text without its NUL */
  EXPECT_EQ(g_sSeen, "abc") << "the input text got its NUL";
  EXPECT_EQ(sReply, U32(0) + U32(5) + U32(9) + "XXXXXXXX" + B(0)) << "sent up to the area's end, then ended";

  // Runs on the same connection as Fill, whose call filled its output area with 'X'; an area that
  // was not zeroed again would send those bytes.
  DLLSRV_ROW Quiet = _TextRow([](DLLSRV_CALL& c) { c.Result = -1; });  /* writes nothing */
  ASSERT_EQ(Run(Quiet, U32(1) + U32(8) + B(0), &sReply), 0);
  EXPECT_EQ(sReply, U32(0) + U32(0xFFFFFFFF) + U32(1) + B(0)) << "nothing of the earlier call's bytes";
  EXPECT_EQ(_TakeConsole(), "");
}

TEST_F(Engine, SizesAreAddedIn64BitsAndLimited) {
  // The total is n + m x 0xFFFFFFFF. With both at 0xFFFFFFFF that is 0xFFFFFFFF00000000, whose low
  // 32 bits are 0, so a sum cut to 32 bits would pass as an empty request. The message shows such
  // totals as 4294967295.
  DLLSRV_ROW Huge = {DLLSRV_CMD(1339, "TEST"), "Test", 0, {{DLLSRV_IN_U32, 0, 0}, {DLLSRV_IN_U32, 1, 0}},
                     {{0, DLLSRV_AREA_OUT, 1, 0}, {1, DLLSRV_AREA_OUT, 0xFFFFFFFFu, 0}}, 2,
                     [](DLLSRV_CALL& c) { c.Result = c.apArea[0] != nullptr && c.apArea[0][0] == 0 ? 7 : -7; },
                     {{DLLSRV_OUT_I32_RESULT, DLLSRV_ALWAYS, 0}}, nullptr};
  struct CASE {
    uint32_t n, m;
    const char* sLog;
  } aCase[] = {
      {DLLSRV_MAX_SCRATCH + 1, 0, "67108865"},
      {DLLSRV_MAX_SCRATCH, 0, nullptr},     /* 64 MiB: allowed */
      {0, 0x100, "4294967295"},             /* 0x100 x 0xFFFFFFFF: beyond, never wrapped */
      {0xFFFFFFFF, 0xFFFFFFFF, "4294967295"},
  };
  // All cases share one connection. Both sizes have been read before a request is refused, so the
  // next case starts at its own first byte.
  for (const CASE& c : aCase) {
    SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.m));
    std::string sReply;
    int r = Run(Huge, U32(c.n) + U32(c.m), &sReply);
    std::string sLog = _TakeConsole();
    if (c.sLog == nullptr) {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(sLog, "");
      EXPECT_EQ(sReply, U32(0) + U32(7)) << "the area was there, zeroed";
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(sReply, "") << "no reply";
      EXPECT_NE(sLog.find(std::string("Internal error: Failed to allocate ") + c.sLog +
                          " bytes of intermediate buffer"),
                std::string::npos)
          << sLog;
    }
  }
}

TEST_F(Engine, ARequestThatBreaksOffOrIsRefusedLeavesNoReply) {
  DLLSRV_ROW Row = _TextRow([](DLLSRV_CALL& c) { c.Result = 0; });
  struct CASE {
    const char* sWhat;
    std::string sRequest;
  } aCase[] = {
      {"inside a size", U32(4) + B(1, 0)},
      {"inside the text", U32(10) + U32(8) + "abc"},
      {"ErrSize 0", U32(3) + U32(0) + "abc"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    // Each run ends the sending direction and may leave part of a request behind, so each case
    // needs a new socket pair and record. The fixture's own TearDown then releases the last one.
    TearDown();
    SetUp();
    std::string sReply;
    EXPECT_EQ(Run(Row, c.sRequest, &sReply, true), -1);
    EXPECT_EQ(sReply, "");
    EXPECT_NE(_TakeConsole().find("Internal error: Communication with client broke down"), std::string::npos);
  }
}

TEST_F(Engine, ReplyFieldsUnderTheirConditions) {
  static int64_t s_Result;
  // The eight address bytes go to value 0 and the u16 to value 1, which the reply sends widened to
  // a u32. Were only four address bytes read, value 1 would be 2 instead of 0x1234. For result
  // 0x1FF the u8 field carries the low byte, 0xFF, and the field for a zero result is left out.
  DLLSRV_ROW Row = {DLLSRV_CMD(1050, "TEST"), "Test", DLLSRV_ROW_64, {{DLLSRV_IN_ADDR, 0, 0}, {DLLSRV_IN_U16, 1, 0}},
                    {}, 0, [](DLLSRV_CALL& c) { c.Result = s_Result; },
                    {{DLLSRV_OUT_I32_RESULT, DLLSRV_ALWAYS, 0}, {DLLSRV_OUT_U32_VALUE, DLLSRV_IF_RESULT_GE0, 1},
                     {DLLSRV_OUT_U8_RESULT, DLLSRV_IF_RESULT_GT0, 0}, {DLLSRV_OUT_U16_RESULT, DLLSRV_IF_RESULT_EQ0, 0}},
                    nullptr};
  struct CASE {
    int64_t Result;
    std::string sReply;
  } aCase[] = {
      {-1, U32(0) + U32(0xFFFFFFFF)},
      {0, U32(0) + U32(0) + U32(0x1234) + U16(0)},
      {0x1FF, U32(0) + U32(0x1FF) + U32(0x1234) + B(0xFF)},
  };
  for (const CASE& c : aCase) {
    s_Result = c.Result;
    std::string sReply;
    ASSERT_EQ(Run(Row, U32(1) + U32(2) + U16(0x1234), &sReply), 0) << "an 8-byte address";
    EXPECT_EQ(sReply, c.sReply) << c.Result;
  }
}

TEST_F(Engine, SharedRoutinesRefuseSizesTheyDoNotKnow) {
  struct CASE {
    const char* sWhat;
    int (*pfRun)(DLLSRV_CONTEXT*, CONN_INFO*);
    const char* sSize;
  } aCase[] = {
      {"read items", [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return DLLSRV_CallReadMemItems(s, c, 3, 0); }, "3"},
      {"zoned read items", [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return DLLSRV_CallReadMemZonedItems(s, c, 8, 1); }, "8"},
      {"write item", [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return DLLSRV_CallWriteItem(s, c, 16, 0); }, "16"},
      {"zoned write 8 bytes, 32-bit address",
       [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return DLLSRV_CallWriteZonedItem(s, c, 8, 0); }, "8"},
      {"read registers", [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return DLLSRV_CallReadRegs(s, c, 2); }, "2"},
      {"write registers", [](DLLSRV_CONTEXT* s, CONN_INFO* c) { return DLLSRV_CallWriteRegs(s, c, 1); }, "1"},
  };
  // No request is written here, so the size must be refused before anything is read; a routine
  // that read first would wait without end.
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    EXPECT_EQ(c.pfRun(&m_State, m_pConn), -1);
    SOCKSTREAM_Flush(&m_pConn->Stream);
    char ac[16];
    EXPECT_LT(recv(m_afd[1], ac, sizeof(ac), MSG_DONTWAIT), 1) << "no reply";
    EXPECT_NE(_TakeConsole().find(std::string("Internal error: Unsupported item size (") + c.sSize + " bytes)"),
              std::string::npos);
  }
}

TEST_F(Engine, CountedRepliesNeverPassTheirArea) {
  static int64_t s_Result;
  static uint32_t s_SizeField;
  /* u32 n; area 0 of 2 x n bytes filled with 'A', area 1 a 12-byte structure */
  DLLSRV_ROW Row = {DLLSRV_CMD(1009, "TEST"), "Test", 0, {{DLLSRV_IN_U32, 0, 0}},
                    {{0, DLLSRV_AREA_OUT, 2, 0}, {0xFF, DLLSRV_AREA_OUT | DLLSRV_AREA_SIZE_FIELD, 0, 12}}, 2,
                    [](DLLSRV_CALL& c) {
                      memset(c.apArea[0], 'A', (size_t)c.aAreaSize[0]);
                      EXPECT_EQ(c.apArea[1][0], 12) << "the size field before the call";
                      // Stands in for a library function that changes the size field of its
                      // structure.
                      memcpy(c.apArea[1], &s_SizeField, 4);
                      c.Result = s_Result;
                    },
                    {{DLLSRV_OUT_I32_RESULT, DLLSRV_ALWAYS, 0}, {DLLSRV_OUT_BYTES_RESULT, DLLSRV_IF_RESULT_GT0, 0, 2},
                     {DLLSRV_OUT_SIZED_AREA, DLLSRV_ALWAYS, 1}},
                    nullptr};
  struct CASE {
    int64_t Result;
    uint32_t SizeField;
    std::string sReply;
  } aCase[] = {
      {1, 12, U32(0) + U32(1) + "AA" + U32(12) + std::string(8, '\0')},
      {3, 12, U32(0) + U32(3) + "AAAAAA" + U32(12) + std::string(8, '\0')},
      {1000, 12, U32(0) + U32(1000) + "AAAAAA" + U32(12) + std::string(8, '\0')},  /* 3 items of 2 */
      {-5, 4000, U32(0) + U32(0xFFFFFFFB) + U32(12) + std::string(8, '\0')},      /* a size field beyond */
      {0, 8, U32(0) + U32(0) + U32(8) + std::string(4, '\0')},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Result);
    s_Result = c.Result;
    s_SizeField = c.SizeField;
    std::string sReply;
    ASSERT_EQ(Run(Row, U32(3), &sReply), 0);
    EXPECT_EQ(sReply, c.sReply);
  }
}

}  // namespace

namespace {

TEST(DLLSRV_Table, MruListEndsAtTwoNulsOrAtItsBuffer) {
  // Sizes are given apart from the texts because these contain NULs. A literal also has a NUL just
  // after its last character: for "\0" with size 1 a scan that looked past the buffer would find a
  // second NUL and return 2, not 1.
  struct CASE {
    const char* p;
    uint32_t Size, Want;
  } aCase[] = {
      {"\0\0xyz", 5, 2},          /* an empty list */
      {"ab\0cd\0\0zz", 9, 7},     /* two names and the closing NUL */
      {"ab\0cd\0ef", 8, 8},       /* no two NULs within the buffer: all of it, never beyond */
      {"abc", 3, 3},
      {"\0", 1, 1},
      {"", 0, 0},
  };
  for (const CASE& c : aCase) {
    EXPECT_EQ(DLLSRV_MruListSize(c.p, c.Size), c.Want) << c.Size;
  }
  EXPECT_EQ(DLLSRV_MruListSize(nullptr, 0), 0u);
}

}  // namespace
