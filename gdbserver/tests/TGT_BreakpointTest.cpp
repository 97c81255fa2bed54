/* Breakpoint and watchpoint bookkeeping: what reaches the library, what
 * the lists keep when the library refuses, and the resource limits. */
#include "TGT_TestBench.h"

#include "UTIL.h"

namespace {

// The tests compare the handles returned with the printed lines and with the trace of library
// calls, so they can tell a refusal by the server from one by the library.
struct TgtPoints : public TgtBench {};

/* The record of the last SetDataEvent call, from its hex bytes in the trace. */
std::vector<uint8_t> LastDataEvent(const std::vector<nlohmann::json>& Calls) {
  std::vector<uint8_t> v;
  // Without a recorded call the result is empty, so callers must check the size before they index
  // into it.
  if (Calls.empty()) {
    return v;
  }
  std::string sHex = Calls.back()["args"][0].get<std::string>();
  // Two hex digits make one byte, in memory order; a single digit left at the end is ignored.
  for (size_t i = 0; i + 1 < sHex.size(); i += 2) {
    v.push_back((uint8_t)std::stoul(sHex.substr(i, 2), nullptr, 16));
  }
  return v;
}

TEST_F(TgtPoints, ACortexMWatchpointIsSetAlignedWithAddressMaskZero) {
  Connect();
  // The address is rounded down to a multiple of the size: 0x20000003 with size 4 becomes
  // 0x20000000.
  uint32_t h = TGT_SetWP(0x20000003, 4, TGT_WP_WRITE);
  ASSERT_NE(h, 0u);
  std::vector<uint8_t> Ev = LastDataEvent(Calls("ZELVO_SetDataEvent"));
  // This has to be an ASSERT, because the lines below index up to byte 31.
  ASSERT_EQ(Ev.size(), 36u);
  EXPECT_EQ(UTIL_LoadU32LE(&Ev[0]), 36u);          /* size */
  EXPECT_EQ(UTIL_LoadU32LE(&Ev[4]), 1u);           /* type */
  EXPECT_EQ(UTIL_LoadU32LE(&Ev[8]), 0x20000000u);  /* address, aligned */
  EXPECT_EQ(UTIL_LoadU32LE(&Ev[12]), 0u);          /* address mask: one byte on Cortex-M */
  EXPECT_EQ(UTIL_LoadU32LE(&Ev[20]), 0xFFFFFFFFu); /* data mask */
  EXPECT_EQ(Ev[24], 9);                            /* write */
  // This byte is the bitwise complement of the 0x09 before it.
  EXPECT_EQ(Ev[25], 0xF6);
  EXPECT_EQ(UTIL_LoadU32LE(&Ev[28]), 0u);          /* no high halves */
  EXPECT_TRUE(HasLine("^Setting watchpoint @ address 0x20000000, Size = 4, WPHandle = 0x")) << TB_Output();

  // The list stores the aligned address, so a clear with the address originally asked for finds
  // nothing and returns 0.
  EXPECT_EQ(TGT_ClrWPByAddr(0x20000003, 4), 0);
  EXPECT_TRUE(HasLine("^WARNING: Watchpoint @ address 0x20000003 not found$")) << TB_Output();
  EXPECT_EQ(TGT_ClrWPByAddr(0x20000000, 4), 1);
  EXPECT_EQ(Calls("ZELVO_ClrDataEvent").size(), 1u);
  EXPECT_EQ(TGT_ClrWPByHandle(h), 0);  /* gone */
}

TEST_F(TgtPoints, AFifthWatchpointOnFourUnitsIsRefused) {
  Connect();
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_NE(TGT_SetWP(0x2000C000 + 4 * i, 4, TGT_WP_ACCESS), 0u) << i;
  }
  EXPECT_EQ(TGT_SetWP(0x2000C010, 4, TGT_WP_ACCESS), 0u);
  EXPECT_TRUE(HasLine("^WARNING: No more watchpoint resources left$")) << TB_Output();
  // The type error is reported although all four units are taken, so a bad type is not mistaken
  // for a lack of resources.
  EXPECT_EQ(TGT_SetWP(0x2000C020, 4, 7), 0u);
  EXPECT_TRUE(HasLine("^ERROR: Invalid WP type$"));
  TGT_ClrAllWPs();
  // One library call for each watchpoint that was set; the two refused requests left nothing in
  // the list.
  EXPECT_EQ(Calls("VEZOREVI_ClrWP").size(), 4u);
  EXPECT_TRUE(HasLine("^All pending watchpoints removed$"));
}

TEST_F(TgtPoints, TheSeventhFlashBreakpointNeedsFlashBreakpoints) {
  Connect();
  // Six breakpoints at flash addresses use up the hardware units; the seventh at 0x1100 can only
  // be set by other means.
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_NE(TGT_SetBP(0x1000 + 2 * i, 2, 0, 0), 0u) << i;
  }
  EXPECT_EQ(TGT_SetBP(0x1100, 2, 0, 0), 0u);
  EXPECT_TRUE(HasLine("^WARNING: No more breakpoint resources left$")) << TB_Output();
  // The line is printed for a refused breakpoint too, with handle 0.
  EXPECT_TRUE(HasLine("^Setting breakpoint @ address 0x00001100, Kind = 2, Type = THUMB, BPHandle = 0x0000$"));
  ASSERT_EQ(VEZOREVI_ExecCommand("EnableFlashBPs", nullptr, 0), 0);
  // The same address that was refused above is accepted once flash breakpoints are enabled.
  EXPECT_NE(TGT_SetBP(0x1100, 2, 0, 0), 0u);
  EXPECT_EQ(Calls("ZELVO_SetBPEx_64").back()["args"][1], 2);  /* Thumb mode */
  EXPECT_NE(TGT_SetBP(0x20000100, 4, 0, 0), 0u);
  EXPECT_EQ(Calls("ZELVO_SetBPEx_64").back()["args"][1], 1);  /* ARM mode for kind 4 */
}

