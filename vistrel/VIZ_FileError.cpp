/*
 * The file-error texts of Vistrel's own files, by the last system error.
 */
#include "PRINTF.h"
#include "SYS.h"
#include "VIZ_APP.h"

// Turns the calling thread's last system error into a readable text; despite the name it shows
// nothing itself. The error code is read before any other call can change it and is put back at
// the end, so the caller can still query it. A code without a known cause gives the first line
// alone.
int VIZ_ShowFileError(const char* sPath, const char* sVerb, char* sOut, uint32_t Size) {
  uint32_t Error = SYS_GetLastError();
  const char* sCause = nullptr;
  int ReadOnly = 0;
  switch (Error) {
  case SYS_ERROR_FILE_NOT_FOUND: sCause = "File not found!"; break;
  case SYS_ERROR_PATH_NOT_FOUND: sCause = "Path not found!"; break;
  case SYS_ERROR_INVALID_DRIVE:  sCause = "Invalid drive!"; break;
  case SYS_ERROR_INVALID_NAME:   sCause = "The filename syntax is incorrect!"; break;
  case SYS_ERROR_ACCESS_DENIED: {
    // A denied access is looked at more closely: attributes that cannot be read count as not
    // read-only, giving the general text.
    uint32_t Attr = sPath != nullptr ? SYS_FILE_GetAttributes(sPath) : SYS_INVALID_FILE_ATTRIBUTES;
    ReadOnly = (Attr != SYS_INVALID_FILE_ATTRIBUTES && (Attr & SYS_FILE_ATTR_READONLY) != 0) ? 1 : 0;
    sCause = ReadOnly ? "File has read only attribute!" : "Access is denied!";
    break;
  }
  default: break;
  }
  if (sOut != nullptr && Size > 0) {
    if (sCause != nullptr) {
      PRINTF_Snprintf(sOut, (int32_t)Size, "Could not %s file [%s]!\n%s", sVerb != nullptr ? sVerb : "",
                      sPath != nullptr ? sPath : "", sCause);
    } else {
      PRINTF_Snprintf(sOut, (int32_t)Size, "Could not %s file [%s]!", sVerb != nullptr ? sVerb : "",
                      sPath != nullptr ? sPath : "");
    }
  }
  SYS_SetLastError(Error);
  return ReadOnly;
}
