/* TargetPrintf against a byte array standing for target memory, with
 * Tovan's argument sizes and alignment; the float formatter against the C
 * library's snprintf. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "TPRINTF.h"

namespace {

// The tests build a format, an argument list and texts in a byte array that poses as target RAM,
// run TargetPrintf on it and compare the text and the count it returns. TargetPrintf reaches the
// array through Memory::Read, places arguments through Align and hands its text to Sink::Flush.
// These callbacks get no context pointer, so memory and collected text are statics. Format() sets
// them up for each run, and a test that calls TargetPrintf directly has to do so itself. The float
// tests at the end call TPRINTF_SnprintfFloat without any target memory.
constexpr uint32_t kBase = 0x20000000;

/* Target RAM at kBase; reads outside fail with -5. */
struct Memory {
  static std::vector<uint8_t> Bytes;
  static int Reads;
  static int Read(uint32_t Addr, void* pBuf, uint32_t n) {
    Reads++;
    // The sum is taken in 64 bits so that an address near the top cannot wrap round to a low one.
    // A block that crosses the end fails as a whole: 512 bytes asked of a 100-byte memory give -5,
    // not 100.
    if (Addr < kBase || (uint64_t)Addr + n > kBase + (uint64_t)Bytes.size()) {
      return -5;
    }
    memcpy(pBuf, Bytes.data() + (Addr - kBase), n);
    return (int)n;
  }
};
std::vector<uint8_t> Memory::Bytes;
int Memory::Reads;

void Align(uint32_t* pAddr, int Type) {
  // The eight-byte types go to multiples of 8 and the rest to multiples of 4, so a double due at
  // 0x20000804 is taken from 0x20000808. The rounding needs a power of two.
  uint32_t a = (Type == TPRINTF_TYPE_LONGLONG || Type == TPRINTF_TYPE_DOUBLE || Type == TPRINTF_TYPE_LONGDOUBLE) ? 8 : 4;
  *pAddr = (*pAddr + a - 1) & ~(a - 1);
}

// The refusal test copies this descriptor and spoils one field in each copy, so it has to stay
// valid as it stands.
const TPRINTF_ARG_DESC kArgs = {Align, nullptr, 2, 4, 4, 8, 4, 8, 8};
const TPRINTF_MEM_DESC kMem = {Memory::Read, 0, 0};

struct Sink {
  static std::string Text;
  static std::vector<uint32_t> Chunks;
  // Cnt is left alone here, so emptying the buffer is up to the caller. The text is added by
  // count, which keeps the final NUL.
  static void Flush(TPRINTF_OUTPUT* p) {
    Text.append(p->pBuffer, p->Cnt);
    Chunks.push_back(p->Cnt);
  }
};
std::string Sink::Text;
std::vector<uint32_t> Sink::Chunks;

/* Lays out a format, an argument list and texts in target memory. */
struct Layout {
  // The filler is not zero, so a read at a wrong offset shows up in the text instead of passing
  // for a 0 or an end of string. The format lies at offset 0, the texts from 0x400 and the
  // arguments from 0x800; nothing checks these borders, so a new case has to fit between them.
  std::vector<uint8_t> Mem = std::vector<uint8_t>(0x1000, 0xEE);
  uint32_t Args = 0x800;  /* offset of the argument list, 8-aligned */
  // This is the place for the next argument, while Args keeps the start of the list for the call.
  uint32_t Arg = 0x800;
  uint32_t Texts = 0x400;

