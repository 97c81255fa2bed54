/*
 * The reduced build of the full formatter, which this test program links
 * like the remote server: its four differences from the full build, what it
 * shares with it, custom conversions for "o" and "*", and the marker that
 * tells which build a program carries.
 */
#include "PRINTF.h"
#include "TESTSUPPORT.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>

namespace {

/* Without the format attribute: the reduced rules differ from C's. */
std::string Str(const char* sFormat, ...) {
  char    ac[128];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  return ac;
}

/* The symbol table of a program, as nm prints it. */
std::string Symbols(const std::string& sExe) {
  std::string Out;
  TestRunCommand("nm '" + sExe + "'", &Out);
  return Out;
}

void _PutOctal(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const PRINTF_OUTPUT_API* pAPI, va_list* pArgs,
               uint32_t Flags, int32_t Width, int32_t Precision) {
  pAPI->pfPutChar(pBuf, pDesc, '<');
  pAPI->pfPutUnsigned(pBuf, pDesc, va_arg(*pArgs, unsigned int), 8, Flags, Width, Precision);
  pAPI->pfPutChar(pBuf, pDesc, '>');
}

void _PutStar(PRINTF_BUF* pBuf, PRINTF_FLUSH_DESC* pDesc, const PRINTF_OUTPUT_API* pAPI, va_list* pArgs,
              uint32_t Flags, int32_t Width, int32_t Precision) {
  (void)pArgs;
  (void)Flags;
  (void)Width;
  (void)Precision;
  pAPI->pfPutChar(pBuf, pDesc, '#');
}

}  // namespace

TEST(PRINTF_ReducedEngine, DiffersFromTheFullBuildWhereItShould) {
  EXPECT_EQ(Str("%5s", "ab"), "ab");          /* no width */
  EXPECT_EQ(Str("%.1s", "ab"), "ab");         /* no precision */
  EXPECT_EQ(Str("%-5s|", "ab"), "ab|");       /* no justification */
  EXPECT_EQ(Str("[%s]", (const char*)nullptr), "[]");
  EXPECT_EQ(Str("%08X", 0x1Fu), "0000001F");  /* "0" without precision: zeros from the width */
  EXPECT_EQ(Str("%8.4X", 0x1Fu), "    001F");
  EXPECT_EQ(Str("%08.4X", 0x1Fu), "    001F"); /* blanks only, also with "0" and a precision */
  EXPECT_EQ(Str("%*d %d", 7, 8), "d 7");      /* "*" is an unknown conversion and takes no argument */
  EXPECT_EQ(Str("%.*d|%d", 3, 9), "d|3");
  EXPECT_EQ(Str("%o%d", 5), "5");             /* no "%o" */
}

TEST(PRINTF_ReducedEngine, SharesTheRestWithTheFullBuild) {
  EXPECT_EQ(Str("%d %u %x %X %c %%", -5, 7u, 0xabu, 0xabu, 'q'), "-5 7 AB AB q %");
  EXPECT_EQ(Str("%+d|% d|%5d|%-5d|", 5, 5, -42, 42), "+5| 5|  -42|42   |");
  EXPECT_EQ(Str("%.3d|%05d|%0d", 7, -7, 3), "007|-0007|3");
  EXPECT_EQ(Str("%ld %hd", 10, 11), "10 11");
  EXPECT_EQ(Str("%p", (void*)(uintptr_t)0x1234), "00001234");
  char ac[6];
  EXPECT_EQ(PRINTF_Snprintf(ac, sizeof(ac), "%s", "too long"), 8);  /* C99 result, cut and terminated */
  EXPECT_STREQ(ac, "too l");
}

TEST(PRINTF_ReducedEngine, OAndStarAreOfferedToCustomConversions) {
  static PRINTF_FORMATTER Octal = {nullptr, _PutOctal, 'o'};
  static PRINTF_FORMATTER Star  = {nullptr, _PutStar, '*'};
  PRINTF_AddFormatter(&Octal);
  PRINTF_AddFormatter(&Star);
  EXPECT_EQ(Str("%o|%d", 8u, 3), "<10>|3");
  EXPECT_EQ(Str("%*d", 1), "#d");
  EXPECT_EQ(Str("%_o", 9u), "<11>");
}

TEST(PRINTF_ReducedEngine, MarkerTellsWhichBuildAProgramCarries) {
  char   acSelf[4096];
  ssize_t n = readlink("/proc/self/exe", acSelf, sizeof(acSelf) - 1);
  ASSERT_GT(n, 0);
  acSelf[n] = '\0';
  EXPECT_NE(Symbols(acSelf).find("PRINTF_ReducedBuild"), std::string::npos);
  const std::string sFdn = std::string(ZELVO_BIN_DIR) + "/fdn";
  const std::string sFdnSymbols = Symbols(sFdn);
  ASSERT_NE(sFdnSymbols.find("PRINTF_Format"), std::string::npos) << "no symbols of " << sFdn;
  EXPECT_EQ(sFdnSymbols.find("PRINTF_ReducedBuild"), std::string::npos);
}
