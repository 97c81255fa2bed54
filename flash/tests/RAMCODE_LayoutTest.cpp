/* Work-RAM layouts of both engines: the RAMCode engine's stack, buffer area
 * and layout table (with the one-buffer fallback, the alignment and the 32
 * bytes algorithms 4 and 24 keep), the loader engine's buffer choice and
 * stack retry, and the identification word of an image. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MCUDB.h"
#include "RAMCODE_Internal.h"
#include "RAMCODE_TestSupport.h"

using namespace flashtest;

namespace {

// The stack rule depends on the core: with a single buffer, the 8051 id gets no stack while the
// Cortex-M id gets the extra RAM.
const uint32_t kCortexM = 0x0E0100FFu, k8051 = 0x150000FFu;

/* A context around an image of ImageSize bytes. */
struct Ctx {
  Bytes Img;
  ALGO_INFO Info;
  RAMCODE_CONTEXT C;
  // The defaults stand for 128 bytes of extra RAM and, through a shift of 2, 4-byte units, so a
  // test names only what it varies.
  Ctx(uint32_t ImageSize, bool Double, uint32_t ExtraRAM = 128, uint32_t Shift = 2, uint32_t CoreId = kCortexM)
      : Img(ImageSize, 0) {
    Info = AlgoFor(Img, ExtraRAM, Shift);
    RAMCODE_Init(&C);
    // The context points at the Info of this same object. A Ctx must therefore not be copied,
    // since the copy would still refer to its source's Info; in return, a test can change Info
    // after construction and the context sees it.
    C.pAlgoInfo = &Info;
    C.DoubleBuffer = Double ? 1 : 0;
    C.CoreId = CoreId;
  }
};

// One row holds the input of RAMCODE_CalcLayout up to AlignShift, then what must come out. aCtrl
// and aData count from the start of the buffer area, not of the RAM: in the first row the second
// data buffer at 240 plus its 128 bytes ends at 368, the area size.
struct LayoutCase {
  const char* sName;
  bool        Double;
  uint32_t    RAMSize;
  uint32_t    AlignShift;
  int         Result;
  uint32_t    NumBuffers;
  uint32_t    BufSize;
  uint32_t    AreaOff;
  uint32_t    AreaSize;
  uint32_t    aCtrl[2], aData[2];
};

class RamCodeLayout : public ::testing::Test {
 protected:
  SimParvi Sim;  /* the library answers the algorithm numbers */
  void SetUp() override { Sim.Start(); }
};

