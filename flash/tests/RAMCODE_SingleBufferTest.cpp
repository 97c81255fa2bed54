/* The RAMCode engine on the simulated library's emulated Cortex-M, which
 * really runs the test images: the download and its checks, single-buffer
 * commands with their entries and argument registers, the stop rules and
 * time-outs of the Cortex-M family, direct execution and the engine's
 * single holder. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RAMCODE_Internal.h"
#include "RAMCODE_TestSupport.h"

using namespace flashtest;

namespace {

// Each test here runs an assembled image on the emulated core and checks the outcome in registers,
// target memory, collected texts and the library's call trace. Prepare() starts the target and
// calculates the layout; Load() adds the download and moves the trace mark, after which a test
// passes a request to RAMCODE_Exec(). The members depend on each other: C points to Info and,
// through its handlers, to Cancel, while Info points into the bytes of Img. Errors() and
// Completed() are static lists shared by the whole process, so SetUp() empties them before each
// test.
class RamCodeSingle : public ::testing::Test {
 protected:
  RamTarget T;
  int Cancel = 0;
  Bytes Img;
  ALGO_INFO Info;
  RAMCODE_CONTEXT C;
  void SetUp() override {
    Errors().clear();
    Completed().clear();
  }

  /* Starts the target and prepares a context for the image (not downloaded). */
  void Prepare(const std::string& sImage, uint16_t Flags = 0) {
    // Start() hands Sim.Config to the library, so a test has to set its faults or core id before
    // it calls Prepare(). It also fetches the back-door pointers, without which Peek() and Poke()
    // would call through null.
    T.Start();
    Img = Image(sImage);
    // AlgoFor() stores Img.data() and not a copy, so Img must be filled first and must not be
    // resized while Info is in use.
    Info = AlgoFor(Img, 128, 2, Flags);
    RAMCODE_Init(&C);
    C.Handlers = Handlers(&Cancel);
    C.pAlgoInfo = &Info;
    // With this id the engine writes only XPSR, SP and PC after the arguments, which keeps the
    // expected register lists short. CoresWithStackLimitsGetThemCleared shows the id that adds
    // four more writes.
    C.CoreId = 0x0E0100FFu;
    ASSERT_EQ(RAMCODE_CalcLayout(&C, 0x4000, nullptr, nullptr, nullptr, nullptr, 0), 0);
  }
  void Load(const std::string& sImage, uint32_t RAMAddr = kRAM, uint16_t Flags = 0) {
    Prepare(sImage, Flags);
    ASSERT_EQ(RAMCODE_Download(&C, RAMAddr), 0) << (Errors().empty() ? "" : Errors()[0]);
    // Drops the download's own memory writes from view, so that a later Addrs("WriteMemEx") lists
    // only what the command wrote.
    T.Sim.MarkTrace();
  }
};

/*********************************************************************
 * Download
 */
TEST_F(RamCodeSingle, DownloadLeavesTheImageAndClearsTheStackTop) {
  Prepare("rc_basic");
  uint32_t S = C.StackTopOff;
  // The stack top is the image size plus the 128 bytes of extra RAM from Prepare(), rounded up to
  // 16. An image of 100 bytes would give 228, rounded to 240.
  EXPECT_EQ(S, ((uint32_t)Img.size() + 15 + 128) & ~15u);
  // The pattern covers S - 4 to S + 35: four guard bytes, the 32 bytes that the download must
  // clear, and four more guard bytes. A clear that is too long or shifted damages a guard.
  T.Poke(kRAM + S - 4, Bytes(40, 0xAA));
  ASSERT_EQ(RAMCODE_Download(&C, kRAM), 0);
  EXPECT_EQ(T.Peek(kRAM, (uint32_t)Img.size()), Img);
  EXPECT_EQ(T.Peek(kRAM + S, 32), Bytes(32, 0));
  EXPECT_EQ(T.Peek(kRAM + S - 4, 4), Bytes(4, 0xAA));  /* exactly 32 bytes */
  EXPECT_EQ(T.Peek(kRAM + S + 32, 4), Bytes(4, 0xAA));
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(C.RAMAddr, kRAM);
}

