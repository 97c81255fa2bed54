/* Double-buffer mode of the RAMCode engine with a real command loop on the
 * emulated Cortex-M (rc_loop): the start of the loop, the alternation of
 * control blocks and data buffers, waiting for a busy block, the status
 * rules, time-outs, the one-buffer fallback and the buffer access of the
 * next and the last command. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RAMCODE_Internal.h"
#include "RAMCODE_TestSupport.h"

using namespace flashtest;

namespace {

class RamCodeDouble : public ::testing::Test {
 protected:
  RamTarget T;
  int Cancel = 0;
  Bytes Img;
  ALGO_INFO Info;
  RAMCODE_CONTEXT C;
  uint32_t NumBuffers = 0, BufSize = 0;

  void SetUp() override {
    Errors().clear();
    Completed().clear();
  }
  /* The loop image downloaded, laid out in RAMSize bytes. */
  void Load(uint32_t RAMSize = 0x4000) {
    T.Start();
    Img = Image("rc_loop");
    Info = AlgoFor(Img, 128, 2);
    RAMCODE_Init(&C);
    C.Handlers = Handlers(&Cancel);
    C.pAlgoInfo = &Info;
    C.CoreId = 0x0E0100FFu;
    C.DoubleBuffer = 1;
    ASSERT_EQ(RAMCODE_CalcLayout(&C, RAMSize, nullptr, nullptr, &BufSize, &NumBuffers, 0), 0);
    ASSERT_EQ(RAMCODE_Download(&C, kRAM), 0);
    T.Sim.MarkTrace();
  }
  uint32_t Area() const { return kRAM + C.BufferAreaOff; }
  uint32_t Ctrl(uint32_t b) const { return Area() + RAMCODE_GetEngine()->aCtrlOff[b]; }
  uint32_t Data(uint32_t b) const { return Area() + RAMCODE_GetEngine()->aDataOff[b]; }

  /* A program command copying Data to kRAM + 0x8000 + Off. */
  RAMCODE_CMD Program(Bytes& Data, uint32_t Off) {
    RAMCODE_CMD r = Request(RAMCODE_CMD_PROGRAM);
    r.Params.BaseAddr = kRAM + 0x8000;
    r.Params.Offset = Off;
    r.Params.Length = (uint32_t)Data.size();
    r.pData = Data.data();
    r.WriteLen = (uint32_t)Data.size();
    return r;
  }
  /* Addresses of the 48-byte parameter-block writes, and of the result polls. */
  std::vector<uint32_t> BlockWrites() const { return T.Addrs("WriteMemEx", 48); }
  std::vector<uint32_t> Polls() const { return T.Addrs("ReadMemEx", 16); }
};

TEST_F(RamCodeDouble, TheLoopStartsWithTheFirstCommand) {
  Load();
  ASSERT_EQ(NumBuffers, 2u);
  Bytes D(16, 0x5A);
  RAMCODE_CMD r = Program(D, 0);
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  EXPECT_EQ(C.LoopRunning, 1u);
  /* the stack and the word area are cleared, with control block 0's address at the stack top */
  const uint32_t S = C.StackTopOff;
  EXPECT_EQ(C.StackSize, 256u);
  EXPECT_EQ(T.Addrs("WriteMemEx")[0], kRAM + S - C.StackSize);
  EXPECT_EQ(T.PeekU32(kRAM + S), Ctrl(0));
  EXPECT_EQ(C.BufferAreaOff, S + 36);
  EXPECT_EQ(T.RegWrites(),
            (std::vector<std::pair<uint32_t, uint32_t>>{{16, 0x01000000}, {13, kRAM + S}, {15, kRAM + 2}}));
  ASSERT_EQ(RAMCODE_WaitAll(&C), 0);
  EXPECT_EQ(T.Peek(kRAM + 0x8000, 16), D);
  EXPECT_EQ(VEZOREVI_IsHalted(), 0);  /* the loop runs on */
  RAMCODE_Unload(&C);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_EQ(C.LoopRunning, 0u);
}

