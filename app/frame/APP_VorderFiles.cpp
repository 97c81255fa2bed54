/*
 * The file manager's actions on a stand-alone programmer's file system:
 * identify, list, test write, download local files and folders, upload,
 * move, delete, rename and close; the walk of local folders and the upload
 * of programmer folders. A name the programmer lists is used as one local
 * name only: one with a separator or a ".." part is refused, so nothing is
 * written outside the chosen local folder. Worker thread only.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_CONNECT.h"
#include "APP_PROGRAM.h"
#include "APP_VORDER.h"
#include "CRC.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "PROBEDLL.h"
#include "SAFESAVE.h"
#include "SYS_MEM.h"
#include "UTIL.h"

namespace {

// Turns a file manager request into calls on the programmer's file system: APP_RunVorderFileAction
// picks a handler by number, stores its result and signals completion. Identify opens the probe
// and leaves it open on success, so it comes before the actions that use the connection, and close
// ends the session. A download walks the local tree twice, first to count and then to fill one
// block with entries and contents; COLLECT carries the totals from one pass to the next. An upload
// runs the other way: it recurses through programmer folders and copies piece by piece through the
// buffer in UPLOAD.
constexpr uint32_t kCapFileIO = 26;
// APP_VorderIdentify asks for both capabilities, while APP_UploadVorderFiles checks kCapFileIO
// alone.
constexpr uint32_t kCapFileIO2 = 54;
// Indexes for ZELVO_GetpFunc. Each one belongs to the function type its getter below casts to, so
// an index and its cast must change together.
constexpr uint32_t kEntryList = 50;
constexpr uint32_t kEntryMove = 51;
constexpr uint32_t kConfigNameOffset = 80;
constexpr uint32_t kMaxDownloadBytes = 0x40000000u;  /* what one local download collects at most */

// The result can be null, so callers test it before the call; the same holds for _MoveFunc.
ZELVO_ENTRY_FILE_LIST* _ListFunc() { return reinterpret_cast<ZELVO_ENTRY_FILE_LIST*>(ZELVO_GetpFunc(kEntryList)); }
ZELVO_ENTRY_FILE_MOVE* _MoveFunc() { return reinterpret_cast<ZELVO_ENTRY_FILE_MOVE*>(ZELVO_GetpFunc(kEntryMove)); }

std::string _Backslashes(std::string s) {
  for (char& c : s) {
    c = c == '/' ? '\\' : c;
  }
  return s;
}

/* "%s%s" as a programmer path, "/" turned into "\"; false when it does not fit. */
bool _ProgPath(const char* sFolder, const char* sName, std::string* ps) {
  *ps = _Backslashes(std::string(sFolder) + sName);
  // The size leaves out the terminating 0, so a path of exactly APP_VORDER_PATH_SIZE characters is
  // already too long.
  if (ps->size() >= APP_VORDER_PATH_SIZE) {
    APP_ErrorOutf("The path \"%s\" on the programmer exceeds %d characters.", ps->c_str(), APP_VORDER_PATH_SIZE - 1);
    return false;
  }
  return true;
}

/* The NUL-separated names of a list. */
std::vector<std::string> _Names(const char* sNames, uint32_t NumNames) {
  std::vector<std::string> v;
  // NumNames alone ends the loop, so it must not exceed the number of strings really stored. A
  // null list gives no names whatever the count says.
  for (uint32_t i = 0; sNames != nullptr && i < NumNames; ++i) {
    v.emplace_back(sNames);
    // Steps over the name and its 0: after "ab" the pointer moves 3 bytes to the next name.
    sNames += v.back().size() + 1;
  }
  return v;
}

/* A name the programmer listed that may become one local file or folder name. */
bool _IsPlainName(const std::string& s) {
  // Refusing both slashes keeps the name a single path part, and refusing "." and ".." keeps it
  // from meaning the current or the parent folder.
  return !s.empty() && s != "." && s != ".." && s.find_first_of("\\/") == std::string::npos;
}

/*********************************************************************
 * Walking local folders
 */
struct WALK {
  // Folder part of the names on the programmer, starting at the listed folder and without a
  // trailing backslash.
  std::string sPrefix;
  int MaxDepth = APP_VORDER_MAX_DEPTH;
  // Levels below the listed folder; that folder itself is level 0.
  int Depth = 0;
  void* pContext = nullptr;
  APP_WALK_FUNC* pfFile = nullptr;
  int Error = 0;
  bool DepthExceeded = false;
};

