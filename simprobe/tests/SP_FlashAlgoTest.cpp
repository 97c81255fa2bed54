/* The flash algorithm built for the simulated flash controller, driven the
 * way the flash tools' loader engine drives it: image written to work RAM
 * and read back, a breakpoint word at the stack top, R9 = static base,
 * SP, LR = breakpoint | 1, PC = entry, Go, IsHalted polled against a
 * deadline, PC on the breakpoint at return, result in R0. The flash array
 * changes only through the controller. */
#include "SP_TestBench.h"

namespace {

const uint32_t kW = TB_RAM;  /* work RAM */

struct FlashAlgo : public TargetBench {
  std::map<std::string, uint32_t> Sym;
  uint32_t S = 0;         /* stack-top offset: the breakpoint word lies there */
  uint32_t D = 0;         /* data buffer */
  bool TimedOut = false;

  /* Starts the target and downloads the algorithm as the loader engine does. */
  void Load(const std::string& sTarget) {
    Start(sTarget);
    std::string sElf = TargetFile("flash_algo.elf");
    Sym = Symbols(sElf);
    for (const char* s : {"Init", "UnInit", "EraseSector", "ProgramPage", "EraseChip", "BlankCheck", "Verify",
                          "FlashDevice"}) {
      ASSERT_GT(Sym.count(s), 0u) << s;
    }
    std::string sImage = m_Dir.Path("algo.bin");
    std::string sCmd = "arm-none-eabi-objcopy -O binary -j PrgCode -j PrgData '" + sElf + "' '" + sImage + "'";
    ASSERT_EQ(system(sCmd.c_str()), 0);
    std::vector<uint8_t> Image = ReadBinary(sImage);
    ASSERT_FALSE(Image.empty());
    Image.resize((Image.size() + 7) & ~size_t(7), 0);
    S = (uint32_t)Image.size() + 512;
    D = kW + S + 8;
    ASSERT_EQ(VEZOREVI_WriteMemEx(kW, (uint32_t)Image.size(), Image.data(), 0), (int)Image.size());
    std::vector<uint8_t> Back(Image.size());
    ASSERT_EQ(VEZOREVI_ReadMemEx(kW, (uint32_t)Back.size(), Back.data(), 0), (int)Back.size());
    ASSERT_EQ(Back, Image);
    ASSERT_EQ(VEZOREVI_WriteU32(kW + S, 0xBE00BE00u), 0);
  }

  /* Runs one entry with up to three arguments; R0 afterwards. */
  uint32_t Call(const char* sEntry, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, int MaxPolls = 2000) {
    EXPECT_GT(Sym.count(sEntry), 0u) << sEntry;
    uint32_t aArg[3] = {a0, a1, a2};
    for (uint32_t i = 0; i < 3; ++i) {
      VEZOREVI_WriteReg(i, aArg[i]);
    }
    VEZOREVI_WriteReg(TB_XPSR, 0x01000000u);
    VEZOREVI_WriteReg(TB_R9, kW + Sym["AlgoVersion"]);  /* static base: start of the data segment */
    VEZOREVI_WriteReg(TB_SP, kW + S);
    VEZOREVI_WriteReg(TB_LR, (kW + S) | 1u);
    VEZOREVI_WriteReg(TB_PC, kW + (Sym[sEntry] & ~1u));
    VEZOREVI_Go();
    TimedOut = !WaitHalted(MaxPolls);
    if (TimedOut) {
      EXPECT_EQ(VEZOREVI_Halt(), 0);
      return 0xDEADDEADu;
    }
    EXPECT_EQ(Reg(TB_PC), kW + S) << sEntry << " did not return to the breakpoint";
    return Reg(TB_R0);
  }

