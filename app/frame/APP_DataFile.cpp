/*
 * Data files: the type table, the reader and writer chosen by extension
 * (".mcs" is Intel HEX), opening a file into a new image or a path as
 * project (the program's extension and project, APP_PROGRAM.h) or data
 * file, merging a second file into a window's image and
 * saving an image. An image read or merged is whole or not there: a reader
 * that fails leaves no part of the file in a window.
 */
#include "APP_DATA.h"

#include <cstring>

#include "APP_DATA_Internal.h"
#include "GUI_SERVICES.h"
#include "MEMAREA_READ.h"
#include "MEMAREA_WRITE.h"
#include "PRINTF.h"
#include "APP_PROGRAM.h"
#include "UTIL.h"

namespace {

// A null filter marks a type that can be opened but has no filter text for APP_GetFileFilter, as
// with .elf. The .c entry is the reverse: it has a filter, but IsOpenable is 0, since _ReadAs has
// no reader for C arrays.
const APP_FILE_TYPE _aType[APP_NUM_FILE_TYPES] = {
    {".mot", "Motorola S file (*.mot)", 1},
    {".srec", "Motorola S file (*.srec)", 1},
    {".s19", "Motorola S file (*.s19)", 1},
    {".s28", "Motorola S file (*.s28)", 1},
    {".s37", "Motorola S file (*.s37)", 1},
    {".s", "Motorola S file (*.s)", 1},
    {".hex", "Intel Hex file (*.hex)", 1},
    {".mcs", "Intel MCS-86 Hex file (*.mcs)", 1},
    {".bin", "Binary file (*.bin)", 1},
    {".raw", "Binary file (*.raw)", 1},
    {".c", "ANSI \"C\" file (*.c)", 0},
    {".elf", nullptr, 1},
    {".axf", nullptr, 1},
    {".out", nullptr, 1},
    {".txt", "TI-TXT file (*.txt)", 1},
    {"", nullptr, 1},
};

/* The reader of each extension; the writers use the same kinds. */
struct KIND_OF_EXT {
  // With the leading dot, as SYS_GetFileExt delivers it; compared as a whole and without regard to
  // case.
  const char* sExt;
  APP_DATA_KIND Kind;
};
// A kind listed here need not work both ways. C arrays can be written but are refused by
// _ReadInto, and ELF files can be read but are refused by APP_WriteDataFile. A new extension needs
// an entry here and one in _aType, because opening by path and the type checks use different
// tables.
const KIND_OF_EXT _aKind[] = {
    {".mot", APP_DATA_MOT}, {".srec", APP_DATA_MOT}, {".s19", APP_DATA_MOT}, {".s28", APP_DATA_MOT},
    {".s37", APP_DATA_MOT}, {".s", APP_DATA_MOT},    {".hex", APP_DATA_HEX}, {".mcs", APP_DATA_HEX},
    {".elf", APP_DATA_ELF}, {".axf", APP_DATA_ELF},  {".out", APP_DATA_ELF}, {".bin", APP_DATA_BIN},
    {".raw", APP_DATA_BIN}, {".txt", APP_DATA_TXT},  {".c", APP_DATA_C},
};

uint64_t _OpenAddr = 0;   /* start address of the last binary file opened */
uint64_t _MergeAddr = 0;  /* ... merged */
uint64_t _SaveStart = 0;  /* range of the last binary or C-array save */
uint64_t _SaveEnd = 0;
// While set, opening a project does not load the project's own data file, so the file from the
// command line keeps its place.
bool _CmdLineDataFile = false;

// For use after APP_BeginOperation: the error is put out while the operation is still open, then
// the operation is ended.
void _EndFail(const char* sText) {
  APP_ErrorOut(sText);
  APP_EndOperation();
}

void _Status(const char* sText) { GUI_SetStatusText(APP_GetMainWindow(), sText, 0); }

// StartAddr matters for binary files alone; the other readers are not given it. Kinds without a
// reader, APP_DATA_NONE and APP_DATA_C, end in -1.
int _ReadAs(APP_DATA_KIND Kind, MEMAREA* pImg, const char* sPath, uint64_t StartAddr, MEMAREA_REPORT_FUNC* pf,
            void* pCtx) {
  switch (Kind) {
  case APP_DATA_MOT: return MEMAREA_ReadMotFile(pImg, sPath, pf, pCtx);
  case APP_DATA_HEX: return MEMAREA_ReadHexFile(pImg, sPath, pf, pCtx);
  case APP_DATA_ELF: return MEMAREA_ReadElfFile(pImg, sPath, pf, pCtx);
  case APP_DATA_TXT: return MEMAREA_ReadTxtFile(pImg, sPath, pf, pCtx);
  case APP_DATA_BIN: return MEMAREA_ReadBinFile(pImg, sPath, StartAddr, pf, pCtx);
  default: return -1;
  }
}

/* Reads into an empty image; a failure leaves it empty again. */
int _ReadWhole(APP_DATA_KIND Kind, MEMAREA* pImg, const char* sPath, uint64_t StartAddr, MEMAREA_REPORT_FUNC* pf,
               void* pCtx) {
  // The image must be empty on entry, because a failure deletes the full 64-bit address range and
  // not just what the reader added.
  int r = _ReadAs(Kind, pImg, sPath, StartAddr, pf, pCtx);
  if (r != 0) {
    MEMAREA_DelRange(pImg, 0, ~0ull);
    // Reading and deleting may have counted as changes; an emptied image has to look untouched to
    // the next reader.
    MEMAREA_SetChangeCnt(pImg, 0);
  }
  return r;
}

// A path with an extension is read strictly by that extension. A path without one is tried as each
// self-describing format in turn, and if none fits, it is taken as binary at an address the user
// confirms. Returns 0, APP_DATA_ERR_NO_ADDR when that question is cancelled, or another nonzero
// value on failure. pImg must be empty.
int _ReadInto(MEMAREA* pImg, MEMAREA_REPORT_FUNC* pf, void* pCtx, const char* sPath, uint64_t StartAddr) {
  char acExt[64];
  SYS_GetFileExt(sPath, acExt, sizeof(acExt));
  if (acExt[0] != 0 || UTIL_StrLen(sPath) == 0) {
    APP_DATA_KIND Kind = APP_GetDataKind(sPath);
    // An unknown extension is an error and is not probed: "dump.abc" reports "Unsupported file
    // type (*.abc)" even if its content is Intel HEX.
    if (Kind == APP_DATA_NONE || Kind == APP_DATA_C) {
      if (pf != nullptr) {
        char ac[128];
        PRINTF_Snprintf(ac, sizeof(ac), "Unsupported file type (*%s)", acExt);
        pf(pCtx, MEMAREA_REPORT_ERROR, ac);
      }
      return -1;
    }
    return _ReadWhole(Kind, pImg, sPath, StartAddr, pf, pCtx);
  }
  // Tried from top to bottom, and the first reader that succeeds decides the type. Binary is not
  // in the list because raw bytes have no format to recognize, so it would hide whatever came
  // after it.
  static const struct {
    APP_DATA_KIND Kind;
    const char*   sText;
  } _aTry[] = {{APP_DATA_MOT, "Mot file detected."},
               {APP_DATA_HEX, "Hex file detected."},
               {APP_DATA_ELF, "Elf file detected."},
               {APP_DATA_TXT, "TI-TXT file detected."}};
  for (const auto& t : _aTry) {
    // The report function is withheld while probing, otherwise a valid HEX file would first log
    // the errors of the MOT reader. _ReadWhole empties the image after a failed try, so the next
    // reader starts from nothing.
    if (_ReadWhole(t.Kind, pImg, sPath, 0, nullptr, nullptr) == 0) {
      if (pf != nullptr) {
        pf(pCtx, MEMAREA_REPORT_PROGRESS, t.sText);
      }
      return 0;
    }
  }
  const char* sText = "Unknown file type, assuming .bin file.";
  // Goes in as the caller's address and comes back as the user's answer.
  uint64_t Addr = StartAddr;
  if (APP_AskAddressRange(nullptr, sText, &Addr, nullptr) != 0) {
    return APP_DATA_ERR_NO_ADDR;  /* a cancelled question cancels the open */
  }
  if (pf != nullptr) {
    pf(pCtx, MEMAREA_REPORT_PROGRESS, sText);
  }
  // Here the reports are passed on again: this is the last attempt, so its errors are real ones.
  return _ReadWhole(APP_DATA_BIN, pImg, sPath, Addr, pf, pCtx);
}

const char* _Plural(uint64_t n) { return n == 1 ? "" : "s"; }

}  // namespace

