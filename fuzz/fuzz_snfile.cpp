/* libFuzzer target: the production serial-number files. Input: byte 0 the
 * data length (SNLen, up to 40), bytes 1-4 the next number (little
 * endian), then the serial file's text up to the first NUL and the S/N
 * list file after it. Both files are read as a production cycle reads
 * them (the number from the serial file, the line of that number from the
 * list, its hex pairs into the 32-byte buffer), and the number is written
 * back. The program's table points the file names into a scratch folder. */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "PRINTF.h"
#include "SNFILE.h"
#include "fuzz_scratch.h"

namespace {

APP_SN_FIELDS _Fields;

int _GetSN(APP_SN_FIELDS* p) {
  *p = _Fields;
  return 0;
}
void _SetSN(const APP_SN_FIELDS* p) { _Fields = *p; }
int _SNFile(int File, char* sBuf, uint32_t BufSize) {
  std::string s = FUZZ_ScratchDir() + (File == APP_SN_FILE_LIST ? "/board_SNList.txt" : "/board_Serial.txt");
  return PRINTF_Snprintf(sBuf, BufSize, "%s", s.c_str()) < (int)BufSize ? 0 : -1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static APP_PRODUCT_TEXTS s_Texts;
  static APP_PROGRAM s_Program;
  APP_SetProductTexts(&s_Program, "Fuzz", &s_Texts);
  s_Program.pfGetSNFields = _GetSN;
  s_Program.pfSetSNFields = _SetSN;
  s_Program.pfGetSNFileName = _SNFile;
  APP_SetProgram(&s_Program);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  if (Size < 5) {
    return 0;
  }
  std::memset(&_Fields, 0, sizeof(_Fields));
  _Fields.ProgramSN = 1;
  _Fields.SNLen = pData[0] % 41u;
  _Fields.SNValue = (uint32_t)pData[1] | (uint32_t)pData[2] << 8 | (uint32_t)pData[3] << 16 | (uint32_t)pData[4] << 24;
  _Fields.SNInc = 1;
  const char* p = reinterpret_cast<const char*>(pData + 5);
  size_t n = Size - 5;
  const char* pNul = static_cast<const char*>(std::memchr(p, 0, n));
  size_t nSerial = pNul != nullptr ? (size_t)(pNul - p) : n;
  FUZZ_WriteScratch("board_Serial.txt", p, nSerial);
  size_t nList = pNul != nullptr ? n - nSerial - 1 : 0;
  FUZZ_WriteScratch("board_SNList.txt", pNul != nullptr ? pNul + 1 : p, nList);
  APP_ResetReporting();
  SNFILE_ReadSerialFile(nullptr);
  int32_t Offset = SNFILE_LocateListLine(&_Fields);
  uint8_t abData[SNFILE_MAX_LEN + 8];
  std::memset(abData, 0xA5, sizeof(abData));
  SNFILE_ReadListData(&_Fields, Offset, abData);
  for (size_t i = SNFILE_MAX_LEN; i < sizeof(abData); ++i) {
    if (abData[i] != 0xA5) {
      std::abort();  /* no more than the 32 bytes of the buffer are written */
    }
  }
  SNFILE_WriteSerialFile(nullptr);
  return 0;
}