  void PutData(const std::vector<uint8_t>& v) {
    ASSERT_EQ(VEZOREVI_WriteMemEx(D, (uint32_t)v.size(), v.data(), 0), (int)v.size());
  }
};

std::vector<uint8_t> Pattern(uint32_t n, uint8_t Seed) {
  std::vector<uint8_t> v(n);
  for (uint32_t i = 0; i < n; ++i) {
    v[i] = (uint8_t)(Seed + i * 7 + (i >> 8));
  }
  return v;
}

const char* const kTarget = R"({"core": "cortex-m", "initial_state": "halted"})";

TEST_F(FlashAlgo, EraseProgramVerifyChangeTheFlashThroughTheController) {
  Load(kTarget);
  /* old contents in both sectors, put there by the test bench */
  std::vector<uint8_t> Old = Pattern(0xC000, 0x33);
  ASSERT_EQ(m_pfWrite(0, (uint32_t)Old.size(), Old.data()), (int)Old.size());

  EXPECT_EQ(Call("Init", 0, 64000000, 1), 0u);
  EXPECT_EQ(Call("EraseSector", 0x0000), 0u);
  EXPECT_EQ(Call("EraseSector", 0x4000), 0u);
  EXPECT_EQ(Bytes(0, 0x8000), std::vector<uint8_t>(0x8000, 0xFF));
  EXPECT_EQ(Call("BlankCheck", 0x4000, 0x4000, 0xFF), 0u);

  std::vector<uint8_t> Page = Pattern(0x400, 0x5A);
  PutData(Page);
  EXPECT_EQ(Call("ProgramPage", 0x400, 0x400, D), 0u);
  EXPECT_EQ(Call("Verify", 0x400, 0x400, D), 0x800u);  /* address after the last matching byte */
  EXPECT_EQ(Call("BlankCheck", 0x400, 0x400, 0xFF), 1u);
  EXPECT_EQ(Call("UnInit", 1), 0u);

  EXPECT_EQ(Bytes(0x400, 0x400), Page);
  EXPECT_EQ(Bytes(0, 0x400), std::vector<uint8_t>(0x400, 0xFF));
  EXPECT_EQ(Bytes(0x800, 0x7800), std::vector<uint8_t>(0x7800, 0xFF));
  EXPECT_EQ(Bytes(0x8000, 0x100), std::vector<uint8_t>(Old.begin() + 0x8000, Old.begin() + 0x8100))
      << "a sector that was not erased changed";
  /* the host sees the same through the library */
  std::vector<uint8_t> Host(0x400);
  ASSERT_EQ(VEZOREVI_ReadMem(0x400, 0x400, Host.data()), 0);
  EXPECT_EQ(Host, Page);

  /* locked again: the controller refuses until the next Init */
  PutData(std::vector<uint8_t>(0x400, 0));
  EXPECT_NE(Call("ProgramPage", 0x400, 0x400, D), 0u);
  EXPECT_EQ(Bytes(0x400, 0x400), Page);
}

TEST_F(FlashAlgo, ProgrammingOneOverZeroIsTheAlgorithmsError) {
  Load(kTarget);
  EXPECT_EQ(Call("Init", 0, 64000000, 2), 0u);
  EXPECT_EQ(Call("EraseSector", 0), 0u);
  PutData(std::vector<uint8_t>(0x400, 0x0F));
  EXPECT_EQ(Call("ProgramPage", 0, 0x400, D), 0u);
  PutData(std::vector<uint8_t>(0x400, 0x07));  /* clears more bits: fine */
  EXPECT_EQ(Call("ProgramPage", 0, 0x400, D), 0u);
  PutData(std::vector<uint8_t>(0x400, 0xF0));  /* sets bits that are 0 */
  EXPECT_EQ(Call("ProgramPage", 0, 0x400, D), 1u);
  EXPECT_EQ(Bytes(0, 4), std::vector<uint8_t>(4, 0x07));
  EXPECT_EQ(Call("Verify", 0, 0x400, D), 0u);  /* the first byte differs */
  EXPECT_EQ(Call("EraseChip"), 0u);
  EXPECT_EQ(Bytes(0, 0x400), std::vector<uint8_t>(0x400, 0xFF));
}

struct InjectedFault {
  const char* sName;
  const char* sFlashCtrl;  /* "flash_ctrl" of the target */
  const char* sEntry;
  uint32_t Addr;
  uint32_t Expected;       /* R0 */
};

TEST_F(FlashAlgo, InjectedFaultsReachTheAlgorithm) {
  const InjectedFault aCase[] = {
      {"locked sector", R"({"locked_sectors": [1]})", "EraseSector", 0x4000, 1},
      {"locked sector, program", R"({"locked_sectors": [0]})", "ProgramPage", 0x0, 1},
      {"erase error", R"({"erase_error_at": ["0x4100"]})", "EraseSector", 0x4000, 1},
      {"program error", R"({"program_error_at": ["0x0013"]})", "ProgramPage", 0x0, 1},
      {"corrupted byte: programs, then fails verify", R"({"corrupt_at": ["0x21"]})", "Verify", 0x0, 0x21},
      {"secured device", R"({"secured": true})", "EraseSector", 0x0, 1},
      {"status read as the busy time", R"({"busy_polls": 7})", "ProgramPage", 0x0, 0},
      {"long busy time", R"({"busy_us": 500})", "EraseSector", 0x0, 0},
  };
  for (const InjectedFault& c : aCase) {
    SCOPED_TRACE(c.sName);
    Load(std::string(R"({"core": "cortex-m", "initial_state": "halted", "flash_ctrl": )") + c.sFlashCtrl + "}");
    ASSERT_EQ(Call("Init", 0, 64000000, 1), 0u);
    PutData(Pattern(0x400, 1));
    uint32_t r = 0;
    if (std::string(c.sEntry) == "EraseSector") {
      r = Call("EraseSector", c.Addr);
    } else {
      r = Call("ProgramPage", c.Addr, 0x400, D);
      if (std::string(c.sEntry) == "Verify") {
        EXPECT_EQ(r, 0u);
        r = Call("Verify", c.Addr, 0x400, D);
      }
    }
    EXPECT_FALSE(TimedOut);
    EXPECT_EQ(r, c.Expected);
    TearDown();
  }
}

TEST_F(FlashAlgo, BusyTimeIsVirtualTimeAtTheTargetClock) {
  const uint32_t aBusyUs[] = {10, 500, 2000};
  uint64_t Previous = 0;
  for (uint32_t Us : aBusyUs) {
    SCOPED_TRACE(Us);
    Load(R"({"core": "cortex-m", "initial_state": "halted", "cpu_hz": 8000000, "flash_ctrl": {"busy_us": )" +
         std::to_string(Us) + "}}");
    ASSERT_EQ(Call("Init", 0, 8000000, 1), 0u);
    uint64_t Before = m_pfInstCount();
    ASSERT_EQ(Call("EraseSector", 0x4000, 0, 0, 100000), 0u);
    uint64_t Took = m_pfInstCount() - Before;
    EXPECT_GE(Took, (uint64_t)Us * 8);  /* 8 instructions per microsecond */
    EXPECT_LT(Took, (uint64_t)Us * 8 + 200);
    EXPECT_GT(Took, Previous);
    Previous = Took;
    TearDown();
  }
}

TEST_F(FlashAlgo, StuckBusyExpiresTheHostDeadlineAndHaltStopsIt) {
  Load(R"({"core": "cortex-m", "initial_state": "halted", "flash_ctrl": {"stuck_busy": true}})");
  ASSERT_EQ(Call("Init", 0, 64000000, 1), 0u);
  Call("EraseSector", 0x4000, 0, 0, 50);
  EXPECT_TRUE(TimedOut);
  EXPECT_EQ(VEZOREVI_IsHalted(), 1);
  uint32_t PC = Reg(TB_PC);
  ASSERT_GT(Sym.count("FC_Wait"), 0u);
  EXPECT_GE(PC, kW + Sym["FC_Wait"]);  /* in the status loop */
  EXPECT_LT(PC, kW + Sym["FC_Wait"] + 0x20);
  uint64_t Count = m_pfInstCount();
  VEZOREVI_IsHalted();
  EXPECT_EQ(m_pfInstCount(), Count);
}

TEST_F(FlashAlgo, HostDownloadRespectsLocksAndReadBackFaultsShowOnlyToTheHost) {
  Load(R"({"core": "cortex-m", "initial_state": "halted",
           "flash_ctrl": {"locked_sectors": [2], "readback_differs_at": ["0x10"]}})");
  std::vector<uint8_t> Data = Pattern(0x100, 9);
  EXPECT_EQ(VEZOREVI_WriteMem(0, 0x100, Data.data()), 0);
  EXPECT_NE(VEZOREVI_WriteMem(0x8000, 0x100, Data.data()), 0);  /* sector 2 is locked */
  std::vector<uint8_t> Back(0x100);
  ASSERT_EQ(VEZOREVI_ReadMem(0, 0x100, Back.data()), 0);
  EXPECT_EQ(Back[0x10], (uint8_t)~Data[0x10]);
  Back[0x10] = Data[0x10];
  EXPECT_EQ(Back, Data);
  /* the array itself holds the data: the algorithm's verify passes */
  PutData(Data);
  EXPECT_EQ(Call("Verify", 0, 0x100, D), 0x100u);
}

