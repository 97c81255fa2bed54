/* The loader engine with a CMSIS-style loader (ldr_test) on the emulated
 * Cortex-M: the download with its breakpoint word, function calls with the
 * documented registers (the loader keeps what it got in its data segment),
 * status rules, the command loop with its time-out texts, and reads in
 * chunks of the data buffer. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RAMCODE_Internal.h"
#include "RAMCODE_TestSupport.h"

using namespace flashtest;

namespace {

/* ldr_test's functions (with the Thumb bit) and its data segment. */
const int32_t kInit = 0x01, kUnInit = 0x21, kProgramPage = 0x41, kEraseSector = 0x61, kRead = 0x81, kStart = 0xA1;
// Offset of the data segment from the load address. Register 9 must hold kRAM + 0x200 during a
// call, and the loader stores the registers it received there.
const uint32_t kD = 0x200;

// A test calls Prepare, sets extra entries or the double-buffer mode, then calls Load. Prepare
// resets the context, so entries set before it are lost, and the layout in Load already depends on
// the mode and on the program entry.
class RamCodeLoader : public ::testing::Test {
 protected:
  RamTarget T;
  int Cancel = 0;
  Bytes Img;
  ALGO_INFO Info;
  RAMCODE_LDR_CONTEXT L;

  // The two lists are not members of the fixture, so what an earlier test left in them has to go.
  void SetUp() override {
    Errors().clear();
    Completed().clear();
  }
  void SetEntry(FLASH_LDR_ENTRY e, int32_t Off) { L.aEntryOff[FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_ENGINE, e)] = Off; }
  /* The loader's context: CMSIS entries, optionally KFL read, program and loop. */
  void Prepare(uint32_t PageShift = 8, uint16_t Flags = 0) {
    T.Start();
    Img = Image("ldr_test");
    Info = AlgoFor(Img, 0, PageShift, Flags);
    RAMCODE_LdrReset(&L);
    L.Handlers = Handlers(&Cancel);
    // L refers to the fixture's Info and Cancel, which therefore have to live as long as L is
    // used.
    L.pAlgoInfo = &Info;
    L.CoreId = 0x0E0100FFu;
    L.DataSegOff = kD;
    L.CPUClock = 48000000;
    L.InitType = 2;
    SetEntry(FLASH_LDR_INIT, kInit);
    SetEntry(FLASH_LDR_UNINIT, kUnInit);
    SetEntry(FLASH_LDR_PROGRAM_PAGE, kProgramPage);
    SetEntry(FLASH_LDR_ERASE_SECTOR, kEraseSector);
  }
  // The layout comes first because the download needs the stack top for its breakpoint word. The
  // trace mark at the end hides the download, so later checks count only the calls of the test
  // itself.
  void Load(uint32_t BlockSize = 0) {
    ASSERT_GT(RAMCODE_LdrCalcLayout(&L, 0x8000, 0, nullptr, nullptr, BlockSize), 0);
    ASSERT_EQ(RAMCODE_LdrDownload(&L, kRAM), 0) << (Errors().empty() ? "" : Errors()[0]);
    T.Sim.MarkTrace();
  }
  // This address serves three purposes: it is the initial stack pointer, the place of the
  // breakpoint word and, with the Thumb bit set, the return address of each function call.
  uint32_t B() const { return kRAM + L.StackTopOff; }
};