/*********************************************************************
 * Types
 */
APP_DATA_KIND APP_GetDataKind(const char* sPath) {
  char acExt[64];
  if (sPath == nullptr) {
    return APP_DATA_NONE;
  }
  SYS_GetFileExt(sPath, acExt, sizeof(acExt));
  for (const KIND_OF_EXT& k : _aKind) {
    // The lengths are compared too, so that an extension matches as a whole: ".s" is not taken for
    // ".s19", nor ".s19" for ".s".
    if (acExt[0] != 0 && UTIL_CompareNoCase(acExt, k.sExt) == 0 && UTIL_StrLen(acExt) == UTIL_StrLen(k.sExt)) {
      return k.Kind;
    }
  }
  return APP_DATA_NONE;
}

// The table is static and has APP_NUM_FILE_TYPES entries; callers must not free it.
const APP_FILE_TYPE* APP_GetFileTypes(void) { return _aType; }

// Built anew on each call from the current program. The strings still belong to the program, and
// the extension can be null, which _SameExt and _IsProjectExt allow for.
APP_FILE_TYPE APP_GetProjectFileType(void) {
  const APP_PROGRAM* p = APP_GetProgram();
  APP_FILE_TYPE t = {p->sProjectExt, p->sProjectFilter, 1};
  return t;
}