TEST_F(FlashAlgo, SecuredDeviceHidesItsFlashUntilAMassErase) {
  Load(R"({"core": "cortex-m", "initial_state": "halted", "flash_ctrl": {"secured": true}})");
  std::vector<uint8_t> Buf(0x100);
  EXPECT_NE(VEZOREVI_ReadMem(0, 0x100, Buf.data()), 0);
  EXPECT_NE(VEZOREVI_WriteMem(0, 0x100, Buf.data()), 0);
  EXPECT_EQ(VEZOREVI_ReadMem(kW, 0x100, Buf.data()), 0);  /* RAM stays readable */
  ASSERT_EQ(Call("Init", 0, 64000000, 1), 0u);
  EXPECT_EQ(Call("EraseSector", 0), 1u);
  EXPECT_EQ(Call("EraseChip"), 0u);
  ASSERT_EQ(VEZOREVI_ReadMem(0, 0x100, Buf.data()), 0);
  EXPECT_EQ(Buf, std::vector<uint8_t>(0x100, 0xFF));
  EXPECT_EQ(Call("EraseSector", 0), 0u);
}

TEST_F(FlashAlgo, DeviceDatabaseNamesTheAlgorithmAsTheDefaultLoader) {
  Start(kTarget);
  ZELVO_DEVICE_INFO Info = {};
  Info.SizeOfStruct = sizeof(Info);
  ASSERT_EQ(VEZOREVI_DEVICE_GetInfo(0, &Info), 0);
  ASSERT_NE(Info.aBank[0].sLoader, nullptr);
  EXPECT_EQ(std::string(Info.aBank[0].sLoader), TargetFile("flash_algo.elf"));
}

