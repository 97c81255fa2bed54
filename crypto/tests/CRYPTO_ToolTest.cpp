/*
 * ciphratool's command line: results on stdout, clear errors on stderr with
 * exit code 2 for usage errors, and data read from stdin for "-".
 */
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Runs the ciphratool program through a shell and judges it by exit code and text. RunTool pastes
// the arguments into the command line as shell words, so a quoted empty string is an empty
// argument, and it returns stdout and stderr together. Error cases therefore search the output for
// a message, while result cases compare all of it. One test reads the MAC names from the tool's
// own error message and tries each of them.
TEST(CiphraTool, UsageErrorsNameTheValueAtFault) {
  // 32 hex digits, so 16 bytes. It is the valid key in one row and the valid data in another,
  // which leaves one value at fault in each.
  const std::string Key16 = "000102030405060708090a0b0c0d0e0f";
  struct {
    std::string sArgs;
    // A part of the expected output. Positions in these messages count from 1: in "0g" the g is at
    // position 2.
    const char* sMessage;
  } aCase[] = {
    {"", "Usage"},
    {"nosuch", "unknown command 'nosuch'"},
    {"enc aes-128 00 " + Key16, "aes-128 takes a 16-byte key, not 1 bytes"},
    {"enc aes-128 " + Key16 + " 0011", "data must be whole 16-byte blocks, not 2 bytes"},
    {"enc cast5 01020304 0011223344556677", "cast5 takes a key of 5 to 16 bytes, not 4 bytes"},
    {"enc nosuchcipher 00 00", "unknown cipher 'nosuchcipher'; known:"},
    {"dgst nosuchhash 00", "unknown hash 'nosuchhash'; known:"},
    {"dgst sha256 0g", "data: 'g' at position 2 is not a hex digit"},
    {"dgst sha256 abc", "data: odd number of hex digits"},
    {"dgst sha256 00 --split 0,0", "--split: the piece sizes must not all be 0"},
    {"dgst sha256 00 --split 1,x", "--split: 'x' is not a count"},
    {"dgst sha256 00 --fast", "dgst: unknown option '--fast'"},
    {"mac hmac-sha256 00 00 --len 33", "--len 33: hmac-sha256 has 32 MAC bytes"},
    {"mac hmac-sha256 00 00 --iv 00", "hmac-sha256 takes no --iv"},
    {"mac nosuchmac 00 00", "unknown MAC 'nosuchmac'; known:"},
    {"pbkdf2 00 00 -1 32", "iterations: '-1' is not a count"},
    {"pbkdf2 00 00 1 99999999999", "length: '99999999999' is not a count"},
    {"tunnel 0102 secret", "usage: ciphratool tunnel"},
    {"bench aes-256-ofb --bytes 10 --seconds 0.01", "--bytes must be a multiple of 16"},
    {"bench rc4", "bench: unknown algorithm 'rc4'"},
    {"selftest extra", "usage: ciphratool selftest"},
  };
  for (const auto& c : aCase) {
    TOOL_RESULT r = RunTool(c.sArgs);
    EXPECT_EQ(r.Exit, 2) << c.sArgs << "\n" << r.Out;
    // A search, not a comparison, because a message may go on, as the ones ending in "known:" do
    // with a list of names.
    EXPECT_NE(r.Out.find(c.sMessage), std::string::npos) << c.sArgs << "\n" << r.Out;
  }
}

/* A MAC over a block cipher checks its key first, as enc and dec do: a
 * wrong length is a usage error naming the lengths, never the library's
 * panic. Every MAC the tool knows gets a key no cipher takes. */
