/*
 * COND run: the program from the banner to the exit code. The source is
 * read whole before the destination is written, and the destination is
 * saved through a temporary file, so a failed run never harms the source,
 * also when the destination replaces it.
 */
#include "COND_Internal.h"

#include "CONSOLE.h"
#include "SYS.h"
#include "UTIL.h"

namespace {

const char _sDescriptionUrl[] = "https://www.kovren.example/sorvel";
const uint32_t _ReadErrorSize = 256;  /* error text of the readers */

void _PrintBanner(void) {
  CONSOLE_Printf("Kovren conditioner for drag & drop programming files V1.00 (compiled %s %s)\n\n", __DATE__, __TIME__);
  CONSOLE_Printf("Description: %s\n", _sDescriptionUrl);
  CONSOLE_Printf("Usage: Sorvel [-BaseAddr <Addr>] <InputFile>\n");
  CONSOLE_Printf("Accepts hex / mot / srec / bin files as <InputFile>\n"
                 "and creates a conditioned *.srec in the directory of <InputFile>.\n");
  CONSOLE_Printf("<Addr> is only required for *.bin input files to specify the start address.\n\n");
}

/* The destination: the "-o" path, else the source's name with ".srec" in
 * the current folder. Null when it cannot be made. */
COND_FILE* _MakeDest(const COND_SETTINGS* pSettings, COND_FILE* pSource) {
  if (pSettings->sDest != nullptr) {
    return COND_FILE_Create(pSettings->sDest, 0);
  }
  const char* sName = COND_FILE_GetName(pSource);
  uint32_t Size = UTIL_StrLen(sName) + sizeof(".srec");
  char* sPath = (char*)SYS_MEM_Alloc(Size, "COND: Destination path");
  if (sPath == nullptr) {
    return nullptr;
  }
  UTIL_CopyString(sPath, sName, Size);
  UTIL_AppendString(sPath, ".srec", Size);
  COND_FILE* pDest = COND_FILE_Create(sPath, 0);
  SYS_MEM_Free(sPath);
  return pDest;
}

/* True when both paths name one file (also through a link). */
bool _IsSameFile(const char* sA, const char* sB) {
  SYS_FILE_ID a, b;
  return SYS_FILE_GetId(sA, &a) == 0 && SYS_FILE_GetId(sB, &b) == 0 && a.Device == b.Device && a.Inode == b.Inode;
}

/* Reads the source and writes the conditioned file: 0 or COND_ERR_FAILED,
 * every message printed. */
int _Convert(const COND_SETTINGS* pSettings) {
  COND_FILE* pSource = COND_FILE_Create(pSettings->sSource, pSettings->BaseAddr);
  if (pSource == nullptr || pSource->pFormat == nullptr) {
    CONSOLE_Printf("Failed to open source file %s.\n", pSettings->sSource);
    if (pSource != nullptr) {
      CONSOLE_Printf("Unsupported file extension.\n");
    }
    COND_FILE_Delete(pSource);
    return COND_ERR_FAILED;
  }
  int r = COND_ERR_FAILED;
  COND_FILE* pDest = _MakeDest(pSettings, pSource);
  /* The conditioned file never replaces its own input, which would lose
   * it (a binary or HEX source turned into S-record text); only an S-record
   * source under the name made from it is conditioned in place. */
  bool InPlace = pSettings->sDest == nullptr && UTIL_CompareNoCase(pSource->pFormat->sExt, ".srec") == 0;
  if (pDest != nullptr && !InPlace && _IsSameFile(pSource->sPath, pDest->sPath)) {
    CONSOLE_Printf("Output file is the input file.\n");  /* checked before anything is written */
  } else if (pDest != nullptr) {
    char acError[_ReadErrorSize];
    CONSOLE_Printf("Reading source file from %s.\n", pSource->sPath);
    MEMAREA* pImg = COND_FILE_GetImage(pSource, acError, sizeof(acError));
    if (pImg == nullptr) {
      CONSOLE_Printf("%s\n", acError);
    } else {
      CONSOLE_Printf("Writing destination file to %s.\n", COND_FILE_GetNameExt(pDest));
      // The writer's text stays unshown; the result line says that it failed.
      r = COND_SaveAlignedSrec(pImg, pDest->sPath, acError, sizeof(acError), pSettings->LineAlign,
                               pSettings->BlockAlign);
    }
  }
  if (r == 0) {
    CONSOLE_Printf("Conditioning done.\n");
  } else {
    CONSOLE_Printf("Failed with error code %d\n", r);
  }
  COND_FILE_Delete(pDest);
  COND_FILE_Delete(pSource);
  return r;
}

}  // namespace

int COND_Run(int argc, char** argv) {
  _PrintBanner();
  int NumArgs = argc > 1 && argv != nullptr ? argc - 1 : 0;
  int r = COND_ERR_FAILED;
  if (NumArgs == 0) {
    CONSOLE_Printf("No source file specified.\n");
  } else if (NumArgs > COND_MAX_ARGS) {
    CONSOLE_Printf("Too many arguments.\n");
  } else {
    COND_SETTINGS Settings;
    COND_InitSettings(&Settings);
    if (COND_ParseOptions(&Settings, argv + 1, NumArgs - 1) != 0) {
      CONSOLE_Printf("Invalid argument specified.\n");
    } else {
      Settings.sSource = argv[NumArgs];
      r = _Convert(&Settings);
    }
  }
  if (NumArgs == 0) {
    CONSOLE_Printf("\n\nPress any key to exit");
    SYS_WaitKey();
    CONSOLE_Printf("\n");  /* the shell's prompt on a line of its own */
  }
  return r == 0 ? COND_EXIT_OK : COND_EXIT_FAILED;
}
