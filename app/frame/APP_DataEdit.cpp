/*
 * Editing the active data window's image: the address question, deleting
 * a range, eliminating blank areas, relocating, the command-line save and
 * the range of "Read range". Addresses are 32-bit on every target this
 * program writes: a value beyond that is refused with its text, never cut.
 */
#include "APP_DATA.h"

#include <cstring>

#include "APP_DATA_Internal.h"
#include "CMDLINE.h"
#include "EDITVALUE.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "APP_PROGRAM.h"
#include "UTIL.h"

namespace {

// Offset of the last relocate request. It is stored before the move is tried, so a refused offset
// is also the next dialog's default.
int64_t  _RelocOffset = 0;  /* the last relocation offset */
uint64_t _DelStart = 0;     /* the last delete range */
uint64_t _DelEnd = 0;
uint64_t _ReadStart = 0;    /* the remembered read range; both 0 = none */
uint64_t _ReadEnd = 0;

const char kNoData[] = "No data file open. Please ensure that you have opened a data file.";
const char kSeparator[] = "Separator has to be ','";

void _RangeError(uint64_t Start, uint64_t End) {
  // The casts lose nothing: callers pass the dialog's 32-bit values or values that _ArgRange has
  // already limited to 32 bits.
  APP_ErrorOutf("End address (0x%.8X) has to be greater than start address (0x%.8X)", (uint32_t)End, (uint32_t)Start);
}

/* "start,end" in hexadecimal: 0, 1 for a missing separator, -1 for a bad
 * number. */
int _ParseRange(const char* s, uint64_t* pStart, uint64_t* pEnd) {
  // Parses on a copy of the pointer, so the caller can still quote the whole argument in its error
  // text. "1000,1FFF" gives 0x1000 and 0x1FFF; "1000 1FFF" stops at the missing comma and returns
  // 1. The start may already be overwritten when the result is not 0.
  const char* p = s;
  if (UTIL_ParseHex64(&p, pStart) != 0) {
    return -1;
  }
  UTIL_EatWhite(&p);
  if (*p != ',') {
    return 1;
  }
  ++p;
  return UTIL_ParseHex64(&p, pEnd) == 0 ? 0 : -1;
}

/* The argument's range, checked: true when it may be used. */
bool _ArgRange(const char* sArg, uint64_t* pStart, uint64_t* pEnd) {
  // The order of the two addresses is not checked here. Deleting and saving compare them
  // afterwards, each with its own rule for equal values.
  int r = _ParseRange(sArg, pStart, pEnd);
  if (r != 0) {
    APP_SetCmdLineError(1);
    if (r > 0) {
      APP_LogOut(kSeparator);
    } else {
      APP_ErrorOutf("Invalid address range \"%s\"", sArg);
    }
    return false;
  }
  // APP_CheckAddr32 reports the value itself, so only the command-line flag is left to set. When
  // the start is too large the end is not tested, which keeps it to one error text.
  if (!APP_CheckAddr32(*pStart) || !APP_CheckAddr32(*pEnd)) {
    APP_SetCmdLineError(1);
    return false;
  }
  return true;
}

}  // namespace

bool APP_CheckAddr32(uint64_t Addr) {
  // The limit is inclusive: 0xFFFFFFFF passes, 0x100000000 is refused.
  if (Addr > 0xFFFFFFFFull) {
    APP_ErrorOutCtx(nullptr, "Address 0x%llX exceeds the 32-bit address space.", (unsigned long long)Addr);
    return false;
  }
  return true;
}

