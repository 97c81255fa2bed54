/*
 * Reporting: nested operations, the log level, error and warning lines and
 * the collection that becomes one box when the outermost operation ends.
 * With d the depth at the time of a call, begin texts and log lines weigh
 * 2d, final texts, error lines and result lines 2d - 1, the completion 1.
 * Every begin has exactly one end. The state belongs to the worker thread.
 */
#include "APP.h"

#include <cstring>
#include <string>

#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

// Zero is the start value of each field: APP_ResetReporting clears the whole struct and puts back
// only the window.
struct REPORT_STATE {
  MainWindow* pWindow;
  int         Depth;
  int         Indent;
  int         NumBegun;      /* operations begun since the last start over */
  int         NumErrors;     /* since the outermost operation began, never cut to a byte */
  uint32_t    StartMs;
  // Text of the box shown when the depth returns to 0; if it is empty, no box appears. Errors are
  // appended, a successful completion line overwrites it.
  char        acCollection[APP_COLLECTION_SIZE];
  uint8_t     CmdLinePass;
  uint8_t     CmdLineError;
  uint8_t     ErrorReported;  /* an ERROR line was shown since the last APP_TakeErrorReported */
  uint8_t     AutoExit;
  uint8_t     AutoUpdate;
};

REPORT_STATE _State;

int _Weight2d(void) {
  return 2 * _State.Depth;
}

// At depth 2 an error needs level 3, a log line level 4. At depth 0 this gives -1, so level 0
// already shows an error reported outside an operation.
int _Weight2dMinus1(void) {
  return 2 * _State.Depth - 1;
}

/* Appends an entry to the collection, with a "\n" between two entries. */
void _Collect(const char* sText) {
  size_t n = strlen(_State.acCollection);
  if (n > 0 && _State.acCollection[n - 1] != '\n') {
    UTIL_AppendString(_State.acCollection, "\n", sizeof(_State.acCollection));
  }
  UTIL_AppendString(_State.acCollection, sText, sizeof(_State.acCollection));
}

/* Logs "<prefix><text>" between a colour sequence and the reset, one
 * trailing "\n" of the text left out. */
void _LogColoured(const char* sColour, const char* sPrefix, const char* sText) {
  char ac[APP_COLOURED_SIZE];
  size_t n = strlen(sText);
  // The newline goes so that the reset sequence ends the same line: "abc\n" has length 4 and is
  // printed with 3. "%.*s" takes an int, hence the cast.
  int Len = (int)(n > 0 && sText[n - 1] == '\n' ? n - 1 : n);
  PRINTF_Snprintf(ac, sizeof(ac), "\x1B%s%s%.*s\x1B[0m", sColour, sPrefix, Len, sText);
  GUI_Log(_State.pWindow, ac);
}

void _LogWeighted(int Weight, const char* sText) {
  if (sText != nullptr && APP_CheckLogLevel(Weight)) {
    GUI_Log(_State.pWindow, sText);
  }
}

}  // namespace

void APP_SetMainWindow(MainWindow* pWindow) {
  _State.pWindow = pWindow;
}

MainWindow* APP_GetMainWindow(void) {
  return _State.pWindow;
}

void APP_ResetReporting(void) {
  MainWindow* pWindow = _State.pWindow;
  std::memset(&_State, 0, sizeof(_State));
  _State.pWindow = pWindow;
}

int APP_CheckLogLevel(int Weight) {
  int Level = SETUP_GetLogLevel();
  // Level 9 shows everything: from depth 5 a log line weighs 10 or more, which the comparison
  // alone would hold back.
  return (Level >= Weight || Level == 9) ? 1 : 0;
}

void APP_BeginOperation(const char* sText) {
  _LogWeighted(_Weight2d(), sText);
  // A nested begin keeps errors and collection, so a failure inside it still counts when the
  // outermost operation ends. Errors reported between two outermost operations are dropped here.
  if (_State.Depth == 0) {
    _State.acCollection[0] = 0;
    _State.NumErrors = 0;
    _State.StartMs = SYS_GetTickMs();
  }
  ++_State.Depth;
  ++_State.Indent;
  ++_State.NumBegun;
}

void APP_EndOperationEx(const char* sFinalText) {
  // Runs before the depth falls, so the outermost final text weighs 1. The count covers the whole
  // outermost operation: one nested failure silences the final texts of the enclosing operations
  // as well.
  if (_State.NumErrors == 0) {
    _LogWeighted(_Weight2dMinus1(), sFinalText);
  }
  if (_State.Depth > 0) {
    --_State.Depth;
  }
  if (_State.Indent > 0) {
    --_State.Indent;
  }
  if (_State.Depth != 0 || _State.acCollection[0] == 0) {
    return;
  }
  char ac[APP_COLLECTION_SIZE];
  UTIL_CopyString(ac, _State.acCollection, sizeof(ac));  /* the box may report again */
  // Box and hook run at depth 0 with the count still set, so APP_HasError answers 1 in them until
  // a new outermost operation begins.
  if (_State.NumErrors != 0) {
    APP_ShowErrorBox(ac);
    APP_PROG_OnOperationFailed();  /* the program's end of a failed operation (Parvi: no connection left behind) */
  } else {
    APP_MessageBox(APP_GetProductVersion(), nullptr, ac, "OK", nullptr, 0, nullptr, nullptr, APP_BOX_INFO, -1, -1);
  }
}

void APP_EndOperation(void) {
  APP_EndOperationEx(nullptr);
}