// b may be null, a may not: b can be the extension of a program that has no project files.
static bool _SameExt(const char* a, const char* b) {
  return b != nullptr && UTIL_StrLen(a) == UTIL_StrLen(b) && UTIL_CompareNoCase(a, b) == 0;
}

/* Whether an extension is the program's project extension (a program
 * without one has no project files). */
static bool _IsProjectExt(const char* sExt) {
  const char* sProject = APP_GetProgram()->sProjectExt;
  return sProject != nullptr && sProject[0] != 0 && _SameExt(sExt, sProject);
}

/* The project's type first, then the data files'. */
static const APP_FILE_TYPE* _FindType(const char* sExt, APP_FILE_TYPE* pProject) {
  *pProject = APP_GetProjectFileType();
  // The result points either to the caller's own *pProject or into the static table, so it must
  // not outlive the caller's variable.
  if (_IsProjectExt(sExt)) {
    return pProject;
  }
  for (const APP_FILE_TYPE& t : _aType) {
    if (_SameExt(sExt, t.sExt)) {
      return &t;
    }
  }
  return nullptr;
}

// Null has several meanings here: no path, no extension, an unknown extension, or a known type
// without filter text such as .axf.
const char* APP_GetFileFilter(const char* sPath) {
  char acExt[64];
  if (sPath == nullptr) {
    return nullptr;
  }
  SYS_GetFileExt(sPath, acExt, sizeof(acExt));
  if (acExt[0] == 0) {
    return nullptr;
  }
  APP_FILE_TYPE Project;
  const APP_FILE_TYPE* p = _FindType(acExt, &Project);
  return p != nullptr ? p->sFilter : nullptr;
}

// Takes an extension, not a path. The program's project extension also gives 1, because _FindType
// looks at it first; ".c" gives 0 although the type is known.
int APP_IsDataFileExt(const char* sExt) {
  if (sExt == nullptr) {
    return 0;
  }
  APP_FILE_TYPE Project;
  const APP_FILE_TYPE* p = _FindType(sExt, &Project);
  return p != nullptr && p->IsOpenable ? 1 : 0;
}

// Forgets the remembered addresses and the command-line flag together, so the next question starts
// from address 0 again.
void APP_ResetDataFileDefaults(void) {
  _OpenAddr = _MergeAddr = _SaveStart = _SaveEnd = 0;
  _CmdLineDataFile = false;
  APP_ResetDataEditDefaults();
}

void APP_SetCmdLineDataFile(int On) { _CmdLineDataFile = On != 0; }

int APP_IsCmdLineDataFile(void) { return _CmdLineDataFile ? 1 : 0; }

/*********************************************************************
 * Reading
 */
int APP_ReadDataFile(MEMAREA* pImg, MEMAREA_REPORT_FUNC* pfReport, void* pContext, const char* sPath,
                     uint64_t StartAddr) {
  if (pImg == nullptr || sPath == nullptr || sPath[0] == 0) {
    return -1;
  }
  // Reading straight into an empty image is enough, since _ReadWhole empties it again on failure.
  // For an image with data that same cleanup would wipe the existing contents, which is why the
  // other path reads into a separate image first.
  if (MEMAREA_GetNumRanges(pImg) == 0) {
    return _ReadInto(pImg, pfReport, pContext, sPath, StartAddr);
  }
  /* An image with data of its own gets the file only when it read whole. */
  MEMAREA* pNew = MEMAREA_Create();
  if (pNew == nullptr) {
    return -1;
  }
  // The result is handed on unchanged, so callers can tell APP_DATA_ERR_NO_ADDR, a cancelled
  // question, from a failed read.
  int r = _ReadInto(pNew, pfReport, pContext, sPath, StartAddr);
  if (r == 0 && MEMAREA_Merge(pImg, pNew) != 0) {
    r = -1;
  }
  MEMAREA_Delete(pNew);
  return r;
}