TEST_F(RamCodeSingle, ADifferingReadBackNamesTheWordsAtTheFirstDifference) {
  // The fault alters only what the probe reads back at byte 5. The text is expected to name the
  // word that holds it, at offset 4, and the word after it, at offset 8.
  T.Target()["flash_ctrl"] = {{"readback_differs_at", {kRAM + 5}}};
  Prepare("rc_basic");
  ASSERT_EQ(RAMCODE_Download(&C, kRAM), RAMCODE_ERR_GENERAL);
  Bytes Back = Img;
  Back[5] = (uint8_t)~Back[5];
  char ac[160];
  snprintf(ac, sizeof(ac), "Verification of RAMCode failed @ address 0x%08X.\nWrite: 0x%08X %08X\nRead: 0x%08X %08X",
           kRAM + 4, GetU32(Img, 4), GetU32(Img, 8), GetU32(Back, 4), GetU32(Back, 8));
  EXPECT_EQ(Errors(), std::vector<std::string>{ac});
  EXPECT_EQ(T.Peek(kRAM, (uint32_t)Img.size()), Img);  /* the target holds the right image */
}

// Each fault makes a library call return fewer bytes than requested. The third case lets the image
// write pass and hits the following one, the clearing of the stack top, which is reported with the
// same text as a failed image write.
TEST_F(RamCodeSingle, DownloadFailures) {
  struct {
    const char*    sName;
    nlohmann::json Faults;
    bool           NoImage;
    const char*    sText;
  } aCase[] = {
      {"short image write", {{{"call", "WriteMemEx"}, {"result", 4}, {"once", true}}}, false,
       "Failed to download RAMCode."},
      {"short read-back", {{{"call", "ReadMemEx"}, {"result", 4}, {"once", true}}}, false,
       "Failed to read back RAMCode for verification."},
      {"stack top not cleared", {{{"call", "WriteMemEx"}, {"result", 8}, {"after", 1}, {"once", true}}}, false,
       "Failed to download RAMCode."},
      {"no image", nlohmann::json::array(), true, "No matching RAMCode found"},
  };
  for (const auto& c : aCase) {
    RamTarget& t = T;
    // Replaces the faults of the previous case before Prepare() restarts the library; the empty
    // array of the last case removes them altogether.
    t.Library()["faults"] = c.Faults;
    Prepare("rc_basic");
    // The image is taken away only after Prepare(), so the layout is still calculated with it and
    // the download is the call that finds it absent.
    if (c.NoImage) {
      Info.pImageLE = nullptr;
      Info.SizeImageLE = 0;
    }
    Errors().clear();
    EXPECT_EQ(RAMCODE_Download(&C, kRAM), RAMCODE_ERR_GENERAL) << c.sName;
    EXPECT_EQ(Errors(), std::vector<std::string>{c.sText}) << c.sName;
  }
}

/*********************************************************************
 * Single-buffer commands
 */
