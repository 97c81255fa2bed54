/* GDB_Script: GDB init scripts ("-x", "-xc"): the reader of script lines
 * (comments only where a line starts: ";" and "//" to the line end, block
 * comments across lines) and the run of every line as a monitor command. */
#include <cctype>
#include <cstring>
#include <vector>

#include "MON.h"
#include "OUT.h"
#include "SYS.h"

namespace {

constexpr uint32_t kLineSize = 512;     /* 511 characters and the NUL */
constexpr uint32_t kOutputSize = 1024;

// Line ends count as blanks, so skipping blanks also passes over empty lines.
bool _IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Stops on the line feed without consuming it; the blank skipping of SCRIPT_SkipComments takes it
// next.
void SCRIPT_SkipLine(const char** ppCursor) {
  const char* s = *ppCursor;
  while (*s != '\0' && *s != '\n') {
    ++s;
  }
  *ppCursor = s;
}

void SCRIPT_SkipBlockComment(const char** ppCursor) {
  // Without a closing mark the cursor goes to the end of the text, so the rest of the script
  // counts as comment.
  const char* s = std::strstr(*ppCursor, "*/");
  *ppCursor = s != nullptr ? s + 2 : *ppCursor + std::strlen(*ppCursor);
}

void SCRIPT_SkipComments(const char** ppCursor) {
  const char* s = *ppCursor;
  for (;;) {
    while (_IsBlank(*s)) {
      ++s;
    }
    if (*s == ';' || (s[0] == '/' && s[1] == '/')) {
      SCRIPT_SkipLine(&s);
    } else if (s[0] == '/' && s[1] == '*') {
      s += 2;
      SCRIPT_SkipBlockComment(&s);
    } else {
      break;
    }
  }
  *ppCursor = s;
}

// Returns 1 with the next command line, or 0 at the end of the text or without a usable buffer. A
// ";" behind a command stays part of the line, since comments are looked for only before it.
int SCRIPT_ReadLine(const char** ppCursor, char* sBuffer, uint32_t BufferSize) {
  SCRIPT_SkipComments(ppCursor);
  const char* s = *ppCursor;
  if (*s == '\0' || sBuffer == nullptr || BufferSize == 0) {
    return 0;
  }
  uint32_t n = 0;
  while (*s != '\0' && *s != '\r' && *s != '\n') {
    // Leaves room for the NUL: with 512 bytes, at most 511 characters are stored.
    if (n + 1 < BufferSize) {
      sBuffer[n++] = *s;
    }
    ++s;  /* the rest of a longer line is dropped */
  }
  sBuffer[n] = '\0';
  *ppCursor = s;
  return 1;
}

// Matches a whole word without regard to case and moves the cursor behind it: "Speed 4000" with
// "speed" leaves " 4000", while "speed1" does not match. Leading blanks stay consumed even when it
// returns 0.
int SCRIPT_EatKeyword(const char** ppCursor, const char* sWord) {
  const char* s = *ppCursor;
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  *ppCursor = s;
  size_t n = std::strlen(sWord);
  for (size_t i = 0; i < n; ++i) {
    // A text shorter than the word ends here, as its NUL differs from the word's character, so
    // nothing behind it is read.
    if (std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)sWord[i])) {
      return 0;
    }
  }
  unsigned char Next = (unsigned char)s[n];
  if (std::isalnum(Next) || Next == '_') {
    return 0;
  }
  *ppCursor = s + n;
  return 1;
}

void GDB_RunScript(GDB_CONTEXT* pCtx, const char* sText) {
  const char* s = sText != nullptr ? sText : "";
  char acLine[kLineSize];
  std::vector<char> Out(kOutputSize);
  // The old value is restored at the end, so a script run from within another does not clear the
  // outer one's mark. A null context is allowed.
  uint8_t WasScript = pCtx != nullptr ? pCtx->FromScript : 0;
  if (pCtx != nullptr) {
    pCtx->FromScript = 1;
  }
  while (!GDBSRV_IsExiting() && SCRIPT_ReadLine(&s, acLine, sizeof(acLine))) {
    // Cleared for each line, so a command that writes nothing does not print the previous output
    // again.
    Out[0] = '\0';
    if (GDB_HandleMonitorCommand(pCtx, acLine, Out.data(), kOutputSize) > 0 && Out[0] != '\0') {
      OUT_Printf("%s\n", Out.data());
    }
  }
  if (pCtx != nullptr) {
    pCtx->FromScript = WasScript;
  }
}

void GDB_RunScriptFile(GDB_CONTEXT* pCtx, const char* sPath) {
  if (sPath == nullptr || *sPath == '\0') {
    return;
  }
  OUT_Printf("Executing script file [%s] ...\n", sPath);
  SYS_HANDLE h = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  if (h == SYS_INVALID_HANDLE || h == nullptr) {
    OUT_Warning("Could not open script file.\n");
    return;
  }
  uint32_t Size = SYS_FILE_GetSize(h);
  std::vector<char> Text;
  // A size of 0xFFFFFFFF is treated as a failed query and ends in the same warning as a failed
  // allocation.
  bool Allocated = Size != 0xFFFFFFFFu;
  if (Allocated) {
    try {
      Text.resize((size_t)Size + 1);
    } catch (const std::bad_alloc&) {
      Allocated = false;
    }
  }
  if (!Allocated) {
    SYS_FILE_Close(h);
    OUT_Warning("Could not allocate file buffer.\n");
    return;
  }
  int n = Size > 0 ? SYS_FILE_Read(h, Text.data(), Size) : 0;
  SYS_FILE_Close(h);
  // After a short read nothing is run, so a script is not executed in part.
  if (n < 0 || (uint32_t)n != Size) {
    OUT_Warning("Could not read script file.\n");
    return;
  }
  Text[Size] = '\0';  /* a NUL in the file ends the text there */
  GDB_RunScript(pCtx, Text.data());
}
