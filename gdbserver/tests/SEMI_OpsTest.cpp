/* Semihosting operations against the simulated target: the open-mode
 * table, GDB's replies turned into results, the command line into a small
 * buffer, the clock since the resume, and the bad parameters the target
 * can hand over (each with its message, error number, result and whether
 * the core stays halted). */
#include <cstdint>
#include <cstring>
#include <string>

#include "OUT.h"
#include "SEMI_Internal.h"
#include "SYS.h"
#include "TGT_TestBench.h"

namespace {

constexpr uint32_t kBlock = 0x2000C000;  /* RAM the firmware never touches: parameter blocks */
// This lies 0x100 bytes above kBlock, so a block of up to 64 words cannot run into the buffer, and
// a long fill upward from here leaves the block intact.
constexpr uint32_t kData = 0x2000C100;   /* and their buffers */

// Each test lays out a parameter block in target RAM with WriteWords, executes one operation
// through Run, then checks the return code, the result and the memory the operation wrote.
struct SemiOps : public TgtBench {
  // The words go to rising addresses, 4 bytes apart. A failed ASSERT here leaves only this helper:
  // the test is marked failed but goes on with its next line.
  void WriteWords(uint32_t Addr, std::initializer_list<uint32_t> Words) {
    for (uint32_t w : Words) {
      ASSERT_EQ(TGT_WriteU32(Addr, w), 0);
      Addr += 4;
    }
  }
  // The result is copied out whatever the operation returns, so a test can also see what a failed
  // operation left there. The tests here all use the defaults for Term and GDB.
  int Run(uint32_t Op, uint64_t Param, int64_t* pResult, bool Term = true, bool GDB = false) {
    SEMI_CALL c = {};
    c.Param = Param;
    // A value no operation here yields: finding it again afterwards proves that the operation did
    // not set a result.
    c.Result = 0x5A5A;
    c.Term = Term;
    c.GDB = GDB;
    int r = SEMI_RunOperation(Op, &c);
    *pResult = c.Result;
    return r;
  }
};

TEST(SemiTables, OpenModesGiveGDBsFileIOFlags) {
  // Modes come in pairs that differ in bit 0 only, and both of a pair give the same flags: 4 and 5
  // both give 0x601 and 0x32. Mode 11 is the last valid one.
  struct CASE { uint32_t Mode; int Want; uint32_t GDB, File; };
  const CASE aCase[] = {
      {0, 0, 0x0, 0x1},   {1, 0, 0x0, 0x1},   {2, 0, 0x2, 0x3},    {3, 0, 0x2, 0x3},
      {4, 0, 0x601, 0x32}, {5, 0, 0x601, 0x32}, {6, 0, 0x602, 0x33}, {7, 0, 0x602, 0x33},
      {8, 0, 0x209, 0x52}, {9, 0, 0x209, 0x52}, {10, 0, 0x20A, 0x13}, {11, 0, 0x20A, 0x13},
      {12, -1, 0, 0},      {0xFFFFFFFFu, -1, 0, 0},
  };
  for (const CASE& c : aCase) {
    // Both start with a value that is in no row, so the rows for 12 and 0xFFFFFFFF prove that a
    // refused mode still writes 0 to both outputs.
    uint32_t g = 0xEE, f = 0xEE;
    EXPECT_EQ(SEMI_GetOpenFlags(c.Mode, &g, &f), c.Want) << c.Mode;
    EXPECT_EQ(g, c.GDB) << c.Mode;
    EXPECT_EQ(f, c.File) << c.Mode;
  }
}

TEST(SemiTables, RepliesBecomeResultsByRequestType) {
  // Value is the byte count asked for, Ret and Err are GDB's answer. Write and read give the bytes
  // not moved: 10 asked and 4 written leaves 6. On an error a write reports its whole count, 10,
  // but a read reports -1. A count outside the request is clamped first: 17 of 16 counts as 16 and
  // leaves 0, a negative one counts as 0 and leaves everything.
  struct CASE { uint32_t Type; uint64_t Value; int64_t Ret; int Err; int64_t Want; };
  const CASE aCase[] = {
      {SEMI_REQ_OPEN, 0, 7, 0, 7},          {SEMI_REQ_OPEN, 0, 1, 1, -1},
      {SEMI_REQ_ISTTY, 0, 1, 0, 1},         {SEMI_REQ_CLOSE, 0, 5, 0, 0},
      {SEMI_REQ_CLOSE, 0, 1, 1, -1},        {SEMI_REQ_SEEK, 0, 100, 0, 0},
      {SEMI_REQ_WRITE, 10, 10, 0, 0},       {SEMI_REQ_WRITE, 10, 4, 0, 6},
      {SEMI_REQ_WRITE, 10, 1, 1, 10},       {SEMI_REQ_READ, 16, 16, 0, 0},
      {SEMI_REQ_READ, 16, 0, 0, 16},        {SEMI_REQ_READ, 16, 1, 1, -1},
      {SEMI_REQ_WRITEC, 1, 1, 0, -1},       {SEMI_REQ_WRITE0, 5, 5, 0, -1},
      {SEMI_REQ_WRITE0, 5, 1, 1, 5},        {SEMI_REQ_READC, 0, 1, 1, 0xFF},
      /* counts outside the request: nothing moved, or all of it */
      {SEMI_REQ_READ, 16, INT64_MIN, 0, 16}, {SEMI_REQ_WRITE, 4, -3, 0, 4},
      {SEMI_REQ_READ, 16, 17, 0, 0},         {SEMI_REQ_WRITE, 4, INT64_MAX, 0, 0},
  };
  SEMI_REPLY F = {0, 0};
  for (const CASE& c : aCase) {
    // The conversion takes the pending request from the shared state and may advance it, so each
    // row stores a fresh one with Step 0.
    SEMI_GetState().Req = {c.Type, 0, c.Value, 0};
    int64_t r = 0x5A5A;
    // A return of 1 means the request is finished and r is valid; the tests below show 0 for a
    // request that still waits for another reply.
    EXPECT_EQ(SEMI_ConvertReply(&F, c.Ret, c.Err, &r), 1) << c.Type;
    EXPECT_EQ(r, c.Want) << c.Type << " " << c.Ret;
  }
}

// One character takes two answers: X carries the byte itself, and F then completes the request.
TEST(SemiTables, ReadCharacterTakesTheMarkerByteThenTheReply) {
  SEMI_REPLY X = {1, 0};
  SEMI_REPLY F = {0, 0};
  int64_t r = 0;
  SEMI_GetState().Req = {SEMI_REQ_READC, 0, 0, 0};
  // The byte is only kept in the request here. Step 1 records that it has arrived, and the result
  // comes with the next reply.
  EXPECT_EQ(SEMI_ConvertReply(&X, 0x78, 0, &r), 0);
  EXPECT_EQ(SEMI_GetState().Req.Step, 1u);
  EXPECT_EQ(SEMI_ConvertReply(&F, 1, 0, &r), 1);
  // The result is the byte kept from the first answer, not the 1 that the final reply returned.
  EXPECT_EQ(r, 0x78);
  /* end of input: the reply without a byte before it */
  SEMI_GetState().Req = {SEMI_REQ_READC, 0, 0, 0};
  // Step is still 0, so no byte is waiting and the reply is taken as end of input.
  EXPECT_EQ(SEMI_ConvertReply(&F, 0, 0, &r), 1);
  EXPECT_EQ(r, -1);
  /* a marker write that is not the first answer changes nothing */
  SEMI_GetState().Req = {SEMI_REQ_OPEN, 0, 0, 0};
  // The pending request is an open, not a character read, so the byte is ignored and the open goes
  // on waiting for its own reply.
  EXPECT_EQ(SEMI_ConvertReply(&X, 0x41, 0, &r), 0);
  EXPECT_EQ(SEMI_GetState().Req.Type, SEMI_REQ_OPEN);
}

TEST(SemiTables, FileLengthTakesThreeSeeks) {
  SEMI_REPLY F = {0, 0};
  int64_t r = 0;
  // The request starts at step 1, and each successful seek reply moves it on by one, so the same F
  // reply means something different each time.
  SEMI_GetState().Req = {SEMI_REQ_FLEN, 1, 5, 0};
  EXPECT_EQ(SEMI_ConvertReply(&F, 100, 0, &r), 0);  /* the position */
  EXPECT_EQ(SEMI_GetState().Req.Step, 2u);
  EXPECT_EQ(SEMI_ConvertReply(&F, 1234, 0, &r), 0);  /* the end */
  EXPECT_EQ(SEMI_GetState().Req.Step, 3u);
  EXPECT_EQ(SEMI_ConvertReply(&F, 100, 0, &r), 1);  /* the position restored */
  // The length is the end offset from the second reply. The third reply, 100, only confirms the
  // restored position and must not replace it.
  EXPECT_EQ(r, 1234);
  // Starting at step 2 with a saved position of 100 lets the seek to the end fail: the request
  // finishes at once with -1 and no third reply is awaited.
  SEMI_GetState().Req = {SEMI_REQ_FLEN, 2, 5, 100};
  EXPECT_EQ(SEMI_ConvertReply(&F, 1, 1, &r), 1);
  EXPECT_EQ(r, -1);
}

TEST_F(SemiOps, CommandLineIntoATwoByteBuffer) {
  Connect();
  TGT_Halt();
  OUT_SetArgs(nullptr, "a b", nullptr, 0);
  // The block holds the buffer address and the buffer size; the operation overwrites the size word
  // with the text length.
  WriteWords(kBlock, {kData, 2});
  // The fill makes any byte written past the two-byte buffer visible.
  WriteWords(kData, {0xEEEEEEEEu});
  int64_t Result = 0;
  EXPECT_EQ(Run(0x15, kBlock, &Result), SEMI_OP_DONE);
  EXPECT_EQ(Result, 0);
  uint8_t ab[4] = {};
  ASSERT_EQ(TGT_ReadMem(kData, ab, 4), 4u);
  // Two of the three characters fit, and the cut text gets no NUL: the bytes after "a " still hold
  // the fill.
  EXPECT_EQ(std::string((const char*)ab, 4), "a \xEE\xEE");
  uint32_t Len = 0;
  ASSERT_EQ(TGT_ReadU32(kBlock + 4, &Len), 0);
  // The length word reports the full text, 3, although only 2 bytes were stored.
  EXPECT_EQ(Len, 3u);
  /* a large buffer gets the text and its NUL */
  WriteWords(kBlock, {kData, 64});
  EXPECT_EQ(Run(0x15, kBlock, &Result), SEMI_OP_DONE);
  ASSERT_EQ(TGT_ReadMem(kData, ab, 4), 4u);
  // The explicit length 4 keeps the NUL in the expected string; built from the literal alone it
  // would end at "a b".
  EXPECT_EQ(std::string((const char*)ab, 4), std::string("a b\0", 4));
  /* a zero-length buffer gets nothing */
  WriteWords(kBlock, {kData, 0, 77});
  EXPECT_EQ(Run(0x15, kBlock, &Result), SEMI_OP_DONE);
  ASSERT_EQ(TGT_ReadU32(kBlock + 4, &Len), 0);
  // A size of 0 gives length 0, not the full 3 that the too small buffer got.
  EXPECT_EQ(Len, 0u);
  // The arguments outlive the test, so they are emptied again for the tests that follow.
  OUT_SetArgs(nullptr, "", nullptr, 0);
}

/* Four words of the target's size: 16 bytes on a 32-bit core (the 64-bit
 * cores' 32 bytes are shown with their scripted halts). */
TEST_F(SemiOps, HeapInfoZeroesFourWordsOnA32BitCore) {
  Connect();
  TGT_Halt();
  // There is one more indirection here: the block holds a single word, the address of the area to
  // fill.
  WriteWords(kBlock, {kData});
  // Five words are filled although four are expected to change; the fifth shows whether the
  // operation writes too far.
  WriteWords(kData, {0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu});
  int64_t Result = 0;
  EXPECT_EQ(Run(0x16, kBlock, &Result), SEMI_OP_DONE);
  EXPECT_EQ(Result, 0);
  uint8_t ab[20] = {};
  ASSERT_EQ(TGT_ReadMem(kData, ab, sizeof(ab)), sizeof(ab));
  EXPECT_EQ(std::string((const char*)ab, sizeof(ab)), std::string(16, '\0') + std::string(4, '\xAA'));
}

TEST_F(SemiOps, ClockCountsCentisecondsSinceTheResume) {
  Connect();
  SYS_TIME t = {};
  t.Year = 2026;
  t.Month = 1;
  t.Day = 1;
  // The clock must be fixed before the resume, since the resume time is what the operation
  // subtracts.
  SYS_TEST_SetFixedClock(&t, 5000);
  TGT_Continue();
  TGT_Halt();
  // The time passes after the halt, so the count runs up to the call and does not stop when the
  // core does.
  SYS_TEST_AdvanceFixedClock(1234);
  int64_t Result = 0;
  EXPECT_EQ(Run(0x10, 0, &Result), SEMI_OP_DONE);
  // 1234 ms are 123.4 centiseconds, and the fraction is cut off.
  EXPECT_EQ(Result, 123);
  SYS_TEST_SetFixedClock(nullptr, 0);
}

TEST_F(SemiOps, BadParametersFromTheTarget) {
  Connect();
  TGT_Halt();
  // The fill is longer than the 4096 bytes SYS_WRITE0 accepts and has no NUL, so that row must hit
  // the limit. It also supplies the "xxxxx" file name.
  std::vector<uint8_t> NoNul(4200, 'x');
  ASSERT_EQ(TGT_WriteMem(kData, NoNul.data(), (uint32_t)NoNul.size()), NoNul.size());
  struct CASE {
    const char* sWhat;
    uint32_t Op;
    std::vector<uint32_t> Block;  /* at kBlock; empty: the parameter is kData itself */
    uint32_t BreakOnError;
    int Want;
    int64_t Result;    /* 0x5A5A: untouched */
    uint32_t ErrNo;    /* 0: not checked */
    const char* sLine;
  };
  // Rows that differ only in BreakOnError show what it changes: closing handle 0 returns
  // SEMI_OP_DONE without it and SEMI_OP_FAILED with it, with -1 and error 9 both times. An unknown
  // handle is not affected on close. The write limit is exclusive: 0x100000 bytes is already
  // refused. Reading from an unknown handle gives 8, the count not read, instead of -1.
  const CASE aCase[] = {
      {"long path", 0x01, {kData, 0, 300}, 0, SEMI_OP_FAILED, -1, 38,
       "^ERROR: Semi hosting error: SYS_OPEN: Max\\. File name size exceeded \\(300ul > 260\\)$"},
      {"unreadable block", 0x01, {}, 0, SEMI_OP_FAILED, 0x5A5A, 0, nullptr},
      /* flags 0 create nothing: "xxxxx" is not in the test's folder, so the open fails */
      {"unknown open mode", 0x01, {kData, 12, 5}, 0, SEMI_OP_DONE, -1, 0,
       "^ERROR: Semi hosting error: SYS_OPEN: unsupported open mode: 0xC$"},
      {"close 0", 0x02, {0}, 0, SEMI_OP_DONE, -1, 9, "^WARNING: Semihosting command SYS_CLOSE failed\\. Handle is 0\\.$"},
      {"close 0, break", 0x02, {0}, 1, SEMI_OP_FAILED, -1, 9, nullptr},
      {"close unknown", 0x02, {77}, 1, SEMI_OP_DONE, -1, 0, nullptr},
      {"close console", 0x02, {1}, 1, SEMI_OP_DONE, 0, 0, nullptr},
      {"write 0", 0x05, {0, kData, 4}, 0, SEMI_OP_DONE, -1, 9,
       "^WARNING: Semihosting command SYS_WRITE: Writing file failed because of invalid handle \\(0\\)\\.$"},
      {"write 0, break", 0x05, {0, kData, 4}, 1, SEMI_OP_FAILED, -1, 9, nullptr},
      {"write too long", 0x05, {1, kData, 0x100000}, 0, SEMI_OP_DONE, -1, 0,
       "^WARNING: Semihosting command SYS_WRITE: Value for <NumBytes> \\(0x00100000\\) exceeds GDB Server buffer "
       "size \\(0x00100000\\)\\.$"},
      {"write unknown", 0x05, {77, kData, 4}, 0, SEMI_OP_DONE, -1, 0,
       "^WARNING: Semihosting command SYS_WRITE: File handle 77 not found / open for usage\\.$"},
      {"write unreadable", 0x05, {1, 0x60000000, 4}, 0, SEMI_OP_FAILED, 0x5A5A, 0,
       "^WARNING: Semihosting SYS_WRITE: Failed to read 4 bytes file data @ 0x60000000\\.$"},
      {"read too long", 0x06, {0, kData, 0x100000}, 0, SEMI_OP_FAILED, -1, 0, nullptr},
      {"read unknown", 0x06, {77, kData, 8}, 0, SEMI_OP_DONE, 8, 0, nullptr},
      {"write0 without NUL", 0x04, {}, 0, SEMI_OP_FAILED, 0x5A5A, 0,
       "^ERROR: Semihosting SYS_WRITE0 operation: String length exceeds GDB Server buffer size \\(4096\\)\\.$"},
      {"seek 0", 0x0A, {0, 5}, 0, SEMI_OP_DONE, -1, 9, "^WARNING: Semihosting command SYS_SEEK failed\\. Handle is 0\\.$"},
      {"flen 0, break", 0x0C, {0}, 1, SEMI_OP_FAILED, -1, 9,
       "^WARNING: Semihosting command SYS_FLEN failed\\. Handle is 0\\.$"},
      {"flen unknown", 0x0C, {77}, 0, SEMI_OP_FAILED, -1, 0, nullptr},
      {"flen console", 0x0C, {1}, 0, SEMI_OP_DONE, 0, 0, nullptr},
      {"remove", 0x0E, {}, 0, SEMI_OP_UNSUPPORTED, -1, 0,
       "^ERROR: Semi hosting error: SYS_REMOVE: Target tries to remove file\\. Declined for security reasons\\.$"},
      {"istty console", 0x09, {0xFFFFFF00u}, 0, SEMI_OP_DONE, 1, 0, nullptr},
      {"istty file", 0x09, {4}, 0, SEMI_OP_DONE, 0, 0, nullptr},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    // Clearing the error number for every row keeps a 9 from an earlier row from satisfying the
    // check of a later one.
    SEMI_SetErrNo(0);
    SEMI_SetBreakOnError(c.BreakOnError);
    uint64_t Param = kData;
    if (!c.Block.empty()) {
      uint32_t a = kBlock;
      for (uint32_t w : c.Block) {
        ASSERT_EQ(TGT_WriteU32(a, w), 0);
        a += 4;
      }
      Param = kBlock;
    }
    // An empty block would pass kData, which is readable, so this row is picked by its name and
    // given an address that cannot be read. Renaming the row breaks the case.
    if (std::string(c.sWhat) == "unreadable block") {
      Param = 0x60000000;
    }
    // HasLine searches all the collected output, so lines of the row before must go first.
    TB_ClearOutput();
    int64_t Result = 0;
    EXPECT_EQ(Run(c.Op, Param, &Result), c.Want);
    EXPECT_EQ(Result, c.Result);
    if (c.ErrNo != 0) {
      EXPECT_EQ(SEMI_GetErrNo(), c.ErrNo);
    }
    // A null sLine means the output is not checked, not that nothing may be printed.
    if (c.sLine != nullptr) {
      EXPECT_TRUE(HasLine(c.sLine)) << TB_Output();
    }
  }
  // The setting is global and would otherwise carry over into later tests.
  SEMI_SetBreakOnError(0);
}

}  // namespace
