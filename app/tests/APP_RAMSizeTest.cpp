/* The work-RAM size rounded for a device: one table of sizes, never above
 * the device's RAM, never enlarged below 1 KB, the device's own default
 * kept. */
#include "APP_TestSupport.h"

namespace {

struct RAMSize : public AppTest {};

TEST_F(RAMSize, RoundsDownWithinTheDevicesRAM) {
  Sim().Device("Cortex-M0")["ram"] = {0, 0};  /* a device whose RAM the library does not know */
  StartSim();
  const int CM4F = MCUDB_FindDevice("SIM-CM4F");     /* 64 KB of RAM */
  const int CM3 = MCUDB_FindDevice("Cortex-M3");     /* 20 KB */
  const int CM0 = MCUDB_FindDevice("Cortex-M0");     /* RAM not known */
  struct Case {
    int      Device;
    uint32_t Size, Rounded;
  } const aCase[] = {
      {CM4F, 5000, 4096},       {CM4F, 0x1FFF, 0x1800},   {CM4F, 0x100, 0x100},      {CM4F, 2048, 2048},
      {CM4F, 1024, 1024},       {CM4F, 0x3000, 0x3000},   {CM4F, 0x10000, 0x10000},  {CM4F, 0x20000, 0x10000},
      {CM4F, 0x200000, 0x10000}, {CM3, 0x5000, 0x5000},    {CM3, 0x8000, 0x5000},     {CM3, 0x4800, 0x4000},
      {CM0, 0x200000, 0x100000}, {CM0, 0x100000, 0x100000}, {CM0, 0x30000, 0x30000},  {CM0, 0x2FFFF, 0x20000},
      {-1, 5000, 4096},         {CM0, 0, 0}};
  for (const Case& c : aCase) {
    EXPECT_EQ(APP_RoundRAMSize(c.Size, c.Device), c.Rounded) << "device " << c.Device << " size 0x" << std::hex
                                                            << c.Size;
  }
}

}  // namespace
