/*
 * The help box: every option of the program's table with its help text, in table
 * order, then how arguments are joined to their option and the note the
 * program may add about its edition. The text is built in one heap block
 * of exactly its size; when the heap refuses, nothing is shown.
 */
#include "CMDLINE.h"

#include <string>

#include "APP.h"
#include "GUI_SERVICES.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

const char kHead[] = "Valid command line options:\r\n\r\n";
const char kJoining[] =
    "The arguments after an option are joined to it without blanks: a path with blanks must be quoted.\r\n";

std::string _Note;  /* the program's own line, empty for none */

std::string _Text(void) {
  std::string s = kHead;
  const CMDLINE_OPTION* paOption = nullptr;
  int NumOptions = CMDLINE_GetOptionTable(&paOption);
  for (int i = 0; i < NumOptions; ++i) {
    s += paOption[i].sOption;
    s += paOption[i].sHelp;
    s += "\r\n";
  }
  s += kJoining;
  if (!_Note.empty()) {
    s += _Note;
    s += "\r\n";
  }
  return s;
}

}  // namespace

void CMDLINE_SetHelpNote(const char* sNote) { _Note = sNote != nullptr ? sNote : ""; }

uint32_t CMDLINE_GetHelpText(char* sBuf, uint32_t BufSize) {
  std::string s = _Text();
  if (sBuf != nullptr && BufSize > 0) {
    UTIL_CopyString(sBuf, s.c_str(), BufSize);
  }
  return (uint32_t)s.size();
}

int CMDLINE_OnHelp(const char*, int, int) {
  uint32_t n = CMDLINE_GetHelpText(nullptr, 0);
  char* s = (char*)SYS_MEM_Alloc(n + 1, "CMDLINE: Help text");
  if (s == nullptr) {
    return 0;
  }
  CMDLINE_GetHelpText(s, n + 1);
  GUI_ShowCustMsgBox(APP_GetMainWindow(), "Commandline", s, "OK", nullptr, 0, nullptr, nullptr, APP_BOX_INFO, -1, -1);
  SYS_MEM_Free(s);
  return 0;
}