TEST_F(RamCodeLoader, DownloadWritesTheBreakpointWordAtTheStackTop) {
  Prepare();
  // The steps are called one by one here, since Load would set the trace mark and hide the write
  // that is checked below.
  ASSERT_GT(RAMCODE_LdrCalcLayout(&L, 0x8000, 0, nullptr, nullptr, 0), 0);
  ASSERT_EQ(RAMCODE_LdrDownload(&L, kRAM), 0);
  // The image size is rounded up to 8 bytes before the 512 bytes of stack are added.
  EXPECT_EQ(L.StackTopOff, ((uint32_t)Img.size() + 7) / 8 * 8 + 512);
  EXPECT_EQ(T.Peek(kRAM, (uint32_t)Img.size()), Img);
  auto w = T.Calls("WriteU32");
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].Arg(0), B());
  // 0xBE00 is the Thumb instruction BKPT 0; the word holds it twice.
  EXPECT_EQ(w[0].Arg(1), 0xBE00BE00u);
  EXPECT_EQ(T.PeekU32(B()), 0xBE00BE00u);
}

TEST_F(RamCodeLoader, DownloadFailures) {
  struct {
    const char*    sName;
    nlohmann::json Faults;
    const char*    sText;
  } aCase[] = {
      {"breakpoint word", {{{"call", "WriteU32"}, {"result", -1}}},
       "Failed to determine code breakpoint instruction for RAMCode"},
      {"image", {{{"call", "WriteMemEx"}, {"result", 100}}}, "Failed to download RAMCode."},
  };
  for (const auto& c : aCase) {
    // The faults have to be in place before Prepare starts the target.
    T.Library()["faults"] = c.Faults;
    Prepare();
    ASSERT_GT(RAMCODE_LdrCalcLayout(&L, 0x8000, 0, nullptr, nullptr, 0), 0);
    Errors().clear();
    EXPECT_EQ(RAMCODE_LdrDownload(&L, kRAM), RAMCODE_ERR_GENERAL) << c.sName;
    EXPECT_EQ(Errors(), std::vector<std::string>{c.sText}) << c.sName;
  }
  T.Library()["faults"] = nlohmann::json::array();
  Prepare();
  ASSERT_GT(RAMCODE_LdrCalcLayout(&L, 0x8000, 0, nullptr, nullptr, 0), 0);
  // The image is taken away only after the layout has passed, so the error comes from the
  // download.
  Info.pImageLE = nullptr;
  Errors().clear();
  EXPECT_EQ(RAMCODE_LdrDownload(&L, kRAM), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(Errors(), std::vector<std::string>{"No matching RAMCode found"});
}

// The three calls follow the order of a real session, and the handles returned go 0, 2, 4: without
// double buffering each command advances by two.
TEST_F(RamCodeLoader, InitProgramPageAndUnInitGetTheDocumentedRegisters) {
  Prepare();
  Load();
  const uint32_t A = kRAM, Static = A + kD;
  /* Init(base, clock, init type) */
  RAMCODE_CMD r = Request(RAMCODE_CMD_PREPARE, "preparing");
  r.Params.BaseAddr = 0x08000000;
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), 0);
  // The order of the writes counts as well, because whole lists are compared. Register 16 is the
  // xPSR with only the Thumb bit set, and the entry offset already carries that bit into the
  // program counter.
  std::vector<std::pair<uint32_t, uint32_t>> Want = {{0, 0x08000000}, {1, 48000000}, {2, 2}, {16, 0x01000000},
                                                     {9, Static},     {13, B()},      {14, B() | 1},
                                                     {15, A + kInit}};
  EXPECT_EQ(T.RegWrites(), Want);
  /* what the loader saw: R0-R2, R9, SP, LR */
  Bytes Seg = T.Peek(Static, 24);
  EXPECT_EQ(GetU32(Seg, 0), 0x08000000u);
  EXPECT_EQ(GetU32(Seg, 4), 48000000u);
  EXPECT_EQ(GetU32(Seg, 8), 2u);
  EXPECT_EQ(GetU32(Seg, 12), Static);
  EXPECT_EQ(GetU32(Seg, 16), B());
  EXPECT_EQ(GetU32(Seg, 20), B() | 1);
  // The function returned through LR to B() | 1 and stopped on the breakpoint there, which is how
  // the host learns that the call has ended.
  EXPECT_EQ(VEZOREVI_ReadReg(15), B());  /* returned into the breakpoint word */
  ASSERT_EQ(Completed().size(), 1u);
  EXPECT_EQ(Completed()[0].Result.Status, 0);
  EXPECT_EQ(T.Calls("GoIntDis").size(), 1u);

  /* ProgramPage(address, length, data buffer) */
  T.Sim.MarkTrace();
  Bytes Data(256);
  for (size_t i = 0; i < Data.size(); ++i) {
    Data[i] = (uint8_t)(i * 7);
  }
  r = Request(RAMCODE_CMD_PROGRAM, "programming");
  // The address handed over is base plus offset, A + 0x6100. The emulated flash is plain RAM well
  // above the loader and its buffer.
  r.Params.BaseAddr = A + 0x6000;
  r.Params.Offset = 0x100;
  r.Params.Length = 256;
  r.pData = Data.data();
  r.WriteLen = 256;
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), 2);
  // The host writes the data only into the loader's buffer; that it arrives at A + 0x6100 is the
  // work of ProgramPage.
  EXPECT_EQ(T.Addrs("WriteMemEx"), std::vector<uint32_t>{A + L.Buf0Off});
  EXPECT_EQ(L.Buf0Off, L.StackTopOff + 8);
  Want = {{0, A + 0x6100}, {1, 256}, {2, A + L.Buf0Off}, {16, 0x01000000}, {9, Static}, {13, B()}, {14, B() | 1},
          {15, A + kProgramPage}};
  EXPECT_EQ(T.RegWrites(), Want);
  EXPECT_EQ(T.Peek(A + 0x6100, 256), Data);

  /* UnInit(init type) */
  r = Request(RAMCODE_CMD_RESTORE, "restoring");
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), 4);
  EXPECT_EQ(T.PeekU32(Static + 24), 2u);
  ASSERT_EQ(Completed().size(), 3u);
  EXPECT_EQ(RAMCODE_LdrWaitAll(&L), 0);
}