struct DIR_ITEM {
  std::string sName;
  bool IsDir;
};

// Only notes the entry. Files are opened and subfolders entered after the enumeration has
// returned, so neither happens inside the callback.
void _OnDirEntry(const SYS_DIR_ENTRY* pEntry, void* pContext) {
  static_cast<std::vector<DIR_ITEM>*>(pContext)->push_back(
      {pEntry->sName, (pEntry->Attributes & SYS_FILE_ATTR_DIRECTORY) != 0});
}

// Opens the file for the callback and closes it afterwards, so the callback must not close or keep
// the handle. A file that cannot be opened counts as a failure and ends the walk instead of being
// left out.
int _HandFile(WALK& W, const std::string& sPath, const char* sPrefix) {
  SYS_HANDLE h = SYS_FILE_Open(sPath.c_str(), SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ);
  if (h == SYS_INVALID_HANDLE) {
    return -1;
  }
  int r = W.pfFile(W.pContext, sPath.c_str(), sPrefix, h);
  SYS_FILE_Close(h);
  return r < 0 ? -1 : 0;
}

// Visits one folder and calls itself for subfolders. Failures are not returned but left in
// W.Error, which the loop tests before the next entry.
void _WalkFolder(WALK& W, const std::string& sDir) {
  std::vector<DIR_ITEM> aItem;
  if (SYS_DIR_EnumFiles(sDir.c_str(), &aItem, _OnDirEntry) < 0) {
    W.Error = -1;
    return;
  }
  for (const DIR_ITEM& It : aItem) {
    if (W.Error != 0) {
      break;
    }
    // Following "." or ".." would walk the same folder again or climb out of the tree.
    if (It.sName == "." || It.sName == "..") {
      continue;
    }
    std::string sPath = sDir + "/" + It.sName;
    if (It.IsDir) {
      // A folder below the limit is an error, not a silent omission. With MaxDepth 1, "fw/a" is
      // entered at Depth 0, but "fw/a/b" is met at Depth 1 and fails the walk.
      if (W.Depth < W.MaxDepth) {
        // Prefix and depth are put back after the call, so the entries that follow in this folder
        // get their own names: after "fw\a" the prefix is "fw" again.
        std::string sOld = W.sPrefix;
        W.sPrefix += "\\" + It.sName;
        ++W.Depth;
        _WalkFolder(W, sPath);
        --W.Depth;
        W.sPrefix = sOld;
      } else {
        W.DepthExceeded = true;
        W.Error = -1;
      }
    } else if (_HandFile(W, sPath, (W.sPrefix + "\\").c_str()) < 0) {
      W.Error = -1;
    }
  }
}

/*********************************************************************
 * Collecting local files for a download
 */
struct COLLECT {
  uint32_t NumFiles = 0;
  uint64_t NumBytes = 0;
  /* filling pass */
  uint8_t* pBlock = nullptr;
  uint32_t Used = 0;       /* entries filled */
  uint64_t DataUsed = 0;   /* bytes of contents stored */
};

// First pass: adds up files and bytes without reading any contents.
int _CountFile(void* pContext, const char*, const char*, SYS_HANDLE hFile) {
  COLLECT& C = *static_cast<COLLECT*>(pContext);
  C.NumFiles += 1;
  C.NumBytes += SYS_FILE_GetSize(hFile);
  // The limit covers entries as well as contents and is tested after each file. A total that
  // passes it therefore fits the 32-bit size given to SYS_MEM_Alloc later.
  return C.NumBytes + (uint64_t)C.NumFiles * sizeof(APP_DOWNLOAD_FILE) > kMaxDownloadBytes ? -1 : 0;
}