TEST_F(RamCodeSingle, ProgramCommandCopiesTheDataBuffer) {
  Load("rc_basic");
  Bytes Data(24);
  for (size_t i = 0; i < Data.size(); ++i) {
    Data[i] = (uint8_t)(0x40 + i);
  }
  // The destination is work RAM too, so Peek() can read back what the image's program entry copied
  // there.
  const uint32_t Base = kRAM + 0x8000;
  RAMCODE_CMD r = Request(RAMCODE_CMD_PROGRAM);
  r.Params.BaseAddr = Base;
  r.Params.Offset = 0x10;
  r.Params.Length = (uint32_t)Data.size();
  r.Params.aExtra[0] = 0x111, r.Params.aExtra[1] = 0x222, r.Params.aExtra[2] = 0x333;
  r.pData = Data.data();
  r.WriteLen = (uint32_t)Data.size();
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0) << (Errors().empty() ? "" : Errors()[0]);
  EXPECT_EQ(T.Peek(Base + 0x10, (uint32_t)Data.size()), Data);
  ASSERT_EQ(Completed().size(), 1u);
  EXPECT_EQ(Completed()[0].Result.Status, 0);
  EXPECT_EQ(Completed()[0].Result.Word2, Base + 0x10 + Data.size());  /* R1: the end address */
  EXPECT_EQ(Completed()[0].Type, (uint32_t)RAMCODE_CMD_NONE);  /* the record is empty when the callback runs */
  const uint32_t A = kRAM, S = C.StackTopOff;
  EXPECT_EQ(T.Addrs("WriteMemEx"), (std::vector<uint32_t>{A + C.BufferAreaOff}));  /* data at SP + 32 */
  EXPECT_EQ(C.BufferAreaOff, S + 32);
  // The comparison includes the order of the writes. R4 is the length in half-words, 24 / 2 = 12;
  // XPSR (16) carries the Thumb bit, without which a Cortex-M faults on its first instruction; PC
  // (15) is the image address plus entry 4.
  EXPECT_EQ(T.RegWrites(), (std::vector<std::pair<uint32_t, uint32_t>>{{3, Base + 0x10},
                                                                         {4, 12},
                                                                         {5, 0x111},
                                                                         {6, 0x222},
                                                                         {7, 0x333},
                                                                         {16, 0x01000000},
                                                                         {13, A + S},
                                                                         {15, A + 4}}));
  EXPECT_EQ(T.Calls("GoIntDis").size(), 1u);
  EXPECT_EQ(T.Calls("Go").size(), 0u);
  EXPECT_EQ(RAMCODE_WaitAll(&C), 0);
}

// Entry is the byte offset of the command's instruction in the image's entry table. Args is
// compared element by element, so its order is the order in which the engine must write the
// registers.
struct ArgCase {
  uint32_t Type;
  uint32_t Entry;
  std::vector<std::pair<uint32_t, uint32_t>> Args;  /* before XPSR, SP, PC */
};