// The flag only changes the way the CPU is started: Go instead of GoIntDis.
TEST_F(RamCodeLoader, InterruptsEnabledStartWithGo) {
  Prepare(8, FLASH_ALGO_FLAG_INT_ENABLED);
  Load();
  RAMCODE_CMD r = Request(RAMCODE_CMD_PREPARE);
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), 0);
  EXPECT_EQ(T.Calls("Go").size(), 1u);
  EXPECT_EQ(T.Calls("GoIntDis").size(), 0u);
}

TEST_F(RamCodeLoader, StatusOfTheFunctionsAndMissingEntries) {
  Prepare();
  Load();
  /* EraseSector answers 1: the status is register 0 */
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE, "erasing");
  r.Params.Length = 0x1000;
  // Starting the command succeeds even though the function reports 1; the function's own status
  // reaches the caller only through the completion callback.
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), 0);
  ASSERT_EQ(Completed().size(), 1u);
  EXPECT_EQ(Completed()[0].Result.Status, 1);
  /* a chip erase without EraseChip entries fails with status -1, after the callback */
  r.Params.Length = 0;
  T.Sim.MarkTrace();
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), RAMCODE_ERR_GENERAL);
  ASSERT_EQ(Completed().size(), 2u);
  EXPECT_EQ(Completed()[1].Result.Status, -1);
  // The CPU must not be started when there is no function to run.
  EXPECT_TRUE(T.Calls("GoIntDis").empty());
  /* a CRC without KOVREN_FL_CalcCRC as well */
  r = Request(RAMCODE_CMD_CRC);
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(Completed().back().Result.Status, -1);
  /* Init answering non-zero is a failed prepare in the CMSIS flow (EraseSector answers 1) */
  SetEntry(FLASH_LDR_INIT, kEraseSector);
  r = Request(RAMCODE_CMD_PREPARE);
  // The same answer of 1 is turned into status -1 here, while the call itself still returns a
  // handle.
  EXPECT_GE(RAMCODE_LdrExec(&L, &r), 0);
  EXPECT_EQ(Completed().back().Result.Status, -1);
  /* with KOVREN_FL_Prepare the register is the status */
  SetEntry(FLASH_LDR_KFL_PREPARE, kEraseSector);
  T.Sim.MarkTrace();
  EXPECT_GE(RAMCODE_LdrExec(&L, &r), 0);
  // Init is still set to the same function, so status 1 instead of -1 shows that the Prepare entry
  // takes precedence.
  EXPECT_EQ(Completed().back().Result.Status, 1);
  EXPECT_EQ(T.LastWrite(0), 0u);
  EXPECT_EQ(T.LastWrite(1), 0u);
  EXPECT_EQ(T.LastWrite(2), 0u);
  /* a skipped restore does not run but still reports */
  L.SkipRestore = 1;
  size_t n = Completed().size();
  T.Sim.MarkTrace();
  r = Request(RAMCODE_CMD_RESTORE);
  EXPECT_GE(RAMCODE_LdrExec(&L, &r), 0);
  EXPECT_TRUE(T.Calls("GoIntDis").empty());
  EXPECT_EQ(Completed().size(), n + 1);
}