TEST_F(RamCodeDouble, CommandsAlternateBlocksAndTheThirdWaitsForTheFirst) {
  Load();
  Bytes D[3] = {Bytes(32, 0x11), Bytes(32, 0x22), Bytes(32, 0x33)};
  for (uint32_t i = 0; i < 3; ++i) {
    RAMCODE_CMD r = Program(D[i], 0x40 * i);
    r.Params.aExtra[0] = 0xE0 + i;
    ASSERT_EQ(RAMCODE_Exec(&C, &r), 0) << i;
  }
  EXPECT_EQ(BlockWrites(), (std::vector<uint32_t>{Ctrl(0), Ctrl(1), Ctrl(0)}));
  /* the data went to buffers 0, 1, 0 */
  auto Writes = T.Calls("WriteMemEx");
  std::vector<uint32_t> DataWrites;
  for (const Call& c : Writes) {
    if (c.Arg(1) == 32) {
      DataWrites.push_back((uint32_t)c.Arg(0));
    }
  }
  EXPECT_EQ(DataWrites, (std::vector<uint32_t>{Data(0), Data(1), Data(0)}));
  /* before the third block was written, the first command was collected */
  std::vector<std::string> Order;
  for (const Call& c : T.Calls()) {
    if ((c.Fn == "WriteMemEx" && c.Arg(1) == 48) || (c.Fn == "ReadMemEx" && c.Arg(1) == 16)) {
      Order.push_back(c.Fn + (c.Arg(0) == Ctrl(0) || c.Arg(0) == Ctrl(0) + 40 ? "0" : "1"));
    }
  }
  ASSERT_GE(Order.size(), 4u);
  EXPECT_EQ(Order[0], "WriteMemEx0");
  EXPECT_EQ(Order[1], "WriteMemEx1");
  EXPECT_EQ(Order.back(), "WriteMemEx0");
  EXPECT_EQ(Order[Order.size() - 2], "ReadMemEx0");
  ASSERT_EQ(Completed().size(), 1u);
  EXPECT_EQ(Completed()[0].Seq, 0u);
  ASSERT_EQ(RAMCODE_WaitAll(&C), 0);
  ASSERT_EQ(Completed().size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Completed()[i].Seq, i);
    EXPECT_EQ(Completed()[i].Result.Status, 0);
    EXPECT_EQ(Completed()[i].Result.Word1, (uint32_t)RAMCODE_CMD_PROGRAM);
    EXPECT_EQ(Completed()[i].Result.Word2, Ctrl(i % 2));  /* served from the block it was placed in */
    EXPECT_EQ(Completed()[i].Result.Word3, 0xE0 + i);
    EXPECT_EQ(T.Peek(kRAM + 0x8000 + 0x40 * i, 32), D[i]) << i;
  }
  /* the queue words of the blocks */
  for (uint32_t b = 0; b < 2; ++b) {
    EXPECT_EQ(T.PeekU32(Ctrl(b) + 0), Data(b));
    EXPECT_EQ(T.PeekU32(Ctrl(b) + 4), BufSize);
    EXPECT_EQ(T.PeekU32(Ctrl(b) + 32), Ctrl(b) + 40);
    EXPECT_EQ(T.PeekU32(Ctrl(b) + 36), Ctrl(1 - b));
  }
}

TEST_F(RamCodeDouble, StatusRules) {
  Load();
  /* a negative status is a finished command */
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE);
  r.Params.aExtra[2] = 0xFFFFFFF0u;
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  ASSERT_EQ(RAMCODE_WaitAll(&C), 0);
  ASSERT_EQ(Completed().size(), 1u);
  EXPECT_EQ(Completed()[0].Result.Status, -16);
  /* 0x7FFFFFFF is a command still running: it times out */
  r = Request(RAMCODE_CMD_ERASE, "erasing sector", 40);
  r.Params.aExtra[1] = 1;
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  EXPECT_EQ(RAMCODE_WaitAll(&C), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(T.PeekU32(Ctrl(1) + 40), 0x7FFFFFFFu);
  ASSERT_EQ(Errors().size(), 1u);
  char ac[200];
  snprintf(ac, sizeof(ac),
           "Timeout while erasing sector, RAMCode did not respond in time (PC = 0x%08X, XPSR = 0x%08X, SP = 0x%08X)!",
           VEZOREVI_ReadReg(15), VEZOREVI_ReadReg(16), VEZOREVI_ReadReg(13));
  EXPECT_EQ(Errors()[0], ac);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_EQ(C.LoopRunning, 0u);
  EXPECT_EQ(RAMCODE_GetEngine()->QueueCount, 0u);
  EXPECT_EQ(Completed().size(), 1u);
  /* the next command starts the loop again from block 0 */
  T.Sim.MarkTrace();
  r = Request(RAMCODE_CMD_PREPARE);
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  EXPECT_EQ(BlockWrites(), std::vector<uint32_t>{Ctrl(0)});
  EXPECT_EQ(RAMCODE_WaitAll(&C), 0);
}

