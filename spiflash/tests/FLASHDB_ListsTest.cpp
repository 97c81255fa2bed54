/* The device lists of the database: two lists by type, in the order the
 * devices came, the EEPROM lookups by name and by index, and emptying. */
#include <gtest/gtest.h>

#include "FLASHDB_Internal.h"

namespace {

// Stores the name's pointer, not a copy, so the caller's text must live until the device has been
// added. Fields not set here are zero.
FLASHDB_DEVICE Device(const char* sName, uint32_t Type, uint32_t Id) {
  FLASHDB_DEVICE d = {};
  d.Id = Id;
  d.sVendor = "Vendor";
  d.sName = sName;
  d.FlashType = Type;
  return d;
}

// Types 1 and 2 share one list and type 3 has its own, each counting from 0. So FM25V02 is entry 1
// behind W25Q128, although it was the fourth device added.
TEST(FlashDbLists, DevicesGoToTheListOfTheirTypeInOrder) {
  char acName[] = "M95M02";
  FLASHDB_DEVICE d = Device(acName, 3, 0);
  ASSERT_EQ(FLASHDB__AddDevice(&d, 1), 0);
  acName[0] = 'X';  /* the list keeps a copy of its own */
  d = Device("M95512", 3, 0);
  ASSERT_EQ(FLASHDB__AddDevice(&d, 0), 0);
  d = Device("W25Q128", 1, 0x1840EF);
  ASSERT_EQ(FLASHDB__AddDevice(&d, 0), 0);
  d = Device("FM25V02", 2, 0x2225C2);
  ASSERT_EQ(FLASHDB__AddDevice(&d, 0), 0);
  EXPECT_EQ(FLASHDB__AddDevice(nullptr, 0), -1);

  EXPECT_STREQ(FLASHDB_GetEepromName(0), "M95M02");
  EXPECT_STREQ(FLASHDB_GetEepromName(1), "M95512");
  EXPECT_EQ(FLASHDB_GetEepromName(2), nullptr);
  EXPECT_EQ(FLASHDB_GetEepromName(-1), nullptr);
  EXPECT_EQ(FLASHDB_FindEepromByName("m95512"), 1);
  EXPECT_EQ(FLASHDB_FindEepromByName("W25Q128"), -1);  /* not an EEPROM */
  EXPECT_EQ(FLASHDB_FindEepromByName(""), -1);
  EXPECT_EQ(FLASHDB_FindEepromByName(nullptr), -1);
  // Only M95M02 was added as custom, so the EEPROM list counts 1 and the other list 0.
  EXPECT_EQ(FLASHDB__GetNumCustom(3), 1);
  EXPECT_EQ(FLASHDB__GetNumCustom(1), 0);

  FLASHDB_DEVICE Out;
  ASSERT_EQ(FLASHDB_GetDevice(1, &Out), 0);
  EXPECT_STREQ(Out.sName, "FM25V02");
  EXPECT_EQ(Out.Id, 0x2225C2u);
  EXPECT_EQ(Out.FlashType, 2u);
  EXPECT_EQ(FLASHDB_GetDevice(2, &Out), -1);
  EXPECT_EQ(FLASHDB_GetDevice(0, nullptr), -1);
  ASSERT_EQ(FLASHDB_GetEepromDevice(0, &Out), 0);
  EXPECT_STREQ(Out.sVendor, "Vendor");

  // Empties both lists and resets the custom count. There is no fixture here, so this also leaves
  // nothing behind for the next test.
  FLASHDB_Free();
  EXPECT_EQ(FLASHDB_GetEepromName(0), nullptr);
  EXPECT_EQ(FLASHDB_GetDevice(0, &Out), -1);
  EXPECT_EQ(FLASHDB__GetNumCustom(3), 0);
}

TEST(FlashDbLists, AListGrowsBeyondItsFirstBlock) {
  char acName[16];
  // The name buffer is reused in each round, so finding E33 and E69 afterwards shows that earlier
  // entries kept their own texts while the list grew.
  for (int i = 0; i < 70; ++i) {
    snprintf(acName, sizeof(acName), "E%d", i);
    FLASHDB_DEVICE d = Device(acName, 3, 0);
    ASSERT_EQ(FLASHDB__AddDevice(&d, 0), 0);
  }
  EXPECT_EQ(FLASHDB_FindEepromByName("E69"), 69);
  EXPECT_STREQ(FLASHDB_GetEepromName(33), "E33");
  FLASHDB_Free();
}

}  // namespace
