/*
 * The console program's data files: the current image, opening a data
 * file (or a project) by its extension, and saving the image by the
 * extension of the path. Each is one logged operation.
 */
#include <cstring>

#include "APP.h"
#include "CL.h"
#include "MEMAREA_READ.h"
#include "MEMAREA_WRITE.h"
#include "PROJ_SPI.h"
#include "UTIL.h"

namespace {

// Owned here. CL_SetImage replaces and frees it, so a pointer obtained from CL_GetImage must not
// be kept across a later open, read or test-data option.
MEMAREA* _pImage = nullptr;

enum FILE_KIND { KIND_NONE, KIND_MOT, KIND_HEX, KIND_TXT, KIND_BIN, KIND_C };

struct EXT_ROW {
  const char* sExt;
  FILE_KIND   Kind;
};

const EXT_ROW _aExt[] = {
    {".mot", KIND_MOT}, {".srec", KIND_MOT}, {".s19", KIND_MOT}, {".s37", KIND_MOT}, {".s", KIND_MOT},
    {".hex", KIND_HEX}, {".txt", KIND_TXT},  {".bin", KIND_BIN}, {".raw", KIND_BIN}, {".c", KIND_C},
};

/* The extension with its dot ("" without one). */
const char* _Ext(const char* sPath) {
  const char* sDot = strrchr(sPath, '.');
  const char* sSlash = strrchr(sPath, '/');
  // A dot in a directory name does not count: "data.d/flash" has no extension and ends up as
  // KIND_NONE.
  return (sDot != nullptr && (sSlash == nullptr || sDot > sSlash)) ? sDot : "";
}

FILE_KIND _Kind(const char* sPath) {
  const char* sExt = _Ext(sPath);
  for (const EXT_ROW& r : _aExt) {
    // Case is ignored, so "A.BIN" and "a.bin" are the same kind.
    if (UTIL_CompareNoCase(sExt, r.sExt) == 0) {
      return r.Kind;
    }
  }
  return KIND_NONE;
}

void _Counts(MEMAREA* pImage, char* sBuf, uint32_t BufSize, const char* sWhat) {
  unsigned long long NumBytes = MEMAREA_GetNumBytes(pImage);
  unsigned long long NumRanges = (unsigned long long)MEMAREA_GetNumRanges(pImage);
  // The plural follows the count: "1 range", but "0 ranges" and "2 ranges".
  PRINTF_Snprintf(sBuf, (int32_t)BufSize, "%s (%llu bytes, %llu range%s)", sWhat, NumBytes, NumRanges,
                  NumRanges != 1 ? "s" : "");
}

/* A writer's error text into the 256-byte buffer of the context. */
void _KeepError(void* pContext, int Level, const char* sText) {
  // Lower levels are dropped, and a later error replaces an earlier one.
  if (Level >= 2 && sText != nullptr) {
    UTIL_CopyString((char*)pContext, sText, 256);
  }
}

}  // namespace

MEMAREA* CL_GetImage(void) { return _pImage; }

void CL_SetImage(MEMAREA* pImage) {
  // Setting the current image again must do nothing, or it would be freed and then kept. A null
  // argument frees the current image and leaves none.
  if (pImage != _pImage) {
    MEMAREA_Delete(_pImage);
    _pImage = pImage;
  }
}