// The report callback for the readers and writers. Kinds other than warning and error, such as the
// progress text "Mot file detected.", go to the log.
void APP_OnFileMessage(void* pContext, int Kind, const char* sText) {
  (void)pContext;
  if (sText == nullptr) {
    return;
  }
  if (Kind == MEMAREA_REPORT_WARNING) {
    APP_WarnOut(sText);
  } else if (Kind == MEMAREA_REPORT_ERROR) {
    APP_ErrorOut(sText);
  } else {
    APP_LogOut(sText);
  }
}

// For 256 bytes in two ranges this logs "0x100 (256) bytes, 2 ranges"; _Plural drops the "s" for
// exactly one range.
void APP_LogDataSummary(MEMAREA* pImg) {
  uint64_t n = MEMAREA_GetNumBytes(pImg);
  uint64_t r = (uint64_t)MEMAREA_GetNumRanges(pImg);
  APP_LogOutCtx(nullptr, "0x%llX (%llu) bytes, %llu range%s", (unsigned long long)n, (unsigned long long)n,
              (unsigned long long)r, _Plural(r));
}

// Returns a new image that the caller owns, or null after a failure. Without a path the result is
// an empty image, which is not an error. StartAddr and AddrGiven count for binary extensions only;
// other files take their address from the project or from the last open.
MEMAREA* APP_LoadDataFile(MainWindow* pOwner, const char* sPath, uint64_t StartAddr, int AddrGiven) {
  MEMAREA* pImg = MEMAREA_Create();
  if (pImg == nullptr || sPath == nullptr || sPath[0] == 0) {
    return pImg;
  }
  char acPath[APP_DATA_PATH_SIZE];
  // A path that does not fit is refused, because a shortened one would name a different file.
  if (UTIL_CopyString(acPath, sPath, sizeof(acPath)) < 0 || UTIL_StrLen(sPath) >= sizeof(acPath)) {
    APP_ShowErrorBox("Failed to open data file.\nThe path is too long.");
    MEMAREA_Delete(pImg);
    return nullptr;
  }
  SYS_ConvertSlashes(acPath);
  char acText[APP_DATA_PATH_SIZE + 128];
  PRINTF_Snprintf(acText, sizeof(acText), "Opening data file [%s] ...", acPath);
  // From here on each way out has to end the operation, through _EndFail or APP_EndOperationEx.
  APP_BeginOperation(acText);
  bool IsBin = APP_GetDataKind(acPath) == APP_DATA_BIN;
  bool HasProject = APP_PROG_IsProjectOpen() == 1;
  uint64_t Addr;
  // With a project open, Addr becomes the project's stored start address. It is written back with
  // the new path after the read, so opening a HEX file changes the project's file but not its
  // address. For a file without an extension it is also the address the binary question starts
  // from.
  if (!IsBin) {
    if (HasProject) {
      char acFile[APP_DATA_PATH_SIZE];
      uint32_t SAddr = 0;
      APP_PROG_GetProjectDataFile(acFile, sizeof(acFile), &SAddr);
      _OpenAddr = SAddr;
    }
    Addr = _OpenAddr;
  } else if (AddrGiven) {
    Addr = _OpenAddr = StartAddr;
  } else {
    // Zero counts as "nothing remembered", so after an open at address 0 the project's default is
    // used again.
    if (_OpenAddr == 0 && HasProject) {
      _OpenAddr = APP_PROG_GetDefaultStartAddr();
    }
    Addr = _OpenAddr;
    // The answer goes into a local variable and is remembered only once it has been given.
    if (APP_AskAddressRange(nullptr, "Enter start address", &Addr, nullptr) != 0) {
      PRINTF_Snprintf(acText, sizeof(acText), "Failed to open data file.\nNo start address given for %s", acPath);
      _EndFail(acText);
      MEMAREA_Delete(pImg);
      return nullptr;
    }
    _OpenAddr = Addr;
  }
  int r = APP_ReadDataFile(pImg, APP_OnFileMessage, pOwner, acPath, Addr);
  if (r != 0) {
    MEMAREA_Delete(pImg);
    // This arises for a file without an extension, where the question is asked inside _ReadInto
    // and not above.
    if (r == APP_DATA_ERR_NO_ADDR) {
      PRINTF_Snprintf(acText, sizeof(acText), "Failed to open data file.\nNo start address given for %s", acPath);
      _EndFail(acText);
    } else {
      _EndFail("Failed to open data file");
    }
    _Status("Failed to open data file");
    return nullptr;
  }
  // Recorded only after the read succeeded, so a file that cannot be read does not replace the one
  // in the project.
  if (HasProject) {
    APP_PROG_SetProjectDataFile(acPath, (uint32_t)Addr);
  }
  uint32_t DataCRC32C = 0, FileCRC32 = 0, FileCRC32C = 0;
  // The data CRCs are taken from the image, the file CRCs from the file at the path. For a text
  // format such as HEX the two pairs therefore describe different bytes.
  uint32_t DataCRC32 = MEMAREA_CalcCRC(pImg, &DataCRC32C);
  // A failure here is reported, but the image was read whole and is still returned.
  if (APP_CalcFileCRC(acPath, &FileCRC32, &FileCRC32C) != 0) {
    _EndFail("Failed to open data file for CRC calculation.");
  } else {
    APP_LogDataSummary(pImg);
    // A file without data is not a failure: the message is shown and the caller still gets the
    // empty image.
    if (MEMAREA_GetNumBytes(pImg) == 0) {
      APP_Report(nullptr, 1, "Data file contains no data");  /* nothing to program, verify or compare */
    }
    APP_LogOutf("Data CRC-32  = 0x%08X", DataCRC32);
    APP_LogOutf("Data CRC-32C = 0x%08X", DataCRC32C);
    APP_LogOutf("File CRC-32  = 0x%08X", FileCRC32);
    APP_LogOutf("File CRC-32C = 0x%08X", FileCRC32C);
    APP_EndOperationEx("Data file opened successfully");
  }
  _Status("Ready");
  return pImg;
}

