/* The flash download mode: set-up blocks, the probe's answers to them, and
 * program, verify and erase jobs run through the chip. */
#include <gtest/gtest.h>

#include "SP_SpiBench.h"

namespace {

/* The block of a W25Q128-style chip: 256-byte pages, 4 KiB sectors. */
ZELVO_SPI_FLASHDL_SETUP_EX Block() {
  // The values here tie the tests together: 65536 pages of 1 << 8 bytes make 16 MiB, so the flash
  // ends at 0x1000000, and a sector is 1 << 12 bytes.
  ZELVO_SPI_FLASHDL_SETUP_EX b;
  // Fields not set below stay 0, among them StatusBitPos and the two init commands, and the trace
  // test expects StatusBitPos as 0.
  std::memset(&b, 0, sizeof(b));
  b.Size = 64;
  b.FlashType = 1;
  b.StatRegFormat = 3;
  b.NumPages = 65536;
  b.TimeoutEraseSect = 500;
  b.TimeoutEraseChip = 200000;
  b.TimeoutProgPage = 100;
  b.TimeoutVerify = 100;
  b.Flags = 8;  /* ready bit 0, skip blank pages */
  const uint8_t aCmd[] = {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0x20, 0xC7, 0xB7, 0xE9, 0x03};
  // One copy fills twelve neighbouring byte fields, starting at CmdWriteEnable. It relies on their
  // order in the struct: eleven commands up to CmdExit4ByteMode (0xE9), then NumAddrBytes, which
  // takes the last 0x03.
  std::memcpy(&b.CmdWriteEnable, aCmd, sizeof(aCmd));
  b.CmdReadDataQuad = 0x6B;
  b.CmdWritePageQuad = 0x32;
  b.NumDummyCyclesQuad = 8;
  b.PageSizeShift = 8;
  b.SectorSizeShift = 12;
  b.RdCmdTransferMode = b.WrCmdTransferMode = b.WrAddrTransferMode = b.RdAddrTransferMode = 1;
  b.EraseType = 1;
  return b;
}

// An opened probe on the bench chip, with the library's flash download entries wrapped by number.
// The scheduling calls only queue work; what became of it shows in Status or Wait. A set-up has to
// be accepted before jobs are.
struct Dl {
  SpiBench B;
  explicit Dl(const char* sPatch = nullptr) : B("spi_w25q128", sPatch) { B.Open(); }
  int SetupEx(const ZELVO_SPI_FLASHDL_SETUP_EX& b) { return ((ZELVO_ENTRY_FLASHDL_SPI_SETUP_EX*)B.Entry(72))(&b); }
  // The plain block is the EX block without its leading 4-byte Size, so the copy starts at offset
  // 4 and takes as many bytes as the smaller struct holds.
  int Setup(const ZELVO_SPI_FLASHDL_SETUP_EX& b) {
    ZELVO_SPI_FLASHDL_SETUP s;
    std::memcpy(&s, reinterpret_cast<const uint8_t*>(&b) + 4, sizeof(s));
    return ((ZELVO_ENTRY_FLASHDL_SPI_SETUP*)B.Entry(45))(&s);
  }
  int Prog(uint64_t a, const Bytes& d) {
    return ((ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB*)B.Entry(46))(a, (uint32_t)d.size(), d.data());
  }
  int Verify(uint64_t a, const Bytes& d) {
    return ((ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB*)B.Entry(47))(a, (uint32_t)d.size(), d.data());
  }
  int Erase(uint64_t a, uint32_t n) { return ((ZELVO_ENTRY_FLASHDL_SPI_SCHED_ERASE_JOB*)B.Entry(48))(a, n); }
  int Status(uint64_t* pFail) { return ((ZELVO_ENTRY_FLASHDL_GET_STATUS*)B.Entry(43))(pFail); }
  /* Entry 43 until it stops answering > 0: its last answer; *pCalls the calls. */
  int Wait(uint64_t* pFail, int* pCalls = nullptr) {
    // Starting at 1 makes sure the entry is called at least once. The limit of 100 calls keeps a
    // job that stays busy from hanging the test; the result is then still positive and fails the
    // caller's comparison.
    int r = 1, n = 0;
    while (r > 0 && n < 100) {
      r = Status(pFail);
      ++n;
    }
    if (pCalls != nullptr) {
      *pCalls = n;
    }
    return r;
  }
};

TEST(SpiFlashDL, SetupBlockIsTracedFieldByField) {
  Dl D;
  ZELVO_SPI_FLASHDL_SETUP_EX b = Block();
  // 8 | 0x30 is 56, the Flags value in the trace line below; the commands 0x41 and 0x42 appear
  // there as 65 and 66.
  b.Flags |= 0x30;
  b.CmdInitPageProg = 0x41;
  b.CmdInitErase = 0x42;
  EXPECT_EQ(D.SetupEx(b), 0);
  EXPECT_EQ(D.B.TraceCount(
                "{\"entry\":72,\"setup\":{\"Size\":64,\"FlashType\":1,\"StatRegFormat\":3,\"NumPages\":65536,"
                "\"TimeoutEraseSect\":500,\"TimeoutEraseChip\":200000,\"TimeoutProgPage\":100,\"TimeoutVerify\":100,"
                "\"Flags\":56,\"CmdWriteEnable\":6,\"CmdWriteDisable\":4,\"CmdReadID\":159,\"CmdReadStatus\":5,"
                "\"CmdWriteStatus\":1,\"CmdReadData\":3,\"CmdWritePage\":2,\"CmdEraseSector\":32,\"CmdEraseBulk\":199,"
                "\"CmdEnter4ByteMode\":183,\"CmdExit4ByteMode\":233,\"NumAddrBytes\":3,\"StatusBitPos\":0,"
                "\"CmdReadDataQuad\":107,\"CmdWritePageQuad\":50,\"NumDummyCyclesQuad\":8,\"PageSizeShift\":8,"
                "\"SectorSizeShift\":12,\"RdCmdTransferMode\":1,\"WrCmdTransferMode\":1,\"WrAddrTransferMode\":1,"
                "\"RdAddrTransferMode\":1,\"EraseType\":1,\"CmdInitPageProg\":65,\"CmdInitErase\":66},\"result\":0}"),
            1u);
  // The EX entry checks Size: 56 instead of 64 is refused. The plain block carries no Size, and
  // its trace line therefore begins with FlashType.
  b.Size = 56;
  EXPECT_EQ(D.SetupEx(b), -1);
  EXPECT_EQ(D.Setup(Block()), 0);
  EXPECT_GE(D.B.TraceCount("{\"entry\":45,\"setup\":{\"FlashType\":1,"), 1u);
}

TEST(SpiFlashDL, TheProbeAcceptsOrRefusesTheBlocks) {
  struct CASE {
    const char* sPatch;
    int Plain, Ex;
  };
  // "refuse_ex" turns down only the EX block, so a caller can still fall back to the plain one.
  const CASE aCase[] = {
      {R"({"probes": [{"serial": 500, "interfaces": [5], "target": "spi", "spi_flashdl": "refuse"}]})", -1, -1},
      {R"({"probes": [{"serial": 500, "interfaces": [5], "target": "spi", "spi_flashdl": "refuse_ex"}]})", 0, -1},
      {R"({"probes": [{"serial": 500, "interfaces": [5], "target": "spi", "spi_flashdl": "accept"}]})", 0, 0},
  };
  for (const CASE& c : aCase) {
    Dl D(c.sPatch);
    EXPECT_EQ(D.Setup(Block()), c.Plain) << c.sPatch;
    EXPECT_EQ(D.SetupEx(Block()), c.Ex) << c.sPatch;
  }
  // This bench is never opened: looking up an entry needs no probe. Hidden entries come back as
  // null while their neighbour 46 stays available.
  SpiBench Hidden("spi_w25q128", R"({"library": {"hide_entries": [45, 72]}})");
  EXPECT_EQ(Hidden.Entry(45), nullptr);
  EXPECT_EQ(Hidden.Entry(72), nullptr);
  EXPECT_NE(Hidden.Entry(46), nullptr);
}

TEST(SpiFlashDL, JobsProgramVerifyAndEraseThroughTheChip) {
  struct CASE {
    const char* sName;
    uint8_t CmdWritePage;   /* of the block */
    int ChangeAt;           /* verify data with this byte changed; -1 none */
    int Result;             /* entry 43's last answer */
    uint64_t FailAddr;
  };
  // 133120 bytes, more than one job may carry, so the loops below cut them into jobs of 65536,
  // 65536 and 2048 bytes.
  const Bytes Data = SpiPattern(130 * 1024, 3);
  const CASE aCase[] = {
      {"130 KiB programmed and verified", 0x02, -1, 0, 0},
      {"a wrong program command programs nothing", 0x12, -1, -1, 0x10000},
      {"a changed byte fails the verify at its address", 0x02, 70000, -1, 0x10000 + 70000},
  };
  for (const CASE& c : aCase) {
    Dl D;
    ZELVO_SPI_FLASHDL_SETUP_EX b = Block();
    b.CmdWritePage = c.CmdWritePage;
    ASSERT_EQ(D.SetupEx(b), 0);
    for (uint32_t Off = 0; Off < Data.size(); Off += 65536) {
      uint32_t n = std::min<uint32_t>(65536, (uint32_t)Data.size() - Off);
      // Scheduling answers 0 even in the case whose program command is wrong; the failure only
      // comes out of Wait.
      EXPECT_EQ(D.Prog(0x10000 + Off, Bytes(Data.begin() + Off, Data.begin() + Off + n)), 0) << c.sName;
    }
    Bytes Expected = Data;
    if (c.ChangeAt >= 0) {
      // Flipping one bit guarantees a byte that differs from the programmed one. Offset 70000 lies
      // in the second verify job, at 4464 within it, yet the expected address counts from the
      // start of the flash.
      Expected[c.ChangeAt] ^= 0x01;
    }
    for (uint32_t Off = 0; Off < Expected.size(); Off += 65536) {
      uint32_t n = std::min<uint32_t>(65536, (uint32_t)Expected.size() - Off);
      EXPECT_EQ(D.Verify(0x10000 + Off, Bytes(Expected.begin() + Off, Expected.begin() + Off + n)), 0) << c.sName;
    }
    uint64_t Fail = 0;
    int Calls = 0;
    EXPECT_EQ(D.Wait(&Fail, &Calls), c.Result) << c.sName;
    if (c.Result < 0) {
      EXPECT_EQ(Fail, c.FailAddr) << c.sName;
      // After a failure has been reported once, the next status is 0 and not the same error again,
      // so a caller must keep the first negative answer.
      EXPECT_EQ(D.Status(&Fail), 0) << c.sName << ": the rest of the jobs was dropped";
    } else {
      EXPECT_EQ(Calls, 3) << "two busy answers (spi_jobs_busy_calls), then 0";
    }
    Bytes Array = D.B.Array(0x10000, (uint32_t)Data.size());
    // The changed byte is only in the verify data, so that case must still leave the original
    // pattern in the chip.
    if (c.CmdWritePage == 0x02) {
      EXPECT_TRUE(Array == Data) << c.sName;
    } else {
      EXPECT_TRUE(Array == Bytes(Data.size(), 0xFF)) << c.sName;
    }
  }
}

TEST(SpiFlashDL, EraseJobsAndTheirRules) {
  Dl D;
  ASSERT_EQ(D.SetupEx(Block()), 0);
  // Two sectors are cleared and one is erased, so the byte at 0x4000 shows whether the erase ran
  // past its end.
  D.B.SetArray(0x3000, Bytes(0x2000, 0));
  EXPECT_EQ(D.Erase(0x3000, 0x1000), 0);
  uint64_t Fail = 1;
  EXPECT_EQ(D.Wait(&Fail), 0);
  EXPECT_EQ(D.B.Array(0x3000, 0x1000), Bytes(0x1000, 0xFF));
  EXPECT_EQ(D.B.Array(0x4000, 1)[0], 0);
  /* bad calls: a negative result and a trace line */
  EXPECT_EQ(D.Erase(0x3800, 0x1000), -1);
  EXPECT_EQ(D.Erase(0x3000, 0x800), -1);
  EXPECT_EQ(D.Prog(0, Bytes()), -1);
  // One byte over the 65536 limit. The temporary buffer lives until the end of the full
  // expression, so the pointer is valid during the call.
  EXPECT_EQ(((ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB*)D.B.Entry(46))(0, 65537, Bytes(65537).data()), -1);
  // Called directly because the Verify wrapper takes its pointer and length from one vector and
  // cannot pair null with 16.
  EXPECT_EQ(((ZELVO_ENTRY_FLASHDL_SPI_SCHED_JOB*)D.B.Entry(47))(0, 16, nullptr), -1);
  // 0xFFFFF0 + 32 is 0x1000010, 16 bytes past the end of the flash.
  EXPECT_EQ(D.Prog(0xFFFFF0, Bytes(32, 0)), -1) << "beyond the flash";
  EXPECT_GE(D.B.TraceCount("\"why\":\"not one aligned sector\""), 2u);
  /* a page of more than 64 KiB */
  ZELVO_SPI_FLASHDL_SETUP_EX b = Block();
  // 128 pages of 1 << 17 bytes are still 16 MiB. The set-up itself is accepted; it is the job that
  // gets refused.
  b.PageSizeShift = 17;
  b.NumPages = 128;
  ASSERT_EQ(D.SetupEx(b), 0);
  EXPECT_EQ(D.Prog(0, Bytes(16, 0)), -1);
  /* 44 ends the mode: jobs need a new set-up */
  EXPECT_EQ(((ZELVO_ENTRY_FLASHDL_FREE_RESOURCES*)D.B.Entry(44))(), 0);
  EXPECT_EQ(D.Prog(0, Bytes(16, 0)), -1);

  /* a sector that never becomes ready fails after the block's time-out */
  Dl N(R"({"targets": {"spi": {"spi_flash": {"never_ready": ["20"]}}}})");
  ASSERT_EQ(N.SetupEx(Block()), 0);
  uint64_t Start = N.B.TimeNs();
  // Both erases are accepted, but the failure names 0x5000, the one queued first.
  EXPECT_EQ(N.Erase(0x5000, 0x1000), 0);
  EXPECT_EQ(N.Erase(0x6000, 0x1000), 0);
  EXPECT_EQ(N.Wait(&Fail), -1);
  EXPECT_EQ(Fail, 0x5000u);
  // TimeoutEraseSect is 500 ms, which is 500000000 ns and still fits the 32-bit product.
  EXPECT_GE(N.B.TimeNs() - Start, 500u * 1000000u);
  /* without an open probe, the block is refused */
  SpiBench Closed("spi_w25q128");
  ZELVO_SPI_FLASHDL_SETUP_EX bb = Block();
  EXPECT_EQ(((ZELVO_ENTRY_FLASHDL_SPI_SETUP_EX*)Closed.Entry(72))(&bb), -1);
}

TEST(SpiFlashDL, InitCommandsAndQuadJobs) {
  /* a chip that needs 41 before a program: only the EX block's bit 4 sends it */
  Dl D(R"({"targets": {"spi": {"spi_flash": {"size": 1048576, "init_cmd": "41", "sr2": 2}}},
           "probes": [{"serial": 500, "interfaces": [5, 14], "target": "spi"}]})");
  ZELVO_SPI_FLASHDL_SETUP_EX b = Block();
  // 4096 pages of 256 bytes match this chip's 1048576 bytes.
  b.NumPages = 4096;
  ASSERT_EQ(D.SetupEx(b), 0);
  uint64_t Fail = 0;
  EXPECT_EQ(D.Prog(0, Bytes(16, 0x11)), 0);
  EXPECT_EQ(D.Wait(&Fail), -1);
  // A changed block takes effect only through another set-up, hence the SetupEx after each change
  // of Flags.
  b.Flags |= 0x30;
  b.CmdInitPageProg = 0x41;
  ASSERT_EQ(D.SetupEx(b), 0);
  EXPECT_EQ(D.Prog(0, Bytes(16, 0x11)), 0);
  EXPECT_EQ(D.Wait(&Fail), 0);
  EXPECT_EQ(D.B.Array(0, 16), Bytes(16, 0x11));
  /* quad program and read on the QSPI interface */
  ASSERT_EQ(SIM_FN(D.B.Lib, TIF_Select)(14), 0);
  b.Flags |= 4;
  ASSERT_EQ(D.SetupEx(b), 0);
  // 600 bytes from a page boundary span three pages: 256, 256 and 88 bytes.
  Bytes q = SpiPattern(600, 9);
  EXPECT_EQ(D.Prog(0x1000, q), 0);
  EXPECT_EQ(D.Verify(0x1000, q), 0);
  EXPECT_EQ(D.Wait(&Fail), 0);
  EXPECT_EQ(D.B.Array(0x1000, 600), q);
}

}  // namespace