  // The result is a target address, fit to be stored as a %s argument, not a pointer into Mem.
  uint32_t Text(const std::string& s) {
    uint32_t a = kBase + Texts;
    memcpy(Mem.data() + Texts, s.c_str(), s.size() + 1);
    Texts += (uint32_t)s.size() + 1;
    return a;
  }
  void Put(const void* p, uint32_t n, uint32_t Alignment) {
    // Offsets can be aligned in place of addresses because kBase is itself a multiple of 8. The
    // rounding has to agree with Align: after an int at 0x800 the next free offset is 0x804, and a
    // long long goes to 0x808.
    Arg = (Arg + Alignment - 1) & ~(Alignment - 1);
    memcpy(Mem.data() + Arg, p, n);
    Arg += n;
  }
  Layout& I(int32_t v) { Put(&v, 4, 4); return *this; }
  Layout& LL(int64_t v) { Put(&v, 8, 8); return *this; }
  Layout& D(double v) { Put(&v, 8, 8); return *this; }
  // A null text is stored as target address 0, which is how the (NULL) case is made.
  Layout& S(const char* s) { uint32_t a = s ? Text(s) : 0; Put(&a, 4, 4); return *this; }
};

struct Result {
  int n;
  std::string Text;  /* what reached the sink, the final NUL included */
};

Result Format(Layout& L, const std::string& Format) {
  memcpy(L.Mem.data(), Format.c_str(), Format.size() + 1);
  // The memory is copied after the format went in, so later changes to L do not reach this run.
  Memory::Bytes = L.Mem;
  Memory::Reads = 0;
  Sink::Text.clear();
  Sink::Chunks.clear();
  char acBuf[32];
  TPRINTF_OUTPUT Out = {acBuf, sizeof(acBuf), 0, 0, Sink::Flush};
  int n = TargetPrintf(&Out, &kArgs, &kMem, kBase, kBase + L.Args);
  return {n, Sink::Text};
}

// The NUL is added as a counted string, since appending an empty literal would add nothing.
std::string Z(const std::string& s) { return s + std::string(1, '\0'); }

struct Case {
  const char* Format;
  // The lambdas capture nothing and so convert to this plain pointer; each call builds a fresh
  // layout.
  Layout (*Make)();
  const char* Want;
};

// Some results differ from C. Both %hd and %hhx keep the low 16 bits, so 0x1FFFF prints as -1 and
// 0x1ABCD as abcd, where C would print cd. %p pads to four digits at least, and an unknown
// conversion is printed as it stands. A negative * width means left-justified, as in C: -4 with 1
// gives a 1 and three blanks.
TEST(TargetPrintf, ConversionsFlagsAndArgumentsAsC) {
  const Case aCase[] = {
      {"%5d|%-5d|%05d", [] { return Layout().I(42).I(42).I(42); }, "   42|42   |00042"},
      {"%08x %#X %#x %x", [] { return Layout().I(255).I(255).I(0).I(-1); }, "000000ff 0XFF 0 ffffffff"},
      {"%d %u %+d % d %+d", [] { return Layout().I(-7).I(-7).I(5).I(5).I(-5); }, "-7 4294967289 +5  5 -5"},
      {"%.4d|%8.3d|%-+6d|", [] { return Layout().I(7).I(-7).I(3); }, "0007|    -007|+3    |"},
      {"%s|%.3s|%8s|%-8s|", [] { return Layout().S(nullptr).S("abcdef").S("abc").S("abc"); },
       "(NULL)|abc|     abc|abc     |"},
      {"%d %lld", [] { return Layout().I(1).LL(-2); }, "1 -2"},
      {"%hd %hu %hhx", [] { return Layout().I(0x1FFFF).I(0x18000).I(0x1ABCD); }, "-1 32768 abcd"},
      {"%ld %llx", [] { return Layout().I(-3).LL(0x123456789ABCDEFll); }, "-3 123456789abcdef"},
      {"%f %g %g %g", [] { return Layout().D(1.5).D(0.0001).D(0.00001).D(100000.0); }, "1.500000 0.0001 1e-05 100000"},
      {"%.2e|%10.3f|%-8.1f|%+g", [] { return Layout().D(12345.678).D(-3.14159).D(2.25).D(1.0); },
       "1.23e+04|    -3.142|2.3     |+1"},
      {"%d %f %d", [] { return Layout().I(1).D(2.0).I(3); }, "1 2.000000 3"},
      {"%*d|%-*d|%.*f|%*.*s|", [] { return Layout().I(6).I(42).I(-4).I(1).I(2).D(3.14159).I(4).I(2).S("xyz"); },
       "    42|1   |3.14|  xy|"},
      {"%c%c%3c|%-3c|", [] { return Layout().I('a').I('b').I('c').I('d'); }, "ab  c|d  |"},
      {"%p %p %#p", [] { return Layout().I(0x12).I(0x12345678).I(0xAB); }, "0012 12345678 0x00ab"},
      {"%q %% %y", [] { return Layout(); }, "%q % %y"},
      {"plain text", [] { return Layout(); }, "plain text"},
  };
  for (const Case& c : aCase) {
    Layout L = c.Make();
    Result r = Format(L, c.Format);
    EXPECT_EQ(r.Text, Z(c.Want)) << c.Format;
    // The count leaves out the final NUL that the sink receives.
    EXPECT_EQ(r.n, (int)strlen(c.Want)) << c.Format;
  }
}