TEST_F(RamCodeSingle, EveryCommandTypeItsEntryAndArguments) {
  Load("rc_basic");
  const uint32_t Base = kRAM + 0x8000, Off = 0x20, Len = 0x40, X1 = 0xA1, X2 = 0xB2, X3 = 0xC3;
  const uint32_t W = kRAM + C.BufferAreaOff;
  // With Len = 0x40 the blank check gets 0x10 words, and bit 31 as well because the low byte of X1
  // is 0xA1 and not 0xFF: R2 = 0x80000010. Device info and checksum share entry 2, but the
  // checksum gets no arguments.
  const ArgCase aCase[] = {
      {RAMCODE_CMD_BLANK_CHECK, 8, {{1, Base + Off}, {2, 0x80000000u | (Len / 4)}, {3, X1}}},
      {RAMCODE_CMD_CRC, 16, {{0, X1}, {1, Base + Off}, {2, Len}, {3, X2}}},
      {RAMCODE_CMD_DEVICE_INFO, 2, {{0, W}, {1, C.BufferAreaSize}}},
      {RAMCODE_CMD_PROGRAM, 4, {{3, Base + Off}, {4, Len / 2}, {5, X1}, {6, X2}, {7, X3}}},
      {RAMCODE_CMD_ERASE, 6, {{0, Len}, {1, X1}, {2, X2}, {3, X3}}},
      {RAMCODE_CMD_PREPARE, 12, {}},
      {RAMCODE_CMD_RESTORE, 14, {}},
      {RAMCODE_CMD_CHECKSUM, 2, {}},
  };
  for (const ArgCase& c : aCase) {
    T.Sim.MarkTrace();
    Completed().clear();
    RAMCODE_CMD r = Request(c.Type);
    // This replaces the whole block, including the type that Request() had set, so c.Type has to
    // be given again at the end.
    r.Params = {0, 0, Base, Off, Len, {X1, X2, X3}, 0, 0, 0, c.Type};
    ASSERT_EQ(RAMCODE_Exec(&C, &r), 0) << c.Type;
    auto Want = c.Args;
    Want.push_back({16, 0x01000000});
    Want.push_back({13, kRAM + C.StackTopOff});
    Want.push_back({15, kRAM + c.Entry});
    EXPECT_EQ(T.RegWrites(), Want) << c.Type;
    /* results come from the registers after the stop */
    uint32_t R0 = VEZOREVI_ReadReg(0), R1 = VEZOREVI_ReadReg(1), R2 = VEZOREVI_ReadReg(2);
    ASSERT_EQ(Completed().size(), 1u) << c.Type;
    const RAMCODE_RESULT& Res = Completed()[0].Result;
    // The checksum command has no case: for it only the register writes and the completion are
    // checked. For the blank check R2 counts words, hence the factor 4 to get bytes.
    switch (c.Type) {
      case RAMCODE_CMD_BLANK_CHECK:
        EXPECT_EQ(Res.Word2, R2 * 4);
        EXPECT_EQ(Res.Word3, R0);
        break;
      case RAMCODE_CMD_CRC:
      case RAMCODE_CMD_DEVICE_INFO:
        EXPECT_EQ(Res.Word2, R0) << c.Type;
        break;
      case RAMCODE_CMD_PROGRAM:
        EXPECT_EQ(Res.Status, R0 == 0x40000000u ? 0 : (int32_t)R0);
        EXPECT_EQ(Res.Word2, R1);
        break;
      case RAMCODE_CMD_ERASE:
        EXPECT_EQ(Res.Status, (int32_t)R0);
        break;
      case RAMCODE_CMD_PREPARE:
      case RAMCODE_CMD_RESTORE:
        EXPECT_EQ(Res.Word3, R0) << c.Type;
        EXPECT_EQ(Res.Status, (int32_t)R0 < 0 ? -1 : 0) << c.Type;
        break;
    }
  }
  /* a type without an entry is refused */
  RAMCODE_CMD r = Request(RAMCODE_CMD_READ);
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
}

// No command runs here. R0 is written by hand and RAMCODE_GetResults() called directly, which
// allows return codes that the image itself need not produce. For prepare and restore only the
// sign counts: 0xFFFFFFF0 is negative and becomes -1, while 5 becomes 0.
TEST_F(RamCodeSingle, StatusRulesOfTheResultRegisters) {
  Load("rc_basic");
  struct {
    uint32_t Type;
    uint32_t R0;
    int32_t  Status;
  } aCase[] = {
      {RAMCODE_CMD_PROGRAM, 0x40000000u, 0},          /* "done, nothing to report" */
      {RAMCODE_CMD_PROGRAM, 3, 3},
      {RAMCODE_CMD_ERASE, 0x40000000u, 0x40000000},   /* only the program command knows it */
      {RAMCODE_CMD_PREPARE, 0xFFFFFFF0u, -1},
      {RAMCODE_CMD_PREPARE, 5, 0},
      {RAMCODE_CMD_RESTORE, 0x80000000u, -1},
  };
  for (const auto& c : aCase) {
    ASSERT_EQ(VEZOREVI_WriteReg(0, c.R0), 0);
    // 99 is none of the expected statuses, so a status that is not set shows up as a failure.
    RAMCODE_RESULT Res = {99, 0, 0, 0};
    RAMCODE_GetResults(&C, c.Type, &Res);
    EXPECT_EQ(Res.Status, c.Status) << c.Type << " " << c.R0;
  }
}

