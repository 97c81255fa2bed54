/*
 * The reporting functions of APP.h in the console program: operations
 * nest, their lines weigh 2d (begin and log lines) or 2d - 1 (error and
 * result lines) at depth d, and a line is shown when the log level reaches
 * its weight or is 9. The errors of the outermost operation are collected
 * and shown once more when it ends, and then the target is disconnected.
 * Boxes are answered with their defaults without showing anything.
 */
#include <cstdarg>
#include <cstring>
#include <string>

#include "APP.h"
#include "APP_PROGRAM.h"
#include "OUT_CONSOLE.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

// One record holds all reporting state, so APP_ResetReporting can clear it in one step. Depth,
// Indent and NumBegun follow the operations. NumErrors and acPending belong to the outermost
// operation and are emptied when the next one begins. ErrorFlag stays set until a reset, while
// ErrorReported is cleared by whoever takes it.
struct REPORT_STATE {
  int      Depth;
  int      Indent;
  int      NumBegun;
  int      NumErrors;   /* of the current outermost operation */
  uint32_t StartMs;
  char     acPending[APP_COLLECTION_SIZE];
  uint8_t  ErrorFlag;   /* any error reported: the exit code */
  uint8_t  ErrorReported;
  uint8_t  CmdLinePass;
  uint8_t  CmdLineError;
  uint8_t  AutoExit;
  uint8_t  AutoUpdate;
  int      Verbose;     /* 0: the settings value */
  bool     AppLogOn;
};

REPORT_STATE _S;

bool _Shown(int Weight) { return APP_CheckLogLevel(Weight) != 0; }

// Adds a line feed only where the text so far lacks one, so messages with and without their own
// ending both start on a new line: "a" or "a\n" followed by "b" gives "a\nb".
void _AddPending(const char* sText) {
  size_t n = strlen(_S.acPending);
  if (n > 0 && _S.acPending[n - 1] != '\n') {
    UTIL_AppendString(_S.acPending, "\n", sizeof(_S.acPending));
  }
  UTIL_AppendString(_S.acPending, sText, sizeof(_S.acPending));
}

/* "ERROR: <text>" without one trailing line feed, as one log line. */
void _ErrorLine(const char* sText) {
  char ac[2048];
  PRINTF_Snprintf(ac, sizeof(ac), "ERROR: %s", sText);
  size_t n = strlen(ac);
  if (n > 0 && ac[n - 1] == '\n') {
    ac[n - 1] = 0;
  }
  APP_LogLine(ac);
}

// Returns a string because the buffer dies with this call. The caller keeps va_start and va_end
// around it.
std::string _Format(const char* sFormat, va_list Args) {
  char ac[APP_FORMAT_SIZE];
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  return ac;
}

}  // namespace

void CL_SetVerboseLevel(int Level) {
  // Clamped to 0..9: -3 becomes 0, which hands the choice back to the settings, and 12 becomes 9,
  // which shows everything.
  _S.Verbose = Level <= 0 ? 0 : (Level > 9 ? 9 : Level);
}

int CL_GetLogLevel(void) {
  return _S.Verbose != 0 ? _S.Verbose : SETUP_GetLogLevel();
}

int CL_GetErrorFlag(void) { return _S.ErrorFlag; }

int APP_CheckLogLevel(int Weight) {
  int Level = CL_GetLogLevel();
  // With level 3, an error at depth 2 (weight 3) is shown and a log line there (weight 4) is not.
  // Level 9 also passes weights above 9, such as 12 at depth 6.
  return (Level >= Weight || Level == 9) ? 1 : 0;
}

void APP_SetMainWindow(MainWindow* pWindow) { (void)pWindow; }
MainWindow* APP_GetMainWindow(void) { return nullptr; }

void APP_ResetReporting(void) {
  // The verbosity and the log switch are carried over the clearing; everything else, the exit-code
  // flag included, goes back to zero.
  int Verbose = _S.Verbose;
  bool On = _S.AppLogOn;
  std::memset(&_S, 0, sizeof(_S));
  _S.Verbose = Verbose;
  _S.AppLogOn = On;
}

void APP_BeginOperation(const char* sText) {
  // Tested before the depth grows, so the begin line weighs as a line of the enclosing operation:
  // 0 for the outermost one, 2 for one nested directly in it.
  if (sText != nullptr && _Shown(2 * _S.Depth)) {
    APP_LogLine(sText);
  }
  // Only the outermost operation clears the errors and starts the clock. Nested ones add to the
  // same collection, so an inner failure also counts against the outer operation.
  if (_S.Depth == 0) {
    _S.acPending[0] = 0;
    _S.NumErrors = 0;
    _S.StartMs = SYS_GetTickMs();
  }
  ++_S.Depth;
  ++_S.Indent;
  // Never lowered at the end of an operation: it counts begun operations since the last reset.
  ++_S.NumBegun;
}