// Second pass: reads one file into the block and describes it in the next free entry. Used and
// DataUsed move on only at the end, so a file that fails leaves no counted entry.
int _FillFile(void* pContext, const char* sPath, const char* sPrefix, SYS_HANDLE hFile) {
  COLLECT& C = *static_cast<COLLECT*>(pContext);
  uint32_t Size = SYS_FILE_GetSize(hFile);
  // The block was sized from the first pass, so a file more or a file grown since then must stop
  // here before anything is written past its end.
  if (C.Used >= C.NumFiles || C.DataUsed + Size > C.NumBytes) {
    return -1;  /* the tree grew since it was counted */
  }
  APP_DOWNLOAD_FILE* pEntry = reinterpret_cast<APP_DOWNLOAD_FILE*>(C.pBlock) + C.Used;
  // The contents start behind room for NumFiles entries, not Used, so the position holds even if
  // fewer files turn up than were counted. With 3 files counted and 100 bytes stored, the next
  // file goes to 3 entries plus 100 bytes.
  uint8_t* pData = C.pBlock + (size_t)C.NumFiles * sizeof(APP_DOWNLOAD_FILE) + C.DataUsed;
  // A read may return less than asked for, so it repeats until Size bytes are in. An end of file
  // or an error before that fails the walk; an empty file skips the loop.
  for (uint32_t Done = 0; Done < Size;) {
    int n = SYS_FILE_Read(hFile, pData + Done, Size - Done);
    if (n <= 0) {
      return -1;
    }
    Done += (uint32_t)n;
  }
  char acBase[SYS_MAX_PATH] = "";
  char acExt[SYS_MAX_PATH] = "";
  SYS_GetFileBaseName(sPath, acBase, sizeof(acBase));
  SYS_GetFileExt(sPath, acExt, sizeof(acExt));
  std::memset(pEntry, 0, sizeof(*pEntry));
  // A result as large as the field means the name was cut. It is refused, since a shortened name
  // could land on another file.
  if (PRINTF_Snprintf(pEntry->acName, sizeof(pEntry->acName), "%s%s%s", sPrefix != nullptr ? sPrefix : "", acBase,
                      acExt) >= (int)sizeof(pEntry->acName)) {
    APP_ErrorOutf("The name \"%s%s%s\" exceeds the %d characters of a name on the programmer.",
                  sPrefix != nullptr ? sPrefix : "", acBase, acExt, APP_DOWNLOAD_NAME_SIZE - 1);
    return -1;
  }
  // The entry points into the block and owns nothing, so the block has to outlive the download.
  pEntry->pData = pData;
  pEntry->NumBytes = (int32_t)Size;
  pEntry->Crc32 = CRC_Calc32(pData, Size, 0);
  pEntry->Crc32C = CRC_Calc32C(pData, Size, 0);
  C.Used += 1;
  C.DataUsed += Size;
  return 0;
}

/*********************************************************************
 * Uploading one file
 */
struct UPLOAD {
  const char* sTarget;
  PROGRESS_INST* pProgress;
  std::vector<uint8_t> Buf;
  std::string sFail;
};