TEST_F(RamCodeDouble, ACancelHaltsTheLoopWithoutAText) {
  Load();
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE, "erasing sector", 60000);
  r.Params.aExtra[1] = 1;  /* runs forever */
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  Cancel = 1;
  EXPECT_EQ(RAMCODE_WaitAll(&C), RAMCODE_ERR_GENERAL);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_TRUE(Completed().empty());
}

TEST_F(RamCodeDouble, ASkippedRestoreIsNotQueued) {
  Load();
  C.SkipRestore = 1;
  RAMCODE_CMD r = Request(RAMCODE_CMD_RESTORE);
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  EXPECT_TRUE(BlockWrites().empty());
  EXPECT_EQ(RAMCODE_GetEngine()->QueueCount, 0u);
  ASSERT_EQ(RAMCODE_WaitAll(&C), 0);
  EXPECT_TRUE(Completed().empty());
}

TEST_F(RamCodeDouble, WithOneBufferEveryCommandUsesBlockZero) {
  /* just too little RAM for two 128-byte buffers: the layout falls back to one */
  T.Start();
  Img = Image("rc_loop");
  Info = AlgoFor(Img, 128, 2);
  RAMCODE_Init(&C);
  C.DoubleBuffer = 1;
  C.pAlgoInfo = &Info;
  ASSERT_EQ(RAMCODE_CalcLayout(&C, 0x4000, nullptr, nullptr, nullptr, nullptr, 0), 0);
  uint32_t Two = C.BufferAreaOff + 2 * (56 + 128);
  Load(Two - 1);
  ASSERT_EQ(NumBuffers, 1u);
  Bytes D[3] = {Bytes(40, 0xA1), Bytes(40, 0xB2), Bytes(40, 0xC3)};
  for (uint32_t i = 0; i < 3; ++i) {
    RAMCODE_CMD r = Program(D[i], 0x40 * i);
    ASSERT_EQ(RAMCODE_Exec(&C, &r), 0) << i;
  }
  EXPECT_EQ(BlockWrites(), (std::vector<uint32_t>(3, Ctrl(0))));
  for (uint32_t a : T.Addrs("WriteMemEx", 40)) {
    EXPECT_EQ(a, Data(0));
  }
  /* the block points at itself, and nothing lies beyond the one buffer */
  EXPECT_EQ(T.PeekU32(Ctrl(0) + 36), Ctrl(0));
  EXPECT_EQ(Data(0) + BufSize, Area() + C.BufferAreaSize);
  EXPECT_LE(C.BufferAreaOff + C.BufferAreaSize, Two - 1);
  /* each command waited for the one before it */
  EXPECT_EQ(Completed().size(), 2u);
  ASSERT_EQ(RAMCODE_WaitAll(&C), 0);
  ASSERT_EQ(Completed().size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Completed()[i].Result.Word2, Ctrl(0));
    EXPECT_EQ(T.Peek(kRAM + 0x8000 + 0x40 * i, 40), D[i]) << i;
  }
  /* the buffer of the next and of the last command is buffer 0 as well */
  T.Sim.MarkTrace();
  Bytes x(4, 0);
  EXPECT_EQ(RAMCODE_WriteBuffer(&C, 8, 4, x.data()), 4);
  EXPECT_EQ(RAMCODE_ReadBuffer(&C, 8, 4, x.data()), 4);
  EXPECT_EQ(T.Addrs("WriteMemEx"), std::vector<uint32_t>{Data(0) + 8});
  EXPECT_EQ(T.Addrs("ReadMemEx", 4), std::vector<uint32_t>{Data(0) + 8});
}

