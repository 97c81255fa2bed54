/* The STR91x flash TAP behind the raw JTAG calls: the three-TAP chain and
 * its reduction, the ISC instructions on the flash (status, select, erase,
 * program, read, blank check), the OTP area, the configuration register,
 * security, the injected faults and the state kept in state_dir. The scans
 * are built here by hand from the TAP state diagram. */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "SP_TestLib.h"

namespace {

/* Scans through a chain with IRPre/IRPost instruction bits and DRPre/DRPost
 * bypass bits around the flash TAP; every scan starts and ends in
 * Run-Test/Idle. */
class Scanner {
 public:
  Scanner(const SimLib& Lib, uint32_t IRPost = 0, uint32_t DRPost = 0) : m_Lib(Lib), m_IRPost(IRPost), m_DRPost(DRPost) {}

  void Reset() { _Run({1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0}); }

  /* An instruction of Bits bits to the TAP nearest TDO, BYPASS to the rest. */
  void Ir(uint64_t Code, uint32_t Bits = 8) {
    std::vector<int> Tms = {1, 1, 0, 0}, Tdi = {0, 0, 0, 0};
    for (uint32_t i = 0; i < Bits + m_IRPost; ++i) {
      Tms.push_back(i + 1 == Bits + m_IRPost);
      Tdi.push_back(i < Bits ? (int)((Code >> i) & 1) : 1);
    }
    Tms.insert(Tms.end(), {1, 0});
    Tdi.insert(Tdi.end(), {0, 0});
    _Run(Tms, Tdi);
  }

  /* A data scan of Bits bits to the flash TAP: the captured bits. */
  uint64_t Dr(uint64_t Value, uint32_t Bits) {
    std::vector<int> Tms = {1, 0, 0}, Tdi = {0, 0, 0};
    for (uint32_t i = 0; i < Bits + m_DRPost; ++i) {
      Tms.push_back(i + 1 == Bits + m_DRPost);
      Tdi.push_back(i < Bits ? (int)((Value >> i) & 1) : 1);
    }
    Tms.insert(Tms.end(), {1, 0});
    Tdi.insert(Tdi.end(), {0, 0});
    std::vector<int> Tdo = _Run(Tms, Tdi);
    uint64_t v = 0;
    for (uint32_t i = 0; i < Bits; ++i) {
      v |= (uint64_t)Tdo[3 + i] << i;  /* the first Shift-DR clock shows captured bit 0 */
    }
    return v;
  }

  uint8_t Status() {
    Ir(16);
    return (uint8_t)Dr(0xFF, 8);
  }
  /* Status reads until ready, at most Max: the last status. */
  uint8_t WaitReady(int Max = 100) {
    uint8_t St = Status();
    for (int i = 0; i < Max && (St & 0x04) == 0; ++i) {
      St = (uint8_t)Dr(0xFF, 8);
    }
    return St;
  }
  void Select(uint8_t Code) {
    Ir(17);
    Dr(Code, 8);
  }
  void Erase(uint64_t Mask) {
    Ir(48);
    Dr(Mask, 64);
  }
  void Program(uint64_t Value) {
    Ir(32);
    Dr(Value, 64);
  }
  uint64_t ReadConfig() {
    Ir(7);
    return Dr(0, 64);
  }
  /* Blocks of the selected area from its start. */
  std::vector<uint8_t> Read(uint8_t Select, size_t Blocks) {
    this->Select(Select);
    Ir(80);
    std::vector<uint8_t> Out;
    for (size_t i = 0; i < Blocks; ++i) {
      uint64_t v = Dr(~0ull, 64);
      for (int k = 0; k < 8; ++k) {
        Out.push_back((uint8_t)(v >> (8 * k)));
      }
    }
    return Out;
  }
  /* 1 = not blank, by bit of the mask. */
  uint64_t BlankCheck(uint64_t Mask) {
    Ir(96);
    Dr(Mask, 64);
    return Dr(~0ull, 64);
  }
  void Enable() { Ir(12); }
  void Exit() {
    Ir(15);
    Dr(0xFF, 8);
  }

