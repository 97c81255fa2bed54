/* libFuzzer target: the Txt reader of the memory image on arbitrary input. */
#include "fuzz_text_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size) {
  return FUZZ_RunParser(MEMAREA__ParseTxt, pData, Size);
}