TEST(TargetPrintf, LongLongAfterAnIntAtAnEightAlignedAddressIsReadFromOffsetEight) {
  Layout L;
  L.I(5);
  uint64_t v = 0x1122334455667788ull;
  memcpy(L.Mem.data() + L.Args + 4, "\xAA\xAA\xAA\xAA", 4);  /* padding that must be skipped */
  // Read from offset 4 instead, the value would mix the padding with half of the number and print
  // 55667788aaaaaaaa.
  memcpy(L.Mem.data() + L.Args + 8, &v, 8);
  Result r = Format(L, "%d %llx");
  EXPECT_EQ(r.Text, Z("5 1122334455667788"));
}

TEST(TargetPrintf, TheSinkFlushesEveryThirtyOneCharactersAndHandsOverTheFinalNul) {
  Layout L;
  Result r = Format(L, std::string(70, 'x'));
  EXPECT_EQ(r.n, 70);
  EXPECT_EQ(r.Text, Z(std::string(70, 'x')));
  // The 32-byte buffer is handed over at 31 characters. After two such chunks 8 of the 70 remain,
  // and the NUL makes the last chunk 9.
  EXPECT_EQ(Sink::Chunks, (std::vector<uint32_t>{31, 31, 9}));
}

TEST(TargetPrintf, FaultyDescriptorsAreRefused) {
  char acBuf[32];
  char acOne[1];
  TPRINTF_OUTPUT Out = {acBuf, sizeof(acBuf), 0, 0, Sink::Flush};
  TPRINTF_OUTPUT Small = {acOne, 1, 0, 0, Sink::Flush};
  TPRINTF_OUTPUT NoBuf = {nullptr, 32, 0, 0, Sink::Flush};
  TPRINTF_ARG_DESC NoAlign = kArgs;
  NoAlign.pfAlign = nullptr;
  TPRINTF_ARG_DESC Big = kArgs;
  Big.SizeLongDouble = 16;
  TPRINTF_MEM_DESC NoRead = {nullptr, 0, 0};
  // Each call has one fault and is otherwise valid, so the code returned tells which descriptor
  // was refused.
  EXPECT_EQ(TargetPrintf(&Small, &kArgs, &kMem, kBase, kBase), TPRINTF_ERR_SINK);
  EXPECT_EQ(TargetPrintf(&NoBuf, &kArgs, &kMem, kBase, kBase), TPRINTF_ERR_SINK);
  EXPECT_EQ(TargetPrintf(&Out, &NoAlign, &kMem, kBase, kBase), TPRINTF_ERR_ARG_DESC);
  EXPECT_EQ(TargetPrintf(&Out, &Big, &kMem, kBase, kBase), TPRINTF_ERR_ARG_DESC);
  EXPECT_EQ(TargetPrintf(&Out, &kArgs, &NoRead, kBase, kBase), TPRINTF_ERR_MEM_DESC);
}