struct ChunkCase {
  const char*           sName;
  bool                  Double;
  uint32_t              Block;   /* block-size override of the layout */
  uint32_t              Buffer;  /* the buffer it gives */
  std::vector<uint32_t> Chunks;
};
void PrintTo(const ChunkCase& c, std::ostream* pOut) { *pOut << c.sName; }  /* the CTest name shows the case's name */

/* One process per case: the emulator is not restarted between them. */
class RamCodeLoaderRead : public RamCodeLoader, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(RamCodeLoaderRead, ReadsRunInChunksOfTheBuffer) {
  const ChunkCase& c = GetParam();
  // A page shift of 2 keeps the odd buffer sizes: 2100, 300 and 4200 / 2 are multiples of 4 but
  // not of 256.
  Prepare(2);
  SetEntry(FLASH_LDR_KFL_READ, kRead);
  SetEntry(FLASH_LDR_KFL_PROGRAM, kProgramPage);
  if (c.Double) {
    SetEntry(FLASH_LDR_KFL_START, kStart);
    // The mode is switched on only once the entries allow the command loop, and before Load, since
    // the layout halves the block and adds control blocks.
    ASSERT_EQ(RAMCODE_LdrCanLoop(&L), 1);
    L.DoubleBuffer = 1;
  }
  Load(c.Block);
  ASSERT_EQ(L.BufSize, c.Buffer);
  Bytes Src(5000);
  for (size_t i = 0; i < Src.size(); ++i) {
    // i * 13 alone repeats every 256 bytes, which would make the two chunks of 2048 identical. The
    // added i >> 8 makes them differ, so swapped or doubled chunks are noticed.
    Src[i] = (uint8_t)(i * 13 + (i >> 8));
  }
  const uint32_t From = kRAM + 0x6000;
  T.Poke(From, Src);
  Bytes Dest(5000, 0xEE);
  ASSERT_EQ(RAMCODE_LdrRead(&L, 1000, From, 5000, Dest.data()), 0) << (Errors().empty() ? "" : Errors()[0]);
  EXPECT_EQ(Dest, Src);
  std::vector<uint32_t> Chunks;
  if (c.Double) {
    /* the data of each chunk comes back from its buffer */
    for (const Call& k : T.Calls("ReadMemEx")) {
      // Other reads, such as those of status words, also appear in the trace, so only reads that
      // start at one of the two buffers count as chunks.
      if (k.Arg(0) == kRAM + L.Buf0Off || k.Arg(0) == kRAM + L.Buf0Off + L.BufSize) {
        Chunks.push_back((uint32_t)k.Arg(1));
      }
    }
    // The 48-byte writes are the commands. Three chunks alternate between the control blocks,
    // which are 56 bytes apart: first, second, first again.
    EXPECT_EQ(T.Addrs("WriteMemEx", 48),
              (std::vector<uint32_t>{kRAM + L.Ctrl0Off, kRAM + L.Ctrl0Off + 56, kRAM + L.Ctrl0Off}));
  } else {
    for (auto& w : T.RegWrites()) {  /* argument 1 of each call */
      if (w.first == 1) {
        Chunks.push_back(w.second);
      }
    }
  }
  EXPECT_EQ(Chunks, c.Chunks);
}