TEST_F(RamCodeDouble, BuffersOfTheNextAndOfTheLastCommand) {
  Load();
  Bytes D(16, 0x77);
  RAMCODE_CMD r = Program(D, 0);
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);  /* command 0 in buffer 0 */
  T.Sim.MarkTrace();
  Bytes Pre = {9, 8, 7, 6};
  EXPECT_EQ(RAMCODE_WriteBuffer(&C, 4, 4, Pre.data()), 4);
  EXPECT_EQ(T.Addrs("WriteMemEx"), std::vector<uint32_t>{Data(1) + 4});  /* the next command's buffer */
  r = Request(RAMCODE_CMD_DEVICE_INFO);  /* command 1: writes its block's address into its buffer */
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  T.Sim.MarkTrace();
  Bytes Back(8, 0);
  EXPECT_EQ(RAMCODE_ReadBuffer(&C, 0, 8, Back.data()), 8);
  EXPECT_EQ(GetU32(Back, 0), Ctrl(1));
  EXPECT_EQ(Bytes(Back.begin() + 4, Back.end()), Pre);
  EXPECT_EQ(T.Addrs("ReadMemEx", 8), std::vector<uint32_t>{Data(1)});  /* the last command's buffer */
  EXPECT_EQ(Completed().size(), 2u);  /* read after all commands completed */
  EXPECT_EQ(RAMCODE_ReadBuffer(&C, BufSize, 1, Back.data()), RAMCODE_ERR_GENERAL);
}

struct Probe {
  int* pBefore;  /* counts the before-callback's calls */
  int  Value;    /* what the caller put into its block */
};
std::vector<int>& SeenValues() {
  static std::vector<int> v;
  return v;
}
void CountBefore(RAMCODE_CMD*, void* pData) { ++*static_cast<Probe*>(pData)->pBefore; }
int SeeValue(RAMCODE_CMD*, void* pData) {
  SeenValues().push_back(static_cast<Probe*>(pData)->Value);
  return 0;
}

TEST_F(RamCodeDouble, CallbacksGetCopiesAndLaterPhasesTheirStamps) {
  Load();
  int Before = 0;
  uint64_t aStamp[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  Probe Block = {&Before, 42};
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE);
  r.pfBefore = CountBefore;
  r.pBeforeData = &Block;
  r.BeforeDataLen = sizeof(Block);
  r.pfAfter = SeeValue;
  r.pAfterData = &Block;
  r.AfterDataLen = sizeof(Block);
  r.Phase = 4;
  r.paStamps = aStamp;
  std::string sMessage = "erasing";
  r.sMessage = sMessage.c_str();
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  Block.Value = 7;     /* the engine holds copies: the caller's block may change or go */
  sMessage = "gone";
  memset(&r, 0, sizeof(r));
  EXPECT_EQ(Before, 0);  /* called when the command is waited for */
  ASSERT_EQ(RAMCODE_WaitAll(&C), 0);
  EXPECT_EQ(Before, 1);
  EXPECT_EQ(SeenValues(), std::vector<int>{42});
  for (int p = 0; p < 8; ++p) {
    if (p <= 4) {
      EXPECT_EQ(aStamp[p], 1u) << p;  /* its own phase and the earlier ones keep their stamps */
    } else {
      EXPECT_NE(aStamp[p], 1u) << p;
      EXPECT_EQ(aStamp[p], aStamp[5]) << p;
    }
  }
}

TEST_F(RamCodeDouble, AShortWriteDropsEveryQueuedCommand) {
  /* WriteMemEx calls: download 2, loop start 3, command 0: data and block; the block of
   * command 1 is cut short */
  T.Library()["faults"] = {{{"call", "WriteMemEx"}, {"result", 20}, {"after", 8}, {"once", true}}};
  Load();
  Bytes D(16, 1);
  RAMCODE_CMD r = Program(D, 0);
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  r = Program(D, 0x40);
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(RAMCODE_GetEngine()->QueueCount, 0u);
  EXPECT_EQ(RAMCODE_WaitAll(&C), 0);
  EXPECT_TRUE(Completed().empty());  /* command 0 was given up with the queue */
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
