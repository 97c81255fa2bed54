/* TOVAN_Semihost: the core halted while the application ran. A halt that
 * is no semihosting trap ends the program. */
#include "TOVAN_Internal.h"
#include "ZELVO_API.h"

int SemihostHandleHalt(void) {
  TOVAN_CORE_INFO Core;
  if (TOVAN_GetCoreInfo(TOVAN__State.CoreFamily, &Core) != 0) {
    return -1;
  }
  uint32_t PC = VEZOREVI_ReadReg((uint32_t)Core.PC);
  TOVAN_Print(2, "Target halted at PC 0x%.8X.\n", PC);
  TOVAN_Exit(-1, "Target halted without semihosting request.");
  return -1;
}
