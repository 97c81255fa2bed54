/* The monitor layer's parsers and texts: the script reader, the keyword
 * rule, the string parser, the help layout and the mode texts;
 * and, against the simulated probe, the data watchpoint record and the
 * "select" and "speed" tables. */
#include <string>
#include <vector>

#include "MON.h"
#include "TGT_TestBench.h"
#include "UTIL.h"

namespace {

// Calls the reader until it returns 0; it moves s on after each line. Size is the buffer size
// including the terminating null, so 512 allows 511 characters.
std::vector<std::string> Lines(const char* sText, uint32_t Size = 512) {
  std::vector<std::string> v;
  std::vector<char> Buf(Size);
  const char* s = sText;
  while (SCRIPT_ReadLine(&s, Buf.data(), Size)) {
    v.emplace_back(Buf.data());
  }
  return v;
}

TEST(MonScript, CommentsCountOnlyWhereALineStarts) {
  struct CASE { const char* sText; std::vector<std::string> Want; };
  // 14 characters of command and 497 blanks make 511, so "JUNK" starts at the first character that
  // no longer fits. The one expected line shows that the rest is dropped and not returned as a
  // line of its own.
  const std::string Long = std::string("MemU32 0x1 = 2") + std::string(497, ' ') + "JUNK";
  const CASE aCase[] = {
      {"// c\nhalt", {"halt"}},
      {"; c\r\n  reset\r\n", {"reset"}},
      {"/* a\nb */ reset\nhalt", {"reset", "halt"}},
      {"halt ; comment", {"halt ; comment"}},
      {"halt // not a comment here", {"halt // not a comment here"}},
      {"go\n/* open to the end", {"go"}},
      {"go\n// at the end without line feed", {"go"}},
      {"\t\n\n  \r\n", {}},
      {"a\r\nb\rc", {"a", "b", "c"}},
      {Long.c_str(), {Long.substr(0, 511)}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    EXPECT_EQ(Lines(c.sText), c.Want);
  }
}

TEST(MonScript, KeywordNeedsASeparatorAfterIt) {
  struct CASE { const char* sText; const char* sWord; int Want; const char* sRest; };
  // The end of the text, a blank or a comma may follow the word; letters and "_" may not. On a
  // match the pointer stops right behind the word with the separator still there; on a mismatch it
  // does not move. Blanks inside a keyword must match exactly, so the two blanks in "flash
  // device" fail.
  const CASE aCase[] = {
      {"resetx", "reset", 0, "resetx"},
      {"RESET", "reset", 1, ""},
      {"reset,1", "reset", 1, ",1"},
      {"  reset 0", "reset", 1, " 0"},
      {"reset_a", "reset", 0, "reset_a"},
      {"flash  device", "flash device", 0, "flash  device"},
      {"Flash Device = x", "flash device", 1, " = x"},
      {"MemU32x 1", "MemU32", 0, "MemU32x 1"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    const char* s = c.sText;
    EXPECT_EQ(SCRIPT_EatKeyword(&s, c.sWord), c.Want);
    EXPECT_STREQ(s, c.sRest);
  }
}

TEST(MonParse, StringsStopAtBlanksCommasOrTheClosingQuote) {
  struct CASE { const char* sText; uint32_t Size; const char* sWant; const char* sRest; };
  // After an unquoted word the blanks are skipped up to the next argument, but of a comma and what
  // follows just the comma is taken, so " 0x100" keeps its blank. A full buffer ends the text
  // early: "abcdef" with size 4 gives "abc" and leaves "def".
  const CASE aCase[] = {
      {"  file.bin 0x100", 64, "file.bin", "0x100"},
      {"file.bin, 0x100", 64, "file.bin", " 0x100"},
      {"\"a b.bin\" 0x1", 64, "a b.bin", "0x1"},
      {"\"a, b\",2", 64, "a, b", "2"},
      {"abcdef", 4, "abc", "def"},
      {"", 8, "", ""},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    const char* s = c.sText;
    // Filled with "x" so that a missing terminating null shows, above all in the row with the
    // empty text.
    std::vector<char> Buf(c.Size, 'x');
    MON_ParseString(&s, Buf.data(), c.Size);
    EXPECT_STREQ(Buf.data(), c.sWant);
    EXPECT_STREQ(s, c.sRest);
  }
  const char* s = "keep";
  MON_ParseString(&s, nullptr, 4);  /* no buffer: nothing happens */
  EXPECT_STREQ(s, "keep");
}

TEST(MonHelp, NamesFourARowInColumnsOfSixteen) {
  char acOut[4096];
  GDB_MonitorHelp(nullptr, "", acOut, sizeof(acOut));
  std::string s(acOut);
  ASSERT_EQ(s.find("Available remote commands are:\r\n\r\n  cp15            clrbp           ci              clrwp"),
            s.find("Available remote commands are:"));
  /* rows without help text, and the quiet row, are not listed */
  EXPECT_EQ(s.find("AllowSimulation"), std::string::npos);
  EXPECT_EQ(s.find("IsHalted"), std::string::npos);
  EXPECT_EQ(s.find("fake-halt"), std::string::npos);
  EXPECT_NE(s.find("rtos            rtosconf"), std::string::npos);  /* rows with a handler are listed */
  /* a name longer than the column still gets two blanks */
  EXPECT_NE(s.find("ExcludeFlashCacheRange  "), std::string::npos);
  size_t Start = s.find("\r\n  cp15");
  // p stands at the CR LF before a row; adding 4 skips it and the two blanks of the indent.
  for (size_t p = Start; p != std::string::npos && p < s.size(); p = s.find("\r\n  ", p + 4)) {
    std::string Row = s.substr(p + 4, s.find("\r\n", p + 4) - p - 4);
    int Names = 0;
    for (size_t i = 0; i < Row.size();) {
      // A name can hold a single blank, as "flash device" does, so it takes two blanks to end one.
      size_t End = Row.find("  ", i);
      if (End == std::string::npos) {
        End = Row.size();
      }
      ++Names;
      i = Row.find_first_not_of(' ', End);
      if (i == std::string::npos) {
        break;
      }
    }
    EXPECT_LE(Names, 4) << Row;
  }
  /* bounded: a small buffer is filled, never overrun */
  char acSmall[40];
  GDB_MonitorHelp(nullptr, "", acSmall, sizeof(acSmall));
  EXPECT_EQ(std::strlen(acSmall), sizeof(acSmall) - 1);
  GDB_MonitorHelp(nullptr, "reset", acOut, sizeof(acOut));
  EXPECT_STREQ(acOut, "\r\nSyntax: reset [<Type> [<Delay>]]\r\n\r\nResets and halts the target CPU.");
  GDB_MonitorHelp(nullptr, "IsHalted", acOut, sizeof(acOut));
  EXPECT_STREQ(acOut, "\r\nSyntax: IsHalted\r\n\r\nNo description available for this command.");
  GDB_MonitorHelp(nullptr, "resetx", acOut, sizeof(acOut));
  EXPECT_STREQ(acOut, "This is an unknown remote command.");
}

TEST(MonTable, RowsInLookupOrder) {
  uint32_t n = 0;
  const GDB_MON_CMD* p = GDB_GetMonitorTable(&n);
  // The count and the fixed positions change when a row is added or moved; 75 rows end at index
  // 74.
  ASSERT_EQ(n, 75u);
  EXPECT_STREQ(p[6].asName[0], "device");
  EXPECT_STREQ(p[7].asName[0], "flash device");
  EXPECT_STREQ(p[74].asName[0], "ReadCSR");
  GDB_GetXtensaMonitorTable(&n);
  EXPECT_EQ(n, 6u);
  struct CASE { const char* sText; const char* sName; const char* sRest; };
  // asName[0] is the main name, so the aliases "mww" and "bi" come back as "MemU32" and "setbp".
  // "rtosconf y" must not stop at the shorter "rtos".
  const CASE aCase[] = {
      {"flash device = X", "flash device", " = X"},
      {"memu32 0x1", "MemU32", " 0x1"},
      {"mww 0x1", "MemU32", " 0x1"},
      {"MemU32x 0x1", nullptr, nullptr},
      {"IsHalted", "IsHalted", ""},
      {"bi 0x100", "setbp", " 0x100"},
      {"rtos x", "rtos", " x"},
      {"rtosconf y", "rtosconf", " y"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    const char* s = c.sText;
    uint32_t Slot = 9;
    const GDB_MON_CMD* pRow = GDB_FindMonitorCommand(nullptr, &s, &Slot);
    if (c.sName == nullptr) {
      EXPECT_EQ(pRow, nullptr);
      continue;
    }
    ASSERT_NE(pRow, nullptr);
    EXPECT_STREQ(pRow->asName[0], c.sName);
    EXPECT_STREQ(s, c.sRest);
  }
}

TEST(MonModeText, EveryModeValue) {
  struct ARM { uint32_t CPSR; const char* sWant; };
  // The low five bits are the mode, 0x20 is Thumb, 0x40 masks FIQ and 0x80 masks IRQ. 0xD2 is 0x80
  // + 0x40 + 0x12: IRQ mode with both masked. 0x03 lacks bit 4 and so is no known mode.
  const ARM aARM[] = {
      {0x10, "User mode, ARM"}, {0x31, "FIQ mode, THUMB"}, {0xD2, "IRQ mode, ARM FIQ dis. IRQ dis."},
      {0x13, "SVC mode, ARM"}, {0x17, "ABORT mode, ARM"}, {0x1B, "UNDEF mode, ARM"}, {0x1F, "System mode, ARM"},
      {0x1A, "Unknown mode, ARM"}, {0x03, "Unknown mode, ARM"}, {0x50, "User mode, ARM FIQ dis."},
  };
  for (const ARM& c : aARM) {
    EXPECT_STREQ(GDB_ARMModeText(c.CPSR), c.sWant) << c.CPSR;
  }
  struct A64 { uint64_t PState; const char* sWant; };
  const A64 aA64[] = {
      {0x0, "EL0t (SP_EL0) mode, FIQ enabled, IRQ enabled"}, {0x4, "EL1t (SP_EL0) mode, FIQ enabled, IRQ enabled"},
      {0x5, "EL1h (SP_EL1) mode, FIQ enabled, IRQ enabled"}, {0x8, "EL2t (SP_EL0) mode, FIQ enabled, IRQ enabled"},
      {0x9, "EL2h (SP_EL2) mode, FIQ enabled, IRQ enabled"}, {0xC, "EL3t (SP_EL0) mode, FIQ enabled, IRQ enabled"},
      {0xD, "EL3h (SP_EL3) mode, FIQ masked, IRQ enabled"}, {0x2, "Unknown mode mode, FIQ enabled, IRQ enabled"},
      {0xC5, "EL1h (SP_EL1) mode, FIQ masked, IRQ masked"},
  };
  for (A64 c : aA64) {
    // Adds the FIQ mask bit to one row: 0xD becomes 0x4D, still EL3h, with FIQ masked and IRQ
    // enabled. The loop copies each row so that it may be changed.
    if (c.PState == 0xD) {
      c.PState |= 0x40;
    }
    EXPECT_STREQ(GDB_AArch64ModeText(c.PState), c.sWant) << c.PState;
  }
}

/*********************************************************************
 * Against the simulated probe
 */
struct MonBench : public TgtBench {
  std::string Run(const std::string& sCmd) {
    char acOut[2100];
    EXPECT_GE(GDB_HandleMonitorCommand(nullptr, sCmd.c_str(), acOut, sizeof(acOut)), 0) << sCmd;
    return acOut;
  }
};

// Turns the hex text of a traced record into bytes, two digits each, so that its fields can be
// read by offset.
std::vector<uint8_t> Record(const nlohmann::json& Call) {
  std::string sHex = Call["args"][0].get<std::string>();
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < sHex.size(); i += 2) {
    v.push_back((uint8_t)std::stoul(sHex.substr(i, 2), nullptr, 16));
  }
  return v;
}

TEST_F(MonBench, DataWatchpointsAlignTheAddressAndCompareWhenAsked) {
  Connect();
  struct CASE { const char* sCmd; uint32_t Addr, AddrMask, Data, DataMask; uint8_t Access, AccessMask; };
  // The address is rounded down to the access size and the mask covers the bits dropped: a word at
  // 0x20000003 gives 0x20000000 with 3, a half-word 0x20000002 with 1, a byte 0x20000003 with 0.
  // Mask bits set to 1 are not compared, so a missing data value gives 0xFFFFFFFF. Without R or W
  // the access mask goes from 0xF6 to 0xF7, which leaves out the bit that tells 8 (read) from 9
  // (write).
  const CASE aCase[] = {
      {"bd W 0x20000003 0x12", 0x20000000, 3, 0x12, 0, 9, 0xF6},
      {"bd R 0x20000004", 0x20000004, 3, 0, 0xFFFFFFFF, 8, 0xF6},
      {"bdh 0x20000003, 0x1234 = 0xFF00", 0x20000002, 1, 0x1234, 0xFF00, 8, 0xF7},
      {"bdb w 0x20000003 5", 0x20000003, 0, 5, 0, 9, 0xF6},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sCmd);
    std::string sReply = Run(c.sCmd);
    EXPECT_GT(std::atoi(sReply.c_str()), 0) << sReply;
    std::vector<uint8_t> Ev = Record(Calls("ZELVO_SetDataEvent").back());
    ASSERT_EQ(Ev.size(), 36u);
    EXPECT_EQ(UTIL_LoadU32LE(&Ev[8]), c.Addr);
    EXPECT_EQ(UTIL_LoadU32LE(&Ev[12]), c.AddrMask);
    EXPECT_EQ(UTIL_LoadU32LE(&Ev[16]), c.Data);
    EXPECT_EQ(UTIL_LoadU32LE(&Ev[20]), c.DataMask);
    EXPECT_EQ(Ev[24], c.Access);
    EXPECT_EQ(Ev[25], c.AccessMask);
    Run("clrwp");
  }
  EXPECT_EQ(Run("bd W zz"),
            "ERROR: bd: Error while parsing <Address>. Syntax: [R | W] <Address>[<Data>[<DataMask>]]");
  EXPECT_EQ(Run("bdh 0x20000000 0xq"),
            "ERROR: bdh: Error while parsing <Data>. Syntax: [R | W] <Address>[<Data>[<DataMask>]]");
  EXPECT_EQ(Run("bdb 0x20000000 1 x"),
            "ERROR: bdb: Error while parsing <DataMask>. Syntax: [R | W] <Address>[<Data>[<DataMask>]]");
}

TEST_F(MonBench, SpeedAndSelectTables) {
  Connect();
  struct CASE { const char* sCmd; const char* sReply; const char* sFn; const char* sArg; };
  // "select USB" picks its call by the value: 123456 is a serial number, 2 goes to
  // VEZOREVI_SelectUSB and "lab1" is a nickname. Replies are given by their beginnings, because
  // some go on with a value not listed here. A null sArg leaves the argument unchecked.
  const CASE aCase[] = {
      {"speed 4000", "Target interface speed set to 4000 kHz", "VEZOREVI_SetSpeed", "4000"},
      {"speed 4000000", "ERROR: Target interface speed too high. Unit is kHz, not Hz. Target interface speed set to "
                        "4000 kHz", "VEZOREVI_SetSpeed", "4000"},
      {"speed 50000", "Target interface speed set to", "VEZOREVI_SetSpeed", "50000"},
      {"speed adaptive", "Select adaptive clocking instead of fixed JTAG speed", "VEZOREVI_SetSpeed", "65535"},
      {"speed auto", "Select auto target interface speed (", "VEZOREVI_SetMaxSpeed", nullptr},
      {"select USB=123456", "Select connection via USB (+ serial number of Zelvo) 123456",
       "VEZOREVI_EMU_SelectByUSBSN", "123456"},
      {"select USB = 2", "Select connection via USB (+ serial number of Zelvo) 2", "VEZOREVI_SelectUSB", "2"},
      {"select USB=lab1", "Select connection via USB (+ nickname of Zelvo) lab1", "ZELVO_EMU_SelectByUSBNickname",
       "lab1"},
      {"select USB", "Select connection via USB", "VEZOREVI_SelectUSB", "0"},
      {"select IP = host1", "Select connection via TCP/IP", "VEZOREVI_SelectIP", "host1"},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sCmd);
    // Calls before this mark are not searched, so one from connecting or from an earlier row
    // cannot satisfy the check.
    size_t Mark = TraceMark();
    std::string sReply = Run(c.sCmd);
    EXPECT_EQ(sReply.rfind(c.sReply, 0), 0u) << sReply;
    bool Found = false;
    std::vector<nlohmann::json> T = Trace();
    for (size_t i = Mark; i < T.size() && !Found; ++i) {
      if (T[i].value("fn", "") == c.sFn) {
        // dump() gives the argument as JSON text, so one substring search serves numbers and
        // strings alike.
        Found = c.sArg == nullptr || T[i]["args"][0].dump().find(c.sArg) != std::string::npos;
      }
    }
    EXPECT_TRUE(Found) << c.sFn;
  }
  size_t Mark = TraceMark();
  EXPECT_EQ(Run("select IP host1"), "Syntax: select USB|IP = <Hostname>");  /* without "=" nothing happens */
  EXPECT_EQ(Run("interface SWDX"), "Syntax: interface JTAG|cJTAG|SWD|FINE");
  // Both refused commands lie between the two marks, so neither may have reached the library.
  EXPECT_EQ(TraceMark(), Mark + 0) << "no library call";
}

}  // namespace