 private:
  std::vector<int> _Run(const std::vector<int>& Tms, const std::vector<int>& Tdi) {
    std::vector<uint8_t> aTms((Tms.size() + 7) / 8, 0), aTdi(aTms.size(), 0), aTdo(aTms.size(), 0);
    for (size_t i = 0; i < Tms.size(); ++i) {
      aTms[i / 8] |= (uint8_t)(Tms[i] << (i % 8));
      aTdi[i / 8] |= (uint8_t)(Tdi[i] << (i % 8));
    }
    SIM_FN(m_Lib, JTAG_StoreGetRaw)(aTdi.data(), aTdo.data(), aTms.data(), (uint32_t)Tms.size());
    std::vector<int> Out(Tms.size());
    for (size_t i = 0; i < Out.size(); ++i) {
      Out[i] = (aTdo[i / 8] >> (i % 8)) & 1;
    }
    return Out;
  }
  const SimLib& m_Lib;
  uint32_t m_IRPost, m_DRPost;
};

const char* const kFlashTap = R"({"name": "flash", "irlen": 8, "idcode": "0x04570041", "idcode_ir": 254, "model": "str91x-flash"})";

/* A board with the flash TAP; only Persist keeps a state folder (the
 * library saves at unload, after the test's folder is gone). */
std::string Config(const std::string& sStr91x, const std::string& sChain = kFlashTap, bool Persist = false) {
  return std::string(Persist ? R"({"library": {"state_dir": "state"}, )" : "{") +
         R"("targets": {"board": {"core": "virtual", "str91x": )" + sStr91x + R"(, "jtag_chain": [)" + sChain + "]}}}";
}

void Open(const SimLib& Lib) {
  ASSERT_EQ(SIM_FN(Lib, OpenEx)(nullptr, nullptr), nullptr);
  ASSERT_EQ(SIM_FN(Lib, TIF_Select)(0), 0);
}

TEST(Str91xTap, ChainReductionTakesTheDebugTapOutUntilTrst) {
  SimLib Lib(Config("{}", std::string(kFlashTap) +
                              R"(, {"name": "arm9", "irlen": 4, "idcode": "0x05966041"},
                                 {"name": "bscan", "irlen": 5, "idcode": "0x0457F041", "model": "str91x-bscan"})"));
  Open(Lib);
  /* After Test-Logic-Reset every TAP holds IDCODE: a DR scan of 96 bits
   * reads the three IDs, index 0 first. */
  auto ReadIds = [&](uint32_t Count) {
    Scanner s(Lib);
    s.Reset();
    std::vector<uint32_t> Ids;
    /* one scan of 32 bits per TAP and 32 more, which read the pull-up */
    std::vector<int> Tms = {1, 0, 0}, Tdi = {0, 0, 0};
    for (uint32_t i = 0; i < 32 * (Count + 1); ++i) {
      Tms.push_back(i + 1 == 32 * (Count + 1));
      Tdi.push_back(1);
    }
    Tms.insert(Tms.end(), {1, 0});
    Tdi.insert(Tdi.end(), {0, 0});
    std::vector<uint8_t> aTms((Tms.size() + 7) / 8, 0), aTdi(aTms.size(), 0), aTdo(aTms.size(), 0);
    for (size_t i = 0; i < Tms.size(); ++i) {
      aTms[i / 8] |= (uint8_t)(Tms[i] << (i % 8));
      aTdi[i / 8] |= (uint8_t)(Tdi[i] << (i % 8));
    }
    SIM_FN(Lib, JTAG_StoreGetRaw)(aTdi.data(), aTdo.data(), aTms.data(), (uint32_t)Tms.size());
    for (uint32_t d = 0; d <= Count; ++d) {
      uint32_t Id = 0;
      for (uint32_t i = 0; i < 32; ++i) {
        size_t Bit = 3 + 32 * d + i;
        Id |= (uint32_t)((aTdo[Bit / 8] >> (Bit % 8)) & 1) << i;
      }
      Ids.push_back(Id);
    }
    return Ids;
  };
  EXPECT_EQ(ReadIds(3), (std::vector<uint32_t>{0x04570041, 0x05966041, 0x0457F041, 0xFFFFFFFF}));
  /* the 17-bit instruction 0x0DFFF: BYPASS to flash and debug TAP, 0x0D to the boundary-scan TAP */
  Scanner s(Lib);
  s.Reset();
  s.Ir(0x0DFFF, 17);
  EXPECT_EQ(ReadIds(2), (std::vector<uint32_t>{0x04570041, 0x0457F041, 0xFFFFFFFF}));
  SIM_FN(Lib, ClrTRST)();
  SIM_FN(Lib, SetTRST)();
  EXPECT_EQ(ReadIds(3), (std::vector<uint32_t>{0x04570041, 0x05966041, 0x0457F041, 0xFFFFFFFF}));
}

TEST(Str91xTap, EraseProgramReadAndStatus) {
  SimLib Lib(Config(R"({"layout": 0, "ready_after_reads": 3})"));
  Open(Lib);
  Scanner s(Lib);
  s.Reset();
  EXPECT_EQ(s.Status() & 0x04, 0x04) << "idle flash is ready";
  s.Enable();
  s.Select(1);
  s.Program(0x1122334455667788ull);
  s.Program(0x99AABBCCDDEEFF00ull);
  /* busy for three status reads, ready on the fourth */
  std::vector<uint8_t> Reads;
  s.Ir(16);
  for (int i = 0; i < 4; ++i) {
    Reads.push_back((uint8_t)s.Dr(0xFF, 8));
  }
  EXPECT_EQ(Reads, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x04}));
  EXPECT_EQ(s.Read(1, 3), (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  //
                                                 0x00, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99,  //
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  /* blank check: sector 1 not blank, 0 and bank 1 sector 1 (33, high word bit 1) blank */
  EXPECT_EQ(s.BlankCheck(0x3 | (0x2ull << 32)), 0x2ull);
  s.Erase(0x2);
  EXPECT_EQ(s.WaitReady() & 0x14, 0x04);
  EXPECT_EQ(s.BlankCheck(0x2), 0u);
  s.Exit();
  /* outside ISC mode nothing is programmed */
  s.Select(0);
  s.Program(0);
  s.Enable();
  EXPECT_EQ(s.BlankCheck(0x1), 0u);
}

TEST(Str91xTap, ConfigurationOtpAndSecurity) {
  SimLib Lib(Config(R"({"layout": 2})"));
  Open(Lib);
  Scanner s(Lib);
  s.Reset();
  s.Enable();
  s.Select(80);
  s.Program(0x0001000000000003ull);
  s.WaitReady();
  EXPECT_EQ(s.ReadConfig(), 0x0001000000000003ull);
  s.Erase(0x20000ull << 32);  /* the configuration sector */
  s.WaitReady();
  EXPECT_EQ(s.ReadConfig(), 0u);
  /* OTP: size code in byte 31; a pair writes unprogrammed words only */
  std::vector<uint8_t> Otp = s.Read(112, 4);
  EXPECT_EQ(Otp[31] & 0x0F, 2);
  s.Select(112);
  s.Program(0x0000000200000001ull);
  s.Select(112);
  s.Program(0x00000004FFFFFFFFull);  /* word 0 stays, word 1 stays */
  Otp = s.Read(112, 1);
  EXPECT_EQ(Otp, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
  /* the lock bit inhibits OTP writes */
  s.Select(80);
  s.Program(1ull << 63);
  s.WaitReady();
  s.Select(112);
  s.Program(0);  /* pair 0 again: refused with the error flag */
  EXPECT_EQ(s.WaitReady() & 0x10, 0x10);
  s.Ir(19);
  EXPECT_EQ(s.Dr(0, 8) & 0x10, 0);
  /* security: reads answer 0xFF, a masked erase fails, the full erase clears it */
  s.Select(0);
  s.Program(0x0102030405060708ull);
  s.WaitReady();
  s.Select(128);
  s.Ir(34);
  EXPECT_EQ(s.WaitReady() & 0x40, 0x40);
  EXPECT_EQ(s.Read(0, 1), std::vector<uint8_t>(8, 0xFF));
  s.Erase(0x1);
  EXPECT_EQ(s.WaitReady() & 0x10, 0x10);
  s.Ir(19);
  s.Erase(~0ull);
  EXPECT_EQ(s.WaitReady() & 0x50, 0x00);
  EXPECT_EQ(s.Read(0, 1), std::vector<uint8_t>(8, 0xFF));
  EXPECT_EQ(s.ReadConfig(), 0u);
  EXPECT_EQ(s.Read(112, 1), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0})) << "the OTP outlives the erase";
}

TEST(Str91xTap, Faults) {
  SimLib Lib(Config(R"({"faults": {"config_status_1e": 1, "erase_fails_at": 2}})"));
  Open(Lib);
  Scanner s(Lib);
  s.Reset();
  s.Enable();
  s.Select(80);
  s.Program(0x10);
  EXPECT_EQ(s.WaitReady(), 0x1E);
  EXPECT_EQ(s.ReadConfig(), 0u) << "a failed program leaves the register";
  s.Ir(19);
  s.Select(80);
  s.Program(0x10);
  EXPECT_EQ(s.WaitReady(), 0x04);
  EXPECT_EQ(s.ReadConfig(), 0x10u);
  s.Erase(0x1);
  EXPECT_EQ(s.WaitReady(), 0x04);
  s.Erase(0x1);
  EXPECT_EQ(s.WaitReady(), 0x14) << "the second erase fails";

  SimLib Never(Config(R"({"faults": {"never_ready": true}})"));
  Open(Never);
  Scanner n(Never);
  n.Reset();
  EXPECT_EQ(n.Status() & 0x04, 0x04);
  n.Enable();
  n.Erase(0x1);
  EXPECT_EQ(n.WaitReady(50) & 0x04, 0);
}

TEST(Str91xTap, StateOutlivesTheProcess) {
  std::string sFlash, sOtp, sConf;
  {
    SimLib Lib(Config(R"({"layout": 0})", kFlashTap, true));
    Open(Lib);
    Scanner s(Lib);
    s.Reset();
    s.Enable();
    s.Select(33);  /* bank 1 sector 1 */
    s.Program(0xA5A5A5A5A5A5A5A5ull);
    s.Select(80);
    s.Program(0x0008000000000001ull);
    s.WaitReady();
    s.Exit();
    SIM_FN(Lib, Close)();
    sFlash = Lib.ReadFile("state/board_str91x_flash.bin");
    sOtp = Lib.ReadFile("state/board_str91x_otp.bin");
    sConf = Lib.ReadFile("state/board_str91x_conf.bin");
  }
  ASSERT_EQ(sFlash.size(), 0x40000u + 0x8000u + 0x2000u);
  EXPECT_EQ((uint8_t)sFlash[0x40000 + 0x2000], 0xA5);
  ASSERT_EQ(sOtp.size(), 32u);
  EXPECT_EQ((uint8_t)sOtp[31] & 0x0F, 0);
  ASSERT_EQ(sConf.size(), 9u);
  EXPECT_EQ(sConf.substr(0, 8), std::string("\x01\0\0\0\0\0\x08\0", 8));

  SimLib Again(Config(R"({"layout": 0})", kFlashTap, true));
  mkdir(Again.Path("state").c_str(), 0777);
  Again.WriteFile("state/board_str91x_flash.bin", sFlash);
  Again.WriteFile("state/board_str91x_conf.bin", sConf);
  Open(Again);
  Scanner s(Again);
  s.Reset();
  s.Enable();
  EXPECT_EQ(s.ReadConfig(), 0x0008000000000001ull);
  EXPECT_EQ(s.Read(33, 1), std::vector<uint8_t>(8, 0xA5));
  SIM_FN(Again, Close)();
}

TEST(Str91xTap, ConfigurationErrors) {
  struct Case {
    const char* sStr91x;
    const char* sPart;
  } aCases[] = {
      {R"({"layout": 4})", "\"layout\" must be 0 to 3"},
      {R"({"speed": 1})", "unknown key \"speed\""},
      {R"({"faults": {"slow": true}})", "unknown key \"slow\""},
  };
  for (const Case& c : aCases) {
    SimLib Lib(Config(c.sStr91x));
    char ac[512] = {0};
    const char* sErr = SIM_FN(Lib, OpenEx)(nullptr, nullptr);
    ASSERT_NE(sErr, nullptr) << c.sStr91x;
    snprintf(ac, sizeof(ac), "%s", sErr);
    EXPECT_NE(std::string(ac).find(c.sPart), std::string::npos) << ac;
  }
}

}  // namespace

/* A jumper between RESET and TRST: the reset line reads high even while held low. */
TEST(Str91xTap, ResetLineStuckHighIsReportedInTheHardwareStatus) {
  for (bool Stuck : {false, true}) {
    SimLib Lib(std::string(R"({"probes": [{"serial": 7, "reset_stuck_high": )") + (Stuck ? "true" : "false") + "}]}");
    Open(Lib);
    SIM_FN(Lib, ClrRESET)();
    ZELVO_HW_STATUS St;
    ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
    EXPECT_EQ(St.TRES, Stuck ? 1 : 0);
    SIM_FN(Lib, SetRESET)();
    ASSERT_EQ(SIM_FN(Lib, GetHWStatus)(&St), 0);
    EXPECT_EQ(St.TRES, 1);
  }
}