int APP_OfferRelocation(MEMAREA* pImg, const char* sText, int64_t Offset) {
  APP_LogOut(sText);
  // Negating as unsigned avoids signed overflow. An offset of -0x8000 gives 0x8000 here and "-" in
  // sSign, so the texts read "-0x8000".
  uint32_t Abs = (uint32_t)(Offset < 0 ? -(uint64_t)Offset : (uint64_t)Offset);
  const char* sSign = Offset < 0 ? "-" : "";
  char acAsk[APP_FORMAT_SIZE];
  PRINTF_Snprintf(acAsk, sizeof(acAsk),
                  "%s\nRelocating it by %s0x%X bytes would fix this problem.\nDo you want to relocate?", sText, sSign,
                  Abs);
  // Answer 0 is "Yes". The default and the timeout answer are both 1, "No", so a question nobody
  // answers leaves the image unmoved.
  if (APP_ShowMsgBox(acAsk, "Yes", "No", 1, APP_BOX_QUESTION, 1) != 0) {
    APP_ErrorOut("Programming cannot be done without relocation of selected data.");
    return -1;
  }
  /* the image moves by the offset taken as a signed 32-bit value */
  if (MEMAREA_Relocate(pImg, (uint64_t)(int64_t)(int32_t)Offset) != 0) {
    APP_ErrorOutf("Failed to relocate data by %s0x%X bytes.", sSign, Abs);
    return -1;
  }
  if (APP_GetActiveDataImage() == pImg) {
    APP_RefreshActiveDataWindow();  /* the window shows the moved data */
  }
  APP_LogOutf("Program relocated for programming by %s0x%X bytes", sSign, Abs);
  return 0;
}

void APP_ResetDataEditDefaults(void) {
  _RelocOffset = 0;
  _DelStart = _DelEnd = 0;
  APP_ResetReadRange();
}

/*********************************************************************
 * The address question
 */
int APP_AskAddressRange(MEMAREA* pImg, const char* sTitle, uint64_t* pStart, uint64_t* pEnd) {
  // The start is mandatory. A null pEnd turns the question into one for a single address, without
  // the second field and the order check.
  if (pStart == nullptr) {
    return GUI_ERR_GENERAL;
  }
  uint64_t Start = *pStart, End = pEnd != nullptr ? *pEnd : 0;
  int64_t Min = 0, Max = INT64_MAX;
  // With an image, its bounds replace the caller's defaults and also limit both fields. Without
  // one, the caller's values are the defaults.
  if (pImg != nullptr) {
    Start = MEMAREA_GetStartAddr(pImg);
    End = MEMAREA_GetEndAddr(pImg);
    Min = (int64_t)Start;
    Max = (int64_t)End;
  }
  /* The dialog's fields hold 32 bits: a default beyond cannot be shown. */
  if (!APP_CheckAddr32(Start) || (pEnd != nullptr && !APP_CheckAddr32(End))) {
    return APP_ASK_REFUSED;
  }
  // The dialog edits these copies, so the caller's values stay untouched on a cancel or a refused
  // range.
  uint32_t a = (uint32_t)Start, b = (uint32_t)End;
  EDITVALUE_ITEM aItem[2] = {{Min, Max, &a, "Start address (hex)", 1, 1}, {Min, Max, &b, "End address (hex)", 1, 1}};
  int r = GUI_ShowEditValueDialog(APP_GetMainWindow(), sTitle, aItem, pEnd != nullptr ? 2 : 1);
  if (r != 0) {
    return r;
  }
  // Equal start and end pass here; APP_DeleteRangeFromData is stricter and refuses them.
  if (pEnd != nullptr && a > b) {
    _RangeError(a, b);
    return APP_ASK_REFUSED;
  }
  *pStart = a;
  if (pEnd != nullptr) {
    *pEnd = b;
  }
  return 0;
}

/*********************************************************************
 * Delete, eliminate, relocate
 */
