/* GDB_MonitorCommand: the monitor dispatch: finding a command text's row,
 * the echo, the handler call, and the help text built from the tables. */
#include <cstring>

#include "MON.h"
#include "OUT.h"
#include "UTIL.h"

namespace {

// Width of one name cell in the command list, including the blanks behind the name.
constexpr uint32_t kHelpColumn = 16;

// Any flag at all hides a row from the list. Such a row can still be run, and "help" followed by
// its name still describes it.
bool _IsListed(const GDB_MON_CMD& Row) {
  return Row.pfHandler != nullptr && Row.sHelp != nullptr && Row.Flags == 0;
}

/* Both tables in lookup order for this connection. */
template <typename FN>
const GDB_MON_CMD* _ForEachRow(GDB_CONTEXT* pCtx, FN Fn) {
  // Fn returns true to stop, and that row is returned; false goes on to the next. For an xt-gdb
  // client the Xtensa rows come first, so a name found there wins over the same name in the main
  // table.
  uint32_t n = 0;
  if (pCtx != nullptr && pCtx->ClientKind == GDB_CLIENT_XTGDB) {
    const GDB_MON_CMD* p = GDB_GetXtensaMonitorTable(&n);
    for (uint32_t i = 0; i < n; ++i) {
      if (Fn(p[i])) {
        return &p[i];
      }
    }
  }
  const GDB_MON_CMD* p = GDB_GetMonitorTable(&n);
  for (uint32_t i = 0; i < n; ++i) {
    if (Fn(p[i])) {
      return &p[i];
    }
  }
  return nullptr;
}

}  // namespace

const GDB_MON_CMD* GDB_FindMonitorCommand(GDB_CONTEXT* pCtx, const char** ppCursor, uint32_t* pSlot) {
  return _ForEachRow(pCtx, [&](const GDB_MON_CMD& Row) {
    if (Row.pfHandler == nullptr) {
      return false;
    }
    // A row has up to four names, ended early by a null. The caller's cursor and slot change only
    // on a match, so after a failed search *ppCursor still points at the command.
    for (uint32_t i = 0; i < 4 && Row.asName[i] != nullptr; ++i) {
      const char* s = *ppCursor;
      if (SCRIPT_EatKeyword(&s, Row.asName[i])) {
        *ppCursor = s;
        *pSlot = i;
        return true;
      }
    }
    return false;
  });
}

void GDB_MonitorHelp(GDB_CONTEXT* pCtx, const char* sText, char* sOut, uint32_t OutSize) {
  if (sOut == nullptr || OutSize == 0) {
    return;
  }
  sOut[0] = '\0';
  const char* s = sText != nullptr ? sText : "";
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  if (*s != '\0') {
    uint32_t Slot = 0;
    const GDB_MON_CMD* pRow = GDB_FindMonitorCommand(pCtx, &s, &Slot);
    if (pRow == nullptr) {
      UTIL_CopyString(sOut, "This is an unknown remote command.", OutSize);
      return;
    }
    UTIL_AppendString(sOut, "\r\nSyntax: ", OutSize);
    UTIL_AppendString(sOut, pRow->asName[Slot], OutSize);
    if (pRow->sSyntax != nullptr) {
      UTIL_AppendString(sOut, " ", OutSize);
      UTIL_AppendString(sOut, pRow->sSyntax, OutSize);
    }
    UTIL_AppendString(sOut, "\r\n\r\n", OutSize);
    UTIL_AppendString(sOut, pRow->sHelp != nullptr ? pRow->sHelp : "No description available for this command.",
                      OutSize);
    return;
  }
  UTIL_AppendString(sOut, PROGINFO_GetFullName(), OutSize);
  UTIL_AppendString(sOut, "\r\n\r\nAvailable remote commands are:\r\n", OutSize);
  uint32_t NumNames = 0;
  _ForEachRow(pCtx, [&](const GDB_MON_CMD& Row) {
    if (!_IsListed(Row)) {
      return false;
    }
    for (uint32_t i = 0; i < 4 && Row.asName[i] != nullptr; ++i) {
      // Counts names and not rows, so each alias gets its own cell and a new line starts after
      // every fourth.
      if (NumNames++ % 4 == 0) {
        UTIL_AppendString(sOut, "\r\n  ", OutSize);
      }
      UTIL_AppendString(sOut, Row.asName[i], OutSize);
      uint32_t Len = (uint32_t)std::strlen(Row.asName[i]);
      // Pads to 16 columns but always leaves two blanks: a name of 4 characters gets 12, one of 14
      // gets 2, and one of 20 also gets 2.
      MON_PadBlanks(sOut, Len + 2 <= kHelpColumn ? kHelpColumn - Len : 2, OutSize);
    }
    // Returning false for each row turns the search into a walk over the whole list.
    return false;
  });
}

int GDB_HandleMonitorCommand(GDB_CONTEXT* pCtx, const char* sCmd, char* sOut, uint32_t OutSize) {
  if (sOut == nullptr || OutSize == 0) {
    return -1;
  }
  sOut[0] = '\0';
  const char* s = sCmd != nullptr ? sCmd : "";
  while (*s == ' ' || *s == '\t') {
    ++s;
  }
  // A separate cursor, so s still points at the complete command for the search and the log texts
  // below.
  const char* sAfterHelp = s;
  if (*s == '\0' || SCRIPT_EatKeyword(&sAfterHelp, "help")) {
    GDB_MonitorHelp(pCtx, *s == '\0' ? s : sAfterHelp, sOut, OutSize);
    return 0;
  }
  uint32_t Slot = 0;
  const char* sArgs = s;
  const GDB_MON_CMD* pRow = GDB_FindMonitorCommand(pCtx, &sArgs, &Slot);
  if (pRow == nullptr) {
    // The reply stays empty here; -1 tells the caller that no row matched.
    OUT_Warning("Unsupported remote command \"%s\"\n", s);
    return -1;
  }
  int Quiet = (pRow->Flags & GDB_MON_FLAG_QUIET) != 0;
  OUT_PrintfEx(Quiet, "Received monitor command: %s\n", s);
  pRow->pfHandler(pCtx, sArgs, sOut, OutSize);
  // Guarantees a terminated reply even if a handler filled the whole buffer.
  sOut[OutSize - 1] = '\0';
  // 1 means the command was run and echoed, 0 that it was a quiet one; help also returns 0.
  return Quiet ? 0 : 1;
}