// Opens either a project or a data file, decided by the extension. For a data file the image is
// loaded first and the window made after it, so a failed load leaves no empty window behind.
void APP_OpenPath(const char* sPath, uint64_t StartAddr, int AddrGiven) {
  if (sPath == nullptr || sPath[0] == 0) {
    return;
  }
  char acPath[APP_DATA_PATH_SIZE];
  UTIL_CopyString(acPath, sPath, sizeof(acPath));
  SYS_ConvertSlashes(acPath);
  char acExt[64];
  SYS_GetFileExt(acPath, acExt, sizeof(acExt));
  if (_IsProjectExt(acExt)) {
    APP_OpenProjectPath(acPath);
    return;
  }
  MEMAREA* pImg = APP_LoadDataFile(APP_GetMainWindow(), acPath, StartAddr, AddrGiven);
  if (pImg == nullptr) {
    return;
  }
  CHexEditor* pWindow = APP_CreateDataWindow(acPath, pImg, nullptr);
  // The window list did not take the image, so it still belongs to this function. After success
  // the list entry holds it.
  if (pWindow == nullptr) {
    MEMAREA_Delete(pImg);
    return;
  }
  // APP_CreateDataWindow stores the path in the list entry; the editor is told its path separately
  // here.
  APP_SetDataWindowFilePath(pWindow, acPath);
}

int APP_OpenProjectPath(const char* sPath) {
  char acPath[APP_DATA_PATH_SIZE];
  UTIL_CopyString(acPath, sPath != nullptr ? sPath : "", sizeof(acPath));
  SYS_ConvertSlashes(acPath);
  int r = APP_PROG_OpenProject(acPath);
  // The project's data file is loaded only into a project that really opened.
  if (r == 0 && !_CmdLineDataFile) {
    APP_LoadProjectDataFile();
  }
  // Done whatever the result, because windows that were already open must follow the view settings
  // now in force; without a project these are writable and byte order 0.
  APP_ApplyGUIModeToDataWindows();
  return r;
}