// Copies one programmer file to sLocal through SAFESAVE. Size must not be negative; 0 commits an
// empty file. Returns 0 when the user keeps the existing file, so the upload goes on with the next
// name.
int _UploadFile(UPLOAD& U, const std::string& sProg, int Size, const char* sLocalFolder, const std::string& sLocal) {
  char acText[APP_VORDER_PATH_SIZE + 640];
  PRINTF_Snprintf(acText, sizeof(acText), "Uploading \"%s\" (%d bytes) from %s to %s ...", sProg.c_str(), Size,
                  U.sTarget, sLocalFolder);
  APP_BeginOperation(acText);
  PRINTF_Snprintf(acText, sizeof(acText), "Uploading \"%s\" from %s to %s ...", sProg.c_str(), U.sTarget,
                  sLocalFolder);
  PROGRESS_SetText(U.pProgress, acText);
  PROGRESS_SetRange(U.pProgress, 0, Size);
  int r = 0;
  if (SYS_FILE_GetAttributes(sLocal.c_str()) != SYS_INVALID_FILE_ATTRIBUTES) {
    char acAsk[SYS_MAX_PATH + 96];
    PRINTF_Snprintf(acAsk, sizeof(acAsk), "The file \"%s\" already exists.\nDo you want to replace it?",
                    sLocal.c_str());
    // Any answer other than the first button keeps the existing file.
    if (APP_ShowMsgBox(acAsk, "&Yes", "&No", 1, APP_BOX_QUESTION, -1) != 0) {
      APP_LogOutf("Skipped \"%s\": the file exists.", sLocal.c_str());
      APP_EndOperation();
      return 0;
    }
  }
  // Given to SAFESAVE_Begin and reported when SAFESAVE_Commit fails, so it has to stay in scope
  // until the commit is done.
  char acErr[SYS_MAX_PATH + 128];
  SAFESAVE* pSave = SAFESAVE_Begin(sLocal.c_str(), acErr, sizeof(acErr));
  if (pSave == nullptr) {
    APP_ErrorOutf("Could not create \"%s\" on %s.", sLocal.c_str(), sLocalFolder);
    APP_EndOperation();
    return -1;
  }
  // Twice the file size, at least 64 and at most APP_VORDER_PIECE_SIZE. A 10-byte file asks for
  // max(64, 20) = 64 bytes. The buffer only grows, so a small file after a large one reuses the
  // larger buffer.
  size_t Want = std::min<size_t>(APP_VORDER_PIECE_SIZE, std::max<size_t>(64, (size_t)Size * 2));
  if (U.Buf.size() < Want) {
    U.Buf.resize(Want);
  }
  for (uint32_t Off = 0; Off < (uint32_t)Size;) {
    uint32_t n = std::min<uint32_t>((uint32_t)Size - Off, (uint32_t)U.Buf.size());
    // Tested before each piece, so a cancel takes effect between two reads and leads to the abort
    // below.
    if (PROGRESS_IsCanceled(U.pProgress) == 1) {
      U.sFail = "Download canceled by user";
      r = -1;
      break;
    }
    // A short read is a failure too: the size was asked for beforehand, so n bytes must be there.
    if (VEZOREVI_EMU_FILE_Read(sProg.c_str(), U.Buf.data(), Off, n) != (int)n) {
      APP_ErrorOutf("Error while reading file content from %s. Offset: %d. NumBytes Remaining: %d FileName: %s.",
                    U.sTarget, (int)Off, (int)((uint32_t)Size - Off), sProg.c_str());
      r = -1;
      break;
    }
    if (SAFESAVE_Write(pSave, U.Buf.data(), n) != 0) {
      APP_ErrorOutf("Error while writing to file. Offset: %d. NumBytes Remaining: %d FileName: %s.", (int)Off,
                    (int)((uint32_t)Size - Off), sLocal.c_str());
      r = -1;
      break;
    }
    Off += n;
    PROGRESS_Advance(U.pProgress, (int)n);
  }
  if (r < 0) {
    SAFESAVE_Abort(pSave);  /* the old file, if any, stays as it was */
  } else if (SAFESAVE_Commit(pSave) != 0) {
    APP_ErrorOut(acErr);
    r = -1;
  }
  APP_EndOperation();
  return r;
}