int APP_OpenDataFile(const char* sPath, int64_t StartAddr) {
  if (sPath == nullptr || sPath[0] == 0) {
    return -1;
  }
  // Projects are handed on before an operation is begun here, and StartAddr plays no part for
  // them.
  if (UTIL_CompareNoCase(_Ext(sPath), ".parvi") == 0) {
    return PROJ_OpenOrCreate(sPath, 0) == 0 ? 0 : -1;
  }
  char ac[CL_PATH_SIZE + 64];
  PRINTF_Snprintf(ac, sizeof(ac), "Opening data file [%s] ...", sPath);
  APP_BeginOperation(ac);
  FILE_KIND Kind = _Kind(sPath);
  char acErr[256] = "";
  int r = -1;
  MEMAREA* pImage = nullptr;
  // C files can be saved but not opened.
  if (Kind == KIND_NONE || Kind == KIND_C) {
    APP_ErrorOutf("Unsupported file type (*%s)", _Ext(sPath));
  } else if (Kind == KIND_BIN && StartAddr < 0) {
    // Refused before the cast to unsigned, which would turn -1 into 0xFFFFFFFFFFFFFFFF.
    APP_ErrorOut("Failed to open data file.");
  } else if ((pImage = MEMAREA_Create()) == nullptr) {
    APP_ErrorOut("Out of memory");
  } else {
    switch (Kind) {
      case KIND_MOT: r = MEMAREA_ReadMotFile(pImage, sPath, acErr, sizeof(acErr)); break;
      case KIND_HEX: r = MEMAREA_ReadHexFile(pImage, sPath, acErr, sizeof(acErr)); break;
      case KIND_TXT: r = MEMAREA_ReadTxtFile(pImage, sPath, acErr, sizeof(acErr)); break;
      default: r = MEMAREA_ReadBinFile(pImage, sPath, acErr, sizeof(acErr), (uint64_t)StartAddr); break;
    }
    if (r != 0) {
      // The general text stands in when the reader failed without leaving one.
      APP_ErrorOut(acErr[0] != 0 ? acErr : "Failed to open data file.");
    }
  }
  if (r != 0) {
    // The new image has not been handed over yet, so it is freed here, and the current image stays
    // as it was before the failed open.
    MEMAREA_Delete(pImage);
    APP_EndOperationEx("Failed to open data file");
    return -1;
  }
  CL_SetImage(pImage);
  _Counts(pImage, ac, sizeof(ac), "Data file opened successfully");
  // Has to come before the end of the operation, since the completion text and the elapsed time
  // depend on the depth still being 1.
  APP_ReportCompleted(ac);
  APP_EndOperation();
  return 0;
}

int APP_SaveDataFile(MEMAREA* pImage, const char* sPath, int64_t Start, int64_t End) {
  char ac[CL_PATH_SIZE + 64];
  PRINTF_Snprintf(ac, sizeof(ac), "Saving data file [%s] ...", sPath != nullptr ? sPath : "");
  APP_BeginOperation(ac);
  FILE_KIND Kind = sPath != nullptr ? _Kind(sPath) : KIND_NONE;
  char acErr[256] = "";
  int r = -1;
  if (pImage == nullptr || sPath == nullptr || sPath[0] == 0) {
    APP_ErrorOut("Failed to save data file.");
  } else if (Kind == KIND_NONE) {
    APP_ErrorOutf("Unsupported file type (*%s)", _Ext(sPath));
  } else if ((Kind == KIND_BIN || Kind == KIND_C) && (Start < 0 || End < 0)) {
    APP_ErrorOut("Failed to save data file");
  } else {
    switch (Kind) {
      case KIND_MOT: r = MEMAREA_SaveMotFile(pImage, sPath, acErr, sizeof(acErr)); break;
      case KIND_HEX: r = MEMAREA_SaveHexFile(pImage, sPath, acErr, sizeof(acErr)); break;
      // This writer reports through a callback. _KeepError copies its text into acErr, whose 256
      // bytes it relies on, so the check below treats all writers alike.
      case KIND_TXT: r = MEMAREA_WriteTxtFile(pImage, sPath, _KeepError, acErr); break;
      case KIND_C: r = MEMAREA_SaveCFile(pImage, sPath, acErr, sizeof(acErr), (uint64_t)Start, (uint64_t)End); break;
      default: r = MEMAREA_SaveBinFile(pImage, sPath, acErr, sizeof(acErr), (uint64_t)Start, (uint64_t)End); break;
    }
    if (r != 0) {
      APP_ErrorOut(acErr[0] != 0 ? acErr : "Failed to save data file.");
    }
  }
  // Saving neither frees nor replaces the image; it remains current for further options.
  if (r == 0) {
    _Counts(pImage, ac, sizeof(ac), "Data file saved successfully");
    APP_ReportCompleted(ac);
  }
  APP_EndOperation();
  return r == 0 ? 0 : -1;
}