void APP_LoadProjectDataFile(void) {
  // Tested here as well as in APP_OpenProjectPath, since this function can be called on its own.
  if (_CmdLineDataFile || APP_PROG_IsProjectOpen() != 1) {
    return;
  }
  char acProject[APP_DATA_PATH_SIZE];
  // A missing project name does not end the load: the data file's path is then resolved without a
  // base.
  if (APP_PROG_GetProjectFileName(acProject, sizeof(acProject)) != 0 || acProject[0] == 0) {
    APP_LogOut("No valid project directory found!");
    acProject[0] = 0;
  }
  char acRel[APP_DATA_PATH_SIZE], acPath[APP_DATA_PATH_SIZE];
  uint32_t StartAddr = 0;
  APP_PROG_GetProjectDataFile(acRel, sizeof(acRel), &StartAddr);
  if (acRel[0] == 0) {
    APP_LogOut("No data file specified!");
    return;
  }
  bool HadSlash = std::strchr(acRel, '/') != nullptr;
  SYS_ConvertSlashes(acRel);
  SYS_MakeAbsPath(acProject[0] != 0 ? acProject : nullptr, acRel, acPath, sizeof(acPath));
  char acExt[64];
  SYS_GetFileExt(acPath, acExt, sizeof(acExt));
  // Checked before opening, so a project that refers to a missing or unsupported file leads to a
  // log line instead of a failed open operation.
  if (!SYS_FILE_Exists(acPath) || !APP_IsDataFileExt(acExt)) {
    APP_LogOutf("Failed to open data file [%s]...", acPath);
    return;
  }
  // The address counts as given, so a binary file opens at the project's address without a
  // question.
  APP_OpenPath(acPath, StartAddr, 1);
  (void)HadSlash;  /* paths stay with "/" on this system: nothing to update in the project */
}

// Tries in this order: the given path, the default project in the writable directory, creating
// that default project, and finally creating a project without a path.
void APP_OpenDefaultProject(const char* sPath) {
  char acPath[576];
  UTIL_CopyString(acPath, sPath != nullptr ? sPath : "", sizeof(acPath));
  SYS_ConvertSlashes(acPath);
  if (acPath[0] != 0 && SYS_FILE_Exists(acPath)) {
    APP_OpenProjectPath(acPath);
    return;
  }
  char acDir[512];
  SYS_GetWritableDir(acDir, sizeof(acDir));
  // The directory must end with a separator, since the format adds none. The 576 bytes hold a
  // directory of up to 511 characters, the 7 of "Default", an extension of up to 57 and the
  // terminator.
  PRINTF_Snprintf(acPath, sizeof(acPath), "%sDefault%s", acDir, APP_ProgramText(APP_GetProgram()->sProjectExt));
  if (SYS_FILE_Exists(acPath)) {
    APP_OpenProjectPath(acPath);
    return;
  }
  if (APP_PROG_CreateProject(acPath) != 0) {
    APP_PROG_CreateProject(nullptr);
  }
}

/*********************************************************************
 * Merging
 */
