/* FLASH_LoaderEntries: the 18 entry points of a CMSIS or KFL loader, once:
 * their symbol names, their symbol-word kinds in a KFLC container and their
 * places in the three records that carry entry offsets (the parsed loader,
 * the create parameters, the loader RAM-code engine). Rows are in
 * FLASH_LDR_ENTRY order; every copy between the records goes by row. */
#include "FLASH.h"

namespace {

const uint8_t NO = 0xFF;

/* Entry, name, older name, KFLC kinds, {parsed loader, create parameters, engine}. */
const FLASH_LDR_ENTRY_DESC _aEntry[FLASH_NUM_LDR_ENTRIES] = {
    {FLASH_LDR_INIT,               "Init",                   nullptr,                    {0, NO},   {0, 0, 0}},
    {FLASH_LDR_UNINIT,             "UnInit",                 nullptr,                    {1, NO},   {1, 1, 1}},
    {FLASH_LDR_ERASE_SECTOR,       "EraseSector",            nullptr,                    {2, NO},   {2, 2, 2}},
    {FLASH_LDR_PROGRAM_PAGE,       "ProgramPage",            nullptr,                    {3, NO},   {3, 3, 3}},
    {FLASH_LDR_ERASE_CHIP,         "EraseChip",              nullptr,                    {4, NO},   {4, 4, 4}},
    {FLASH_LDR_BLANK_CHECK,        "BlankCheck",             nullptr,                    {5, NO},   {5, 5, 5}},
    {FLASH_LDR_VERIFY,             "Verify",                 nullptr,                    {6, NO},   {6, 6, 6}},
    {FLASH_LDR_KFL_ERASE,          "KOVREN_FL_Erase",        "KOVREN_OPEN_Erase",        {7, 13},   {7, 7, 9}},
    {FLASH_LDR_KFL_PROGRAM,        "KOVREN_FL_Program",      "KOVREN_OPEN_Program",      {8, 14},   {8, 8, 10}},
    {FLASH_LDR_KFL_CALC_CRC,       "KOVREN_FL_CalcCRC",      "KOVREN_OPEN_CalcCRC",      {10, 16},  {9, 11, 15}},
    {FLASH_LDR_KFL_READ,           "KOVREN_FL_Read",         "KOVREN_OPEN_Read",         {9, 15},   {10, 10, 14}},
    {FLASH_LDR_KFL_START,          "KOVREN_FL_Start",        "KOVREN_OPEN_Start",        {11, 17},  {11, 12, 16}},
    {FLASH_LDR_KFL_GET_FLASH_INFO, "KOVREN_FL_GetFlashInfo", "KOVREN_OPEN_GetFlashInfo", {12, 18},  {12, 13, 17}},
    {FLASH_LDR_KFL_ERASE_CHIP,     "KOVREN_FL_EraseChip",    nullptr,                    {23, NO},  {13, 9, 11}},
    {FLASH_LDR_KFL_CHECK_BLANK,    "KOVREN_FL_CheckBlank",   nullptr,                    {20, NO},  {14, 15, 12}},
    {FLASH_LDR_KFL_VERIFY,         "KOVREN_FL_Verify",       nullptr,                    {19, NO},  {15, 14, 13}},
    {FLASH_LDR_KFL_PREPARE,        "KOVREN_FL_Prepare",      nullptr,                    {21, NO},  {16, 16, 7}},
    {FLASH_LDR_KFL_RESTORE,        "KOVREN_FL_Restore",      nullptr,                    {22, NO},  {17, 17, 8}},
};

}  // namespace

const FLASH_LDR_ENTRY_DESC* FLASH_GetLoaderEntryDesc(uint32_t Entry) {
  return Entry < FLASH_NUM_LDR_ENTRIES ? &_aEntry[Entry] : nullptr;
}

int FLASH_GetLoaderEntryIndex(uint32_t Order, uint32_t Entry) {
  if (Order >= FLASH_LDR_NUM_ORDERS || Entry >= FLASH_NUM_LDR_ENTRIES) {
    return -1;
  }
  return _aEntry[Entry].aIndex[Order];
}

void FLASH_MapLoaderEntries(int32_t* paDest, uint32_t DestOrder, const int32_t* paSrc, uint32_t SrcOrder) {
  if (paDest == nullptr || paSrc == nullptr || DestOrder >= FLASH_LDR_NUM_ORDERS || SrcOrder >= FLASH_LDR_NUM_ORDERS) {
    return;
  }
  for (const FLASH_LDR_ENTRY_DESC& e : _aEntry) {
    paDest[e.aIndex[DestOrder]] = paSrc[e.aIndex[SrcOrder]];
  }
}
