/*
 * UTIL_GetFileErrorText: the user's message for the last system error of a
 * file operation, "Could not <verb> file [<path>]" and the reason. Reads the
 * calling thread's last error first, before anything else can change it.
 */
#include "SYS.h"
#include "SYS_Internal.h"
#include "UTIL.h"

#include <stdio.h>

int UTIL_GetFileErrorText(const char* sPath, const char* sVerb, char* sBuffer, uint32_t BufferSize) {
  uint32_t Error = SYS_GetLastError();
  const char* sFormat;
  int ReadOnly = 0;
  switch (Error) {
  case SYS_ERROR_FILE_NOT_FOUND: sFormat = "Could not %s file [%s]\nFile not found!";             break;
  case SYS_ERROR_PATH_NOT_FOUND: sFormat = "Could not %s file [%s]\nPath not found!";             break;
  case SYS_ERROR_INVALID_DRIVE:  sFormat = "Could not %s file [%s]\nInvalid drive!";              break;
  case SYS_ERROR_INVALID_NAME:   sFormat = "Could not %s file [%s]\nThe filename syntax is incorrect!"; break;
  case SYS_ERROR_ACCESS_DENIED: {
    uint32_t Attr = sPath ? SYS_FILE_GetAttributes(sPath) : SYS_INVALID_FILE_ATTRIBUTES;
    ReadOnly = (Attr != SYS_INVALID_FILE_ATTRIBUTES && (Attr & SYS_FILE_ATTR_READONLY)) ? 1 : 0;
    sFormat  = ReadOnly ? "Could not %s file [%s]\nFile has read only attribute!"
                        : "Could not %s file [%s]\nAccess is denied!";
    SYS_SetLastError(Error);
    break;
  }
  case SYS_ERROR_BAD_FILE_TYPE:
    if (sBuffer && BufferSize) {
      snprintf(sBuffer, BufferSize, "Could not %s file [%s]\n%s is not a regular file", sVerb ? sVerb : "",
               sPath ? sPath : "", sPath ? sPath : "");
    }
    SYS_SetLastError(Error);
    return 0;
  default:                       sFormat = "Could not %s file [%s]!";                             break;
  }
  if (sBuffer && BufferSize) {
    snprintf(sBuffer, BufferSize, sFormat, sVerb ? sVerb : "", sPath ? sPath : "");
  }
  return ReadOnly;
}