// Uploads the named entries of one programmer folder and calls itself for subfolders. sProgFolder
// needs its trailing separator. The first failure ends the whole upload, and files committed
// before it stay. Depth is the number of folder levels that may still be entered.
int _Upload(UPLOAD& U, const char* sLocalFolder, const char* sProgFolder, const std::vector<std::string>& asName,
            int Depth) {
  if (SYS_DIR_Create(sLocalFolder) < 0) {
    APP_ErrorOutf("Could not create the folder \"%s\".", sLocalFolder);
    return -1;
  }
  for (const std::string& sName : asName) {
    if (!_IsPlainName(sName)) {
      APP_ErrorOutf("Refusing file name \"%s\" listed by %s.", sName.c_str(), U.sTarget);
      return -1;
    }
    std::string sProg;
    if (!_ProgPath(sProgFolder, sName.c_str(), &sProg)) {
      return -1;
    }
    std::string sLocal = std::string(sLocalFolder) + "/" + sName;
    // The size query tells files from folders: a negative size means the name is tried as a folder
    // next, and if listing fails as well the upload ends.
    int Size = VEZOREVI_EMU_FILE_GetSize(sProg.c_str());
    if (Size >= 0) {
      if (_UploadFile(U, sProg, Size, sLocalFolder, sLocal) < 0) {
        return -1;
      }
      continue;
    }
    ZELVO_ENTRY_FILE_LIST* pfList = _ListFunc();
    int n = pfList != nullptr ? pfList(sProg.c_str(), nullptr, 0) : -1;
    if (n < 0) {
      return -1;
    }
    // Tested before the empty case, so even an empty folder fails once no level is left.
    if (Depth <= 0) {
      APP_ErrorOutf("Failed to upload \"%s\" from %s to %s. Max. folder depth reached (%d)...", sProg.c_str(),
                    U.sTarget, sLocalFolder, APP_VORDER_MAX_DEPTH);
      return -1;
    }
    // An empty folder is passed over, and no local folder is made for it.
    if (n == 0) {
      continue;
    }
    if (n > APP_VORDER_MAX_DIR_ENTRIES) {
      APP_ErrorOutf("Failed to upload \"%s\" from %s to %s. Max. number of entries reached (%d)...", sProg.c_str(),
                    U.sTarget, sLocalFolder, APP_VORDER_MAX_DIR_ENTRIES);
      return -1;
    }
    // Room for twice the count leaves space for entries added between the two listings: 3 entries
    // reserve 6, as long as the maximum allows it.
    uint32_t Cap = std::min<uint32_t>(2u * (uint32_t)n, APP_VORDER_MAX_DIR_ENTRIES);
    std::vector<ZELVO_FILE_ENTRY> aEntry(Cap);
    int m = pfList(sProg.c_str(), aEntry.data(), Cap);
    if (m < 0) {
      return -1;
    }
    if (m > APP_VORDER_MAX_DIR_ENTRIES) {
      APP_ErrorOutf("Failed to upload \"%s\" from %s to %s. Max. number of entries reached (%d)...", sProg.c_str(),
                    U.sTarget, sLocalFolder, APP_VORDER_MAX_DIR_ENTRIES);
      return -1;
    }
    std::vector<std::string> asSub;
    // Both bounds are needed: m is the number reported, but aEntry has room for Cap entries.
    for (uint32_t i = 0; i < (uint32_t)m && i < Cap; ++i) {
      // strnlen stops at the end of the field, so a name that fills it without a 0 is still read
      // correctly.
      std::string s(aEntry[i].acName, strnlen(aEntry[i].acName, sizeof(aEntry[i].acName)));
      // These two must go here, because _IsPlainName would refuse them in the next call and end
      // the upload.
      if (s != "." && s != "..") {
        asSub.push_back(s);
      }
    }
    if (_Upload(U, sLocal.c_str(), (sProg + "\\").c_str(), asSub, Depth - 1) < 0) {
      return -1;
    }
  }
  return 0;
}

}  // namespace

// Handles the listed paths in order and stops at the first failure. Paths that do not exist are
// skipped without an error, so the result can be 0 with no file handed out.
int APP_WalkLocalFiles(const char* sPaths, uint32_t NumPaths, int MaxDepth, void* pContext, APP_WALK_FUNC* pfFile) {
  for (const std::string& sListed : _Names(sPaths, NumPaths)) {
    char acPath[SYS_MAX_PATH];
    UTIL_CopyString(acPath, sListed.c_str(), sizeof(acPath));
    SYS_ConvertSlashes(acPath);
    std::string sPath = acPath;
    // With a trailing slash left on, the part behind the last slash would be empty and the folder
    // name lost from the prefix. A lone "/" is kept.
    while (sPath.size() > 1 && sPath.back() == '/') {
      sPath.pop_back();
    }
    uint32_t Attr = SYS_FILE_GetAttributes(sPath.c_str());
    if (Attr == SYS_INVALID_FILE_ATTRIBUTES) {
      continue;
    }
    WALK W;
    W.MaxDepth = MaxDepth;
    W.pContext = pContext;
    W.pfFile = pfFile;
    if ((Attr & SYS_FILE_ATTR_DIRECTORY) == 0) {
      // A file listed by itself gets no prefix, so it goes by its bare name.
      if (_HandFile(W, sPath, nullptr) < 0) {
        return -1;
      }
      continue;
    }
    size_t Slash = sPath.find_last_of('/');
    // Names on the programmer start at the listed folder: "C:/work/fw" gives "fw", so its file
    // a.hex becomes "fw\a.hex". The prefix is cut to 127 characters.
    W.sPrefix = (Slash == std::string::npos ? sPath : sPath.substr(Slash + 1)).substr(0, 127);
    _WalkFolder(W, sPath);
    if (W.Error != 0) {
      if (W.DepthExceeded) {
        APP_ErrorOutf("Failed to parse files in '%s', exceeded max. folder depth (%d).", sPath.c_str(), MaxDepth);
      } else {
        APP_ErrorOutf("Failed to parse files in '%s'", sPath.c_str());
      }
      return -1;
    }
  }
  return 0;
}

