// Core names and which cores each target interface reaches.
#include "UTIL.h"

#include <gtest/gtest.h>

#include <string.h>

namespace {

// Checks two functions that interpret a 32-bit core id: one turns it into a name, the other tells
// whether a target interface reaches that core. Both are run over tables of ids, where the top
// byte selects the family and the next byte the model. The interface test then also sweeps a grid
// of ids and compares the number accepted, which exposes entries added or lost that the table does
// not list.
TEST(UTIL_Core, GetCoreName) {
  // In names with a revision, the low byte holds r in its upper and p in its lower digit, and F
  // leaves that part out: 0x11 gives "r1p1", 0x2F "r2", 0xF3 "p3" and 0xFF nothing.
  struct {
    uint32_t    Id;
    const char* sName;
  } aCase[] = {
    {0xFFFFFFFF, "Unspecified"}, {0x17000000, "Unspecified"}, {0x02000000, "Unspecified"},
    {0x00000000, "None"},        {0x03000011, "Cortex-M3 r1p1"}, {0x030000FF, "Cortex-M3"},
    {0x0300002F, "Cortex-M3 r2"}, {0x030000F3, "Cortex-M3 p3"}, {0x010000FF, "Cortex-M1"},
    {0x060100FF, "Cortex-M23"},  {0x060000FF, "Cortex-M0"},  {0x070001FF, "ARM7TDMI-S"},
    {0x07000000, "ARM7TDMI Rev.0"}, {0x070500FF, "ARM7"},    {0x080900FF, "Cortex-A9"},
    {0x080000FF, "Cortex-A8"},   {0x092601FF, "ARM926EJ-S"}, {0x097700FF, "ARM9"},
    {0x0A0000FF, "ARM10"},       {0x0B7607FF, "ARM1176JF-S"}, {0x0B3607FF, "ARM11JF-S"},
    {0x0B0000FF, "ARM11"},       {0x0C0100FF, "Cortex-R5"},  {0x0C0300FF, "Cortex-R7"},
    {0x0C0000FF, "Cortex-R4"},   {0x0D00FFFF, "RX"},         {0x0E0000FF, "Cortex-M4"},
    {0x0E020012, "Unknown Cortex-M4 like r1p2"}, {0x0E0700FF, "STAR-MC3"}, {0x0F000021, "Cortex-A5 r2p1"},
    {0x10FFFFFF, "PowerPC (Nexus 1)"}, {0x100001FF, "PowerPC (Nexus 2+)"}, {0x100000FF, "PowerPC (Nexus 1)"},
    {0x1101FFFF, "MIPS MicroAptiv"}, {0x1109FFFF, "MIPS"},   {0x1200FFFF, "8051"},
    {0x13FFFFFF, "RISC-V"},      {0x1408FFFF, "Cortex-A520"}, {0x1400FFFF, "Cortex-A53"},
    {0x1500FFFF, "BT5511"},      {0x16040008, "Fusion F1"},  {0x16040009, "Unknown type"},
    {0x04FFFFFF, "Simulator"},
  };
  for (const auto& c : aCase) {
    char ac[64];
    EXPECT_EQ((int)strlen(c.sName) + 1, UTIL_GetCoreName(c.Id, ac, sizeof(ac)));
    EXPECT_STREQ(c.sName, ac) << std::hex << c.Id;
  }
  char acSmall[6];
  // The result is the size the full name needs with its terminator, 14 + 1, even though only five
  // characters fit.
  EXPECT_EQ(15, UTIL_GetCoreName(0x03000011, acSmall, sizeof(acSmall)));
  EXPECT_STREQ("Corte", acSmall);
}

TEST(UTIL_Core, IsCoreSupportedByTIF) {
  struct {
    int      TIF;
    uint32_t Id;
    int      Supported;
  } aCase[] = {
    {UTIL_TIF_JTAG, 0xFFFFFFFF, 1}, {UTIL_TIF_JTAG, 0x0D35FFFF, 1}, {UTIL_TIF_JTAG, 0x16040008, 1},
    {UTIL_TIF_JTAG, 0x0D10FFFF, 0}, {UTIL_TIF_SWD, 0x0E0500FF, 1},  {UTIL_TIF_SWD, 0x07FFFFFF, 0},
    {UTIL_TIF_SWD, 0x16040005, 1},  {UTIL_TIF_CJTAG, 0x0E0500FF, 1}, {UTIL_TIF_CJTAG, 0x0D00FFFF, 0},
    {UTIL_TIF_FINE, 0x0D26FFFF, 1}, {UTIL_TIF_FINE, 0x030000FF, 0}, {UTIL_TIF_ICSP, 0x1102FFFF, 1},
    {UTIL_TIF_ICSP, 0x1200FFFF, 0}, {6, 0x1200FFFF, 1},             {10, 0x1500FFFF, 1},
    {10, 0xFFFFFFFF, 0},            {2, 0xFFFFFFFF, 0},             {99, 0xFFFFFFFF, 0},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(c.Supported, UTIL_IsCoreSupportedByTIF(c.TIF, c.Id)) << c.TIF << " " << std::hex << c.Id;
  }
  // Counting every id of the families involved finds the size of each row.
  struct {
    int      TIF;
    unsigned Count;
  } aRow[] = {{0, 109}, {1, 48}, {3, 41}, {4, 5}, {6, 3}, {7, 48}, {10, 1}, {2, 0}};
  for (const auto& r : aRow) {
    // The sweep ends at family 0x16 and never forms the all-ones id, so that one is counted here.
    unsigned n = UTIL_IsCoreSupportedByTIF(r.TIF, 0xFFFFFFFF);
    for (uint32_t Family = 0; Family <= 0x16; Family++) {
      for (uint32_t Model = 0; Model < 0x100; Model++) {
        // Only these 24 low halves are tried, giving 23 * 256 * 24 = 141312 ids per interface. A
        // supported id with another low half has to be added here to be counted.
        for (uint32_t Low : {0x00FFu, 0xFFFFu, 0x0010u, 0x0011u, 0x0020u, 0x0021u, 0x003Fu, 0x004Fu, 0x013Fu,
                             0x014Fu, 0x01FFu, 0x02FFu, 0x03FFu, 0x06FFu, 0x07FFu, 0x0000u, 0x0001u, 0x0002u,
                             0x0003u, 0x0004u, 0x0005u, 0x0006u, 0x0007u, 0x0008u}) {
          n += UTIL_IsCoreSupportedByTIF(r.TIF, (Family << 24) | (Model << 16) | Low);
        }
      }
    }
    // The sum is a count only because each accepted id adds exactly 1. Interface 10 shows it: its
    // single hit is the 0x1500FFFF from the table above.
    EXPECT_EQ(r.Count, n) << "interface " << r.TIF;
  }
}

}  // namespace
