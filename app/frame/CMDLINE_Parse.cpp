/*
 * The parser over the program's option table: regrouping the arguments (an option takes every following
 * argument that is no option, joined without blanks), then one handler per
 * group in order, in command-line mode. The pass ends at the first failure
 * or reported error; the probe library's own dialogs are suppressed while
 * the pass runs and allowed again on every way out of command-line mode
 * (a stop by "-exit" stays in it: the program is about to end).
 */
#include "CMDLINE.h"

#include <cstring>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_PROGRAM.h"
#include "PROBEDLL.h"
#include "SYS.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

bool _ProjectNamed = false;
bool _WindowStateSet = false;
const CMDLINE_OPTION* _paOption = nullptr;  /* the program's table */
int _NumOptions = 0;

const char kGroupTag[] = "CMDLINE_Parse(): argument";
const char kListTag[] = "CMDLINE_Parse(): argument list";

void _FreeGroups(char** papGroup) {
  if (papGroup == nullptr) {
    return;
  }
  for (char** pp = papGroup; *pp != nullptr; ++pp) {
    SYS_MEM_Free(*pp);
  }
  SYS_MEM_Free(papGroup);
}

/* The regrouped arguments (argv[0] included) as a null-ended list of heap
 * strings; null when the heap refuses. */
char** _Regroup(int argc, char** argv) {
  char** papGroup = (char**)SYS_MEM_Alloc((uint32_t)(argc + 1) * sizeof(char*), kListTag);
  if (papGroup == nullptr) {
    return nullptr;
  }
  int NumGroups = 0;
  papGroup[0] = nullptr;
  for (int i = 0; i < argc;) {
    const char* sArg = argv[i] != nullptr ? argv[i] : "";
    int Last = i + 1;
    size_t Len = std::strlen(sArg);
    if (CMDLINE_FindOption(sArg) >= 0) {
      for (; Last < argc && argv[Last] != nullptr && CMDLINE_FindOption(argv[Last]) < 0; ++Last) {
        Len += std::strlen(argv[Last]);
      }
    }
    char* s = Len < 0xFFFFFFFFu ? (char*)SYS_MEM_Alloc((uint32_t)Len + 1, kGroupTag) : nullptr;
    if (s == nullptr) {
      _FreeGroups(papGroup);
      return nullptr;
    }
    s[0] = 0;
    for (int j = i; j < Last; ++j) {
      std::strcat(s, argv[j] != nullptr ? argv[j] : "");
    }
    papGroup[NumGroups++] = s;
    papGroup[NumGroups] = nullptr;
    i = Last;
  }
  return papGroup;
}

/* An argument with the program's project extension. */
bool _IsProjectFile(const char* sArg) {
  const char* sProjectExt = APP_GetProgram()->sProjectExt;
  if (sProjectExt == nullptr || sProjectExt[0] == 0) {
    return false;
  }
  char acExt[16];
  SYS_GetFileExt(sArg, acExt, sizeof(acExt));
  return UTIL_CompareNoCase(acExt, sProjectExt) == 0;
}

/* The pass over the groups after the program's own: 0, 1 or -1. */
int _Run(char** papGroup, int Pass) {
  const CMDLINE_OPTION* paOption = _paOption;
  for (int i = 1; papGroup[0] != nullptr && papGroup[i] != nullptr; ++i) {
    const char* sArg = papGroup[i];
    if (i == 1 && CMDLINE_IsLibraryCommand(sArg)) {
      continue;
    }
    int Row = CMDLINE_FindOption(sArg);
    int r;
    if (Row >= 0) {
      const CMDLINE_OPTION& o = paOption[Row];
      if ((o.PassMask & Pass) == 0) {
        continue;
      }
      int Len = (int)UTIL_StrLen(o.sOption);
      r = o.pfHandler(sArg + Len, Len, Pass);
    } else if (_IsProjectFile(sArg)) {
      /* a bare project file name is "-openprj" with the whole argument; the
       * options after it run as well */
      r = CMDLINE_OnOpenProject(sArg, 0, Pass);
    } else {
      APP_ErrorOutf("CMDLINE: Incorrect command line option [%s] detected!", sArg);
      APP_SetCmdLineError(1);
      return -1;
    }
    if (r < 0) {
      APP_SetCmdLineError(1);
      return -1;
    }
    if (APP_GetCmdLineError()) {
      return -1;
    }
    if (r == 1) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

void CMDLINE_SetOptionTable(const CMDLINE_OPTION* paRows, int NumRows) {
  _paOption = paRows;
  _NumOptions = paRows != nullptr && NumRows > 0 ? NumRows : 0;
}

int CMDLINE_GetOptionTable(const CMDLINE_OPTION** ppaRows) {
  if (ppaRows != nullptr) {
    *ppaRows = _paOption;
  }
  return _NumOptions;
}

int CMDLINE_FindOption(const char* sArg) {
  if (sArg == nullptr) {
    return -1;
  }
  uint32_t ArgLen = UTIL_StrLen(sArg);
  for (int i = 0; i < _NumOptions; ++i) {
    uint32_t n = UTIL_StrLen(_paOption[i].sOption);
    if (ArgLen >= n && UTIL_CompareNoCaseN(sArg, _paOption[i].sOption, n) == 0) {
      return i;
    }
  }
  return -1;
}

const char* CMDLINE_GetOptionText(int Row) {
  return Row >= 0 && Row < _NumOptions ? _paOption[Row].sOption : nullptr;
}

int CMDLINE_Parse(int argc, char** argv, int PassMask) {
  APP_SetCmdLinePass(1);
  VEZOREVI_ExecCommand("SuppressGUI = 1", nullptr, 0);
  char** papGroup = argc > 0 && argv != nullptr ? _Regroup(argc, argv) : nullptr;
  int r;
  if (papGroup == nullptr && argc > 0 && argv != nullptr) {
    APP_SetCmdLineError(1);  /* the heap's box was shown; the run must not count as a success */
    r = -1;
  } else {
    r = papGroup != nullptr ? _Run(papGroup, PassMask) : 0;
  }
  if (r != 1) {
    VEZOREVI_ExecCommand("SuppressGUI = 0", nullptr, 0);
    APP_SetCmdLinePass(0);
  }
  _FreeGroups(papGroup);
  return r;
}

int CMDLINE_IsLibraryCommand(const char* sArg) {
  return sArg != nullptr && UTIL_CompareNoCaseN(sArg, "-DisHD", 6) == 0 ? 1 : 0;
}

void CMDLINE_NoteProject(void) { _ProjectNamed = true; }
void CMDLINE_NoteWindowState(void) { _WindowStateSet = true; }

int CMDLINE_IsProjectNamed(void) { return _ProjectNamed ? 1 : 0; }
int CMDLINE_IsDataFileNamed(void) { return APP_IsCmdLineDataFile(); }
int CMDLINE_IsWindowStateSet(void) { return _WindowStateSet ? 1 : 0; }

void CMDLINE_Reset(void) {
  _ProjectNamed = false;
  _WindowStateSet = false;
  APP_SetCmdLineDataFile(0);
}