TEST(CiphraTool, CipherMacsCheckTheKeyLength) {
  // Starts with a space so that it can be appended to a command; the value is 12 bytes.
  const std::string Iv = " --iv 000000000000000000000000";
  struct {
    std::string sArgs;
    // The byte count in the message is that of the key given: "0011" is 2 bytes and -null is 0.
    const char* sMessage;
  } aCase[] = {
    {"mac cmac-aes 00 00", "cmac-aes takes a key of 16, 24 or 32 bytes, not 1 bytes"},
    {"mac cmac-aes -null 00", "cmac-aes takes a key of 16, 24 or 32 bytes, not 0 bytes"},
    {"mac cmac-cast 00 00", "cmac-cast takes a key of 5 to 16 bytes, not 1 bytes"},
    {"mac cmac-bf -null 00", "cmac-bf takes a key of 1 to 72 bytes, not 0 bytes"},
    {"mac cmac-tdes 0011 00", "cmac-tdes takes a key of 8, 16 or 24 bytes, not 2 bytes"},
    {"mac cmac-present 0011 00", "cmac-present takes a key of 10 or 16 bytes, not 2 bytes"},
    {"mac cmac-idea 0011 00", "cmac-idea takes a 16-byte key, not 2 bytes"},
    {"mac xcbc-sm4 0011 00", "xcbc-sm4 takes a 16-byte key, not 2 bytes"},
    {"mac gmac-aes 00 00" + Iv, "gmac-aes takes a key of 16, 24 or 32 bytes, not 1 bytes"},
  };
  for (const auto& c : aCase) {
    TOOL_RESULT r = RunTool(c.sArgs);
    EXPECT_EQ(r.Exit, 2) << c.sArgs << "\n" << r.Out;
    EXPECT_NE(r.Out.find(c.sMessage), std::string::npos) << c.sArgs << "\n" << r.Out;
  }
  // The names from the tool's own list: a 3-byte key is a usage error (or,
  // for the MACs that take any key, a result), never a panic.
  std::string sList = RunTool("mac nosuchmac 00 00").Out;
  size_t At = sList.find("known:");
  ASSERT_NE(At, std::string::npos) << sList;
  // Skips the 6 characters of "known:". What follows is split at white space, so the names must be
  // the last thing the tool prints.
  std::istringstream Names(sList.substr(At + 6));
  int NumMacs = 0;
  for (std::string sName; Names >> sName; NumMacs++) {
    // rfind with position 0 matches only at the start, so this asks whether the name begins with
    // either prefix. Those MACs get the IV; the others run without one.
    bool NeedsIv = sName.rfind("gmac-", 0) == 0 || sName.rfind("poly1305-", 0) == 0;
    TOOL_RESULT r = RunTool("mac " + sName + " 001122 00" + (NeedsIv ? Iv : ""));
    // Both codes are accepted because some MACs take a key of any length and give a result, while
    // others refuse 3 bytes.
    EXPECT_TRUE(r.Exit == 0 || r.Exit == 2) << sName << ": exit " << r.Exit << "\n" << r.Out;
    EXPECT_EQ(r.Out.find("panic"), std::string::npos) << sName;
  }
  // Without this, an empty or misread list would pass with no MAC tried.
  EXPECT_GT(NumMacs, 40);
}

TEST(CiphraTool, ResultsOnOneLineAndDataFromStdin) {
  // The first two rows hash the same three bytes, once from stdin with white space between the
  // digits and once in pieces of 1, 0 and 2, so they share a digest. A derived length of 0 still
  // prints its newline.
  struct {
    std::string sArgs, sStdin, sOut;
  } aCase[] = {
    {"dgst sha256 -", "61 62\n63\n", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"},
    {"dgst sha256 616263 --split 1,0,2 --get-twice", "",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"},
    {"dgst sha384 ''", "",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b\n"},
    {"pbkdf2 -null '' 1 0", "", "\n"},
    {"tunnel 0102030405060708 secret 20", "",
     "fcf85edc0c0fdca589c280076265df7efa0e7cdccf7d689522b76cac1de13d62\n"
     "0482b3173acc57fd57ad39c8094e73b82ba4962980f87dbfefe709a42d5a6084\n"
     "3d7016fea1226eb55be68666f8ab7c1a99ea41c0\n"},
  };
  for (const auto& c : aCase) {
    TOOL_RESULT r = RunTool(c.sArgs, c.sStdin);
    EXPECT_EQ(r.Exit, 0) << c.sArgs << "\n" << r.Out;
    // Compares everything printed, so a stray warning on stderr fails the row too.
    EXPECT_EQ(r.Out, c.sOut) << c.sArgs;
  }
  EXPECT_EQ(RunTool("dgst SHA256 616263").Exit, 2);  // names are lower case
  TOOL_RESULT Null = RunTool("mac hmac-sha256 -null 00 --len 4"), Empty = RunTool("mac hmac-sha256 '' 00 --len 4");
  EXPECT_EQ(Null.Exit, 0);
  // A null key and an empty key must give the same MAC.
  EXPECT_EQ(Null.Out, Empty.Out);
  // Four MAC bytes are 8 hex digits, and the newline makes 9.
  EXPECT_EQ(Null.Out.size(), 9u);
}

}  // namespace