TEST(TargetPrintf, ReadsOfTargetMemoryAreBounded) {
  /* A format without a NUL stops after 4 KiB. */
  Memory::Bytes.assign(0x4000, 'A');
  Sink::Text.clear();
  char acBuf[32];
  TPRINTF_OUTPUT Out = {acBuf, sizeof(acBuf), 0, 0, Sink::Flush};
  EXPECT_EQ(TargetPrintf(&Out, &kArgs, &kMem, kBase, kBase), (int)TPRINTF_MAX_FORMAT);
  EXPECT_EQ(Sink::Text, Z(std::string(TPRINTF_MAX_FORMAT, 'A')));

  /* A text without a NUL stops after 64 KiB; a precision stops it earlier. */
  for (int Prec : {0, 100}) {
    // The memory is three times the 64 KiB limit, so it is the limit that ends the text and not a
    // failed read. The format lies at 0, its one argument at 0x40 and the text from 0x100.
    Memory::Bytes.assign(0x30000, 'B');
    std::string Fmt = Prec ? "%.100s" : "%s";
    memcpy(Memory::Bytes.data(), Fmt.c_str(), Fmt.size() + 1);
    uint32_t p = kBase + 0x100;
    memcpy(Memory::Bytes.data() + 0x40, &p, 4);
    Sink::Text.clear();
    Memory::Reads = 0;
    // Out has already been through a run, so its count is cleared before it is used again.
    Out.Cnt = 0;
    uint32_t Want = Prec ? 100 : TPRINTF_MAX_STRING;
    EXPECT_EQ(TargetPrintf(&Out, &kArgs, &kMem, kBase, kBase + 0x40), (int)Want) << Fmt;
    EXPECT_EQ(Sink::Text, Z(std::string(Want, 'B'))) << Fmt;
    // For 65536 characters this allows 132 reads, 128 blocks of 512 and four more for the format,
    // the argument and the edges; reading byte by byte would take thousands.
    EXPECT_LE(Memory::Reads, (int)(2 + Want / 512 + 2)) << "texts are read in blocks";
  }
}

TEST(TargetPrintf, AFailedReadEndsWithItsResultAfterTheTextProducedBeforeIt) {
  struct {
    const char* Format;
    uint32_t Pointer;  /* the %s argument */
    const char* Want;
  } aCase[] = {
      {"ab%s", kBase + 0x10000, "ab"},  /* the text is outside */
      {"ab%scd", kBase + 0x0FFD, "ab"}, /* readable up to the end, no NUL */
  };
  for (const auto& c : aCase) {
    Layout L;
    // The last three bytes spell zyx, so the second case starts on readable text and then runs off
    // the end without a NUL.
    L.Mem.back() = 'x';
    L.Mem[L.Mem.size() - 2] = 'y';
    L.Mem[L.Mem.size() - 3] = 'z';
    memcpy(L.Mem.data() + L.Args, &c.Pointer, 4);
    Result r = Format(L, c.Format);
    EXPECT_EQ(r.n, -5) << c.Format;
    // Only the first two characters are compared, which leaves open how much of zyx comes out
    // before the failure.
    EXPECT_EQ(r.Text.substr(0, 2), c.Want) << c.Format;
    EXPECT_EQ(r.Text.find('\0'), std::string::npos) << "no final NUL after a failure";
  }
  /* A format that runs into unreadable memory. */
  Memory::Bytes.assign(100, 'C');
  Sink::Text.clear();
  char acBuf[32];
  TPRINTF_OUTPUT Out = {acBuf, sizeof(acBuf), 0, 0, Sink::Flush};
  EXPECT_EQ(TargetPrintf(&Out, &kArgs, &kMem, kBase, kBase), -5);
  EXPECT_EQ(Sink::Text, std::string(100, 'C')) << "bytes before the unreadable ones are produced";
  /* An argument list that runs into unreadable memory. */
  Memory::Bytes.assign(8, 0);
  memcpy(Memory::Bytes.data(), "x%d", 4);
  Sink::Text.clear();
  // The list starts at kBase + 8, just past the eight bytes of memory, so the x is printed and the
  // fetch for %d fails.
  EXPECT_EQ(TargetPrintf(&Out, &kArgs, &kMem, kBase, kBase + 8), -5);
  EXPECT_EQ(Sink::Text, "x");
}

