/*
 * The database's built-in tables: the seven command sets, the quad-mode
 * configuration with its quad-enable steps, the extended ID checks, and
 * the names the device files select them and the status-register formats
 * and 4-byte modes by (ASCII case ignored, first equal row).
 */
#include "FLASHDB_Internal.h"

#include <cstring>

#include "UTIL.h"

namespace {

/* One row of a name table: the text and its value. */
template <typename T>
struct FLASHDB_NAME_MAP {
  const char* sName;
  T           Value;
};

// Length and caseless text must both agree. *pValue is written only on a hit, so the caller must
// look at the result before using it.
template <typename T, size_t N>
int FLASHDB_LookupName(const FLASHDB_NAME_MAP<T> (&aMap)[N], const char* sName, T* pValue) {
  if (sName == nullptr) {
    return -1;
  }
  for (const FLASHDB_NAME_MAP<T>& Row : aMap) {
    if (std::strlen(Row.sName) == std::strlen(sName) && UTIL_CompareNoCase(Row.sName, sName) == 0) {
      *pValue = Row.Value;
      return 0;
    }
  }
  return -1;
}

//                                 WREN  WRDI  RDID  RDSR  WRSR  READ  PP    SE    BE    EN4B  EX4B  Addr  4BM   Rdy   Bit   IPP   IER
const FLASHDB_SPI_API _EEPROM_2B = {0x06, 0x04, 0x00, 0x05, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
// Differs from _EEPROM_2B in the address width alone.
const FLASHDB_SPI_API _EEPROM_3B = {0x06, 0x04, 0x00, 0x05, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
// The two-byte EEPROM set with an ID command (0x9F) added.
const FLASHDB_SPI_API _FRAM      = {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
const FLASHDB_SPI_API _NORMAL    = {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0xD8, 0xC7, 0xB7, 0xE9, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
// NORMAL except for how the status is read: command 0x70, with 1 and 7 in the Rdy and Bit columns.
const FLASHDB_SPI_API _MICRON    = {0x06, 0x04, 0x9F, 0x70, 0x01, 0x03, 0x02, 0xD8, 0xC7, 0xB7, 0xE9, 0x03, 0x00, 0x01, 0x07, 0x00, 0x00};
// NORMAL with sector erase 0x20 in place of 0xD8. The SectSize of a device file has to suit the
// erase command of the set it names.
const FLASHDB_SPI_API _MICROCHIP = {0x06, 0x04, 0x9F, 0x05, 0x01, 0x03, 0x02, 0x20, 0xC7, 0xB7, 0xE9, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
// Reads its status with 0xD7 and, unlike the other sets, has 0x00 for write enable and write
// disable as well.
const FLASHDB_SPI_API _ADESTO_PE = {0x00, 0x00, 0x9F, 0xD7, 0x00, 0x03, 0x02, 0x50, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x07, 0x00, 0x00};

// The rows point to constants that last as long as the program, so devices can keep these pointers
// without owning or freeing them.
const FLASHDB_NAME_MAP<const FLASHDB_SPI_API*> _aSpiApi[] = {
    {"EEPROM_2BADDR", &_EEPROM_2B}, {"EEPROM_3BADDR", &_EEPROM_3B}, {"FRAM", &_FRAM},
    {"NORMAL", &_NORMAL},           {"MICRON", &_MICRON},           {"MICROCHIP", &_MICROCHIP},
    {"ADESTO_PE", &_ADESTO_PE},
};

// Data is an int with -1 for "no data byte", because 0 is itself a possible byte.
SPI_STEP _Step(uint32_t Action, uint32_t Value0, uint32_t Value1, const char* sComment, int Data = -1) {
  SPI_STEP s = {};
  // Copies at most one character less than the buffer holds; the zeroed last byte then ends the
  // text, and a longer comment is cut.
  std::strncpy(s.acComment, sComment, sizeof(s.acComment) - 1);
  s.Value0 = Value0;
  s.Value1 = Value1;
  s.Action = Action;
  if (Data >= 0) {
    s.abData[0] = (uint8_t)Data;
  }
  return s;
}

/* Status register 2's QE bit set in its volatile copy: read it, OR in bit 1, write it back. */
const SPI_STEP _aGd25q128eSteps[] = {
    _Step(SPI_STEP_COMMENT, 0, 0, "-- Read Stat2 --"),
    _Step(SPI_STEP_ACTIVATE_CS, 0, 0, ""),
    _Step(SPI_STEP_WRITE_DATA, 1, 0, "Cmd", 0x35),
    _Step(SPI_STEP_VAR_READ_DATA, 0, 1, "TmpBuf[0] = Stat2"),
    _Step(SPI_STEP_DEACTIVATE_CS, 0, 0, ""),
    _Step(SPI_STEP_COMMENT, 0, 0, "-- Set QE bit in read value --"),
    _Step(SPI_STEP_VAR_OR, 0, 2, "TmpBuf[0] |= (1 << 1) Set QE bit, enabling usage of quad command"),
    _Step(SPI_STEP_COMMENT, 0, 0, "-- Make sure we write to volatile Stat bits --"),
    _Step(SPI_STEP_ACTIVATE_CS, 0, 0, ""),
    _Step(SPI_STEP_WRITE_DATA, 1, 0, "Cmd", 0x50),
    _Step(SPI_STEP_DEACTIVATE_CS, 0, 0, ""),
    _Step(SPI_STEP_COMMENT, 0, 0, "-- Write Stat2 --"),
    _Step(SPI_STEP_ACTIVATE_CS, 0, 0, ""),
    _Step(SPI_STEP_WRITE_DATA, 1, 0, "Cmd", 0x31),
    _Step(SPI_STEP_VAR_WRITE_DATA, 0, 1, "Stat2 = TmpBuf[0]"),
    _Step(SPI_STEP_DEACTIVATE_CS, 0, 0, ""),
};

const FLASHDB_QUAD_CMDS _Gd25q128eCmds = {0x6B, 0x32, 8};
// The step count comes from the array, so steps can be added without touching this line. Run in
// order, a Stat2 of 0x04 is read with 0x35, becomes 0x06 by the OR with 2, and is written with
// 0x31. Command 0x50 goes out before that in a chip-select frame of its own.
const FLASHDB_QSPI_INFO _Gd25q128e = {&_Gd25q128eCmds, _aGd25q128eSteps,
                                      sizeof(_aGd25q128eSteps) / sizeof(_aGd25q128eSteps[0]), 1, 1, 1, 1};

const FLASHDB_NAME_MAP<const FLASHDB_QSPI_INFO*> _aQspiInfo[] = {{"GD25Q128E", &_Gd25q128e}};

// The fourth ID byte is masked out and may have any value. The two chips below share the first
// five expected bytes and are told apart by the sixth, 0x80 or 0x81.
const uint8_t         _abIdMask[6] = {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF};
const uint8_t         _abS25fl512s[6] = {0x01, 0x02, 0x20, 0x00, 0x00, 0x80};
const uint8_t         _abS25fs512s[6] = {0x01, 0x02, 0x20, 0x00, 0x00, 0x81};
// The count must not exceed the length of either array, since _Matches indexes both with it. The
// two pointers have the same type, so swapping them would compile unnoticed.
const FLASHDB_ID_INFO _S25fl512s = {_abS25fl512s, _abIdMask, 6};
const FLASHDB_ID_INFO _S25fs512s = {_abS25fs512s, _abIdMask, 6};

const FLASHDB_NAME_MAP<const FLASHDB_ID_INFO*> _aIdInfo[] = {{"S25FL512S", &_S25fl512s}, {"S25FS512S", &_S25fs512s}};

// The values must stay within 0 to 255: a negative one would look unset to the loader, and
// FLASHDB_SelectDevice narrows the number to one byte.
const FLASHDB_NAME_MAP<int> _aStatRegFormat[] = {
    {"MICRON", 0},       {"MICRON_2", 1},       {"SPANSION", 2},       {"WINBOND_3BP", 3},
    {"WINBOND_4BP", 4},  {"ADESTO_1BP", 5},     {"GIGADEV_5BP", 6},    {"MICRON_3BP", 7},
    {"ADESTO_2BP", 8},   {"MICROCHIP", 9},      {"ADESTO_PE", 10},     {"GIGADEV_5BP_2", 11},
    {"WINBOND_4BP_2", 12}, {"ALLIANCE_3BP", 13}, {"SPANSION_4BP", 14}, {"XMC_4BP", 15},
};

const FLASHDB_NAME_MAP<int> _aType4BMode[] = {
    {"NONE", FLASHDB_4B_NONE}, {"EXTRA_CMDS", FLASHDB_4B_EXTRA_CMDS},
    {"ENTER_EXIT", FLASHDB_4B_ENTER_EXIT}, {"4BCMD", FLASHDB_4B_4BCMD},
};

// Turns the result code of the lookup into a plain value, with NotFound standing for a missing or
// null name.
template <typename T, size_t N>
T _Find(const FLASHDB_NAME_MAP<T> (&aMap)[N], const char* sName, T NotFound) {
  T Value;
  // Value is uninitialized until a row matches, so it may be read only behind the test for 0.
  return FLASHDB_LookupName(aMap, sName, &Value) == 0 ? Value : NotFound;
}

}  // namespace

// The cast is needed because T is deduced from the table and from this argument, and both must
// give the same type.
const FLASHDB_SPI_API* FLASHDB__FindSpiApi(const char* sName) { return _Find(_aSpiApi, sName, (const FLASHDB_SPI_API*)nullptr); }

const FLASHDB_QSPI_INFO* FLASHDB__FindQspiInfo(const char* sName) {
  return _Find(_aQspiInfo, sName, (const FLASHDB_QSPI_INFO*)nullptr);
}

const FLASHDB_ID_INFO* FLASHDB__FindIdInfo(const char* sName) { return _Find(_aIdInfo, sName, (const FLASHDB_ID_INFO*)nullptr); }

// -1 marks an unknown name because 0 is a valid format (MICRON).
int FLASHDB__FindStatRegFormat(const char* sName) { return _Find(_aStatRegFormat, sName, -1); }

int FLASHDB__FindType4BMode(const char* sName) { return _Find(_aType4BMode, sName, -1); }
