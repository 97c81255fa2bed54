/*
 * The argument text handed to the target program (monitor commands setargs
 * and getargs, the command line, semihosting): at most 512 characters.
 */
#include "OUT.h"
#include "UTIL.h"

#include <mutex>

namespace {

// Keeps one argument text for the whole process: OUT_SetArgs replaces it, OUT_GetArgs reports it
// and OUT_CopyArgText copies it out. Each holds _Lock for its whole body, so no reader meets a
// half-written text.
const uint32_t _MaxArgLen = 512;

std::mutex _Lock;                  /* guards _acArgs */
char       _acArgs[_MaxArgLen + 1];

// The caller must hold _Lock; it is not recursive, so taking it again here would be wrong.
void _Reply(char* sReply, int ReplySize) {
  if (sReply == nullptr || ReplySize <= 0) {
    return;
  }
  if (_acArgs[0] == '\0') {
    UTIL_CopyString(sReply, "No arguments.", (uint32_t)ReplySize);
  } else {
    UTIL_Snprintf(sReply, ReplySize, "Arguments: %s", _acArgs);
  }
}

}  // namespace

int OUT_SetArgs(void*, const char* sArgs, char* sReply, int ReplySize) {
  std::lock_guard<std::mutex> Guard(_Lock);
  const char* s = sArgs ? sArgs : "";
  UTIL_EatWhite(&s);
  UTIL_CopyString(_acArgs, s, sizeof(_acArgs));
  if (sReply != nullptr && ReplySize > 0) {
    UTIL_Snprintf(sReply, ReplySize, "Arguments: %s", _acArgs);
  }
  return 0;
}

int OUT_GetArgs(void*, const char*, char* sReply, int ReplySize) {
  std::lock_guard<std::mutex> Guard(_Lock);
  _Reply(sReply, ReplySize);
  return 0;
}

int OUT_CopyArgText(char* sBuffer, uint32_t BufferSize) {
  std::lock_guard<std::mutex> Guard(_Lock);
  if (sBuffer != nullptr && BufferSize > 0) {
    UTIL_CopyString(sBuffer, _acArgs, BufferSize);
  }
  // Length of the stored text, not of the copy: a result of BufferSize or more means the copy was
  // cut.
  return (int)UTIL_StrLen(_acArgs);
}