TEST(TprintfFloat, MatchesTheCLibraryWithinSixteenDigits) {
  const char* aFormat[] = {"%e", "%.3e", "%.10E", "%g", "%.12g", "%G", "%f", "%.2f", "%+10.4f", "%-14.3e",
                           "%012.5f", "% g", "%#g", "%#.0f", "%.0e", "%.1g", "%#.3G", "%F"};
  std::mt19937_64 Rng(99);
  // The values stay between about 1e-6 and 1e8, so even %f needs at most 8 + 6 = 14 digits and no
  // format here goes past the sixteen that are kept.
  std::uniform_real_distribution<double> Mant(1.0, 10.0);
  std::uniform_int_distribution<int> Exp(-6, 7);
  int Compared = 0;
  for (int i = 0; i < 200; i++) {
    // Every third value is negative, so the sign, blank and zero flags meet both signs.
    double v = Mant(Rng) * pow(10.0, Exp(Rng)) * (i % 3 == 0 ? -1 : 1);
    for (const char* f : aFormat) {
      char Want[128], Got[128];
      snprintf(Want, sizeof(Want), f, v);
      int n = TPRINTF_SnprintfFloat(Got, sizeof(Got), f, v);
      EXPECT_STREQ(Got, Want) << f << " " << v;
      EXPECT_EQ(n, (int)strlen(Want));
      Compared++;
    }
  }
  EXPECT_EQ(Compared, 200 * (int)(sizeof(aFormat) / sizeof(aFormat[0])));
}

TEST(TprintfFloat, SpecialValuesZerosAndDigitsBeyondSixteen) {
  // These results are fixed by hand because they part from what C libraries commonly print. Halves
  // round away from zero, so 0.5 gives 1 and 2.5 gives 3, and digits after the sixteenth are
  // zeros. Infinity is padded with blanks even under the 0 flag. For %g, 999999.5 rounds up to
  // seven digits and so changes to the exponent form.
  struct {
    const char* Format;
    double Value;
    const char* Want;
  } aCase[] = {
      {"%f", INFINITY, "inf"},     {"%F", INFINITY, "INF"},      {"%e", -INFINITY, "-inf"},
      {"%E", -INFINITY, "-INF"},   {"%g", NAN, "nan"},           {"%G", NAN, "NAN"},
      {"%+f", INFINITY, "+inf"},   {"%06f", -INFINITY, "  -inf"}, {"%-6g", NAN, "nan   "},
      {"%f", 0.0, "0.000000"},     {"%e", 0.0, "0.000000e+00"},  {"%g", 0.0, "0"},
      {"%f", -0.0, "-0.000000"},   {"%.1f", -0.04, "-0.0"},      {"%.0f", 0.5, "1"},
      {"%.0f", 2.5, "3"},          {"%.2f", 9.995000000000001, "10.00"}, {"%g", 999999.5, "1e+06"},
      {"%.20f", 0.1, "0.10000000000000000000"},
      {"%.0f", 1e20, "100000000000000000000"},
      {"%.20e", 1.0 / 3.0, "3.33333333333333300000e-01"},
      {"%e", 1e-300, "1.000000e-300"},
      {"%x", 1.0, nullptr},        {"%5", 1.0, nullptr},         {"f", 1.0, nullptr},
  };
  for (const auto& c : aCase) {
    char s[128];
    int n = TPRINTF_SnprintfFloat(s, sizeof(s), c.Format, c.Value);
    // A null Want marks a format that must be refused, so there is no text to compare.
    if (!c.Want) {
      EXPECT_EQ(n, -1) << c.Format;
      continue;
    }
    EXPECT_STREQ(s, c.Want) << c.Format << " " << c.Value;
  }
  char Small[4];
  // As with snprintf, the result is the full length, 8 for 1.500000, while the buffer gets the
  // three characters that fit and a NUL.
  EXPECT_EQ(TPRINTF_SnprintfFloat(Small, sizeof(Small), "%f", 1.5), 8);
  EXPECT_STREQ(Small, "1.5");
}

}  // namespace