void APP_EndOperationEx(const char* sFinalText) {
  // The final text appears only after an error, and is weighed before the depth drops, as a result
  // line of the operation that is ending.
  if (sFinalText != nullptr && _S.NumErrors != 0 && _Shown(2 * _S.Depth - 1)) {
    APP_LogLine(sFinalText);
  }
  if (_S.Depth > 0) {
    --_S.Depth;
  }
  if (_S.Indent > 0) {
    --_S.Indent;
  }
  if (_S.Depth == 0 && _S.NumErrors != 0) {
    char ac[APP_COLLECTION_SIZE];
    UTIL_CopyString(ac, _S.acPending, sizeof(ac));  /* the disconnect may report again */
    // Not subject to the log level, so errors hidden at their own depth still come out here.
    _ErrorLine(ac);
    // The depth is already 0, so an operation begun inside this call would be an outermost one and
    // would clear the collection. NumErrors is otherwise left standing, and APP_HasError keeps
    // answering for the ended operation until the next one begins.
    APP_PROG_OnOperationFailed();
  }
}

void APP_EndOperation(void) { APP_EndOperationEx(nullptr); }

void APP_ReportCompletedEx(const char* sText, const char* sExtra) {
  // One error anywhere in the outermost operation silences every later completion text in it,
  // including those of nested operations that went well.
  if (sText == nullptr || _S.NumErrors != 0) {
    return;
  }
  // Depth 1 means the outermost operation is still open, so this must be called before its
  // APP_EndOperation; only then is the elapsed time added.
  if (_S.Depth == 1) {
    if (!_Shown(1)) {
      return;
    }
    APP_LogLine(sText);
    if (sExtra != nullptr) {
      APP_LogLine(sExtra);
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 gives
    // 0x200, or 512 ms.
    uint32_t Ms = SYS_GetTickMs() - _S.StartMs;
    char ac[64];
    // The three-digit padding keeps the fraction right: 2045 ms is printed as 2.045, not 2.45.
    PRINTF_Snprintf(ac, sizeof(ac), "Completed after %d.%.3d seconds.", (int)(Ms / 1000), (int)(Ms % 1000));
    APP_LogLine(ac);
    return;
  }
  if (_Shown(2 * _S.Depth - 1)) {
    APP_LogLine(sText);
    if (sExtra != nullptr) {
      APP_LogLine(sExtra);
    }
  }
}

void APP_ReportCompleted(const char* sText) { APP_ReportCompletedEx(sText, nullptr); }

void APP_LogOut(const char* sText) {
  if (sText != nullptr && _Shown(2 * _S.Depth)) {
    APP_LogLine(sText);
  }
}

void APP_LogOutf(const char* sFormat, ...) {
  // The level is tested first, so a hidden line is never formatted.
  if (sFormat == nullptr || !_Shown(2 * _S.Depth)) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  std::string s = _Format(sFormat, Args);
  va_end(Args);
  APP_LogLine(s.c_str());
}

void APP_LogOutCtx(void* pContext, const char* sFormat, ...) {
  (void)pContext;
  if (sFormat == nullptr || !_Shown(2 * _S.Depth)) {
    return;
  }
  char ac[APP_FORMAT_SIZE];
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  APP_LogLine(ac);
}

void APP_LogOutResult(const char* sText) {
  // One less than a log line at the same depth: at level 1 the outermost operation shows its
  // results but not its log lines.
  if (sText != nullptr && _Shown(2 * _S.Depth - 1)) {
    APP_LogLine(sText);
  }
}

void APP_LogRaw(const char* sText) {
  if (sText != nullptr) {
    // Goes out without a level test and without APP_LogLine.
    OUT_PrintLines(sText);
    OUT_PrintLines("\n");
  }
}

void APP_ErrorOutEx(const char* sText, int Force) {
  if (sText == nullptr) {
    return;
  }
  // Force and the level decide only whether the line is shown now. The error is collected, counted
  // and flagged either way, so a hidden error still fails the operation.
  if (Force || _Shown(2 * _S.Depth - 1)) {
    _ErrorLine(sText);
  }
  _AddPending(sText);
  ++_S.NumErrors;
  _S.ErrorFlag = 1;
  _S.ErrorReported = 1;
}

void APP_ErrorOut(const char* sText) { APP_ErrorOutEx(sText, 0); }

void APP_ErrorOutf(const char* sFormat, ...) {
  if (sFormat == nullptr) {
    return;
  }
  va_list Args;
  va_start(Args, sFormat);
  std::string s = _Format(sFormat, Args);
  va_end(Args);
  APP_ErrorOut(s.c_str());
}

void APP_ErrorOutCtx(void* pContext, const char* sFormat, ...) {
  (void)pContext;
  if (sFormat == nullptr) {
    return;
  }
  char ac[APP_FORMAT_SIZE];
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  APP_ErrorOut(ac);
}

void APP_WarnOut(const char* sText) {
  if (sText != nullptr) {
    OUT_Warning("%s", sText);
  }
}

void APP_Report(void* pContext, int Level, const char* sText) {
  (void)pContext;
  if (sText == nullptr) {
    return;
  }
  // Level 2 and above is an error, 1 a warning, and 0 or below a log line subject to the log
  // level.
  if (Level >= 2) {
    APP_ErrorOut(sText);
  } else if (Level == 1) {
    OUT_Warning("%s", sText);
  } else {
    APP_LogOut(sText);
  }
}

int APP_TakeErrorReported(void) {
  // Reading clears the mark, so a second call gives 0 until another error is reported. ErrorFlag
  // is not touched.
  int r = _S.ErrorReported;
  _S.ErrorReported = 0;
  return r;
}

int APP_HasError(void) { return _S.NumErrors != 0 ? 1 : 0; }
int APP_GetOperationDepth(void) { return _S.Depth; }
int APP_GetOperationCount(void) { return _S.NumBegun; }
int APP_GetLogIndent(void) { return _S.Indent; }
// Points into the live buffer: the next error extends the text and the next outermost operation
// empties it.
const char* APP_GetCollection(void) { return _S.acPending; }

/* Boxes: the question's default answer; an error box is an error line, a
 * warning box a warning, a notice a log line. */
int APP_MessageBox(const char* sTitleBase, const char* sTitleSuffix, const char* sText, const char* sBtn0,
                   const char* sBtn1, int DefaultAnswer, const char* sCheckBox, int* pCheckState, int Kind,
                   int TimeoutAnswer, int TimeoutMs) {
  (void)sTitleBase, (void)sTitleSuffix, (void)sBtn0, (void)sBtn1, (void)sCheckBox, (void)pCheckState;
  (void)Kind, (void)TimeoutAnswer, (void)TimeoutMs;
  (void)sText;
  return DefaultAnswer;
}

int APP_ShowMsgBox(const char* sText, const char* sBtn0, const char* sBtn1, int DefaultAnswer, int Kind,
                   int TimeoutAnswer) {
  return APP_MessageBox(nullptr, nullptr, sText, sBtn0, sBtn1, DefaultAnswer, nullptr, nullptr, Kind, TimeoutAnswer,
                        -1);
}

int APP_ShowErrorBox(const char* sText) {
  // Forced, so the text is shown at any log level. The command-line error is set even for a null
  // text, and the answer is therefore 1 in every case.
  if (sText != nullptr) {
    APP_ErrorOutEx(sText, 1);
  }
  _S.CmdLineError = 1;
  return _S.CmdLineError;
}

void APP_ShowWarningBox(const char* sText) {
  if (sText != nullptr) {
    OUT_Warning("%s", sText);
  }
}

int APP_ShowInfoBox(const char* sText) {
  APP_LogOut(sText);
  return 0;
}

/* The program log file is written text by text (OUT_Print); these only
 * keep the switch the settings and the command line turn. */
int APP_EnableAppLog(int On) {
  _S.AppLogOn = On != 0;
  return 0;
}

int APP_IsAppLogOn(void) { return SETUP_GetEnableParviLog(1) ? 1 : 0; }

int  APP_GetCmdLineError(void) { return _S.CmdLineError; }
int  APP_HasCmdLineError(void) { return _S.CmdLineError; }
// Reduced to 0 or 1 because the field is a single byte: 256 stored directly would turn into 0. The
// setters below do the same.
void APP_SetCmdLineError(int On) { _S.CmdLineError = On != 0 ? 1 : 0; }
int  APP_IsCmdLinePass(void) { return _S.CmdLinePass; }
void APP_SetCmdLinePass(int On) { _S.CmdLinePass = On != 0 ? 1 : 0; }
int  APP_IsAutoExit(void) { return _S.AutoExit; }
void APP_SetAutoExit(int On) { _S.AutoExit = On != 0 ? 1 : 0; }
int  APP_IsAutoUpdateProject(void) { return _S.AutoUpdate; }
void APP_SetAutoUpdateProject(int On) { _S.AutoUpdate = On != 0 ? 1 : 0; }
