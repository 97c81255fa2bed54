/*
 * VorderFileDialog: the file manager of a stand-alone programmer's file
 * system. It lists one folder in its table (VorderFileTbl), moves through
 * folders, sorts, creates folders, renames, deletes, copies entries to a PC
 * folder and takes PC files and table rows dropped on it. It never calls
 * the probe library: each operation is a VORDERFILE_REQUEST handed to the
 * opener's submit callback, which runs it on the worker; the completion
 * (Done, on the worker) changes the dialog's data only under its Lock and
 * reaches the GUI thread through queued signals and deleteLater.
 *
 *   VorderFileDialog* p = new VorderFileDialog(pWin, GUI_OnVorderFileAction);
 *   p->exec();   // the dialog deletes itself once its close request completed
 */
#ifndef VORDERFILEDIALOG_H
#define VORDERFILEDIALOG_H

#include <stdint.h>

#include <QDialog>
#include <QPixmap>

#include "APP_VORDER.h"
#include "SYS.h"

class QAction;
class QMenu;
class QPushButton;
class CustLineEdit;
class VorderFileTbl;
class VorderFileDialog;

/* One entry as entry 50 writes it (276 bytes). */
typedef ZELVO_FILE_ENTRY VORDERFILE_ENTRY;

#define VORDERFILE_ACTION_OPEN       APP_VORDER_ACTION_IDENTIFY
#define VORDERFILE_ACTION_LIST       APP_VORDER_ACTION_LIST
#define VORDERFILE_ACTION_NEW_FOLDER APP_VORDER_ACTION_TEST_WRITE
#define VORDERFILE_ACTION_DOWNLOAD   APP_VORDER_ACTION_DOWNLOAD
#define VORDERFILE_ACTION_UPLOAD     APP_VORDER_ACTION_UPLOAD
#define VORDERFILE_ACTION_MOVE       APP_VORDER_ACTION_MOVE
#define VORDERFILE_ACTION_DELETE     APP_VORDER_ACTION_DELETE
#define VORDERFILE_ACTION_RENAME     APP_VORDER_ACTION_RENAME
#define VORDERFILE_ACTION_CLOSE      APP_VORDER_ACTION_CLOSE

#define VORDERFILE_MAX_DEPTH       8     /* folder levels below the root */
#define VORDERFILE_LEVEL_SIZE      64    /* a level's name, NUL included */
#define VORDERFILE_MAX_ENTRIES     4096  /* entries of one listing at most */
#define VORDERFILE_START_ENTRIES   16

/* A request of the dialog: the job's record first, then who made it. */
typedef struct VORDERFILE_REQUEST {
  APP_VORDER_FILE_REQ Req;
  VorderFileDialog*   pDialog;
} VORDERFILE_REQUEST;

/* Hands a request on: 0 or more when it was, negative when not (the caller
 * keeps it then). */
typedef int VORDERFILE_SUBMIT_FUNC(VORDERFILE_REQUEST* pReq);

class VorderFileDialog : public QDialog {
  Q_OBJECT
  friend class VorderFileTbl;

public:
  VorderFileDialog(QWidget* pParent, VORDERFILE_SUBMIT_FUNC* pfSubmit);
  ~VorderFileDialog() override;