void APP_DeleteRangeFromData(const char* sArg) {
  // The last range serves as the dialog's default; an argument replaces both values.
  uint64_t Start = _DelStart, End = _DelEnd;
  if (sArg != nullptr) {
    if (!_ArgRange(sArg, &Start, &End)) {
      return;
    }
  } else if (APP_AskAddressRange(nullptr, " Enter address range", &Start, &End) != 0) {
    return;
  }
  // Remembered before the order check, so a range entered the wrong way round comes up again for
  // correction.
  _DelStart = Start;
  _DelEnd = End;
  if (Start >= End) {
    APP_SetCmdLineError(1);
    _RangeError(Start, End);
    return;
  }
  CHexEditor* pWindow = GUI_GetActiveDataWindow(APP_GetMainWindow());
  // The lock must be held from the lookup until the image has been changed, because removing a
  // window deletes its image.
  APP_LockDataWindows();
  APP_DATA_WINDOW* pEntry = APP_FindDataWindow(pWindow);
  if (pEntry == nullptr) {
    // Released before the box opens, so that no other thread waits for the list while the user
    // reads the message.
    APP_UnlockDataWindows();
    APP_ShowErrorBox(kNoData);
    return;
  }
  int r = MEMAREA_DelRange(pEntry->pImg, Start, End);
  APP_UnlockDataWindows();
  if (r != 0) {
    APP_ErrorOutf("Failed to delete range 0x%.8X - 0x%.8X", (uint32_t)Start, (uint32_t)End);
  }
  APP_RefreshDataWindow(pWindow);
  APP_PROG_UpdateMenuState();
}

void APP_EliminateBlankAreas(void) {
  // Both ways out must end this operation, or the nesting depth and log indentation would stay
  // raised for later reports.
  APP_BeginOperation("Eliminating blank areas ...");
  CHexEditor* pWindow = GUI_GetActiveDataWindow(APP_GetMainWindow());
  APP_LockDataWindows();
  APP_DATA_WINDOW* pEntry = APP_FindDataWindow(pWindow);
  if (pEntry == nullptr) {
    APP_UnlockDataWindows();
    APP_ShowErrorBox(kNoData);
    APP_ErrorOut("Failed to eliminate blank areas");
    APP_EndOperation();
    GUI_SetStatusText(APP_GetMainWindow(), "Ready", 0);
    return;
  }
  MEMAREA* pImg = pEntry->pImg;
  // Both counts are taken under the same lock as the elimination, so their difference shows the
  // effect of this step alone.
  APP_LogOutCtx(nullptr, "%llu bytes (%llu ranges) before eliminate operation", (unsigned long long)MEMAREA_GetNumBytes(pImg),
              (unsigned long long)MEMAREA_GetNumRanges(pImg));
  int r = MEMAREA_EliminateBlank(pImg, 64, 2, 2, APP_OnFileMessage, APP_GetMainWindow());
  APP_LogOutCtx(nullptr, "%llu bytes (%llu ranges) after eliminate operation", (unsigned long long)MEMAREA_GetNumBytes(pImg),
              (unsigned long long)MEMAREA_GetNumRanges(pImg));
  APP_UnlockDataWindows();
  APP_RefreshDataWindow(pWindow);
  if (r != 0) {
    // Reported before the operation ends, so that the text is collected into its error box.
    APP_ErrorOut("Failed to eliminate blank areas");
    APP_EndOperation();
  } else {
    APP_EndOperationEx("Blank areas eliminated successfully");
  }
  GUI_SetStatusText(APP_GetMainWindow(), "Ready", 0);
}

