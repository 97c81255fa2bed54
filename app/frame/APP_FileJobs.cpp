/*
 * The handlers of the project, data-file, data-edit and settings jobs every
 * program shares. Most forward to the operation that does the work and
 * reports its own results (the project's life cycle is the program's,
 * APP_PROGRAM.h); the save of a data window has logic of its own. Boxes and file dialogs
 * are asked with the data-window lock released, so the GUI thread can use
 * the windows meanwhile; the entry is looked up again afterwards.
 */
#include <string.h>

#include "APP.h"
#include "APP_DATA.h"
#include "APP_JOBS.h"
#include "APP_PROGRAM.h"
#include "GUI_SERVICES.h"
#include "PRINTF.h"
#include "SETUP.h"
#include "UTIL.h"

namespace {

#define SAVE_DIALOG_PATH_SIZE 768

const char kDataFileFilters[] =
    "Motorola S file (*.mot);;Motorola S file (*.srec);;Motorola S file (*.s19);;Motorola S file (*.s28);;"
    "Motorola S file (*.s37);;Motorola S file (*.s);;Intel Hex file (*.hex);;Intel MCS-86 Hex file (*.mcs);;"
    "Binary file (*.bin);;Binary file (*.raw);;ANSI \"C\" file (*.c);;TI-TXT file (*.txt)";

/* The entry's path, outside-change flag and image range, copied under
 * the lock: false when the window is not listed. */
bool _GetEntry(CHexEditor* pData, char* acPath, uint32_t Size, bool* pChangedOutside, uint64_t* pFirst,
               uint64_t* pLast) {
  APP_LockDataWindows();
  APP_DATA_WINDOW* pEntry = APP_FindDataWindow(pData);
  if (pEntry != nullptr) {
    UTIL_CopyString(acPath, pEntry->acPath, Size);
    *pChangedOutside = pEntry->ReloadDeclined != 0;
    *pFirst = MEMAREA_GetStartAddr(pEntry->pImg);
    *pLast = MEMAREA_GetEndAddr(pEntry->pImg);
  }
  APP_UnlockDataWindows();
  return pEntry != nullptr;
}

}  // namespace

void APP_OnCreateProject(WORKER_JOB* pJob) {
  const APP_PARA_PATH* p = (const APP_PARA_PATH*)pJob->pPara;
  APP_PROG_CreateProject((p != nullptr && p->acPath[0] != 0) ? p->acPath : nullptr);
  APP_PROG_UpdateMenuState();
}

void APP_OnOpenDataFile(WORKER_JOB* pJob) {
  const APP_PARA_OPEN_DATA* p = (const APP_PARA_OPEN_DATA*)pJob->pPara;
  if (p != nullptr) {
    APP_OpenPath(p->acPath, p->StartAddr, p->Flag);
  }
}

/* The merge takes the data-window lock itself and lets go of it for its
 * questions. */
void APP_OnMergeDataFile(WORKER_JOB* pJob) {
  const APP_PARA_PATH* p = (const APP_PARA_PATH*)pJob->pPara;
  if (p != nullptr) {
    APP_MergeIntoDataWindow(GUI_GetActiveDataWindow(APP_GetMainWindow()), p->acPath, -1);
  }
}