int APP_UploadVorderFiles(const char* sTarget, PROGRESS_INST* pProgress, const char* sLocalFolder,
                          const char* sProgFolder, const char* sNames, uint32_t NumNames, int Depth) {
  // Copies from the programmer to the local folder. sTarget is used only in messages and must stay
  // valid during the call.
  UPLOAD U;
  U.sTarget = sTarget;
  U.pProgress = pProgress;
  int r = 0;
  if (VEZOREVI_EMU_HasCapEx(kCapFileIO) == 0) {
    U.sFail = "Connected programmer does not support file download.";
    r = -1;
  } else {
    char acLocal[512];
    UTIL_CopyString(acLocal, sLocalFolder, sizeof(acLocal));
    SYS_ConvertSlashes(acLocal);
    r = _Upload(U, acLocal, sProgFolder, _Names(sNames, NumNames), Depth);
  }
  if (!U.sFail.empty()) {
    APP_ErrorOut(U.sFail.c_str());
  }
  // An error already noted by the program also gives -1 here, even when r is 0.
  return APP_HasError() != 0 ? -1 : r;
}

// acFolder is an output here: it receives the label of the programmer, not a folder.
int APP_VorderIdentify(APP_VORDER_FILE_REQ* pReq) {
  pReq->acFolder[0] = '\0';
  if (!APP_PROG_OpenProbe(0, 0)) {
    return -1;
  }
  ZELVO_ENTRY_FILE_LIST* pfList = _ListFunc();
  ZELVO_ENTRY_FILE_MOVE* pfMove = _MoveFunc();
  // The functions are called with empty names just to see whether they answer "not supported"; any
  // other result, errors included, counts as support. The order matters, as the null tests must
  // precede the calls.
  bool Ok = VEZOREVI_EMU_HasCapEx(kCapFileIO) != 0 && VEZOREVI_EMU_HasCapEx(kCapFileIO2) != 0 &&
            pfList != nullptr && pfList("", nullptr, 0) != ZELVO_ERR_NOT_SUPPORTED && pfMove != nullptr &&
            pfMove("", "") != ZELVO_ERR_NOT_SUPPORTED;
  if (!Ok) {
    APP_ShowErrorBox("The connected probe/ programmer does not support file I/O.");
    return -1;
  }
  uint8_t abName[32];
  // The result of the read is not tested. With the buffer zeroed, a read that fills in nothing
  // leads to the serial number instead of a name.
  std::memset(abName, 0, sizeof(abName));
  VEZOREVI_ReadEmuConfigMem(abName, kConfigNameOffset, sizeof(abName));
  if (abName[0] != 0 && abName[0] != 0xFF) {
    // At most 32 characters are taken, so a name without a terminating 0 works; with quotes and
    // the 0 it needs 35 of the 64 bytes.
    PRINTF_Snprintf(pReq->acFolder, 64, "'%.*s'", (int)strnlen(reinterpret_cast<const char*>(abName), 32),
                    reinterpret_cast<const char*>(abName));
  } else {
    PRINTF_Snprintf(pReq->acFolder, 64, "S/N %d", VEZOREVI_GetSN());
  }
  return 0;
}

int APP_VorderListFolder(APP_VORDER_FILE_REQ* pReq) {
  ZELVO_ENTRY_FILE_LIST* pfList = _ListFunc();
  if (pfList == nullptr) {
    return -1;
  }
  std::string sFolder = _Backslashes(std::string(pReq->acFolder, strnlen(pReq->acFolder, sizeof(pReq->acFolder))));
  // The array pointer and its capacity are read under the mutex that is held during the listing,
  // so another holder of this mutex cannot replace the array meanwhile. Without an array the
  // capacity is 0.
  SYS_MUTEX_Lock(pReq->u.List.pMutex, SYS_INFINITE);
  ZELVO_FILE_ENTRY* paEntry = pReq->u.List.ppaEntry != nullptr ? *pReq->u.List.ppaEntry : nullptr;
  uint32_t Capacity = paEntry != nullptr && pReq->u.List.pCapacity != nullptr ? *pReq->u.List.pCapacity : 0;
  int n = pfList(sFolder.c_str(), paEntry, Capacity);
  SYS_MUTEX_Unlock(pReq->u.List.pMutex);
  if (n < 0) {
    return -1;
  }
  pReq->u.List.NumFound = n;
  return 0;
}