void APP_CmdLineRelocate(const char* sArg) {
  int64_t Offset;
  if (sArg != nullptr) {
    const char* p = sArg;
    UTIL_EatWhite(&p);
    // The sign is taken off here and only the magnitude is parsed: "-1000" gives Neg and v =
    // 0x1000, hence an offset of -0x1000.
    bool Neg = *p == '-';
    p += Neg ? 1 : 0;
    uint64_t v;
    if (UTIL_ParseHex64(&p, &v) != 0) {
      APP_SetCmdLineError(1);
      APP_ErrorOutf("Invalid offset \"%s\"", sArg);
      return;
    }
    // This limit also keeps the conversion to int64_t and the negation below free of overflow.
    if (v > 0xFFFFFFFFull) {
      APP_SetCmdLineError(1);
      APP_ErrorOutCtx(nullptr, "Offset %s0x%llX exceeds the 32-bit address space.", Neg ? "-" : "", (unsigned long long)v);
      return;
    }
    Offset = Neg ? -(int64_t)v : (int64_t)v;
  } else {
    /* the field is signed: a value with a minus arrives as its 32-bit two's complement */
    uint32_t v = (uint32_t)_RelocOffset;
    EDITVALUE_ITEM Item = {-INT64_MAX, INT64_MAX, &v, "Offset (hex)", 1, 1};
    if (GUI_ShowEditValueDialog(APP_GetMainWindow(), "Enter offset", &Item, 1) != 0) {
      return;
    }
    // Sign extension restores a negative offset: 0xFFFFF000 becomes -0x1000. The dialog therefore
    // covers -0x80000000 to 0x7FFFFFFF, while an argument may reach 0xFFFFFFFF in either
    // direction.
    Offset = (int64_t)(int32_t)v;
  }
  _RelocOffset = Offset;
  APP_RelocateDataBy(Offset);
}

void APP_RelocateDataBy(int64_t Offset) {
  if (Offset == 0) {
    return;
  }
  // Subtracting in unsigned arithmetic gives the right magnitude even for INT64_MIN, whose signed
  // negation would overflow.
  uint64_t Mag = Offset < 0 ? (uint64_t)0 - (uint64_t)Offset : (uint64_t)Offset;
  const char* sSign = Offset < 0 ? "-" : "";
  if (Mag > 0xFFFFFFFFull) {
    APP_ErrorOutCtx(nullptr, "Offset %s0x%llX exceeds the 32-bit address space.", sSign, (unsigned long long)Mag);
    return;
  }
  CHexEditor* pWindow = GUI_GetActiveDataWindow(APP_GetMainWindow());
  APP_LockDataWindows();
  APP_DATA_WINDOW* pEntry = APP_FindDataWindow(pWindow);
  if (pEntry == nullptr) {
    APP_UnlockDataWindows();
    return;
  }
  /* Data within 32 bits stays there: no move below 0 or past 0xFFFFFFFF. */
  uint64_t First = MEMAREA_GetStartAddr(pEntry->pImg), Last = MEMAREA_GetEndAddr(pEntry->pImg);
  // For data at 0x08000000 to 0x0800FFFF, an offset of -0x08000000 is allowed and lands at 0, and
  // one of 0xF7FF0000 puts the last byte at 0xFFFFFFFF; one byte further either way is refused.
  // The sum cannot wrap, as both parts fit in 32 bits. An empty image, or data already ending
  // above 32 bits, skips the test.
  if (MEMAREA_GetNumRanges(pEntry->pImg) > 0 && Last <= 0xFFFFFFFFull &&
      (Offset < 0 ? Mag > First : Last + Mag > 0xFFFFFFFFull)) {
    APP_UnlockDataWindows();
    APP_ErrorOutCtx(nullptr, "Relocating by %s0x%llX moves data out of the 32-bit address space.", sSign,
                    (unsigned long long)Mag);
    return;
  }
  // A negative offset is passed as its 64-bit two's complement, -0x1000 as 0xFFFFFFFFFFFFF000.
  int r = MEMAREA_Relocate(pEntry->pImg, (uint64_t)Offset);
  APP_UnlockDataWindows();
  if (r != 0) {
    APP_ErrorOutCtx(nullptr, "Failed to relocate data by %s0x%llX bytes.", sSign, (unsigned long long)Mag);
  }
  APP_RefreshDataWindow(pWindow);
  APP_PROG_UpdateMenuState();
}

/*********************************************************************
 * Command-line save
 */