TEST_F(TgtPoints, AFailedClearKeepsTheBreakpointForTheNextRemoveAll) {
  // The fault applies to the first ClrBPEx call only, so the second attempt succeeds.
  Connect(R"({"library": {"faults": [{"call": "ClrBPEx", "result": 1, "once": true}]}})");
  uint32_t h = TGT_SetBP(Sym("break_here"), 2, 0, 0);
  ASSERT_NE(h, 0u);
  char acAddr[24];
  UTIL_FormatAddr(acAddr, sizeof(acAddr), Sym("break_here"), 0);
  // The 0 reports the failure, but the entry stays in the list. If it were dropped, the breakpoint
  // would remain set in the library with nobody left to clear it.
  EXPECT_EQ(TGT_ClrBPByAddr(Sym("break_here"), 2), 0);
  EXPECT_TRUE(HasLine(std::string("^WARNING: Could not remove breakpoint @ address ") + acAddr + "$")) << TB_Output();
  TGT_ClrAllBPs();  /* tries it again, and now the library clears it */
  std::vector<nlohmann::json> v = Calls("VEZOREVI_ClrBPEx");
  ASSERT_EQ(v.size(), 2u);
  // Both calls must carry the handle from TGT_SetBP, which proves that the second one came from
  // the kept entry.
  EXPECT_EQ(v[0]["args"][0], h);
  EXPECT_EQ(v[1]["args"][0], h);
  EXPECT_EQ(v[1]["result"], 0);
  EXPECT_EQ(TGT_ClrBPByHandle(h), 0);
  EXPECT_TRUE(HasLine("^WARNING: Breakpoint with handle 0x[0-9A-F]{4} not found$"));
}

TEST_F(TgtPoints, TheBreakpointBeyondTheLimitIsRefusedBeforeTheLibrary) {
  Connect();
  const uint32_t kLimit = 65536;
  const uint32_t kBase = 0x20000000;
  for (uint32_t i = 0; i < kLimit; ++i) {  /* software breakpoints in RAM, two sets per halfword */
    // The index wraps after 0x8000 halfwords, which is 64 KB of RAM, so each address is set twice
    // and duplicates count towards the limit. A plain if ends the loop at the first refusal
    // instead of reporting thousands.
    if (TGT_SetBP(kBase + 2 * (i % 0x8000), 2, 0, 0) == 0) {
      FAIL() << "breakpoint " << i << " refused:\n" << TB_Output().substr(0, 2000);
    }
  }
  // The next check compares the complete output, so the lines of the 65536 breakpoints must be
  // gone.
  TB_ClearOutput();
  EXPECT_EQ(TGT_SetBP(kBase + 0x100, 2, 0, 0), 0u);
  EXPECT_EQ(TB_Output(), "ERROR: Breakpoint @ address 0x20000100 refused: 65536 breakpoints are set, no more are "
                         "allowed\n");  /* the library was not asked: its call line is missing */
  EXPECT_EQ(TGT_ClrBPByAddr(kBase + 0x100, 2), 1);
  EXPECT_NE(TGT_SetBP(kBase + 0x100, 2, 0, 0), 0u);  /* room for one again */
  TB_ClearOutput();
  TGT_ClrAllBPs();
  EXPECT_TRUE(HasLine("^All pending breakpoints removed$"));
  EXPECT_NE(TGT_SetBP(kBase, 2, 0, 0), 0u);
}

TEST_F(TgtPoints, RemoveAllHaltsARunningCoreAndLeavesAnEmptyListAlone) {
  Connect();
  // The mark is taken after the connect, so that its library calls count neither in the comparison
  // below nor in the search for the halt.
  size_t Mark = TraceMark();
  TGT_ClrAllBPs();
  TGT_ClrAllWPs();
  EXPECT_EQ(TraceMark(), Mark);  /* nothing set: the library is not touched */
  EXPECT_FALSE(HasLine("All pending"));
  ASSERT_NE(TGT_SetBP(0x2000C000, 2, 0, 1), 0u);  /* never executed: the core keeps running */
  TGT_Go();
  ASSERT_EQ(TGT_GetRunState(), TGT_RUNSTATE_RUNNING_MON);
  TGT_ClrAllBPs();
  std::vector<nlohmann::json> T = Trace();
  // Each holds the index of the first matching call after the mark; -1 means none was found.
  int Halt = -1, Clear = -1;
  for (size_t i = Mark; i < T.size(); ++i) {
    // Not every trace line has a "fn" field, so it is tested before it is read.
    if (T[i].contains("fn") && T[i]["fn"] == "VEZOREVI_Halt" && Halt < 0) {
      Halt = (int)i;
    }
    if (T[i].contains("fn") && T[i]["fn"] == "VEZOREVI_ClrBPEx" && Clear < 0) {
      Clear = (int)i;
    }
  }
  // The halt has to be found first: with Halt at -1 the order check below would pass without any
  // halt. A missing clear fails that check by itself.
  ASSERT_GE(Halt, 0);
  EXPECT_LT(Halt, Clear);
  EXPECT_TRUE(HasLine("^All pending breakpoints removed$"));
}

}  // namespace