// The values 0x000000FF and 0xFFFFFF00 prove that only the low byte decides. For a length of 0x400
// bytes, or 0x100 words, the first gives R2 = 0x100 and the second 0x80000100.
TEST_F(RamCodeSingle, BlankCheckAsksForAnotherValueByTheLowByteOfExtra1) {
  Load("rc_basic");
  struct {
    uint32_t Erased;
    bool     Bit31;
  } aCase[] = {{0x00000000u, true}, {0xFFFFFFFFu, false}, {0x000000FFu, false}, {0xFFFFFF00u, true},
               {0x55555555u, true}};
  for (const auto& c : aCase) {
    T.Sim.MarkTrace();
    RAMCODE_CMD r = Request(RAMCODE_CMD_BLANK_CHECK, "blank checking");
    r.Params.BaseAddr = 0x08000000;
    r.Params.Length = 0x400;
    r.Params.aExtra[0] = c.Erased;
    ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
    EXPECT_EQ(T.LastWrite(2), (c.Bit31 ? 0x80000000u : 0) | 0x100u) << std::hex << c.Erased;
  }
}

TEST_F(RamCodeSingle, RestoreIsSkippedWithTheSkipFlag) {
  Load("rc_basic");
  C.SkipRestore = 1;
  RAMCODE_CMD r = Request(RAMCODE_CMD_RESTORE, "restoring target");
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  EXPECT_EQ(T.Calls("GoIntDis").size(), 0u);
  EXPECT_EQ(Completed().size(), 1u);  /* the results are still read and handed on */
  // The trace mark has not moved since Load(), so the single GoIntDis counted below also confirms
  // that the skipped restore never started the core.
  r = Request(RAMCODE_CMD_PREPARE, "preparing target");
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  EXPECT_EQ(T.Calls("GoIntDis").size(), 1u);
}

TEST_F(RamCodeSingle, InterruptsEnabledStartWithGo) {
  // The flag must be passed to Load(), because Prepare() builds Info anew from its arguments.
  Load("rc_basic", kRAM, FLASH_ALGO_FLAG_INT_ENABLED);
  RAMCODE_CMD r = Request(RAMCODE_CMD_PREPARE);
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  EXPECT_EQ(T.Calls("Go").size(), 1u);
  EXPECT_EQ(T.Calls("GoIntDis").size(), 0u);
}

TEST_F(RamCodeSingle, CoresWithStackLimitsGetThemCleared) {
  for (const char* sCore : {"0x0E0200FF", "0x0E0100FF"}) {
    T.Sim.Device("SIM-CM4F")["core_id"] = sCore;
    Prepare("rc_basic");
    // Prepare() has just set its default id, so the id under test goes in afterwards and before
    // the download. The simulated device and the context must agree on it.
    C.CoreId = (uint32_t)std::stoul(sCore, nullptr, 16);
    ASSERT_EQ(RAMCODE_Download(&C, kRAM), 0);
    T.Sim.MarkTrace();
    RAMCODE_CMD r = Request(RAMCODE_CMD_PREPARE);
    ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
    auto Regs = T.RegWrites();
    std::vector<std::pair<uint32_t, uint32_t>> Want = {{16, 0x01000000}, {13, kRAM + C.StackTopOff}, {15, kRAM + 12}};
    if (C.CoreId == 0x0E0200FFu) {
      // The four limits are cleared after PC is written, in exactly this order. A limit left above
      // the new SP would make the core fault on its first stack access.
      for (uint32_t r : {70u, 72u, 71u, 73u}) {
        Want.push_back({r, 0});
      }
    }
    EXPECT_EQ(Regs, Want) << sCore;
  }
}

/*********************************************************************
 * Stops and time-outs
 */
TEST_F(RamCodeSingle, ASpinningEntryTimesOutAndTheCoreIsHalted) {
  Load("rc_spin");
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE, "erasing sector", 40);
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
  ASSERT_EQ(Errors().size(), 1u);
  char ac[200];
  // The text is built after the run because XPSR is read from the halted core. The expected PC
  // follows from the entry table: nine 16-bit instructions take 18 bytes, so the spin loop starts
  // right behind them.
  snprintf(ac, sizeof(ac),
           "Timeout while erasing sector, core does not stop. (PC = 0x%08X, XPSR = 0x%08X, SP = 0x%08X)!",
           kRAM + 18, VEZOREVI_ReadReg(16), kRAM + C.StackTopOff);
  EXPECT_EQ(Errors()[0], ac);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_EQ(VEZOREVI_ReadReg(15), kRAM + 18);  /* on the spin loop */
  EXPECT_EQ(T.Calls("Halt").size(), 1u);
  EXPECT_TRUE(Completed().empty());  /* a failed run releases the record without the after-callback */
  EXPECT_EQ(RAMCODE_WaitAll(&C), 0);
}