void APP_ReportCompletedEx(const char* sText, const char* sExtra) {
  if (sText == nullptr) {
    return;
  }
  if (APP_CheckLogLevel(1) && _State.Depth == 1) {
    // Leaving here keeps the collected errors from being overwritten by the completion line.
    if (_State.NumErrors != 0) {
      return;
    }
    // Unsigned subtraction stays right when the tick counter wraps once. 12045 ms becomes "12.045
    // sec"; %03u keeps the zero.
    uint32_t Ms = SYS_GetTickMs() - _State.StartMs;
    PRINTF_Snprintf(_State.acCollection, sizeof(_State.acCollection), "%s - Completed after %u.%03u sec", sText,
                    Ms / 1000, Ms % 1000);
    GUI_Log(_State.pWindow, _State.acCollection);
    // Added after logging, so this text appears in the box but not in the log.
    if (sExtra != nullptr) {
      UTIL_AppendString(_State.acCollection, "\n", sizeof(_State.acCollection));
      UTIL_AppendString(_State.acCollection, sExtra, sizeof(_State.acCollection));
    }
    return;
  }
  // At depth 1 this point means the level is below 1, so weight 1 fails too: no line, and no box
  // from the completion.
  if (_State.NumErrors == 0) {
    _LogWeighted(_Weight2dMinus1(), sText);
  }
}

void APP_ReportCompleted(const char* sText) {
  APP_ReportCompletedEx(sText, nullptr);
}

void APP_LogOut(const char* sText) {
  _LogWeighted(_Weight2d(), sText);
}

void APP_LogOutf(const char* sFormat, ...) {
  if (sFormat == nullptr || !APP_CheckLogLevel(_Weight2d())) {
    return;
  }
  char ac[APP_FORMAT_SIZE];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  GUI_Log(_State.pWindow, ac);
}

void APP_LogOutCtx(void* pContext, const char* sFormat, ...) {
  (void)pContext;
  if (sFormat == nullptr || !APP_CheckLogLevel(_Weight2d())) {
    return;
  }
  char ac[APP_FORMAT_SIZE];
  va_list Args;
  va_start(Args, sFormat);
  UTIL_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  GUI_Log(_State.pWindow, ac);
}

void APP_LogRaw(const char* sText) {
  if (sText != nullptr) {
    GUI_Log(_State.pWindow, sText);
  }
}

void APP_LogOutResult(const char* sText) {
  _LogWeighted(_Weight2dMinus1(), sText);
}

// Force and the level decide only about the log line. An error that is not logged is still
// collected and counted, so it fails the operation and reaches the box.
void APP_ErrorOutEx(const char* sText, int Force) {
  if (sText == nullptr) {
    return;
  }
  if (Force || APP_CheckLogLevel(_Weight2dMinus1())) {
    _LogColoured("[1;31m", "ERROR: ", sText);
  }
  _Collect(sText);
  ++_State.NumErrors;
  // Kept apart from NumErrors, which the next outermost begin zeroes; this flag outlasts that.
  _State.ErrorReported = 1;
}

int APP_TakeErrorReported(void) {
  int r = _State.ErrorReported;
  _State.ErrorReported = 0;
  return r;
}

void APP_ErrorOut(const char* sText) {
  APP_ErrorOutEx(sText, 0);
}

void APP_ErrorOutf(const char* sFormat, ...) {
  if (sFormat == nullptr) {
    return;
  }
  char ac[APP_FORMAT_SIZE];
  va_list Args;
  va_start(Args, sFormat);
  PRINTF_Vsnprintf(ac, sizeof(ac), sFormat, Args);
  va_end(Args);
  APP_ErrorOut(ac);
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

// Neither collected nor counted, so the operation can still succeed; the box opens at once,
// whatever the log level.
void APP_WarnOut(const char* sText) {
  if (sText == nullptr) {
    return;
  }
  _LogColoured("[2;33m", "WARNING: ", sText);
  APP_ShowWarningBox(sText);
}

void APP_Report(void* pContext, int Level, const char* sText) {
  (void)pContext;
  if (sText == nullptr) {
    return;
  }
  if (Level >= 2) {
    APP_ErrorOut(sText);
  } else if (Level == 1) {
    // Unlike APP_WarnOut, this logs the warning without opening a box.
    _LogColoured("[2;33m", "WARNING: ", sText);
  } else {
    APP_LogOut(sText);
  }
}

int APP_HasError(void) {
  return _State.NumErrors != 0 ? 1 : 0;
}

int APP_GetOperationDepth(void) {
  return _State.Depth;
}

int APP_GetOperationCount(void) {
  return _State.NumBegun;
}

int APP_GetLogIndent(void) {
  return _State.Indent;
}

const char* APP_GetCollection(void) {
  return _State.acCollection;
}

int APP_GetCmdLineError(void) {
  return _State.CmdLineError;
}

int APP_HasCmdLineError(void) {
  return _State.CmdLineError;
}

void APP_SetCmdLineError(int On) {
  _State.CmdLineError = On != 0 ? 1 : 0;
}

int APP_IsCmdLinePass(void) {
  return _State.CmdLinePass;
}

void APP_SetCmdLinePass(int On) {
  _State.CmdLinePass = On != 0 ? 1 : 0;
}

int APP_IsAutoExit(void) {
  return _State.AutoExit;
}

void APP_SetAutoExit(int On) {
  _State.AutoExit = On != 0 ? 1 : 0;
}

int APP_IsAutoUpdateProject(void) {
  return _State.AutoUpdate;
}

void APP_SetAutoUpdateProject(int On) {
  _State.AutoUpdate = On != 0 ? 1 : 0;
}