// Two buffers need two control blocks of 56 bytes besides their data: 404 + 112 + 2 * 128 = 772.
// At 771 bytes, 255 are left for data; a pair of 124 would still fit, but one buffer is expected,
// with 367 - 56 = 311 rounded down to 308.
TEST_F(RamCodeLayout, BuffersOfTheRAMCodeEngine) {
  /* image 100 bytes, ExtraRAM 128, 4-byte alignment: double-buffer stack 256, stack top 368,
   * buffer area at 404; single-buffer stack 128, stack top 240, buffer area at 272 */
  const LayoutCase aCase[] = {
      {"two buffers of 128", true, 772, 0, 0, 2, 128, 404, 368, {0, 56}, {112, 240}},
      {"one byte short of two: one buffer", true, 771, 0, 0, 1, 308, 404, 364, {0, 56}, {56, 364}},
      {"one aligned unit left", true, 464, 0, 0, 1, 4, 404, 60, {0, 56}, {56, 60}},
      {"no aligned unit left", true, 463, 0, RAMCODE_ERR_GENERAL, 0, 0, 0, 0, {0, 0}, {0, 0}},
      {"less than the stack", true, 403, 0, RAMCODE_ERR_GENERAL, 0, 0, 0, 0, {0, 0}, {0, 0}},
      {"256-byte alignment, two", true, 1028, 8, 0, 2, 256, 404, 624, {0, 56}, {112, 368}},
      {"256-byte alignment, one", true, 1027, 8, 0, 1, 512, 404, 568, {0, 56}, {56, 568}},
      {"single buffer", false, 0x1000, 0, 0, 1, 3824, 272, 3824, {0, 0}, {0, 3824}},
      {"single, one unit", false, 276, 0, 0, 1, 4, 272, 4, {0, 0}, {0, 4}},
      {"single, none", false, 275, 0, RAMCODE_ERR_GENERAL, 0, 0, 0, 0, {0, 0}, {0, 0}},
  };
  // The rows with shift 8 work in units of 256: 1028 bytes leave 512 for data and give two
  // buffers, 1027 leave 511, so the fallback rounds 623 - 56 = 567 down to 512.
  for (const LayoutCase& c : aCase) {
    Ctx x(100, c.Double);
    // The outputs start at 99 so that a failing layout must really set them to 0; a value it left
    // alone would show up in the comparisons.
    uint32_t Off = 99, Size = 99, Buf = 99, Num = 99;
    EXPECT_EQ(RAMCODE_CalcLayout(&x.C, c.RAMSize, &Off, &Size, &Buf, &Num, c.AlignShift), c.Result) << c.sName;
    EXPECT_EQ(Num, c.NumBuffers) << c.sName;
    // The engine state outlives each context, so its count must also drop to 0 on failure and not
    // keep the number of the row before.
    EXPECT_EQ(RAMCODE_GetEngine()->NumBuffers, c.NumBuffers) << c.sName;
    EXPECT_EQ(Buf, c.BufSize) << c.sName;
    EXPECT_EQ(Off, c.AreaOff) << c.sName;
    EXPECT_EQ(Size, c.AreaSize) << c.sName;
    if (c.Result == 0) {
      const RAMCODE_ENGINE* E = RAMCODE_GetEngine();
      EXPECT_EQ(x.C.BufferAreaOff + x.C.BufferAreaSize <= c.RAMSize, true) << c.sName;
      for (int b = 0; b < 2; ++b) {
        EXPECT_EQ(E->aCtrlOff[b], c.aCtrl[b]) << c.sName << " " << b;
        // With one buffer in double-buffer mode the second data offset is the end of the first, 56
        // + 308 = 364. In single-buffer mode there are no control blocks, so the data starts at 0.
        EXPECT_EQ(E->aDataOff[b], c.aData[b]) << c.sName << " " << b;
        EXPECT_EQ(E->aDataSize[b], c.BufSize) << c.sName << " " << b;
      }
    }
  }
  Ctx x(100, true);
  x.C.pAlgoInfo = nullptr;
  // The missing algorithm must be noticed before anything is read through it, and null outputs
  // must not disturb the error return.
  EXPECT_EQ(RAMCODE_CalcLayout(&x.C, 0x1000, nullptr, nullptr, nullptr, nullptr, 0), RAMCODE_ERR_GENERAL);
}

