// The write-stream tracker over whole writes: speeds set inside the stream,
// commands split over writes, pausing and stopping, and heads that never end.
#include "RSRV_TrackTestSupport.h"

namespace {

TEST(RSRV_TrackWrite, SetSpeedIsFollowed) {
  struct {
    std::string Write;
    int32_t     ClientSpeed;
    uint32_t    LastSent;
  } aCase[] = {
    {B(5, 0xE8, 0x03), 1000000, 1000},
    {B(5, 0xFF, 0xFF), -1, 0xFFFF},
    {B(1, 7) + B(5, 0xA0, 0x0F) + B(8, 0), 4000000, 4000},  // among other commands
  };
  for (const auto& c : aCase) {
    TrackSession s;
    s.Write(c.Write);
    EXPECT_EQ(c.ClientSpeed, s->ClientSpeed);
    EXPECT_EQ(c.LastSent, RSRV_GetLastSpeedSent());
    EXPECT_EQ(0, s->TrackPending);
  }
}

TEST(RSRV_TrackWrite, ASplitSetSpeedIsHeldAndRecognised) {
  TrackSession s;
  s.Write(B(5));
  EXPECT_EQ(1, s->TrackPending);
  EXPECT_EQ(0, s->ClientSpeed);
  s.Write(B(0xE8, 0x03));
  EXPECT_EQ(0, s->TrackPending);
  EXPECT_EQ(1000000, s->ClientSpeed);
  EXPECT_EQ(1000u, RSRV_GetLastSpeedSent());
}

TEST(RSRV_TrackWrite, TheRestOfALongCommandIsSkipped) {
  // Code 18 is 269 bytes long: written as 100 and then 200 bytes.
  TrackSession s;
  s.Write(B(18) + F(99, 5));
  EXPECT_EQ(-169, s->TrackPending);
  // 169 bytes finish it; the other 31 start clean: a set-speed and 28 one-byte commands.
  s.Write(F(169, 5) + B(5) + U16(4000) + F(28, 1));
  EXPECT_EQ(0, s->TrackPending);
  EXPECT_EQ(4000000, s->ClientSpeed);
  s.Write(B(18) + F(99));
  s.Write(F(100));
  EXPECT_EQ(-69, s->TrackPending) << "skipped over more than one write";
}

TEST(RSRV_TrackWrite, HeldBytesMayHoldSeveralCommands) {
  TrackSession s;
  s.Write(B(244, 1) + F(4));  // a head without its length
  EXPECT_EQ(6, s->TrackPending);
  s.Write(U32(2) + F(2) + B(5) + U16(1) + B(7) + B(12, 0));  // ends it, a set-speed, a 7, a head again
  EXPECT_EQ(1000, s->ClientSpeed);
  EXPECT_EQ(2, s->TrackPending);
  s.Write(U32(0x10));  // 12 needs 0x10 + 6 bytes; 6 have come
  EXPECT_EQ(-(0x16 - 6), s->TrackPending);
}

TEST(RSRV_TrackWrite, ManyCommandsBehindAHeldHead) {
  // The head {5} ends with the next write, which brings 200000 one-byte
  // commands, a set-speed and the start of a 12 behind it.
  TrackSession s;
  s.Write(B(5));
  s.Write(U16(1000) + F(200000, 1) + B(5) + U16(3000) + B(12, 0) + U32(10));
  EXPECT_EQ(3000000, s->ClientSpeed);
  EXPECT_EQ(-10, s->TrackPending);
}

TEST(RSRV_TrackWrite, EmbeddedCodePausesUntilTheResume) {
  TrackSession s;
  s.Write(B(211) + B(5) + U16(1000));
  EXPECT_EQ(RSRV_TRACK_PAUSED, s->TrackState);
  EXPECT_EQ(0, s->ClientSpeed) << "nothing behind it is followed";
  s.Write(B(5) + U16(2000));
  EXPECT_EQ(0, s->ClientSpeed);
  s.Resume();
  s.Write(B(5, 0xE8, 0x03));
  EXPECT_EQ(1000000, s->ClientSpeed);
  EXPECT_EQ(0, s->TrackPending) << "the holding buffer starts empty";
  EXPECT_TRUE(s.Warnings().empty());
}

TEST(RSRV_TrackWrite, AnUnknownCodeStopsTrackingWithOneWarning) {
  TrackSession s;
  s.Write(B(5) + U16(3000) + B(40) + F(10));
  EXPECT_EQ(RSRV_TRACK_STOPPED, s->TrackState);
  for (int i = 0; i < 3; i++) {
    s.Write(B(5) + U16(9000));
    s.Write(B(40));
  }
  EXPECT_EQ(std::vector<std::string>{UnknownText(40)}, s.Warnings());
  EXPECT_EQ(3000000, s->ClientSpeed) << "the last speed recorded stays";
}

TEST(RSRV_TrackWrite, HostileHeadsStopTrackingWithoutOverrun) {
  {
    SCOPED_TRACE("12 with a length of 0xFFFFFFFA + 6");
    TrackSession s;
    s.Write(B(12, 0) + U32(0xFFFFFFFA) + F(100));
    s.Write(F(65535));
    EXPECT_EQ(RSRV_TRACK_STOPPED, s->TrackState);
    EXPECT_EQ(std::vector<std::string>{UnknownText(12)}, s.Warnings());
  }
  {
    SCOPED_TRACE("a 234 head without a rule, held past the buffer");
    TrackSession s;
    s.Write(B(234, 99, 0, 0, 0) + U16(0));
    uint64_t Held = 7;
    for (int i = 0; i < 4; i++) {
      s.Write(F(65535, 0));
      Held += 65535;
      if (Held <= RSRV_HOLD_SIZE) {
        EXPECT_EQ((int64_t)Held, s->TrackPending);
        EXPECT_EQ(RSRV_TRACK_ON, s->TrackState);
      }
    }
    EXPECT_EQ(RSRV_TRACK_STOPPED, s->TrackState);
    EXPECT_LE(s->TrackPending, (int64_t)RSRV_HOLD_SIZE);
    EXPECT_EQ(std::vector<std::string>{UnknownText(234)}, s.Warnings());
    s.Write(F(65535));  // stopped: nothing more is held
    EXPECT_EQ(1u, s.Warnings().size());
  }
}

}  // namespace