/* SADDR: a word stored there selects the sector that holds the address (all
 * banks numbered in address order); an address in no sector sets ERR_ALIGN
 * and leaves SECT alone. The host reaches the registers like the core. */
TEST_F(FlashAlgo, SectorAddressRegisterSelectsTheSectorHoldingAnAddress) {
  Start(kTarget);
  const uint32_t kCtrl = 0x40022000;
  auto Read32 = [&](uint32_t Off) {
    uint32_t v = 0xDEADDEAD;
    EXPECT_EQ(VEZOREVI_ReadMemEx(kCtrl + Off, 4, &v, 0), 4);
    return v;
  };
  struct CASE {
    uint32_t Addr;
    int      Sect;  /* -1: no sector holds it */
  } const aCase[] = {{0, 0},          {0x3FFF, 0},        {0x4000, 1},  {0x1FFFF, 7},
                     {0x20000, 8},    {0x3FFFF, 8},       {0x40000, -1}, {0x08000000, -1}};
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.Addr);
    ASSERT_EQ(VEZOREVI_WriteU32(kCtrl + 0x14, 5), 0);     /* SECT = 5 */
    ASSERT_EQ(VEZOREVI_WriteU32(kCtrl + 0x08, 0x1E), 0);  /* clear the error bits */
    ASSERT_EQ(VEZOREVI_WriteU32(kCtrl + 0x1C, c.Addr), 0);
    EXPECT_EQ(Read32(0x14), c.Sect < 0 ? 5u : (uint32_t)c.Sect);
    EXPECT_EQ(Read32(0x08) & 0x10u, c.Sect < 0 ? 0x10u : 0u);
  }
}

}  // namespace