int APP_MergeIntoDataWindow(CHexEditor* pWindow, const char* sPath, int64_t StartAddr) {
  // Fetched here only to learn whether the window exists; the image is looked up again under the
  // lock before use. A negative StartAddr means the user is asked. The result is 0 on success, -2
  // when the user cancels, and another nonzero value on failure.
  MEMAREA* pFirst = APP_GetDataWindowImage(pWindow);
  if (pFirst == nullptr || sPath == nullptr || sPath[0] == 0) {
    return -1;
  }
  MEMAREA* pSecond = MEMAREA_Create();
  if (pSecond == nullptr) {
    return -1;
  }
  char acText[APP_DATA_PATH_SIZE + 256];
  PRINTF_Snprintf(acText, sizeof(acText), "Merging data file [%s] ...", sPath);
  APP_BeginOperation(acText);
  uint64_t Addr = _MergeAddr;
  if (APP_GetDataKind(sPath) == APP_DATA_BIN) {
    if (StartAddr >= 0) {
      // 0xFFFFFFFF is the highest start address accepted; 0x100000000 is refused.
      if ((uint64_t)StartAddr > 0xFFFFFFFFull) {
        APP_ErrorOutCtx(nullptr, "Address 0x%llX exceeds the 32-bit address space.", (unsigned long long)StartAddr);
        APP_EndOperation();
        MEMAREA_Delete(pSecond);
        return -1;
      }
      Addr = _MergeAddr = (uint64_t)StartAddr;
    } else if (APP_AskAddressRange(nullptr, " Enter start address", &Addr, nullptr) != 0) {
      PRINTF_Snprintf(acText, sizeof(acText), "Failed to merge data file.\nNo start address given for %s", sPath);
      _EndFail(acText);
      MEMAREA_Delete(pSecond);
      return -2;
    } else {
      _MergeAddr = Addr;
    }
  }
  // The file is read before the lock is taken, so a slow read or an address question does not
  // block other users of the window list.
  int r = APP_ReadDataFile(pSecond, APP_OnFileMessage, APP_GetMainWindow(), sPath, Addr);
  if (r != 0) {
    _EndFail("Failed to merge data file");
    _Status("Failed to merge data file");
    APP_PROG_UpdateMenuState();
    MEMAREA_Delete(pSecond);
    return r == APP_DATA_ERR_NO_ADDR ? -2 : r;
  }
  const char* sFinal;
  APP_LockDataWindows();
  // Looked up anew, as the window may have been closed or given another image while the file was
  // read.
  APP_DATA_WINDOW* pEntry = APP_FindDataWindow(pWindow);
  pFirst = pEntry != nullptr ? pEntry->pImg : nullptr;
  if (pFirst != nullptr && MEMAREA_Overlaps(pFirst, pSecond)) {
    // The lock is not held while the question is on screen. The list can change or be reallocated
    // meanwhile, so pEntry and pFirst are void after it and are looked up again below.
    APP_UnlockDataWindows();
    int a = APP_ShowMsgBox("Address ranges of selected data files overlap.\nSecond data file will overwrite overlap "
                           "regions of first one.\nShall data files be merged?",
                           "Yes", "No", 0, APP_BOX_QUESTION, -1);
    if (a != 0) {
      APP_EndOperationEx(nullptr);
      MEMAREA_Delete(pSecond);
      return -2;
    }
    APP_LockDataWindows();
    pEntry = APP_FindDataWindow(pWindow);
    pFirst = pEntry != nullptr ? pEntry->pImg : nullptr;
  }
  /* Delete and merge in a copy: the window keeps its image unless the
   * merge succeeded. */
  MEMAREA* pCopy = pFirst != nullptr ? MEMAREA_Create() : nullptr;
  // If the window has gone, pCopy is null and Ok false, and the code falls through to the message
  // that nothing was merged.
  bool Ok = pCopy != nullptr && MEMAREA_Merge(pCopy, pFirst) == 0;
  // Clears from the copy whatever the second file covers, so that its bytes win. With the first
  // image at 0x100-0x1FF and the second at 0x180-0x27F, a is 0x180 and n is 0x100; 0x180 to 0x27F
  // is deleted, 0x100-0x17F stays, and the merge gives 0x100-0x27F.
  for (int i = 0; Ok; ++i) {
    uint64_t a, n;
    if (MEMAREA_GetRange(pSecond, i, &a, &n) == nullptr && n == 0) {
      break;
    }
    Ok = MEMAREA_DelRange(pCopy, a, a + n - 1) == 0;
  }
  Ok = Ok && MEMAREA_Merge(pCopy, pSecond) == 0;
  if (Ok) {
    // One more than the old image's count, so the merge shows as a change to the window's data.
    MEMAREA_SetChangeCnt(pCopy, MEMAREA_GetChangeCnt(pFirst) + 1);
    // The editor is switched to the copy before the old image is deleted; the other way round it
    // could still read freed data.
    GUI_UpdateDataWindow(APP_GetMainWindow(), pWindow, pCopy);
    MEMAREA_Delete(pEntry->pImg);
    pEntry->pImg = pCopy;
    // The list entry owns the copy now, and the cleanup below must not delete it.
    pCopy = nullptr;
    APP_LogDataSummary(pEntry->pImg);
    uint32_t Crc32C = 0;
    uint32_t Crc32 = MEMAREA_CalcCRC(pEntry->pImg, &Crc32C);
    APP_LogOutf("CRC-32  = 0x%08X", Crc32);
    APP_LogOutf("CRC-32C = 0x%08X", Crc32C);
    sFinal = "Data files merged successfully";
  } else {
    r = -1;
    sFinal = "Data files have not been merged.";
  }
  APP_UnlockDataWindows();
  MEMAREA_Delete(pCopy);
  MEMAREA_Delete(pSecond);
  APP_RefreshDataWindow(pWindow);
  if (r != 0) {
    _EndFail(sFinal);
  } else {
    APP_EndOperationEx(sFinal);
  }
  _Status("Ready");
  APP_PROG_UpdateMenuState();
  return r;
}

/*********************************************************************
 * Saving
 */