TEST_F(RamCodeSingle, ACancelHaltsTheCoreWithoutAText) {
  Load("rc_spin");
  Cancel = 1;
  // The time-out is a full minute, so only the cancel can end this run quickly. A time-out would
  // also leave a text in Errors(), which must stay empty.
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE, "erasing sector", 60000);
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  EXPECT_TRUE(Completed().empty());
}

TEST_F(RamCodeSingle, AStopJustBelowTheImageCountsAsTheBreakpoint) {
  // The image is moved up by 0x100 so that the half-word below it, at A - 2, is still inside the
  // work RAM; at kRAM it would lie outside.
  const uint32_t A = kRAM + 0x100;
  Load("rc_below", A);
  T.Poke(A - 2, {0x00, 0xBE});  /* BKPT */
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE);
  EXPECT_EQ(RAMCODE_Exec(&C, &r), 0) << (Errors().empty() ? "" : Errors()[0]);
  EXPECT_EQ(VEZOREVI_ReadReg(15), A - 2);
  EXPECT_TRUE(Errors().empty());
}

// The counterpart of the test above: a stop at the image address minus 2 is accepted, a stop at
// plus 2 is an error, although the core did halt by itself.
TEST_F(RamCodeSingle, AStopAboveTheBreakpointIsReportedWithTheDump) {
  Load("rc_stop2");
  RAMCODE_CMD r = Request(RAMCODE_CMD_ERASE, "erasing sector");
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
  ASSERT_EQ(Errors().size(), 1u);
  const std::string& s = Errors()[0];
  char ac[200];
  snprintf(ac, sizeof(ac), "PC of target system has unexpected value after erasing sector. (PC = 0x%08X)!", kRAM + 2);
  EXPECT_EQ(s.substr(0, strlen(ac)), ac);
  snprintf(ac, sizeof(ac), "\n------------------- Registers -------------------\nPC   = %08X\nCurrent:\n  R0 = %08X,",
           kRAM + 2, VEZOREVI_ReadReg(0));
  EXPECT_NE(s.find(ac), std::string::npos) << s;
  EXPECT_EQ(s.substr(s.size() - 5), "-----");
  /* a long action text is cut at 1023 characters */
  std::string sLong(1100, 'z');
  // The request keeps only the pointer to the text, so sLong has to live until RAMCODE_Exec()
  // returns.
  r = Request(RAMCODE_CMD_ERASE, sLong.c_str());
  Errors().clear();
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
  ASSERT_EQ(Errors().size(), 1u);
  // The limit holds for the complete message and not just the action: the 1100 characters of the
  // action alone exceed it, so the register dump is cut off entirely.
  EXPECT_EQ(Errors()[0].size(), 1023u);
}

