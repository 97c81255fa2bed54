/* The two rename tables: the device renames of the MCU database and the
 * chip aliases of the flash-device list hold all their rows, spot rows of
 * every group map as given, matching ignores case, and names outside the
 * tables stay as they are. */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FLASHDEV_Internal.h"
#include "MCUDB_Internal.h"

namespace {

// Checks both rename tables the same way: the row count, old names that occur once, and a sample
// of rows looked up by old name. The tables are reached by index for the first two checks and
// through the GetCurrentName functions for the rest. Adding or removing a row means changing the
// expected count here too.
struct Row {
  const char* sOld;
  const char* sNew;
};

TEST(FlashNameTables, DeviceRenames) {
  EXPECT_EQ(MCUDB_GetNumRenames(), 416u);
  std::set<std::string> Old;
  for (uint32_t i = 0; i < MCUDB_GetNumRenames(); ++i) {
    // The insert reports false for a name already in the set, so a repeated old name fails here
    // and is printed.
    EXPECT_TRUE(Old.insert(MCUDB_GetRename(i)->sOld).second) << MCUDB_GetRename(i)->sOld;
  }
  // Valid indexes run from 0 to 415; the count itself is the first one beyond the table.
  EXPECT_EQ(MCUDB_GetRename(416), nullptr);
  const Row aRow[] = {
      {"Atmel AT91SAM3A2C", "Atmel ATSAM3A2C"},
      {"Atmel AT91SAM4SP32A", "Atmel ATSAM4SP32A"},
      {"NXP (Philips) LPC2101", "NXP LPC2101"},
      {"NXP (Philips) SJA2510", "NXP SJA2510"},
      {"Renesas R5F56104 (allow DataFlash)", "Renesas R5F56104"},
      {"Renesas R5F563T6 (allow DataFlash)", "Renesas R5F563T6"},
      {"Infineon XMC1100-T016F0016", "Infineon XMC1100-0016"},
      {"Infineon XMC1302-T038X0200", "Infineon XMC1302-0200"},
      {"Freescale MK10DN512ZVLK10", "Freescale MK10DN512xxx10"},
      {"Freescale MK40X128VLQ100 (allow security)", "Freescale MK40DX128xxx10 (allow security)"},
      {"Freescale MK60N256VMD100", "Freescale MK60DN256xxx10"},
      {"Ember EM351 (allow CIB)", "Silicon Labs EM351 (allow CIB)"},
      {"NXP LPC11A13/301", "NXP LPC11A13/201"},
      {"Renesas R7S910018", "Atmel R7S910015_R4F"},
      {"ZMDI ZSSC1956", "IDT ZSSC1956"},
  };
  for (const Row& r : aRow) {
    EXPECT_STREQ(MCUDB_GetCurrentName(r.sOld), r.sNew) << r.sOld;
  }
  EXPECT_STREQ(MCUDB_GetCurrentName("atmel at91sam3a2c"), "Atmel ATSAM3A2C");
  const char* sOwn = "SIM-CM4F";
  // Compares pointers, not text: an unmatched name must come back as the caller's own pointer, not
  // as a copy.
  EXPECT_EQ(MCUDB_GetCurrentName(sOwn), sOwn);
  EXPECT_EQ(MCUDB_GetCurrentName(nullptr), nullptr);
}

TEST(FlashNameTables, ChipAliases) {
  EXPECT_EQ(FLASHDEV_GetNumAliases(), 101u);
  std::set<std::string> Old;
  for (uint32_t i = 0; i < FLASHDEV_GetNumAliases(); ++i) {
    EXPECT_TRUE(Old.insert(FLASHDEV_GetAlias(i)->sOld).second) << FLASHDEV_GetAlias(i)->sOld;
  }
  // The "(allow security)" variants are separate rows with their own targets, so the suffix has to
  // survive the mapping.
  const Row aRow[] = {
      {"LPC1111 internal", "LPC1111/103 internal"},
      {"LPC1200 internal", "LPC1227/301 internal"},
      {"nRF51922_xxAA internal", "nRF51822_xxAA internal"},
      {"MK10x128xxxxxx internal", "MK10DX128xxx10 internal"},
      {"MK60x256xxxxxx internal (allow security)", "MK60DX256xxx10 internal (allow security)"},
      {"MK52x512xxxxxx internal", "MK52DN512xxx10 internal"},
      {"Freescale SKEAZN64xxx4 internal (allow security)", "Freescale SKEAZN64xxx2 internal (allow security)"},
      {"XMC4500 internal", "XMC4500-1024 internal"},
      {"XMC1202-T028X0064 internal", "XMC1202-0064 internal"},
      {"XMC1200-T038F0200 internal", "XMC1200-0200 internal"},
      {"XMC1301-T038F0008 internal", "XMC1301-0008 internal"},
  };
  for (const Row& r : aRow) {
    EXPECT_STREQ(FLASHDEV_GetCurrentName(r.sOld), r.sNew) << r.sOld;
  }
  EXPECT_STREQ(FLASHDEV_GetCurrentName("lpc1111 INTERNAL"), "LPC1111/103 internal");
  // The MK52 sample above has a 512 row; a 128 name of the same pattern must not be caught by it,
  // because whole names are compared.
  EXPECT_STREQ(FLASHDEV_GetCurrentName("MK52x128xxxxxx internal"), "MK52x128xxxxxx internal");  /* no such family size */
}

}  // namespace