int APP_WriteDataFile(CHexEditor* pWindow, const char* sPath, uint64_t Start, uint64_t End, int RangeGiven) {
  // Returns 0 or a nonzero error. The formats fall into three groups: binary and C arrays need an
  // address range, MOT, HEX and TI-TXT are written without one, and the rest is refused before a
  // file is touched.
  MEMAREA* pImg = APP_GetDataWindowImage(pWindow);
  if (pImg == nullptr || sPath == nullptr || sPath[0] == 0) {
    return -1;
  }
  char acText[APP_DATA_PATH_SIZE + 128];
  PRINTF_Snprintf(acText, sizeof(acText), "Saving data file [%s] ...", sPath);
  APP_BeginOperation(acText);
  APP_DATA_KIND Kind = APP_GetDataKind(sPath);
  if (Kind == APP_DATA_BIN || Kind == APP_DATA_C) {
    if (RangeGiven) {
      // Both ends must fit in 32 bits. The message names Start if that is too large, otherwise
      // End.
      if (Start > 0xFFFFFFFFull || End > 0xFFFFFFFFull) {
        APP_ErrorOutCtx(nullptr, "Address 0x%llX exceeds the 32-bit address space.",
                      (unsigned long long)(Start > 0xFFFFFFFFull ? Start : End));
        _Status("Failed to save data file");
        _EndFail("Failed to save data file");
        return -1;
      }
      _SaveStart = Start;
      _SaveEnd = End;
    } else {
      // The question works on copies, so cancelling it keeps the range of the last save.
      uint64_t a = _SaveStart, b = _SaveEnd;
      if (APP_AskAddressRange(pImg, " Enter address range", &a, &b) != 0) {
        _EndFail("Failed to save data file");
        return -1;
      }
      _SaveStart = a;
      _SaveEnd = b;
    }
  } else if (Kind != APP_DATA_MOT && Kind != APP_DATA_HEX && Kind != APP_DATA_TXT) {
    char acExt[64];
    SYS_GetFileExt(sPath, acExt, sizeof(acExt));
    PRINTF_Snprintf(acText, sizeof(acText), "Unsupported file type (*%s)", acExt);
    APP_ShowErrorBox(acText);
    APP_RefreshDataWindow(pWindow);
    _EndFail("Failed to save data file");
    _Status("Failed to save data file");
    return -1;
  }
  APP_LockDataWindows();
  // Fetched again under the lock, since a merge may have replaced the image while a question was
  // open. APP_GetDataWindowImage takes the lock itself, so the mutex has to allow nested locking
  // by the same thread.
  pImg = APP_GetDataWindowImage(pWindow);
  void* pCtx = APP_GetMainWindow();
  int r;
  switch (Kind) {
  case APP_DATA_MOT: r = MEMAREA_WriteMotFile(pImg, sPath, APP_OnFileMessage, pCtx); break;
  case APP_DATA_HEX: r = MEMAREA_WriteHexFile(pImg, sPath, APP_OnFileMessage, pCtx); break;
  case APP_DATA_TXT: r = MEMAREA_WriteTxtFile(pImg, sPath, APP_OnFileMessage, pCtx); break;
  case APP_DATA_BIN: r = MEMAREA_WriteBinFile(pImg, sPath, _SaveStart, _SaveEnd, APP_OnFileMessage, pCtx); break;
  // Only C arrays get here; other kinds without a writer were refused above.
  default: r = MEMAREA_WriteCFile(pImg, sPath, _SaveStart, _SaveEnd, APP_OnFileMessage, pCtx); break;
  }
  // Read while the lock is still held; once it is released, the image may be replaced or deleted.
  uint64_t NumBytes = MEMAREA_GetNumBytes(pImg);
  uint64_t NumRanges = (uint64_t)MEMAREA_GetNumRanges(pImg);
  APP_UnlockDataWindows();
  APP_RefreshDataWindow(pWindow);
  if (r != 0) {
    _EndFail("Failed to save data file");
    _Status("Failed to save data file");
    return r;
  }
  APP_SetDataWindowFilePath(pWindow, sPath);
  // Stores the time of the file just written. Without this the next file check would take the
  // program's own save for a change from outside.
  APP_UpdateDataWindowFileTime(pWindow, sPath);
  if (APP_PROG_IsProjectOpen() == 1) {
    APP_PROG_SetProjectDataFile(sPath, (uint32_t)_SaveStart);
  }
  UTIL_Snprintf(acText, sizeof(acText), "Data file saved successfully (%llu bytes, %llu range%s)",
                  (unsigned long long)NumBytes, (unsigned long long)NumRanges, _Plural(NumRanges));
  APP_EndOperationEx(acText);
  _Status("Ready");
  return 0;
}