// Writes one zero byte to tmp.txt in the folder and deletes it again. The delete is tried even if
// the write failed, and both must succeed.
int APP_VorderTestWrite(APP_VORDER_FILE_REQ* pReq) {
  char acPath[APP_VORDER_PATH_SIZE + 16];
  PRINTF_Snprintf(acPath, sizeof(acPath), "%s\\tmp.txt", pReq->acFolder);
  std::string sPath = _Backslashes(acPath);
  uint8_t b = 0;
  int w = VEZOREVI_EMU_FILE_Write(sPath.c_str(), &b, 0, 1);
  int d = VEZOREVI_EMU_FILE_Delete(sPath.c_str());
  return w == 1 && d >= 0 ? 0 : -1;
}

int APP_VorderNewFolder(APP_VORDER_FILE_REQ* pReq) {
  std::string sPath = _Backslashes(std::string(pReq->acFolder, strnlen(pReq->acFolder, sizeof(pReq->acFolder))));
  // Trailing separators go so that the name behind the last one can be shown: "\a\new\" gives
  // 'new'.
  while (sPath.size() > 1 && sPath.back() == '\\') {
    sPath.pop_back();
  }
  ZELVO_ENTRY_FILE_LIST* pfList = _ListFunc();
  bool Taken = (pfList != nullptr && pfList(sPath.c_str(), nullptr, 0) >= 0) ||
               VEZOREVI_EMU_FILE_GetSize(sPath.c_str()) >= 0;
  if (Taken) {
    size_t Sep = sPath.find_last_of('\\');
    APP_ErrorOutf("A folder or file named '%s' already exists.",
                  (Sep == std::string::npos ? sPath : sPath.substr(Sep + 1)).c_str());
    return -1;
  }
  // There is no separate create call; the test file written below the new path is what is used to
  // make the folder, and its result is the result here.
  return APP_VorderTestWrite(pReq);
}

// The result tells whether the files could be collected. A failed transfer is reported by
// APP_DownloadVorderFiles and does not change it.
int APP_VorderDownloadLocal(APP_VORDER_FILE_REQ* pReq) {
  COLLECT C;
  if (APP_WalkLocalFiles(pReq->u.Names.sNames, pReq->u.Names.NumNames, APP_VORDER_MAX_DEPTH, &C, _CountFile) < 0) {
    return -1;
  }
  uint64_t Total = (uint64_t)C.NumFiles * sizeof(APP_DOWNLOAD_FILE) + C.NumBytes;
  // The extra byte keeps the size above 0 when no file was found, and keeps the data pointer of an
  // empty last file inside the block.
  C.pBlock = static_cast<uint8_t*>(SYS_MEM_Alloc((uint32_t)Total + 1, "APP: paDownloadInfo"));
  if (C.pBlock == nullptr) {
    return -1;
  }
  // Names and depth must be the same as in the counting pass, or the totals would not match the
  // files.
  int r = APP_WalkLocalFiles(pReq->u.Names.sNames, pReq->u.Names.NumNames, APP_VORDER_MAX_DEPTH, &C, _FillFile);
  if (r == 0) {
    std::string sFolder = _Backslashes(pReq->acFolder);
    APP_VORDER_FILE_REQ Prefix;
    // This request only carries the target folder; its other fields stay 0.
    std::memset(&Prefix, 0, sizeof(Prefix));
    UTIL_CopyString(Prefix.acFolder, sFolder.c_str(), sizeof(Prefix.acFolder));
    MainWindow* pWin = APP_GetMainWindow();
    PROGRESS_INST* pProgress = GUI_CreateProgress(pWin, APP_GetAppTitle(), "", 16);
    APP_DownloadVorderFiles("Programmer", &Prefix, reinterpret_cast<const APP_DOWNLOAD_FILE*>(C.pBlock),
                            (int)C.Used, pProgress);  /* reports its own failures */
    GUI_CloseProgress(pWin, &pProgress);
  }
  // Freed only now, since the entries sent above point into this block.
  SYS_MEM_Free(C.pBlock);
  return r;
}

