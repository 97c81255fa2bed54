/* The GDB server's default log file, beside the program when it may write
 * there, else among the user's application data. */
#include <cstring>

#include "LOG.h"
#include "SYS.h"
#include "UTIL.h"

int LOG_GetDefaultPath(char* sBuffer, uint32_t BufferSize) {
  if (sBuffer == nullptr || BufferSize == 0) {
    return -1;
  }
  static const char sName[] = "ZelvoGDBServer.log";
  char acDir[512];
  acDir[0] = '\0';
  SYS_GetWritableDir(acDir, sizeof(acDir));
  size_t DirLen = std::strlen(acDir);
  if (DirLen == 0 || DirLen + sizeof(sName) > BufferSize || DirLen + 1 >= sizeof(acDir)) {
    sBuffer[0] = '\0';  /* no folder, or cut: never a path that names another file */
    return -1;
  }
  std::memcpy(sBuffer, acDir, DirLen);
  std::memcpy(sBuffer + DirLen, sName, sizeof(sName));
  return 0;
}