// The stack top is the image size plus 15 plus the stack, rounded down to a multiple of 16. With
// 300 bytes of extra RAM in double-buffer mode the stack is 364, and 100 + 15 + 364 = 479 becomes
// 464.
TEST_F(RamCodeLayout, StackRules) {
  struct {
    const char* sName;
    bool        Double;
    uint32_t    ExtraRAM;
    uint32_t    CoreId;
    uint32_t    Stack;
    uint32_t    StackTop;
  } aCase[] = {
      {"single: the extra RAM", false, 128, kCortexM, 128, 240},
      {"single, 8051: none", false, 128, k8051, 0, 112},
      {"double: at least 256", true, 128, kCortexM, 256, 368},
      {"double: extra RAM + 64", true, 300, kCortexM, 364, 464},
      {"double, 8051: as others", true, 128, k8051, 256, 368},
  };
  for (const auto& c : aCase) {
    Ctx x(100, c.Double, c.ExtraRAM, 2, c.CoreId);
    // All four outputs are optional; the results are read from the context instead.
    ASSERT_EQ(RAMCODE_CalcLayout(&x.C, 0x2000, nullptr, nullptr, nullptr, nullptr, 0), 0) << c.sName;
    EXPECT_EQ(x.C.StackSize, c.Stack) << c.sName;
    EXPECT_EQ(x.C.StackTopOff, c.StackTop) << c.sName;
    EXPECT_EQ(x.C.BufferAreaOff, c.StackTop + (c.Double ? 36 : 32)) << c.sName;
  }
  /* the double-buffer layout lays out the second image */
  Ctx x(100, true);
  Bytes Large(1000, 0);
  // Only the pointer is stored, so Large has to outlive the layout call. Its 1000 bytes give 1271
  // rounded down to 1264, where the first image of 100 bytes would give 368.
  x.Info.pImageLE2 = Large.data();
  x.Info.SizeImageLE2 = (uint32_t)Large.size();
  ASSERT_EQ(RAMCODE_CalcLayout(&x.C, 0x2000, nullptr, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(x.C.StackTopOff, (1000u + 15 + 256) & ~15u);
}

// Number 7 is the counter-check: it goes through the same steps but must get the whole rest of the
// RAM.
TEST_F(RamCodeLayout, Algorithms4And24KeepTheTop32Bytes) {
  for (int Number : {4, 24, 7}) {
    Sim.Device("SIM-CM4F")["banks"][0]["loaders"].push_back(
        {{"name", "Algo" + std::to_string(Number)},
         {"type", 1},
         {"algo", {{"page_shift", 2}, {"extra_ram", 128}, {"algo_id", {Number, 0}}}}});
  }
  Sim.Start();
  // The loaders were added after the fixture had started the library, hence the second start
  // before the database is opened.
  ASSERT_EQ(MCUDB_Init(), 0);
  int Dev = MCUDB_FindDevice("SIM-CM4F");
  ASSERT_GE(Dev, 0);
  for (int Number : {4, 24, 7}) {
    Reports Rep;
    MCUDB_LOADER_INFO Loader;
    std::string sName = "Algo" + std::to_string(Number);
    ASSERT_EQ(MCUDB_GetAlgoInfo(Dev, 0, sName.c_str(), &Loader, nullptr, Reports::Fn, &Rep), 0) << Rep.Joined();
    RAMCODE_CONTEXT C;
    RAMCODE_Init(&C);
    C.pAlgoInfo = Loader.pAlgoInfo;
    C.CoreId = kCortexM;
    uint32_t Buf = 0;
    /* no image: stack top 128, buffer area at 160 */
    ASSERT_EQ(RAMCODE_CalcLayout(&C, 0x1000, nullptr, nullptr, &Buf, nullptr, 0), 0);
    // 4096 - 160 = 3936 bytes for number 7, and 3904 for numbers 4 and 24.
    EXPECT_EQ(Buf, Number == 7 ? 0x1000u - 160 : 0x1000u - 160 - 32) << Number;
  }
  MCUDB_Exit();
}

/*********************************************************************
 * Loader engine
 */
struct LdrCtx {
  Bytes Img;
  ALGO_INFO Info;
  RAMCODE_LDR_CONTEXT L;
  // Without KflProgram the layout settles for one page, so this flag decides whether the hint and
  // the block size are tried at all. As in Ctx, the context points into its own object and must
  // not be copied.
  LdrCtx(uint32_t ImageSize, uint32_t PageShift, bool KflProgram, bool Double = false) : Img(ImageSize, 0) {
    Info = AlgoFor(Img, 0, PageShift);
    RAMCODE_LdrReset(&L);
    L.pAlgoInfo = &Info;
    L.CoreId = kCortexM;
    L.DoubleBuffer = Double ? 1 : 0;
    if (KflProgram) {
      L.aEntryOff[FLASH_GetLoaderEntryIndex(FLASH_LDR_ORDER_ENGINE, FLASH_LDR_KFL_PROGRAM)] = 0x41;
    }
  }
};

// The hint selects a step and is not used as the size itself. The pairs 0x400 / 0x401 and 0x10000
// / 0x10001 pin both sides of a step. A block size overrides the hint but never goes below one
// page of 256 bytes.
TEST_F(RamCodeLayout, LoaderBufferByHintAndBlock) {
  struct {
    const char* sName;
    bool        Kfl;
    bool        Double;
    uint32_t    Hint;
    uint32_t    Block;
    uint32_t    Buffer;
  } aCase[] = {
      {"no KOVREN_FL_Program: one page", false, false, 0x100000, 0, 0x100},
      {"no KOVREN_FL_Program, double", false, true, 0x100000, 0, 0x100},
      {"hint 0", true, false, 0, 0, 0x100000},
      {"hint 0x400", true, false, 0x400, 0, 0x400},
      {"hint 0x401", true, false, 0x401, 0, 0x800},
      {"hint 0x1000", true, false, 0x1000, 0, 0x800},
      {"hint 0x4000", true, false, 0x4000, 0, 0x1000},
      {"hint 0x10000", true, false, 0x10000, 0, 0x2000},
      {"hint 0x10001", true, false, 0x10001, 0, 0x10000},
      {"block", true, false, 0x10000, 0x300, 0x300},
      {"block below a page", true, false, 0, 0x80, 0x100},
      {"double: halved", true, true, 0x4000, 0, 0x800},
      {"double: one page stays", true, true, 0, 0x100, 0x100},
  };
  for (const auto& c : aCase) {
    // The RAM of 16 MB is large enough that no row is cut, so the size seen is the one chosen by
    // hint, block and mode.
    LdrCtx x(576, 8, c.Kfl, c.Double);
    uint32_t Off = 0, Size = 0;
    int Used = RAMCODE_LdrCalcLayout(&x.L, 0x1000000, c.Hint, &Off, &Size, c.Block);
    ASSERT_GT(Used, 0) << c.sName;
    EXPECT_EQ(Size, c.Buffer) << c.sName;
    EXPECT_EQ(x.L.BufSize, c.Buffer) << c.sName;
    EXPECT_EQ(x.L.StackTopOff, 576u + 512) << c.sName;
    EXPECT_EQ(Off, x.L.StackTopOff + 8) << c.sName;
    // The control blocks sit behind room for two buffers even in single-buffer mode, where that
    // place is not counted in the return value.
    EXPECT_EQ(x.L.Ctrl0Off, x.L.StackTopOff + 8 + 2 * c.Buffer) << c.sName;
    EXPECT_EQ(x.L.Status0Off, x.L.Ctrl0Off + 40) << c.sName;
    // The return value is the RAM used. Double-buffer mode adds two control blocks of 56 bytes to
    // the 8-byte header, so hint 0x4000 uses 2 * 2048 + 576 + 512 + 120 = 5304 bytes.
    EXPECT_EQ(Used, (int)((c.Double ? 2 : 1) * c.Buffer + 576 + 512 + (c.Double ? 120 : 8))) << c.sName;
  }
}

TEST_F(RamCodeLayout, LoaderStackShrinksWhenRAMIsShort) {
  /* image 576 (stack top 1088 with 512 bytes of stack), one page of 256, header 8 */
  struct {
    uint32_t RAMSize;
    int      Used;
    uint32_t StackTop;
    uint32_t Buffer;
  } aCase[] = {
      {1352, 1352, 1088, 256},  /* fits with 512 */
      {1351, 1096, 832, 256},   /* retried with 256 */
      {1096, 1096, 832, 256},
      {1095, RAMCODE_ERR_GENERAL, 0, 0},
  };
  // With 512 bytes of stack the need is 1088 + 8 + 256 = 1352. One byte less brings the retry with
  // 256, which needs 832 + 8 + 256 = 1096; below that there is no further step and the layout
  // fails.
  for (const auto& c : aCase) {
    LdrCtx x(576, 8, false);
    EXPECT_EQ(RAMCODE_LdrCalcLayout(&x.L, c.RAMSize, 0, nullptr, nullptr, 0), c.Used) << c.RAMSize;
    if (c.Used > 0) {
      EXPECT_EQ(x.L.StackTopOff, c.StackTop) << c.RAMSize;
      EXPECT_EQ(x.L.BufSize, c.Buffer) << c.RAMSize;
    }
  }
  /* a buffer that does not fit whole is cut to what is left, in pages */
  LdrCtx x(576, 8, true);
  // 0x1000 bytes are asked for and five pages remain. The buffer gives way here and the stack
  // keeps its 512 bytes, because at least one page still fits.
  EXPECT_EQ(RAMCODE_LdrCalcLayout(&x.L, 1088 + 8 + 0x500, 0, nullptr, nullptr, 0x1000), 1088 + 8 + 0x500);
  EXPECT_EQ(x.L.BufSize, 0x500u);
  /* AArch64 images are padded to 16 bytes */
  LdrCtx y(100, 8, false);
  y.L.IsAArch64 = 1;
  ASSERT_GT(RAMCODE_LdrCalcLayout(&y.L, 0x4000, 0, nullptr, nullptr, 0), 0);
  // Rounding to 8 bytes would give 104 + 512, so an image of 100 bytes tells the two paddings
  // apart.
  EXPECT_EQ(y.L.StackTopOff, 112u + 512);
  y.L.pAlgoInfo = nullptr;
  EXPECT_EQ(RAMCODE_LdrCalcLayout(&y.L, 0x4000, 0, nullptr, nullptr, 0), RAMCODE_ERR_GENERAL);
}

/*********************************************************************
 * Identification word
 */
TEST_F(RamCodeLayout, IdentificationMarkerInTheFirst64Bytes) {
  // The marker must start within the first 64 bytes, while its id may lie behind them: at 60 the
  // id is read from 64. For the swapped marker the stored bytes 01 00 FE CA are read as
  // 0x0100FECA.
  struct {
    const char* sName;
    uint32_t    At;
    uint32_t    Marker;
    uint32_t    Id;
  } aCase[] = {
      {"at 0", 0, 0x11223344u, 0xCAFE0001u},
      {"at 60", 60, 0x11223344u, 0xCAFE0001u},
      {"at 64: not found", 64, 0x11223344u, 0},
      {"swapped: the word is big endian", 8, 0x44332211u, 0x0100FECAu},
      {"no marker", 200, 0x11223344u, 0},
  };
  for (const auto& c : aCase) {
    Bytes Img(256, 0);
    PutU32(Img, c.At, c.Marker);
    PutU32(Img, c.At + 4, 0xCAFE0001u);
    // Each row needs a fresh context, because the word found is kept in it. Info is built again
    // once the image is replaced, as the constructor made it for an empty one.
    Ctx x(0, false);
    x.Img = Img;
    x.Info = AlgoFor(x.Img);
    EXPECT_EQ(RAMCODE_GetIdWord(&x.C), c.Id) << c.sName;
    // The id in the image is changed after the first call; the same answer as before proves that
    // the image is not read again.
    x.Img[c.At + 4] ^= 0xFF;
    EXPECT_EQ(RAMCODE_GetIdWord(&x.C), c.Id) << c.sName << " (cached)";
  }
  Ctx x(0, false);
  EXPECT_EQ(RAMCODE_GetIdWord(&x.C), 0u);  /* no image */
  Ctx d(8, true);  /* double-buffer mode reads the second image */
  Bytes Second(16, 0);
  PutU32(Second, 0, 0x11223344u);
  PutU32(Second, 4, 0x77);
  // The first image is 8 zero bytes without a marker, so 0x77 can only come from the second.
  d.Info.pImageLE2 = Second.data();
  d.Info.SizeImageLE2 = 16;
  EXPECT_EQ(RAMCODE_GetIdWord(&d.C), 0x77u);
}

}  // namespace
