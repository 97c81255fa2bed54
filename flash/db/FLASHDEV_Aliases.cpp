/* FLASHDEV_Aliases: old chip names and their current names (101 rows),
 * matched ignoring case; a name found here is looked up by its current
 * name. */
#include "FLASHDEV_Internal.h"

namespace {

// Translates the chip names that older projects may store into those the list is searched for,
// through one constant table of old and current name pairs read by the three functions below.
// Nothing here depends on the chip list, so no set-up has to come first and the exit teardown
// changes nothing. No current name in the table is also an old name, so one lookup gives the final
// name; a new row should keep it so. Several old names may share a target: "XMC1100-T016F0016
// internal" and "XMC1100-T038F0016 internal" both give "XMC1100-0016 internal". Names ending in
// "(allow security)" have rows of their own and keep that ending.
const FLASHDEV_ALIAS _aAlias[] = {
    /* LPC11xx and LPC12xx parts by their full names (10) */
    {"LPC1111 internal", "LPC1111/103 internal"},
    {"LPC1112 internal", "LPC1112/103 internal"},
    {"LPC1113 internal", "LPC1113/203 internal"},
    {"LPC1114 internal", "LPC1114/203 internal"},
    {"LPC11C12 internal", "LPC11C12/301 internal"},
    {"LPC11C14 internal", "LPC11C14/301 internal"},
    {"LPC11C22 internal", "LPC11C22/301 internal"},
    {"LPC11C24 internal", "LPC11C24/301 internal"},
    {"LPC11U24 internal", "LPC11U24/301 internal"},
    {"LPC1200 internal", "LPC1227/301 internal"},
    /* nRF51 parts by their full names (3) */
    {"nRF51422 internal", "nRF51422_xxAA internal"},
    {"nRF51822 internal", "nRF51822_xxAA internal"},
    {"nRF51922_xxAA internal", "nRF51822_xxAA internal"},
    /* Kinetis K parts by flash size and speed (42) */
    {"MK10x128xxxxxx internal", "MK10DX128xxx10 internal"},
    {"MK10x128xxxxxx internal (allow security)", "MK10DX128xxx10 internal (allow security)"},
    {"MK20x128xxxxxx internal", "MK20DX128xxx10 internal"},
    {"MK20x128xxxxxx internal (allow security)", "MK20DX128xxx10 internal (allow security)"},
    {"MK30x128xxxxxx internal", "MK30DX128xxx10 internal"},
    {"MK30x128xxxxxx internal (allow security)", "MK30DX128xxx10 internal (allow security)"},
    {"MK40x128xxxxxx internal", "MK40DX128xxx10 internal"},
    {"MK40x128xxxxxx internal (allow security)", "MK40DX128xxx10 internal (allow security)"},
    {"MK10x256xxxxxx internal", "MK10DX256xxx10 internal"},
    {"MK10x256xxxxxx internal (allow security)", "MK10DX256xxx10 internal (allow security)"},
    {"MK20x256xxxxxx internal", "MK20DX256xxx10 internal"},
    {"MK20x256xxxxxx internal (allow security)", "MK20DX256xxx10 internal (allow security)"},
    {"MK30x256xxxxxx internal", "MK30DX256xxx10 internal"},
    {"MK30x256xxxxxx internal (allow security)", "MK30DX256xxx10 internal (allow security)"},
    {"MK40x256xxxxxx internal", "MK40DX256xxx10 internal"},
    {"MK40x256xxxxxx internal (allow security)", "MK40DX256xxx10 internal (allow security)"},
    {"MK50x256xxxxxx internal", "MK50DX256xxx10 internal"},
    {"MK50x256xxxxxx internal (allow security)", "MK50DX256xxx10 internal (allow security)"},
    {"MK51x256xxxxxx internal", "MK51DX256xxx10 internal"},
    {"MK51x256xxxxxx internal (allow security)", "MK51DX256xxx10 internal (allow security)"},
    {"MK53x256xxxxxx internal", "MK53DX256xxx10 internal"},
    {"MK53x256xxxxxx internal (allow security)", "MK53DX256xxx10 internal (allow security)"},
    {"MK60x256xxxxxx internal", "MK60DX256xxx10 internal"},
    {"MK60x256xxxxxx internal (allow security)", "MK60DX256xxx10 internal (allow security)"},
    {"MK10x512xxxxxx internal", "MK10DN512xxx10 internal"},
    {"MK10x512xxxxxx internal (allow security)", "MK10DN512xxx10 internal (allow security)"},
    {"MK20x512xxxxxx internal", "MK20DN512xxx10 internal"},
    {"MK20x512xxxxxx internal (allow security)", "MK20DN512xxx10 internal (allow security)"},
    {"MK30x512xxxxxx internal", "MK30DN512xxx10 internal"},
    {"MK30x512xxxxxx internal (allow security)", "MK30DN512xxx10 internal (allow security)"},
    {"MK40x512xxxxxx internal", "MK40DN512xxx10 internal"},
    {"MK40x512xxxxxx internal (allow security)", "MK40DN512xxx10 internal (allow security)"},
    {"MK50x512xxxxxx internal", "MK50DN512xxx10 internal"},
    {"MK50x512xxxxxx internal (allow security)", "MK50DN512xxx10 internal (allow security)"},
    {"MK51x512xxxxxx internal", "MK51DN512xxx10 internal"},
    {"MK51x512xxxxxx internal (allow security)", "MK51DN512xxx10 internal (allow security)"},
    {"MK52x512xxxxxx internal", "MK52DN512xxx10 internal"},
    {"MK52x512xxxxxx internal (allow security)", "MK52DN512xxx10 internal (allow security)"},
    {"MK53x512xxxxxx internal", "MK53DN512xxx10 internal"},
    {"MK53x512xxxxxx internal (allow security)", "MK53DN512xxx10 internal (allow security)"},
    {"MK60x512xxxxxx internal", "MK60DN512xxx10 internal"},
    {"MK60x512xxxxxx internal (allow security)", "MK60DN512xxx10 internal (allow security)"},
    /* Kinetis EA (2) */
    {"Freescale SKEAZN64xxx4 internal", "Freescale SKEAZN64xxx2 internal"},
    {"Freescale SKEAZN64xxx4 internal (allow security)", "Freescale SKEAZN64xxx2 internal (allow security)"},
    /* XMC parts without their package code (44) */
    {"XMC4500 internal", "XMC4500-1024 internal"},
    {"XMC4400 internal", "XMC4400-512 internal"},
    {"XMC1100-T016F0016 internal", "XMC1100-0016 internal"},
    {"XMC1100-T016F0032 internal", "XMC1100-0032 internal"},
    {"XMC1100-T016F0064 internal", "XMC1100-0064 internal"},
    {"XMC1100-T038F0016 internal", "XMC1100-0016 internal"},
    {"XMC1100-T038F0032 internal", "XMC1100-0032 internal"},
    {"XMC1100-T038F0064 internal", "XMC1100-0064 internal"},
    {"XMC1201-T028F0016 internal", "XMC1201-0016 internal"},
    {"XMC1201-T028F0032 internal", "XMC1201-0032 internal"},
    {"XMC1201-T028F0064 internal", "XMC1201-0064 internal"},
    {"XMC1201-T028F0128 internal", "XMC1201-0128 internal"},
    {"XMC1201-T028F0200 internal", "XMC1201-0200 internal"},
    {"XMC1201-T038F0016 internal", "XMC1201-0016 internal"},
    {"XMC1201-T038F0032 internal", "XMC1201-0032 internal"},
    {"XMC1201-T038F0064 internal", "XMC1201-0064 internal"},
    {"XMC1201-T038F0128 internal", "XMC1201-0128 internal"},
    {"XMC1201-T038F0200 internal", "XMC1201-0200 internal"},
    {"XMC1202-T016X0016 internal", "XMC1202-0016 internal"},
    {"XMC1202-T016X0032 internal", "XMC1202-0032 internal"},
    {"XMC1202-T016X0064 internal", "XMC1202-0064 internal"},
    {"XMC1202-T028X0016 internal", "XMC1202-0016 internal"},
    {"XMC1202-T028X0032 internal", "XMC1202-0032 internal"},
    {"XMC1202-T028X0064 internal", "XMC1202-0064 internal"},
    {"XMC1202-T038X0016 internal", "XMC1202-0016 internal"},
    {"XMC1202-T038X0032 internal", "XMC1202-0032 internal"},
    {"XMC1202-T038X0064 internal", "XMC1202-0064 internal"},
    {"XMC1200-T038F0200 internal", "XMC1200-0200 internal"},
    {"XMC1203-T016X0016 internal", "XMC1203-0016 internal"},
    {"XMC1203-T016X0032 internal", "XMC1203-0032 internal"},
    {"XMC1203-T016X0064 internal", "XMC1203-0064 internal"},
    {"XMC1203-T016X0128 internal", "XMC1203-0128 internal"},
    {"XMC1203-T016X0200 internal", "XMC1203-0200 internal"},
    {"XMC1301-T016F0008 internal", "XMC1301-0008 internal"},
    {"XMC1301-T016F0016 internal", "XMC1301-0016 internal"},
    {"XMC1301-T016F0032 internal", "XMC1301-0032 internal"},
    {"XMC1301-T038F0008 internal", "XMC1301-0008 internal"},
    {"XMC1301-T038F0016 internal", "XMC1301-0016 internal"},
    {"XMC1301-T038F0032 internal", "XMC1301-0032 internal"},
    {"XMC1302-T038X0016 internal", "XMC1302-0016 internal"},
    {"XMC1302-T038X0032 internal", "XMC1302-0032 internal"},
    {"XMC1302-T038X0064 internal", "XMC1302-0064 internal"},
    {"XMC1302-T038X0128 internal", "XMC1302-0128 internal"},
    {"XMC1302-T038X0200 internal", "XMC1302-0200 internal"},
};

}  // namespace

