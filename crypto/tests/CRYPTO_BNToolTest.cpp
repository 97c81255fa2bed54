/*
 * ciphratool bn, prime and curve: results on stdout, one case per line in
 * batch mode, and errors that name the operand, option or value at fault
 * (exit 2 for usage errors, 1 for a refused operation).
 */
#include "CRYPTO_TestUtil.h"

#include <gtest/gtest.h>

namespace {

// Runs ciphratool through RunTool and compares its exit status and output with two tables. The
// first table holds refused commands and wants the exact exit code plus a fragment of the message;
// the second holds accepted commands and wants exit 0 and the whole output, byte for byte. Rows
// share no state, so a row can be added or moved freely.
TEST(CryptoBigNumTool, ErrorsNameTheValueAtFault) {
  struct {
    const char* sArgs;
    int Exit;
    // Searched for anywhere in the output, so a row may stop partway through a long list such as
    // the known variants.
    const char* sMessage;
  } aCase[] = {
    {"bn", 2, "ops: add x y; sub x y;"},
    {"bn nosuch 1", 2, "bn: unknown op 'nosuch'"},
    {"bn add 1", 2, "usage: ciphratool bn add x y"},
    {"bn add 1g 2", 2, "operand 1: 'g' at position 2 is not a hex digit"},
    {"bn add 1 -", 2, "operand 2: stdin holds no hex number"},
    {"bn add 1 --", 2, "bn: unknown option '--'"},
    {"bn div 5 0", 1, "bn div: error -405 (zero divisor or modulus)"},
    {"bn modexp 2 3 5 --reducer fast", 2, "--reducer: unknown reducer 'fast'; known: basic barrett mont f25519 f448"},
    /* a special-prime reducer refuses any other modulus: 3^5 mod 7 is 5, the f25519 reducer made it f3 */
    {"bn modexp 3 5 7 --reducer f25519", 2, "bn modexp: the f25519 reducer works only for the modulus 2^255 - 19"},
    {"bn modexp 3 5 7 --reducer f448", 2, "bn modexp: the f448 reducer works only for the modulus 2^448 - 2^224 - 1"},
    {"bn shl 1 x", 2, "operand 2: 'x' is not a count"},
    {"bn add 1 2 --fast", 2, "bn: unknown option '--fast'"},
    {"bn add 5 --batch", 2, "no operands on the command line"},
    {"prime md5 64 00", 2, "unknown prime variant 'md5'; known: sha1 sha224"},
    {"prime sha256 1 0102", 1, "prime sha256 1: failed with -405"},
    {"prime sha3-256 0 0102", 1, "failed with -405"},
    {"prime sha256 64 ''", 2, "seed: at least one byte is needed"},
    {"prime sha256 x 00", 2, "bits: 'x' is not a count"},
    {"prime sha256 64", 2, "usage: ciphratool prime <variant> <bits> <seedhex>"},
    {"curve nosuch", 2, "unknown curve 'nosuch'; known: secp192r1 secp192k1"},
    {"curve", 2, "usage: ciphratool curve <name>"},
  };
  for (auto& c : aCase) {
    TOOL_RESULT r = RunTool(c.sArgs);
    EXPECT_EQ(c.Exit, r.Exit) << c.sArgs << ": " << r.Out;
    EXPECT_NE(std::string::npos, r.Out.find(c.sMessage)) << c.sArgs << ": " << r.Out;
  }
}

// The divmod row fixes the sign rule: -7 by 2 prints -3 and 1, a quotient cut toward zero and a
// remainder shown as a magnitude. The first batch row has four input lines but three results,
// because the blank line prints nothing.
TEST(CryptoBigNumTool, ResultsSignsAndBatchLines) {
  struct {
    const char* sArgs;
    // Line breaks are spelled here as a backslash and an n, two characters, while sOut holds real
    // newlines.
    const char* sStdin;
    const char* sOut;
  } aCase[] = {
    {"bn sub 5 7", "", "-2\n"},
    {"bn divmod -7 2", "", "-3 1\n"},
    {"bn mul -abc 0", "", "0\n"},
    {"bn add fff 1", "", "1000\n"},
    {"bn mul - 10", "  -abc\\n", "-abc0\n"},
    {"bn extractbits ff00 8 4", "", "f\n"},
    {"bn modexp 3 10001 fffffffffffffffffffffffffffffffeffffffffffffffff --reducer mont", "",
     "eb8966e7a43febf1fd597607a4b981c1dc9d3b749e16a468\n"},
    {"bn modexp 3 5 7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed --reducer f25519", "", "f3\n"},
    {"bn add --batch", "ff 1\\n\\n0 0\\n-1 1\\n", "100\n0\n0\n"},
    {"bn mod --batch", "7 0\\n7 3\\n", "error -405\n1\n"},
    {"prime sha256 2 0102", "", "3\n0104\n"},
    {"curve secp256k1", "",
     "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f\n0\n7\n"
     "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798\n"
     "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8\n"
     "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141\n0\n2b8104000a\n"},
  };
  for (auto& c : aCase) {
    TOOL_RESULT r = RunTool(c.sArgs, c.sStdin);
    // Holds for the batch row with a zero modulus too: that case prints its error as a result
    // line, the next line still runs, and the exit stays 0.
    EXPECT_EQ(0, r.Exit) << c.sArgs << ": " << r.Out;
    EXPECT_EQ(c.sOut, r.Out) << c.sArgs;
  }
}

}  // namespace