  /* For tests and pictures. */
  VorderFileTbl* GetTable() const { return m_pTbl; }
  CustLineEdit*  GetPathEdit() const { return m_pPathEdit; }
  QPushButton*   GetTransferButton() const { return m_pBtnUpload; }
  QPushButton*   GetMoveUpButton() const { return m_pBtnUp; }
  QMenu*         GetContextMenu() const { return m_pMenu; }
  QAction*       GetAction(const char* sText) const;  /* "New folder", "Delete", ... "Descending" */
  uint32_t       GetMaxEntries();
  int            GetSortKey() const { return m_SortKey; }
  int            IsAscending() const { return m_Ascending; }

signals:
  void _SignalReqTblUpdate();
  void _SignalReqTitleUpdate();
  void _SignalReqClose();
  void _SignalReqDelete();  /* the close request completed: deleteLater on the GUI thread */

private slots:
  void _SlotOnActRename();
  void _SlotOnActNewFolder();
  void _SlotOnActDelete();
  void _SlotOnActRefresh();
  void _SlotOnActSortAscending(int IsAscending);
  void _SlotOnActSortBy(int SortMode);
  void _SlotOnMoveDirUp();
  void _SlotOnActEnterDir();
  void _SlotOnContextMenuRequest(const QPoint& Pos);
  void _SlotOnBtnRefresh();
  void _SlotOnBtnUpload();
  void _SlotOnLEditReturnPressed();
  void _SlotOnTblColClicked(int Section);
  void _SlotOnTblSelectionChanged();
  void _SlotOnTblCellDblClick(int Row, int Col);
  void _SlotOnTblUpdateReq();
  void _SlotOnTitleUpdateReq();

public slots:
  void done(int Result) override;

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  struct LEVEL {
    char     acName[VORDERFILE_LEVEL_SIZE];
    uint32_t Len;
  };

  static void _Done(APP_VORDER_FILE_REQ* pReq, int Result);
  bool _HandOnClose();  /* the close request handed on: true; false keeps the dialog open */
  void _DoneList(VORDERFILE_REQUEST* pReq);

  VORDERFILE_REQUEST* _NewRequest(int Action);
  /* _NewRequest with Path = the current path and sAppend after it. */
  VORDERFILE_REQUEST* _NewPathRequest(int Action, const char* sAppend);
  static void _FreeRequest(VORDERFILE_REQUEST* pReq);
  int  _Submit(VORDERFILE_REQUEST* pReq);   /* the callback; frees the request when it refuses */
  void _BuildPath(char* sBuffer, uint32_t Size) const;
  void _SetPathField();
  void _EnterSelectedDir();
  void _RequestList();
  VORDERFILE_ENTRY* _GetEntry(int Row);
  void _Lock();
  void _Unlock();
  void _FillTable();
  void _BuildMenus();
  int  _AskName(const char* sTitle, const char* sInitial, int IsFolder, char* sOut, uint32_t OutSize);
  static int _IsValidName(const char* sText);
  /* The entries of the selected rows, in row order: packed names, count,
   * folder bits; false when none or when memory is short. */
  bool _PackSelected(char** ppNames, uint32_t* pNumNames, uint32_t* pNumBytes, bool* pIsFolder,
                     const char* sSkip = nullptr);
  /* Drop handlers of the table. */
  int  _GetDropTarget(int Row, char* sOut, uint32_t Size);
  void _DownloadFiles(const QList<QUrl>& Urls, const char* sTarget);
  void _MoveFiles(const char* sTarget);

  char     m_acNewFolderName[256];
  char     m_acTitleText[64];
  VORDERFILE_SUBMIT_FUNC* m_pfSubmit;
  VORDERFILE_ENTRY* m_paEntry;
  uint32_t m_NumEntries;
  uint32_t m_MaxEntries;
  char     m_acCameFromName[VORDERFILE_LEVEL_SIZE];
  VORDERFILE_ENTRY* m_paSelectMemory;
  uint32_t m_NumSelectMemory;
  uint32_t m_MaxSelectMemory;
  uint8_t  m_SkipSelect;
  QMenu*   m_pMenu;
  QAction* m_pActNewFolder;
  QAction* m_pActDelete;
  QAction* m_pActRename;
  QAction* m_pActRefresh;
  QAction* m_apActSort[4];
  QAction* m_pActAscending;
  QAction* m_pActDescending;
  char     m_acPCFolder[512];
  QPixmap  m_FileIcon;
  QPixmap  m_FolderIcon;
  LEVEL*   m_paLevel;
  CustLineEdit*  m_pPathEdit;
  QPushButton*   m_pBtnUpload;
  QPushButton*   m_pBtnUp;
  QPushButton*   m_pBtnRefresh;
  VorderFileTbl* m_pTbl;
  SYS_MUTEX*     m_pLock;
  uint32_t m_Depth;
  int32_t  m_SortKey;
  int32_t  m_Ascending;
  uint32_t m_Closing;
};

#endif