// The count comes from the array's own size, so an added or removed row reaches the bound in
// FLASHDEV_GetAlias and the search in FLASHDEV_GetCurrentName without a second number to maintain.
// This works only where the array itself is visible; on a pointer to the rows the same division
// would give a wrong count. With 101 rows the valid indices are 0 to 100.
uint32_t FLASHDEV_GetNumAliases(void) { return (uint32_t)(sizeof(_aAlias) / sizeof(_aAlias[0])); }

// Lets a caller walk the table from 0 until null comes back. The index is unsigned, so one
// comparison covers both ends: 100 gives the last row, 101 gives null, and a -1 passed in becomes
// 0xFFFFFFFF and gives null too. The result points into the constant table itself, so it stays
// valid for the whole run, even after FLASHDEV_Reset, and must not be freed.
const FLASHDEV_ALIAS* FLASHDEV_GetAlias(uint32_t Index) {
  return Index < FLASHDEV_GetNumAliases() ? &_aAlias[Index] : nullptr;
}

// FLASHDEV_FindDevice calls this once, before its loop, after it has turned away a null name, and
// compares the result directly with each chip name; a name without a row therefore has to come
// back in a form that can still be compared. For example, "LPC1114 internal" becomes "LPC1114/203
// internal", and the list is then searched for that text. Only the wanted name is translated, not
// the names read from the file: a chip listed there under an old name would not be found by it,
// because the search already looks for the current one. A successful translation does not mean the
// chip is in the list.
const char* FLASHDEV_GetCurrentName(const char* sName) {
  return FLASH_MapName(_aAlias, FLASHDEV_GetNumAliases(), sName);
}
