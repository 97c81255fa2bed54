/* The SPI bus: raw transfers and chip select, descriptor lists with their
 * results and status polls, lanes and dummy clocks, the SPI virtual clock. */
#include <gtest/gtest.h>

#include "SP_SpiBench.h"

namespace {

const Bytes kId = {0xEF, 0x40, 0x18};

/* One page's program list as the engine builds it: write enable, program,
 * status command, poll (mask 1, ready 0); the buffers it points to. */
struct PAGE_LIST {
  uint8_t Wren = 0x06, Rdsr = 0x05, St = 0;
  Bytes Prog;
  ZELVO_SPI_POLL_PARAMS P;
  std::vector<ZELVO_SPI_CMD_DESC> v;
  PAGE_LIST(uint32_t Addr, uint32_t TimeOut) : Prog(SpiBench::Cat(SpiBench::Addr(Addr), SpiPattern(256))), P{0, 1, 0, TimeOut} {
    Prog.insert(Prog.begin(), 0x02);
    v = {SpiDesc(1, &Wren, nullptr, 8, 0x10E), SpiDesc(1, Prog.data(), nullptr, (uint32_t)Prog.size() * 8, 0x10E),
         SpiDesc(1, &Rdsr, nullptr, 8, 0x102), SpiDesc(2, nullptr, &St, 8, 0x0C, &P, 16)};
  }
};

const char kSmall[] = R"({"targets": {"spi": {"spi_flash": {"size": 65536}}}})";

TEST(SpiBus, IdThroughRawTransfersAndChipSelect) {
  SpiBench B("spi_w25q128");
  B.Open();
  /* [9F, flags 2] + [3 bytes in, flags 12] */
  EXPECT_EQ(B.Frame({0x9F}, 3), kId);
  /* a whole command (14) releases chip select: the next read is a new frame
   * without a command, which reaches nobody */
  Bytes In(3, 0);
  EXPECT_EQ(B.Xfer({0x9F}, nullptr, 8, 14), 1);
  EXPECT_EQ(B.Xfer({}, &In, 24, 12), 3);
  EXPECT_EQ(In, Bytes(3, 0xFF));
  EXPECT_GE(B.TraceCount("\"spi\":\"nobody\""), 1u);
  /* full duplex: the chip drives nothing while it takes the opcode */
  Bytes Out = {0x9F, 0, 0, 0}, Duplex(4, 0);
  EXPECT_EQ(B.Xfer(Out, &Duplex, 32, 14), 4);
  EXPECT_EQ(Duplex, (Bytes{0xFF, 0xEF, 0x40, 0x18}));
  /* chip select by the TMS line, transfers with flags 0 inside the frame */
  SIM_FN(B.Lib, ClrTMS)();
  EXPECT_EQ(B.Xfer({0x9F}, nullptr, 8, 0), 1);
  Bytes Two(2, 0);
  EXPECT_EQ(B.Xfer({}, &Two, 16, 0), 2);
  SIM_FN(B.Lib, SetTMS)();
  EXPECT_EQ(Two, (Bytes{0xEF, 0x40}));
  EXPECT_GE(B.TraceCount("{\"cs\":\"assert\"}"), 3u);
  EXPECT_GE(B.TraceCount("\"spi\":{\"flags\":14,\"bits\":32,\"out\":\"9f000000\",\"in\":\"ffef4018\"}"), 1u);
}

TEST(SpiBus, IdThroughADescriptorList) {
  SpiBench B("spi_w25q128");
  B.Open();
  uint8_t Cmd = 0x9F;
  Bytes In(42, 0);
  std::vector<ZELVO_SPI_CMD_DESC> v = {SpiDesc(1, &Cmd, nullptr, 8, 0x102), SpiDesc(1, nullptr, In.data(), 42 * 8, 0x0C)};
  EXPECT_EQ(B.List(v), 0);
  EXPECT_EQ(v[0].Result, 1);
  EXPECT_EQ(v[1].Result, 0);
  Bytes Want = kId;
  Want.resize(42, 0xFF);
  EXPECT_EQ(In, Want);
  EXPECT_GE(B.TraceCount("{\"entry\":1,\"descs\":[{\"type\":1,\"flags\":258,\"bits\":8,\"out\":\"9f\",\"result\":1}"), 1u);
}

TEST(SpiBus, TransfersNeedTheSpiInterface) {
  struct CASE {
    uint32_t Interface;
    uint32_t Flags;     /* of the transfer and the descriptor */
    int Transfer;       /* SPI_Transfer's result */
    int List;           /* entry 1's */
  };
  const CASE aCase[] = {
      {1, 14, -1, ZELVO_ERR_NOT_SUPPORTED},        /* SWD selected */
      {5, 0x20E, -1, ZELVO_ERR_NOT_SUPPORTED},     /* four lanes on plain SPI */
      {14, 0x20E, 1, 0},                           /* QSPI takes them */
      {5, 14, 1, 0},
  };
  for (const CASE& c : aCase) {
    SpiBench B("spi_w25q128");
    B.Open(c.Interface);
    uint8_t Cmd = 0x04;
    EXPECT_EQ(B.Xfer({Cmd}, nullptr, 8, c.Flags), c.Transfer) << c.Interface << " " << c.Flags;
    std::vector<ZELVO_SPI_CMD_DESC> v = {SpiDesc(1, &Cmd, nullptr, 8, c.Flags)};
    EXPECT_EQ(B.List(v), c.List) << c.Interface << " " << c.Flags;
  }
  /* without an open probe, and the call arguments' edges */
  SpiBench B("spi_w25q128");
  EXPECT_EQ(B.Xfer({0x9F}, nullptr, 8, 14), -1);
  B.Open();
  EXPECT_EQ(B.Xfer({}, nullptr, 0, 14), 0);                  /* nothing to clock */
  EXPECT_EQ(B.Xfer({}, nullptr, 8 * 0x100000 + 1, 14), -1);  /* above 1 MiB */
  EXPECT_EQ(B.Xfer({0x9F, 0}, nullptr, 9, 14), 2);           /* bytes clocked, rounded up */
}

TEST(SpiBus, ListAndPollResults) {
  struct CASE {
    const char* sName;
    const char* sPatch;
    int Whole;           /* entry 1's result */
    int Poll;            /* the poll's Result, 0 = do not look */
  };
  const CASE aCase[] = {
      {"ready after the page's busy reads", nullptr, 0, 3},  /* busy_reads.page 2, then ready */
      {"never ready", R"({"targets": {"spi": {"spi_flash": {"never_ready": ["02"]}}}})", 0, -1},
      {"out of memory", R"({"targets": {"spi": {"spi_flash": {"spi_out_of_memory": "once"}}}})", -263, 0},
  };
  for (const CASE& c : aCase) {
    SpiBench B("spi_w25q128", c.sPatch);
    B.Open();
    PAGE_LIST L(0x1000, 50);
    std::vector<ZELVO_SPI_CMD_DESC>& v = L.v;
    EXPECT_EQ(B.List(v), c.Whole) << c.sName;
    if (c.Whole != 0) {
      EXPECT_EQ(v[0].Result, -1) << c.sName;  /* nothing ran */
      EXPECT_EQ(B.List(v), 0) << c.sName << ": only once";
      continue;
    }
    EXPECT_EQ(v[0].Result, 1);
    EXPECT_EQ(v[1].Result, 260);
    EXPECT_EQ(v[2].Result, 1);
    EXPECT_EQ(v[3].Result, c.Poll) << c.sName;
    EXPECT_EQ(L.St & 1, c.Poll > 0 ? 0 : 1) << c.sName;
    if (c.Poll > 0) {
      EXPECT_EQ(B.Array(0x1000, 256), SpiPattern(256));
    }
    EXPECT_EQ(B.Status() & 3, c.Poll > 0 ? 0 : 1) << c.sName << ": CS was released after the poll";
  }
}

TEST(SpiBus, BadDescriptorsFailAloneOrTheWholeList) {
  SpiBench B("spi_w25q128");
  B.Open();
  uint8_t Cmd = 0x9F, St = 0;
  Bytes Id(3, 0);
  ZELVO_SPI_POLL_PARAMS P = {0, 1, 0, 10};
  std::vector<ZELVO_SPI_CMD_DESC> v = {
      SpiDesc(2, nullptr, &St, 8, 0x0C, &P, 16),                 /* no status frame open: a model error */
      SpiDesc(3, &Cmd, nullptr, 8, 0x102),                       /* unknown type */
      SpiDesc(1, &Cmd, nullptr, 8 * 0x100000 + 8, 0x102),        /* too long */
      SpiDesc(1, &Cmd, nullptr, 8, 0x102), SpiDesc(1, nullptr, Id.data(), 24, 0x0C),
      SpiDesc(1, &Cmd, nullptr, 8, 0x102), SpiDesc(2, nullptr, &St, 8, 0x0C, &P, 8),  /* params of 8 bytes */
  };
  EXPECT_EQ(B.List(v), 0);
  EXPECT_EQ(v[0].Result, -1);
  EXPECT_EQ(v[1].Result, -1);
  EXPECT_EQ(v[2].Result, -1);
  EXPECT_EQ(v[3].Result, 1);
  EXPECT_EQ(Id, kId);
  EXPECT_EQ(v[6].Result, -1);
  EXPECT_GE(B.TraceCount("{\"model_error\":"), 1u);
  auto pf = (ZELVO_ENTRY_SPI_TRANSFER_MULTIPLE*)B.Entry(1);
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(pf(nullptr, 2), -1);
  EXPECT_EQ(pf(v.data(), 0), ZELVO_ERR_NOT_SUPPORTED);

  SpiBench Always("spi_w25q128", R"({"targets": {"spi": {"spi_flash": {"spi_out_of_memory": "always"}}}})");
  Always.Open();
  std::vector<ZELVO_SPI_CMD_DESC> One = {SpiDesc(1, &Cmd, nullptr, 8, 0x10E)};
  EXPECT_EQ(Always.List(One), ZELVO_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(Always.List(One), ZELVO_ERR_OUT_OF_MEMORY);

  SpiBench Hidden("spi_w25q128", R"({"library": {"hide_entries": [1]}})");
  EXPECT_EQ(Hidden.Entry(1), nullptr);
}

/* Reads of 16 data bytes at 0x100 with the phases given; QE set unless said. */
TEST(SpiBus, LanesAndDummyClocksDecideWhatComesBack) {
  const Bytes Data = SpiPattern(16, 7);
  struct CASE {
    const char* sName;
    uint8_t Op;
    uint32_t CmdFlags, AddrFlags, DummyBits, DummyFlags, DataFlags;
    bool QE;
    int Shift;       /* bytes the data comes late; -1 = all 0xFF */
  };
  const CASE aCase[] = {
      {"6B, 8 dummy clocks, quad data", 0x6B, 0x102, 0x100, 8, 0x900, 0x60C, true, 0},
      {"6B with QE clear", 0x6B, 0x102, 0x100, 8, 0x900, 0x60C, false, -1},
      {"6B, 6 dummy clocks: two clocks early", 0x6B, 0x102, 0x100, 6, 0x900, 0x60C, true, 1},
      {"0B with 8 dummy bits", 0x0B, 0x102, 0x100, 8, 0x100, 0x0C, true, 0},
      {"0B without dummy bits", 0x0B, 0x102, 0x100, 0, 0, 0x0C, true, 1},
      {"EB, address and dummies on four lanes", 0xEB, 0x102, 0x200, 24, 0xA00, 0x60C, true, 0},
  };
  for (const CASE& c : aCase) {
    SpiBench B("spi_w25q128", kSmall);
    B.Open(14);
    B.SetArray(0x100, Data);
    B.SetSr({0, (uint8_t)(c.QE ? 2 : 0), 0});
    Bytes Addr = SpiBench::Addr(0x100), In(17, 0);
    std::vector<ZELVO_SPI_CMD_DESC> v = {SpiDesc(1, &c.Op, nullptr, 8, c.CmdFlags),
                                         SpiDesc(1, Addr.data(), nullptr, 24, c.AddrFlags)};
    if (c.DummyBits > 0) {
      v.push_back(SpiDesc(1, nullptr, nullptr, c.DummyBits, c.DummyFlags));
    }
    v.push_back(SpiDesc(1, nullptr, In.data(), 17 * 8, c.DataFlags));
    EXPECT_EQ(B.List(v), 0) << c.sName;
    EXPECT_EQ(v[0].Result, 1) << c.sName;
    if (c.Shift < 0) {
      EXPECT_EQ(In, Bytes(17, 0xFF)) << c.sName;
    } else {
      EXPECT_EQ(Bytes(In.begin() + c.Shift, In.begin() + c.Shift + 16), Data) << c.sName;
      if (c.Shift > 0) {
        EXPECT_EQ(In[0], 0xFF) << c.sName << ": the first byte falls into the chip's dummy clocks";
      }
    }
  }
  /* EB with its address on one lane: the chip takes other address bits */
  SpiBench B("spi_w25q128", kSmall);
  B.Open(14);
  B.SetArray(0x100, Data);
  B.SetSr({0, 2, 0});
  uint8_t Op = 0xEB;
  Bytes Addr = SpiBench::Addr(0x100), In(16, 0);
  std::vector<ZELVO_SPI_CMD_DESC> v = {SpiDesc(1, &Op, nullptr, 8, 0x102), SpiDesc(1, Addr.data(), nullptr, 24, 0x100),
                                       SpiDesc(1, nullptr, nullptr, 24, 0xA00), SpiDesc(1, nullptr, In.data(), 128, 0x60C)};
  EXPECT_EQ(B.List(v), 0);
  EXPECT_NE(In, Data);
}

TEST(SpiBus, VirtualClockCountsBusTimeAndCalls) {
  SpiBench B("spi_w25q128", nullptr, false);
  B.Open(5, 50000);
  EXPECT_EQ(SIM_FN(B.Lib, GetSpeed)(), 50000);
  uint64_t Start = B.TimeNs();
  uint8_t Op = 0x03;
  Bytes Buf(0x20000);
  for (uint32_t a = 0; a < 0x1000000; a += 0x20000) {
    Bytes Addr = SpiBench::Addr(a);
    std::vector<ZELVO_SPI_CMD_DESC> v = {SpiDesc(1, &Op, nullptr, 8, 0x102), SpiDesc(1, Addr.data(), nullptr, 24, 0),
                                         SpiDesc(1, nullptr, Buf.data(), 0x20000 * 8, 0x0C)};
    ASSERT_EQ(B.List(v), 0);
  }
  const double Bus = 16777216.0 * 8 * 1e9 / 50e6;  /* ns of the data at 50 MHz */
  double Took = (double)(B.TimeNs() - Start);
  EXPECT_NEAR(Took, Bus, Bus * 0.01);

  /* busy in virtual microseconds: a page of 700 us polled at 8 clocks a read */
  SpiBench U("spi_busy_us", nullptr, false);
  U.Open(5, 50000);
  PAGE_LIST L(0, 100000);
  EXPECT_EQ(U.List(L.v), 0);
  EXPECT_NEAR(L.v[3].Result, 700000 / 160, 2);
}

}  // namespace