void APP_CmdLineSaveDataFile(int SaveAs, const char* sArgs) {
  CHexEditor* pWindow = GUI_GetActiveDataWindow(APP_GetMainWindow());
  char acPath[APP_DATA_PATH_SIZE];
  acPath[0] = 0;
  APP_LockDataWindows();
  APP_DATA_WINDOW* pEntry = APP_FindDataWindow(pWindow);
  uint64_t First = 0, Last = 0;
  if (pEntry != nullptr) {
    // Path and bounds are copied while the lock is held. After the unlock pEntry is only compared
    // with null, since the entry may no longer be valid.
    UTIL_CopyString(acPath, pEntry->acPath, sizeof(acPath));
    First = MEMAREA_GetStartAddr(pEntry->pImg);
    Last = MEMAREA_GetEndAddr(pEntry->pImg);
  }
  APP_UnlockDataWindows();
  if (pEntry == nullptr) {
    return;
  }
  /* The range: behind the save-as path and a ",", or the whole text of a
   * save under the window's own name. */
  const char* pRange = sArgs != nullptr ? sArgs : "";
  if (SaveAs) {
    // The given path replaces the window's own in acPath and so also decides the file kind below.
    if (CMDLINE_GetString(&pRange, acPath, sizeof(acPath)) != 0) {
      return;
    }
    // For "out.bin,1000,1FFF" the range text becomes "1000,1FFF". Without a comma it is null,
    // which means the whole image.
    pRange = *pRange == ',' ? pRange + 1 : nullptr;
  } else {
    UTIL_EatWhite(&pRange);
    pRange = *pRange != 0 ? pRange : nullptr;
    if (acPath[0] == 0) {
      APP_SetCmdLineError(1);
      APP_ErrorOut("Failed to save data file.\nThe data window shows no file of its own; use -saveas.");
      return;
    }
  }
  APP_DATA_KIND Kind = APP_GetDataKind(acPath);
  // For other kinds a range text is ignored without being parsed.
  bool Ranged = Kind == APP_DATA_BIN || Kind == APP_DATA_C;
  if (Ranged && pRange != nullptr && !_ArgRange(pRange, &First, &Last)) {
    return;
  }
  // Equal addresses are accepted here, unlike when deleting.
  if (Ranged && pRange != nullptr && First > Last) {
    APP_SetCmdLineError(1);
    _RangeError(First, Last);  /* nothing is written */
    return;
  }
  // Without a range text, First and Last still hold the image's bounds read above.
  APP_WriteDataFile(pWindow, acPath, First, Last, Ranged ? 1 : 0);
}

/*********************************************************************
 * The range of "Read range"
 */
void APP_ResetReadRange(void) { _ReadStart = _ReadEnd = 0; }

void APP_GetReadRange(uint64_t* pStart, uint64_t* pEnd) {
  if (pStart != nullptr) {
    *pStart = _ReadStart;
  }
  if (pEnd != nullptr) {
    *pEnd = _ReadEnd;
  }
}

int APP_GetReadRangeArgs(const char* sArg, uint64_t* pStart, uint64_t* pEnd) {
  uint64_t Start = _ReadStart, End = _ReadEnd;
  // The program is asked only when nothing is remembered. If it has no proposal, both values are
  // cleared again in case one was already written.
  if (Start == 0 && End == 0 && APP_PROG_GetDefaultReadRange(&Start, &End) != 0) {
    Start = End = 0;
  }
  if (sArg != nullptr) {
    if (!_ArgRange(sArg, &Start, &End)) {
      return -1;
    }
  } else {
    // Passing no image keeps these defaults and leaves the fields unrestricted by any image's
    // bounds.
    int r = APP_AskAddressRange(nullptr, "Enter address range", &Start, &End);
    if (r != 0) {
      // A refused range counts as an error; every other non-zero result is treated as a cancel.
      return r == APP_ASK_REFUSED ? -1 : 1;
    }
  }
  // Reached only with an accepted range, so a bad argument or a cancel keeps the earlier one. A
  // range of 0 to 0 counts as none at the next call.
  _ReadStart = Start;
  _ReadEnd = End;
  *pStart = Start;
  *pEnd = End;
  return 0;
}
