/* The TMS path table against a search of every TMS sequence on the TAP
 * state diagram (written out here from the diagram, not taken from the
 * executor): each entry must be the one shortest sequence that passes
 * through none of Shift-DR, Shift-IR and Test-Logic-Reset on the way. */
#include <gtest/gtest.h>

#include "TAP.h"

namespace {

/* The IEEE 1149.1 diagram: state -> {after TMS 0, after TMS 1}. */
struct EDGE { int State, Next0, Next1; };
const EDGE kDiagram[] = {
    {TAP_RESET, TAP_IDLE, TAP_RESET},           {TAP_IDLE, TAP_IDLE, TAP_DRSELECT},
    {TAP_DRSELECT, TAP_DRCAPTURE, TAP_IRSELECT}, {TAP_DRCAPTURE, TAP_DRSHIFT, TAP_DREXIT1},
    {TAP_DRSHIFT, TAP_DRSHIFT, TAP_DREXIT1},     {TAP_DREXIT1, TAP_DRPAUSE, TAP_DRUPDATE},
    {TAP_DRPAUSE, TAP_DRPAUSE, TAP_DREXIT2},     {TAP_DREXIT2, TAP_DRSHIFT, TAP_DRUPDATE},
    {TAP_DRUPDATE, TAP_IDLE, TAP_DRSELECT},      {TAP_IRSELECT, TAP_IRCAPTURE, TAP_RESET},
    {TAP_IRCAPTURE, TAP_IRSHIFT, TAP_IREXIT1},   {TAP_IRSHIFT, TAP_IRSHIFT, TAP_IREXIT1},
    {TAP_IREXIT1, TAP_IRPAUSE, TAP_IRUPDATE},    {TAP_IRPAUSE, TAP_IRPAUSE, TAP_IREXIT2},
    {TAP_IREXIT2, TAP_IRSHIFT, TAP_IRUPDATE},    {TAP_IRUPDATE, TAP_IDLE, TAP_DRSELECT},
};

int Next(int State, int Tms) {
  for (const EDGE& e : kDiagram) {
    if (e.State == State) {
      return Tms ? e.Next1 : e.Next0;
    }
  }
  return -1;
}

bool Excluded(int State) { return State == TAP_DRSHIFT || State == TAP_IRSHIFT || State == TAP_RESET; }

/* Where the sequence (NumClocks bits of Tms, bit 0 first) leads from From,
 * or -1 when it passes through an excluded state before its last clock. */
int Follow(int From, uint32_t Tms, int NumClocks) {
  int s = From;
  for (int i = 0; i < NumClocks; ++i) {
    if (i > 0 && Excluded(s)) {
      return -1;
    }
    s = Next(s, (Tms >> i) & 1);
  }
  return s;
}

TEST(TapPaths, TheExamplesOfTheFormat) {
  struct CASE { int From, To; uint16_t Tms, NumClocks; };
  const CASE aCase[] = {
      {TAP_DREXIT2, TAP_DREXIT1, 0xB /* 1,1,0,1 */, 4},
      {TAP_IRSELECT, TAP_IDLE, 0x6 /* 0,1,1,0 */, 4},
      {TAP_IDLE, TAP_DRSHIFT, 0x1 /* 1,0,0 */, 3},
      {TAP_RESET, TAP_IDLE, 0x0 /* 0 */, 1},
      {TAP_RESET, TAP_DRSHIFT, 0x2 /* 0,1,0,0 */, 4},
      {TAP_DREXIT1, TAP_IDLE, 0x1 /* 1,0 */, 2},
  };
  for (const CASE& c : aCase) {
    uint16_t Tms = 0xFFFF, n = 0xFFFF;
    ASSERT_EQ(TAP_GetPath(c.To, c.From, &Tms, &n), 0);
    EXPECT_EQ(n, c.NumClocks) << TAP_GetSVFName(c.From) << " -> " << TAP_GetSVFName(c.To);
    EXPECT_EQ(Tms, c.Tms) << TAP_GetSVFName(c.From) << " -> " << TAP_GetSVFName(c.To);
  }
}

TEST(TapPaths, EveryEntryIsTheOneShortestPathAvoidingTheShiftAndResetStates) {
  for (int From = 0; From < TAP_NUM_STATES; ++From) {
    for (int To = 0; To < TAP_NUM_STATES; ++To) {
      if (From == To) {
        continue;
      }
      uint16_t Tms = 0, n = 0;
      ASSERT_EQ(TAP_GetPath(To, From, &Tms, &n), 0);
      ASSERT_GE(n, 1);
      ASSERT_LE(n, 16);
      EXPECT_EQ(Follow(From, Tms, n), To) << TAP_GetSVFName(From) << " -> " << TAP_GetSVFName(To);
      for (int Len = 1; Len <= n; ++Len) {
        int Found = 0;
        for (uint32_t Seq = 0; Seq < (1u << Len); ++Seq) {
          if (Follow(From, Seq, Len) == To) {
            ++Found;
            EXPECT_EQ(Len, n) << "a shorter path " << TAP_GetSVFName(From) << " -> " << TAP_GetSVFName(To);
            EXPECT_EQ(Seq, Tms) << "another path as short " << TAP_GetSVFName(From) << " -> " << TAP_GetSVFName(To);
          }
        }
        EXPECT_EQ(Found, Len == n ? 1 : 0) << TAP_GetSVFName(From) << " -> " << TAP_GetSVFName(To) << " in " << Len;
      }
    }
  }
}

TEST(TapPaths, NamesAndTheStableStates) {
  EXPECT_STREQ(TAP_GetDisplayName(TAP_DREXIT2), "Exit2-DR");
  EXPECT_STREQ(TAP_GetDisplayName(TAP_IDLE), "Idle");
  EXPECT_STREQ(TAP_GetDisplayName(TAP_RESET), "Reset");
  EXPECT_STREQ(TAP_GetDisplayName(16), "???");
  EXPECT_STREQ(TAP_GetDisplayName(TAP_UNKNOWN), "???");
  EXPECT_STREQ(TAP_GetSVFName(TAP_IRCAPTURE), "IRCAPTURE");
  EXPECT_STREQ(TAP_GetSVFName(-1), "UNKNOWN");
  int NumStable = 0;
  for (int s = 0; s < TAP_NUM_STATES; ++s) {
    NumStable += TAP_IsStable(s);
    EXPECT_EQ(TAP_NextState(s, 0), Next(s, 0));
    EXPECT_EQ(TAP_NextState(s, 1), Next(s, 1));
  }
  EXPECT_EQ(NumStable, 4);
  EXPECT_TRUE(TAP_IsStable(TAP_DRPAUSE) && TAP_IsStable(TAP_IRPAUSE));
}

}  // namespace