void APP_OnOpenProjFile(WORKER_JOB* pJob) {
  const APP_PARA_OPEN_PROJ* p = (const APP_PARA_OPEN_PROJ*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  int r = APP_OpenProjectPath(p->acPath);
  if (p->pResult != nullptr) {
    *p->pResult = r;
  }
  if (p->pfDone != nullptr) {
    p->pfDone(pJob->pOwner);
  }
}

void APP_OnGetGlobalSettings(WORKER_JOB* pJob) {
  const APP_PARA_GET_SETTINGS* p = (const APP_PARA_GET_SETTINGS*)pJob->pPara;
  if (p == nullptr) {
    return;
  }
  APP_ReadGlobalSettings(p->pSettings);
  if (p->pfDone != nullptr) {
    p->pfDone(pJob->pOwner);
  }
}

void APP_OnSetGlobalSettings(WORKER_JOB* pJob) {
  if (pJob->pPara != nullptr) {
    APP_StoreGlobalSettings((const APP_GLOBAL_SETTINGS*)pJob->pPara);
  }
}

void APP_OnUpdateMenuBar(WORKER_JOB* pJob) {
  (void)pJob;
  APP_PROG_UpdateMenuState();
}

void APP_OnCheckFileModifications(WORKER_JOB* pJob) {
  const APP_PARA_DATA_WINDOW* p = (const APP_PARA_DATA_WINDOW*)pJob->pPara;
  APP_CheckDataWindowFiles(p != nullptr ? p->pData : nullptr);
}

void APP_OnSaveDataFile(WORKER_JOB* pJob) {
  const APP_PARA_SAVE_DATA* p = (const APP_PARA_SAVE_DATA*)pJob->pPara;
  if (p == nullptr || p->pData == nullptr) {
    return;
  }
  char acPath[SAVE_DIALOG_PATH_SIZE];
  bool ChangedOutside = false;
  uint64_t First = 0, Last = 0;
  if (!_GetEntry(p->pData, acPath, sizeof(acPath), &ChangedOutside, &First, &Last)) {
    return;
  }
  bool SaveAs = p->SaveAs != 0 || acPath[0] == 0;
  if (!SaveAs && ChangedOutside) {
    char acText[SAVE_DIALOG_PATH_SIZE + 128];
    PRINTF_Snprintf(acText, sizeof(acText),
                    "The data file at\n\n%s\n\nwas modified outside of %s.\nShould the file be overwritten?", acPath,
                    APP_GetProductName());
    int r = APP_MessageBox("Save modified data file", nullptr, acText, "Overwrite", "Save as different file", 1,
                           nullptr, nullptr, APP_BOX_ERROR, -1, -1);
    if (r == 1) {
      SaveAs = true;
    } else if (r != 0) {
      return;  /* closed without an answer */
    }
  }
  if (SaveAs) {
    if (acPath[0] == 0) {
      SETUP_GetDataFilesPath(acPath, sizeof(acPath));
    }
    const char* sSel = APP_GetFileFilter(acPath);
    if (GUI_ShowFileDialogSave(APP_GetMainWindow(), acPath, sizeof(acPath), "Save data file as", kDataFileFilters,
                               sSel != nullptr ? sSel : "") != 0) {
      return;
    }
    SETUP_SetDataFilesPath(acPath);
  }
  if (strlen(acPath) >= APP_DATA_PATH_SIZE) {
    /* the window could not remember where it was saved */
    APP_ShowErrorBox("The path of the data file is too long (511 characters at most).");
    return;
  }
  /* the window may have changed or closed while the questions were open */
  char acNow[SAVE_DIALOG_PATH_SIZE];
  if (!_GetEntry(p->pData, acNow, sizeof(acNow), &ChangedOutside, &First, &Last)) {
    return;
  }
  if (APP_WriteDataFile(p->pData, acPath, First, Last, 1) == 0) {  /* the whole image */
    APP_UpdateDataWindowFileTime(p->pData, acPath);
  }
}

void APP_OnSaveProjFile(WORKER_JOB* pJob) {
  const uint8_t* pSaveAs = (const uint8_t*)pJob->pPara;
  if (pSaveAs != nullptr && *pSaveAs != 0) {
    APP_PROG_SaveProjectAs(nullptr);
  } else {
    APP_PROG_SaveProject();
  }
}

void APP_OnCloseProject(WORKER_JOB* pJob) {
  (void)pJob;
  APP_PROG_CloseProject();
}

void APP_OnSetAppStartAction(WORKER_JOB* pJob) {
  if (pJob->pPara != nullptr) {
    APP_SetStartAction(*(const int32_t*)pJob->pPara);
  }
}

void APP_OnDataWindowCloseJob(WORKER_JOB* pJob) {
  const APP_PARA_DATA_WINDOW* p = (const APP_PARA_DATA_WINDOW*)pJob->pPara;
  if (p != nullptr) {
    APP_RemoveDataWindow(p->pData);
  }
}

void APP_OnFileDrop(WORKER_JOB* pJob) {
  if (pJob->pPara != nullptr) {
    GUI_EnableDataWindowCheck((MainWindow*)pJob->pOwner, *(const uint8_t*)pJob->pPara != 0 ? 1 : 0);
  }
}

void APP_OnRelocateData(WORKER_JOB* pJob) {
  (void)pJob;
  APP_CmdLineRelocate(nullptr);
}

void APP_OnDeleteDataRange(WORKER_JOB* pJob) {
  (void)pJob;
  APP_DeleteRangeFromData(nullptr);
}

void APP_OnEliminateBlankData(WORKER_JOB* pJob) {
  (void)pJob;
  APP_EliminateBlankAreas();
}