// 5000 bytes through a buffer of 300 take 16 full chunks, 4800 bytes, and a rest of 200.
std::vector<uint32_t> Of300() {
  std::vector<uint32_t> v(16, 300);
  v.push_back(200);
  return v;
}

// A buffer of 2100 is used up to 2048, one of 300 in full. Double2100 asks for 4200 because the
// block is shared by both buffers. The names become part of the test names, so they must be unique
// and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Chunks, RamCodeLoaderRead,
                         ::testing::Values(ChunkCase{"Single2100", false, 2100, 2100, {2048, 2048, 904}},
                                           ChunkCase{"Single300", false, 300, 300, Of300()},
                                           ChunkCase{"Double2100", true, 4200, 2100, {2048, 2048, 904}}),
                         [](const ::testing::TestParamInfo<ChunkCase>& i) { return std::string(i.param.sName); });

TEST_F(RamCodeLoader, ReadsWithoutTheLoadersReadFunction) {
  Prepare();
  Load();
  const uint32_t From = kRAM + 0x7000;
  T.Poke(From, Bytes(100, 0x3C));
  Bytes Dest(100, 0);
  EXPECT_EQ(RAMCODE_LdrRead(&L, 1000, From, 100, Dest.data()), 0);
  EXPECT_EQ(Dest, Bytes(100, 0x3C));
  // Without a read entry the data comes through the host's memory callback and the CPU is never
  // started.
  EXPECT_TRUE(T.Calls("GoIntDis").empty());
  // A length of 0 is a success with nothing to do.
  EXPECT_EQ(RAMCODE_LdrRead(&L, 1000, From, 0, Dest.data()), 0);
  L.Handlers.pfReadMem = nullptr;
  EXPECT_EQ(RAMCODE_LdrRead(&L, 1000, From, 100, Dest.data()), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Read call back not set"});
}

TEST_F(RamCodeLoader, ACommandLoopThatDoesNotAnswerTimesOut) {
  struct {
    uint32_t    Type;
    const char* sMsg;
    const char* sText;
  } aCase[] = {
      {RAMCODE_CMD_PROGRAM, "programming", "Timeout while programming @0x20006100 0x00000100 bytes, RAMCode did not "
                                           "respond in time!"},
      {RAMCODE_CMD_ERASE, "erasing", "Timeout while erasing  @0x20006100, RAMCode did not respond in time!"},
  };
  for (const auto& c : aCase) {
    // Each round prepares everything again, because the time-out of the round before left the CPU
    // halted.
    Prepare();
    SetEntry(FLASH_LDR_KFL_START, kStart);
    L.DoubleBuffer = 1;
    Load();
    RAMCODE_CMD r = Request(c.Type, c.sMsg, 30);
    r.Params.BaseAddr = kRAM + 0x6000;
    r.Params.Offset = 0x100;
    r.Params.Length = 0x100;
    // In the loop mode this call only posts the command and starts the loop, so it succeeds; the
    // time-out appears when the result is waited for.
    ASSERT_EQ(RAMCODE_LdrExec(&L, &r), 0);
    EXPECT_EQ(T.Addrs("WriteMemEx", 48), std::vector<uint32_t>{kRAM + L.Ctrl0Off});
    EXPECT_EQ(L.LoopRunning, 1);
    // The loop gets the address of the first control block as its only checked argument and finds
    // its commands from there.
    EXPECT_EQ(T.LastWrite(0), kRAM + L.Ctrl0Off);
    EXPECT_EQ(T.LastWrite(15), kRAM + kStart);
    Errors().clear();
    EXPECT_EQ(RAMCODE_LdrWaitAll(&L), RAMCODE_ERR_GENERAL);
    EXPECT_EQ(Errors(), std::vector<std::string>{c.sText});
    // After a time-out the CPU is halted, the loop counts as stopped and the slot is free again,
    // so a later command can start afresh. The completion callback is not called for the lost
    // command.
    EXPECT_EQ(VEZOREVI_IsHalted(), 1);
    EXPECT_EQ(L.LoopRunning, 0);
    EXPECT_EQ(RAMCODE_GetLdrEngine()->aSlot[0].Params.CmdType, (uint32_t)RAMCODE_CMD_NONE);
    EXPECT_TRUE(Completed().empty());
  }
}

TEST_F(RamCodeLoader, AReadErrorOfTheLoopIsReported) {
  Prepare(2);
  SetEntry(FLASH_LDR_KFL_READ, kRead);
  SetEntry(FLASH_LDR_KFL_START, kStart);
  L.DoubleBuffer = 1;
  Load();
  Bytes Dest(64);
  // The loader answers this address with -5. The host turns the negative status into an error text
  // and its general error code.
  EXPECT_EQ(RAMCODE_LdrRead(&L, 1000, 0x80000000u, 64, Dest.data()), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(Errors(), std::vector<std::string>{
                          "KOVREN_FL_Read(): Error while reading flash. (RAMCode reported error code -5)"});
}

TEST_F(RamCodeLoader, ReadResultWaitsForItsCommand) {
  Prepare();
  SetEntry(FLASH_LDR_KFL_START, kStart);
  L.DoubleBuffer = 1;
  Load();
  /* a CRC command answered with status 0 by the loop; its buffer holds what the host put there */
  Bytes Data = {1, 2, 3, 4, 5, 6, 7, 8};
  RAMCODE_CMD r = Request(RAMCODE_CMD_CRC);
  r.pData = Data.data();
  r.WriteLen = 8;
  int s = RAMCODE_LdrExec(&L, &r);
  ASSERT_EQ(s, 0);
  Bytes Back(4);
  // The handle returned by LdrExec names the command. Reading its result first waits for the
  // command to complete, then copies 4 bytes from offset 4 of its buffer and returns their number.
  EXPECT_EQ(RAMCODE_LdrReadResult(&L, (uint32_t)s, 4, 4, Back.data()), 4);
  EXPECT_EQ(Back, (Bytes{5, 6, 7, 8}));
  EXPECT_EQ(Completed().size(), 1u);
  // Offset BufSize - 2 plus 4 bytes would end 2 bytes behind the buffer, so the request is
  // refused.
  EXPECT_EQ(RAMCODE_LdrReadResult(&L, (uint32_t)s, L.BufSize - 2, 4, Back.data()), RAMCODE_ERR_GENERAL);
}

TEST_F(RamCodeLoader, OnlyTheLastPreparedLoaderUsesTheEngine) {
  Prepare();
  Load();
  RAMCODE_LDR_CONTEXT Other = L;
  // The layout alone takes over the engine; no download is needed. From here on L is refused,
  // although its own loader was downloaded and its fields did not change.
  ASSERT_GT(RAMCODE_LdrCalcLayout(&Other, 0x8000, 0, nullptr, nullptr, 0), 0);
  RAMCODE_CMD r = Request(RAMCODE_CMD_PREPARE);
  Errors().clear();
  EXPECT_EQ(RAMCODE_LdrExec(&L, &r), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(Errors(), std::vector<std::string>{"RAMCode engine is in use by another flash algorithm."});
}

}  // namespace