int APP_VorderUpload(APP_VORDER_FILE_REQ* pReq) {
  MainWindow* pWin = APP_GetMainWindow();
  PROGRESS_INST* pProgress = GUI_CreateProgress(pWin, APP_GetAppTitle(), "Uploading...", 16);
  int r = APP_UploadVorderFiles("Programmer", pProgress, pReq->u.Upload.acLocalFolder, pReq->acFolder,
                                pReq->u.Upload.sNames, pReq->u.Upload.NumNames, APP_VORDER_MAX_DEPTH);
  GUI_CloseProgress(pWin, &pProgress);
  return r;
}

int APP_VorderMoveFiles(APP_VORDER_FILE_REQ* pReq) {
  ZELVO_ENTRY_FILE_MOVE* pfMove = _MoveFunc();
  if (pfMove == nullptr) {
    return -1;
  }
  for (const std::string& sName : _Names(pReq->u.Move.sNames, pReq->u.Move.NumNames)) {
    std::string sOld, sNew;
    std::string sSub = std::string(pReq->u.Move.acSubFolder) + "\\";
    if (!_ProgPath(pReq->acFolder, sName.c_str(), &sOld) ||
        !_ProgPath(pReq->acFolder, (sSub + sName).c_str(), &sNew) || pfMove(sNew.c_str(), sOld.c_str()) < 0) {
      return -1;
    }
  }
  return 0;
}

int APP_VorderDeleteFiles(APP_VORDER_FILE_REQ* pReq) {
  // Stops at the first file that cannot be deleted; those before it are gone.
  for (const std::string& sName : _Names(pReq->u.Names.sNames, pReq->u.Names.NumNames)) {
    std::string sPath;
    if (!_ProgPath(pReq->acFolder, sName.c_str(), &sPath)) {
      return -1;
    }
    if (VEZOREVI_EMU_FILE_Delete(sPath.c_str()) < 0) {
      APP_ErrorOutf("Failed to delete '%s'.", sPath.c_str());
      return -1;
    }
  }
  return 0;
}

int APP_VorderRenameFile(APP_VORDER_FILE_REQ* pReq) {
  ZELVO_ENTRY_FILE_MOVE* pfMove = _MoveFunc();
  std::string sOld, sNew;
  // Reads at most 64 characters, so a name that fills the field without a 0 is not read beyond it.
  std::string sOldName(pReq->u.Rename.acOldName, strnlen(pReq->u.Rename.acOldName, 64));
  std::string sNewName(pReq->u.Rename.acNewName, strnlen(pReq->u.Rename.acNewName, 64));
  if (pfMove == nullptr || !_ProgPath(pReq->acFolder, sOldName.c_str(), &sOld) ||
      !_ProgPath(pReq->acFolder, sNewName.c_str(), &sNew)) {
    return -1;
  }
  return pfMove(sNew.c_str(), sOld.c_str()) < 0 ? -1 : 0;
}

int APP_VorderClose(APP_VORDER_FILE_REQ* pReq) {
  (void)pReq;
  APP_PROG_CloseProbe();
  return 0;
}

int APP_RunVorderFileAction(APP_VORDER_FILE_REQ* pReq) {
  using ACTION = int (*)(APP_VORDER_FILE_REQ*);
  // The action number is the index, from 0 for identify to 8 for close, so the order must match
  // the numbers callers store in Action.
  static const ACTION s_apf[] = {APP_VorderIdentify,    APP_VorderListFolder, APP_VorderNewFolder,
                                 APP_VorderDownloadLocal, APP_VorderUpload,   APP_VorderMoveFiles,
                                 APP_VorderDeleteFiles, APP_VorderRenameFile, APP_VorderClose};
  int r = 0;
  // A number outside the table runs nothing and gives 0, but the callback is still called.
  if (pReq->Action >= 0 && pReq->Action < (int)(sizeof(s_apf) / sizeof(s_apf[0]))) {
    r = s_apf[pReq->Action](pReq);
  }
  // Stored before the callback, which may read it. After the callback the request is not touched
  // again, and the return value comes from r.
  pReq->Result = r;
  if (pReq->pfDone != nullptr) {
    pReq->pfDone(pReq, r);
  }
  return r;
}