TEST_F(RamCodeSingle, ExecDirectRunsOneParameterBlock) {
  Load("rc_basic");
  Bytes Data = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(RAMCODE_WriteBuffer(&C, 0, (uint32_t)Data.size(), Data.data()), (int)Data.size());
  EXPECT_EQ(T.Addrs("WriteMemEx"), (std::vector<uint32_t>{kRAM + C.BufferAreaOff}));
  // DataAddr and DataSize start at 0 and are filled in by RAMCODE_ExecDirect(), as checked below.
  // Offset 4 and length 8 put the data at 0x9004 and the returned end address at 0x900C, both
  // relative to kRAM.
  RAMCODE_PARAMS p = {0, 0, kRAM + 0x9000, 4, 8, {0, 0, 0}, 0, 0, 0, RAMCODE_CMD_PROGRAM};
  RAMCODE_RESULT Res = {7, 7, 7, 7};
  ASSERT_EQ(RAMCODE_ExecDirect(&C, 1000, "programming", &p, &Res), 0);
  EXPECT_EQ(p.DataAddr, kRAM + C.BufferAreaOff);
  EXPECT_EQ(p.DataSize, C.BufferAreaSize);
  EXPECT_EQ(T.Peek(kRAM + 0x9004, 8), Data);
  EXPECT_EQ(Res.Status, 0);
  EXPECT_EQ(Res.Word2, kRAM + 0x900C);
  Bytes Back(8);
  EXPECT_EQ(RAMCODE_ReadBuffer(&C, 0, 8, Back.data()), 8);
  EXPECT_EQ(Back, Data);
  // The read starts 4 bytes before the end and asks for 8. It is refused as a whole and not
  // shortened to the 4 bytes that exist.
  EXPECT_EQ(RAMCODE_ReadBuffer(&C, C.BufferAreaSize - 4, 8, Back.data()), RAMCODE_ERR_GENERAL);  /* past the buffer */
  /* a skipped restore does not run */
  C.SkipRestore = 1;
  T.Sim.MarkTrace();
  p.CmdType = RAMCODE_CMD_RESTORE;
  EXPECT_EQ(RAMCODE_ExecDirect(&C, 1000, "restoring", &p, nullptr), 0);
  EXPECT_EQ(T.Calls("GoIntDis").size(), 0u);
}

TEST_F(RamCodeSingle, DataLargerThanTheBufferIsRefused) {
  Load("rc_basic");
  Bytes Data(C.BufferAreaSize + 1, 0);
  RAMCODE_CMD r = Request(RAMCODE_CMD_PROGRAM);
  r.pData = Data.data();
  // Params.Length stays 0, so it is WriteLen that is checked against the buffer. One byte too many
  // is enough, and the refusal comes before anything is written to the target.
  r.WriteLen = (uint32_t)Data.size();
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("does not fit"), std::string::npos);
  EXPECT_TRUE(T.Addrs("WriteMemEx").empty());
  EXPECT_EQ(RAMCODE_WriteBuffer(&C, 0, C.BufferAreaSize + 1, Data.data()), RAMCODE_ERR_GENERAL);
}

TEST_F(RamCodeSingle, OnlyTheLastPreparedContextUsesTheEngine) {
  Load("rc_basic");
  RAMCODE_CONTEXT Other;
  RAMCODE_Init(&Other);  /* another instance is created: the engine stays with C */
  RAMCODE_CMD r = Request(RAMCODE_CMD_PREPARE);
  ASSERT_EQ(RAMCODE_Exec(&C, &r), 0);
  // Other shares the algorithm, the cancel switch and the load address with C, so the refusal of C
  // below can only come from who holds the engine.
  Other.Handlers = Handlers(&Cancel);
  Other.pAlgoInfo = &Info;
  Other.CoreId = C.CoreId;
  ASSERT_EQ(RAMCODE_CalcLayout(&Other, 0x4000, nullptr, nullptr, nullptr, nullptr, 0), 0);
  ASSERT_EQ(RAMCODE_Download(&Other, kRAM), 0);
  Errors().clear();
  EXPECT_EQ(RAMCODE_Exec(&C, &r), RAMCODE_ERR_GENERAL);
  EXPECT_EQ(RAMCODE_WaitAll(&C), RAMCODE_ERR_GENERAL);
  // One text comes from RAMCODE_Exec() and one from RAMCODE_WaitAll(): a context that lost the
  // engine may not even wait. The last check shows that these refusals do not disturb the new
  // holder.
  EXPECT_EQ(Errors(), std::vector<std::string>(2, "RAMCode engine is in use by another flash algorithm."));
  EXPECT_EQ(RAMCODE_Exec(&Other, &r), 0);
}

}  // namespace
