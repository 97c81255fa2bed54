/* The alias map and the command line: names that resolve (in any case), a
 * name whose key agrees with an entry's but whose text differs, and a table
 * of argument lists with the settings or the message they give. */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TOSKEL.h"

namespace {

/* Its CRC-32 in upper case equals that of "PCode_Toskel_ST_STM32F74_F75.pex"
 * (the last bytes were solved for it). */
const char* const _sForged = "PCODE_FORGED_516_62__";

TEST(ToskelAlias, NamesResolveInAnyCaseAndOthersComeBackUnchanged) {
  // A null sUsed marks a name that must come back unchanged. Those rows show that only whole names
  // match: a replacement name is not mapped again, and a cut name or one with a directory in front
  // finds nothing.
  struct {
    const char* sGiven;
    const char* sUsed;
  } aCase[] = {
      {"PCode_Toskel_ST_STM32F74_F75.pex", "PCode_Toskel_ST_STM32F72_F73_F74_F75.pex"},
      {"pcode_toskel_st_stm32f74_f75.pex", "PCode_Toskel_ST_STM32F72_F73_F74_F75.pex"},
      {"PCODE_TOSKEL_ST_STM32F74_F75.PEX", "PCode_Toskel_ST_STM32F72_F73_F74_F75.pex"},
      {"PCode_Toskel_TI_CC2744_PG2_HSM.pex", "PCode_Toskel_TI_CC2745_PG2_HSM.pex"},
      {"pCODE_toskel_ti_cc2744_pg2_hsm.PEX", "PCode_Toskel_TI_CC2745_PG2_HSM.pex"},
      {"PCode_Toskel_ST_STM32F72_F73_F74_F75.pex", nullptr},
      {"PCode_Toskel_ST_STM32F74_F75.pe", nullptr},
      {"", nullptr},
      {"/abs/PCode_Toskel_ST_STM32F74_F75.pex", nullptr},
  };
  for (const auto& c : aCase) {
    const char* s = TOSKEL_ResolveAlias(c.sGiven);
    if (c.sUsed == nullptr) {
      // Compares pointers, not text: an unmapped name must be returned as the caller's own
      // pointer, not as a copy.
      EXPECT_EQ(s, c.sGiven) << c.sGiven;
    } else {
      EXPECT_STREQ(s, c.sUsed) << c.sGiven;
    }
  }
}

// Drives the lookup to a node with the right key and the wrong text, where the name comparison
// along the pSame chain has to reject it.
TEST(ToskelAlias, AKeyThatAgreesWithAnEntryIsNotEnough) {
  // Fatal on purpose: if the keys differed, the lookup would miss in the trie and the checks below
  // would prove nothing about the name comparison.
  ASSERT_EQ(TOSKEL_AliasKey(_sForged), TOSKEL_AliasKey("PCode_Toskel_ST_STM32F74_F75.pex"));
  EXPECT_EQ(TOSKEL_AliasKey("pcode_forged_516_62__"), TOSKEL_AliasKey(_sForged));
  EXPECT_EQ(TOSKEL_ResolveAlias(_sForged), _sForged);
  // A named string keeps its buffer in place, so both c_str() calls below give the same pointer.
  std::string sLower = "pcode_forged_516_62__";
  EXPECT_EQ(TOSKEL_ResolveAlias(sLower.c_str()), sLower.c_str());
}

TEST(ToskelAlias, TheKeyIsTheUninvertedCrcOfTheUpperCasedName) {
  // Digits have no case, so this value pins down the CRC alone. The common CRC-32, which starts
  // from all ones and inverts at the end, gives 0xCBF43926 for the same text.
  EXPECT_EQ(TOSKEL_AliasKey("123456789"), 0x2DFD2D88u);
  EXPECT_EQ(TOSKEL_AliasKey("abc"), TOSKEL_AliasKey("ABC"));
}

// S is a plain copy whose pKeyVals still points into the pool, so the pairs must be read before
// OTALLOC_Free.
struct RUN {
  std::string     sOut;
  int             Result;
  TOSKEL_SETTINGS S;
};

/* Parses an argument list; what it printed, its result and the settings. */
RUN _Parse(std::vector<std::string> aArg, OTALLOC* pPool) {
  // Fills the program-name slot, which the parser skips by starting at index 1. It has to precede
  // the loop below, because inserting can move the strings whose addresses are collected there.
  aArg.insert(aArg.begin(), "Toskel");
  std::vector<char*> av;
  for (auto& s : aArg) {
    av.push_back(&s[0]);
  }
  RUN R;
  // Fresh settings for each call, so nothing carries over from an earlier parse that used the same
  // pool.
  TOSKEL_InitSettings(&R.S, pPool);
  // Empties stdio's buffer first, or text printed earlier could end up in the capture.
  fflush(stdout);
  testing::internal::CaptureStdout();
  R.Result = TOSKEL_ParseOptions((int)av.size(), av.data(), &R.S);
  // The parser prints with printf, so buffered text must be pushed out before the capture is read.
  fflush(stdout);
  R.sOut = testing::internal::GetCapturedStdout();
  return R;
}

TEST(ToskelOptions, ValuesLandInTheSettings) {
  OTALLOC* pPool = OTALLOC_Create();
  ASSERT_NE(pPool, nullptr);
  // Besides plain values, this list holds a lower-case option, one with a leading blank, a
  // hexadecimal index and a value that itself contains '='.
  RUN R = _Parse({"-operation", "Prog", " -ScriptFile", "a.pex", "-TIF", "swd", "-Speed", "adaptive", "-USB", "123456",
                  "-Module", "0x2", "-SetConfigVal", "A=1", "-SetConfigVal", "B=x=y"},
                 pPool);
  EXPECT_EQ(R.Result, 0) << R.sOut;
  EXPECT_STREQ(R.S.acOperation, "Prog");
  EXPECT_STREQ(R.S.acScriptFile, "a.pex");
  EXPECT_EQ(R.S.Interface, 1u);
  EXPECT_EQ(R.S.Speed, (uint32_t)TOSKEL_SPEED_ADAPTIVE);
  EXPECT_EQ(R.S.USBSelect, TOSKEL_USB_SERIAL);
  EXPECT_EQ(R.S.SerialNo, 123456u);
  EXPECT_EQ(R.S.ModuleIndex, 2);
  EXPECT_EQ(R.S.HasModule, 1);
  // Fatal because the next lines dereference the pointer; the same holds for the pNext check
  // below.
  ASSERT_NE(R.S.pKeyVals, nullptr);
  // B was given last and therefore heads the list.
  EXPECT_STREQ(R.S.pKeyVals->sKey, "B");
  EXPECT_STREQ(R.S.pKeyVals->sVal, "x=y");
  ASSERT_NE(R.S.pKeyVals->pNext, nullptr);
  EXPECT_STREQ(R.S.pKeyVals->pNext->sKey, "A");
  EXPECT_STREQ(R.S.pKeyVals->pNext->sVal, "1");
  EXPECT_EQ(R.S.pKeyVals->pNext->pNext, nullptr);

  // -IP after -USB switches HostIF but leaves the nickname and USBSelect in place. -If goes
  // through the same handler as -TIF.
  R = _Parse({"-USB", "Bench3", "-IP", "10.0.0.7", "-If", "2-WIRE-jtag-pic32", "-Speed", "4000"}, pPool);
  EXPECT_EQ(R.Result, 0) << R.sOut;
  EXPECT_EQ(R.S.USBSelect, TOSKEL_USB_NICKNAME);
  EXPECT_STREQ(R.S.acNickname, "Bench3");
  EXPECT_EQ(R.S.HostIF, TOSKEL_HOST_IP);
  EXPECT_STREQ(R.S.acHost, "10.0.0.7");
  EXPECT_EQ(R.S.Interface, 4u);
  EXPECT_EQ(R.S.Speed, 4000u);
  OTALLOC_Free(pPool);
}

TEST(ToskelOptions, InterfaceNames) {
  struct {
    const char* sName;
    int         Interface;
  } aCase[] = {{"jtag", 0}, {"SWD", 1},   {"uart", 3},   {"Fine", 3},         {"ICSP", 4},    {"spi", 5},
               {"C2", 6},   {"CJTAG", 7}, {"2-wire", 10}, {"mc2wjtag_tdi", 10}, {"swd2", -1}, {"", -1}};
  // The last two rows expect -1: swd2 shows that a name with a matching start is not enough.
  for (const auto& c : aCase) {
    EXPECT_EQ(TOSKEL_InterfaceByName(c.sName), c.Interface) << c.sName;
  }
}

// Compares the complete output, so each case must print exactly its own message followed by the
// closing line, with nothing before, between or after.
TEST(ToskelOptions, EachBadArgumentSaysWhyAndTheParseFails) {
  const std::string sEnd = "Error while parsing command line\n";
  // Several rows sit right at a limit: 0xFFFE is the first refused speed, and 128 and 260
  // characters are the first lengths that leave no room for the terminator.
  struct {
    std::vector<std::string> aArg;
    std::string              sMessage;
  } aCase[] = {
      {{"-Verbose", "1"}, "Unknown command line option: -Verbose\n"},
      {{"-TIF"}, "Missing parameter after command line option '-TIF'\n"},
      {{"-TIF", "swd2"}, "Option '-TIF': Unknown interface 'swd2'\n"},
      {{"-Speed", "fast"}, "Option '-Speed': Invalid value\n"},
      {{"-Speed", "4000k"}, "Option '-Speed': Invalid value\n"},
      {{"-Speed", "0xFFFE"}, "Option '-Speed': Invalid value\n"},
      {{"-Module", "two"}, "ERROR while parsing value for <ModuleIndex>.\n"},
      {{"-USB", "-"}, "ERROR while parsing value for usb.\n"},
      {{"-USB", "99999999999"}, "ERROR while parsing value for usb.\n"},
      {{"-SetConfigVal", "=1"}, "-SetConfigVal: Syntax error\n"},
      {{"-SetConfigVal", "A="}, "-SetConfigVal: Syntax error\n"},
      {{"-SetConfigVal", "A"}, "-SetConfigVal: Syntax error\n"},
      {{"-Operation", std::string(128, 'x')}, "Option '-Operation': Invalid value\n"},
      {{"-ScriptFile", std::string(260, 'x')}, "Option '-ScriptFile': Invalid value\n"},
  };
  OTALLOC* pPool = OTALLOC_Create();
  ASSERT_NE(pPool, nullptr);
  for (const auto& c : aCase) {
    RUN R = _Parse(c.aArg, pPool);
    EXPECT_EQ(R.Result, -1) << c.sMessage;
    EXPECT_EQ(R.sOut, c.sMessage + sEnd);
  }
  // The counterpart of the two length rows: one character less, 127 and 259, just fits.
  RUN R = _Parse({"-Operation", std::string(127, 'x'), "-ScriptFile", std::string(259, 'y')}, pPool);
  EXPECT_EQ(R.Result, 0) << R.sOut;
  OTALLOC_Free(pPool);
}

}  // namespace
