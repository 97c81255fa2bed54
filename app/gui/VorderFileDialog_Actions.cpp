/*
 * What the user of the Vorder file dialog does besides sorting and
 * dragging: enter a folder, move up, type a path, refresh, new folder,
 * rename, delete and transfer to the PC, through the buttons, the path
 * field, the context menu and the shortcuts; the name dialog. Each change
 * is followed by a list request. No action keeps the Lock across a question
 * or a post: names and folder bits are copied under it first.
 */
#include <cstring>
#include <string>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalMapper>

#include "CustLineEdit.h"
#include "DIALOG_CustMsgBox.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "VorderFileDialog.h"
#include "VorderFileTbl.h"

/*********************************************************************
 * Menus and shortcuts
 */
void VorderFileDialog::_BuildMenus() {
  m_pMenu = new QMenu(m_pTbl);
  QMenu* pSort = m_pMenu->addMenu("Sort by");
  // An action group is exclusive by default, so one sort key and one direction are checked at a
  // time.
  QActionGroup* pKeys = new QActionGroup(this);
  QActionGroup* pOrder = new QActionGroup(this);
  QSignalMapper* pKeyMap = new QSignalMapper(this);
  QSignalMapper* pOrderMap = new QSignalMapper(this);
  const char* const asKey[] = {"Name", "Date modified", "Type", "Size"};
  for (int i = 0; i < 4; ++i) {
    // The index i is the sort key that _FillTable switches on and also the table column. The texts
    // therefore have to keep the order of the columns.
    m_apActSort[i] = pSort->addAction(asKey[i]);
    m_apActSort[i]->setCheckable(true);
    pKeys->addAction(m_apActSort[i]);
    QTUTIL_Connect(m_apActSort[i], SIGNAL(triggered()), pKeyMap, SLOT(map()));
    pKeyMap->setMapping(m_apActSort[i], i);
  }
  pSort->addSeparator();
  m_pActAscending = pSort->addAction("Ascending");
  m_pActDescending = pSort->addAction("Descending");
  for (QAction* p : {m_pActAscending, m_pActDescending}) {
    p->setCheckable(true);
    pOrder->addAction(p);
    QTUTIL_Connect(p, SIGNAL(triggered()), pOrderMap, SLOT(map()));
  }
  // The mapped numbers are the values of m_Ascending, handed on through the mapper's int argument.
  pOrderMap->setMapping(m_pActAscending, 1);
  pOrderMap->setMapping(m_pActDescending, 0);
  connect(pKeyMap, &QSignalMapper::mappedInt, this, &VorderFileDialog::_SlotOnActSortBy);
  connect(pOrderMap, &QSignalMapper::mappedInt, this, &VorderFileDialog::_SlotOnActSortAscending);

  m_pActRefresh = m_pMenu->addAction("Refresh");
  m_pActRefresh->setShortcut(QKeySequence("F5"));
  QTUTIL_Connect(m_pActRefresh, SIGNAL(triggered()), this, SLOT(_SlotOnActRefresh()));
  m_pMenu->addSeparator();
  m_pActNewFolder = m_pMenu->addAction("New folder");
  QTUTIL_Connect(m_pActNewFolder, SIGNAL(triggered()), this, SLOT(_SlotOnActNewFolder()));
  m_pMenu->addSeparator();
  m_pActDelete = m_pMenu->addAction("Delete");
  m_pActDelete->setShortcut(QKeySequence("Delete"));
  QTUTIL_Connect(m_pActDelete, SIGNAL(triggered()), this, SLOT(_SlotOnActDelete()));
  m_pActRename = m_pMenu->addAction("Rename");
  m_pActRename->setShortcut(QKeySequence("F2"));
  QTUTIL_Connect(m_pActRename, SIGNAL(triggered()), this, SLOT(_SlotOnActRename()));

  QAction* pUp = new QAction(this);
  pUp->setShortcut(QKeySequence("Alt+Up"));
  QTUTIL_Connect(pUp, SIGNAL(triggered()), this, SLOT(_SlotOnMoveDirUp()));
  QAction* pEnter = new QAction(this);
  pEnter->setShortcut(QKeySequence("Return"));
  QTUTIL_Connect(pEnter, SIGNAL(triggered()), this, SLOT(_SlotOnActEnterDir()));
  // These actions are added to the dialog as well, so their shortcuts work while the context menu
  // is closed. The actions for moving up and entering a folder are in no menu and exist just for
  // their keys.
  for (QAction* p : {pUp, pEnter, m_pActDelete, m_pActRefresh, m_pActRename}) {
    p->setShortcutContext(Qt::WindowShortcut);
    addAction(p);
  }
  // Sets the first state: with no row selected, Delete and Rename are hidden, New folder is shown,
  // and Type and Ascending are checked.
  _SlotOnTblSelectionChanged();
}

void VorderFileDialog::_SlotOnContextMenuRequest(const QPoint& Pos) {
  // The position arrives in coordinates of the table's viewport, not of the table with its header,
  // so it is the viewport that maps it to the screen.
  m_pMenu->exec(m_pTbl->viewport()->mapToGlobal(Pos));
}

// Matches the button and the menu to the number of selected rows: none offers New folder, one
// offers Delete and Rename, more offer Delete alone. _FillTable also calls it to bring the sort
// check marks up to date, and may do so with the Lock held.
void VorderFileDialog::_SlotOnTblSelectionChanged() {
  int n = m_pTbl->selectionModel()->selectedRows().size();
  if (n == 0) {
    m_pBtnUpload->setText("Select file(s) to transfer to PC");
  } else {
    char acText[64];
    PRINTF_Snprintf(acText, sizeof(acText), "Transfer file%s to PC", n == 1 ? "" : "s");
    m_pBtnUpload->setText(acText);
  }
  m_pBtnUpload->setEnabled(n > 0);
  m_pActDelete->setVisible(n >= 1);
  m_pActRename->setVisible(n == 1);
  m_pActNewFolder->setVisible(n == 0);
  // Any other sort key counts as Type, as it does in _FillTable.
  int Key = m_SortKey == 0 || m_SortKey == 1 || m_SortKey == 3 ? m_SortKey : 2;
  // setChecked does not emit triggered, so the signal mappers stay quiet and setting the mark does
  // not start another sort and fill.
  m_apActSort[Key]->setChecked(true);
  (m_Ascending != 0 ? m_pActAscending : m_pActDescending)->setChecked(true);
}

/*********************************************************************
 * Navigation
 */
void VorderFileDialog::_SlotOnTblCellDblClick(int Row, int Col) {
  (void)Row;
  (void)Col;
  // Goes by the selection, not by the cell, so a double click and the Return key share one path.
  _EnterSelectedDir();
}

void VorderFileDialog::_SlotOnActEnterDir() {
  // The Return shortcut covers the whole window, the path field included, so the focus decides
  // what the key means.
  if (m_pPathEdit->hasFocus()) {
    _SlotOnLEditReturnPressed();  /* Return in the path field goes to the typed path */
    return;
  }
  _EnterSelectedDir();
}

void VorderFileDialog::_EnterSelectedDir() {
  QModelIndexList Rows = m_pTbl->selectionModel()->selectedRows();
  if (Rows.size() != 1) {
    return;
  }
  _Lock();
  const VORDERFILE_ENTRY* e = _GetEntry(Rows.front().row());
  // Files are not entered, and the level array has no room beyond VORDERFILE_MAX_DEPTH. The entry
  // can also be gone when a new listing is under way.
  if (e == nullptr || m_Depth >= VORDERFILE_MAX_DEPTH || (e->Attributes & 1u) == 0) {
    _Unlock();
    return;
  }
  LEVEL& L = m_paLevel[m_Depth];
  UTIL_CopyString(L.acName, e->acName, sizeof(L.acName));
  // The length is taken from the stored copy, so _BuildPath appends exactly what the level holds.
  L.Len = (uint32_t)std::strlen(L.acName);
  ++m_Depth;
  _Unlock();
  _SetPathField();
  // The next listing shows another folder, so no row of it is selected from the hints of the old
  // one.
  m_SkipSelect = 1;
  _RequestList();
}

void VorderFileDialog::_SlotOnMoveDirUp() {
  if (m_Depth == 0) {
    return;
  }
  // The name of the folder being left is kept before the depth drops, so that the fill can select
  // it in its parent: from "/a/b/" the dialog goes to "/a/" and selects "b".
  UTIL_CopyString(m_acCameFromName, m_paLevel[m_Depth - 1].acName, sizeof(m_acCameFromName));
  --m_Depth;
  _SetPathField();
  _RequestList();
}

// Replaces the levels by the parts of the typed path. Both kinds of slash separate and empty parts
// are skipped: "logs\2024//run" gives three levels and is shown as "/logs/2024/run/". An empty
// text leads to the root, and parts beyond VORDERFILE_MAX_DEPTH are dropped.
void VorderFileDialog::_SlotOnLEditReturnPressed() {
  char acText[256];
  QTUTIL_QStringToBuffer(acText, m_pPathEdit->text(), sizeof(acText));
  std::string s(acText);
  for (char& c : s) {
    c = c == '\\' ? '/' : c;
  }
  m_Depth = 0;
  size_t Start = 0;
  while (Start <= s.size() && m_Depth < VORDERFILE_MAX_DEPTH) {
    size_t End = s.find('/', Start);
    if (End == std::string::npos) {
      End = s.size();
    }
    if (End > Start) {
      LEVEL& L = m_paLevel[m_Depth++];
      UTIL_CopyString(L.acName, s.substr(Start, End - Start).c_str(), sizeof(L.acName));
      L.Len = (uint32_t)std::strlen(L.acName);
    }
    // After the last part Start becomes the text's size plus 1, which ends the loop.
    Start = End + 1;
  }
  // Writes the path back in its normal form, so the field shows what is really requested.
  _SetPathField();
  // With the focus on the table, the next Return enters the selected folder instead of taking the
  // path again.
  m_pTbl->setFocus();
  m_SkipSelect = 1;
  _RequestList();
}

// The selected rows are not remembered for a refresh, so the fill that follows clears them.
void VorderFileDialog::_SlotOnActRefresh() { _RequestList(); }
void VorderFileDialog::_SlotOnBtnRefresh() { _RequestList(); }

/*********************************************************************
 * Changes
 */
int VorderFileDialog::_IsValidName(const char* sText) {
  if (sText == nullptr || sText[0] == 0) {
    return 0;
  }
  for (const char* p = sText; *p != 0; ++p) {
    // As an unsigned value a byte from 128 on lies above 126 and is refused, whether or not char
    // is signed.
    unsigned char c = (unsigned char)*p;
    if (c < 32 || c > 126 || std::strchr("<>:\"/\\|?*", c) != nullptr) {
      return 0;
    }
  }
  return 1;
}

// Asks for a name and returns 0 with a valid one in sOut. Cancelling or an invalid name returns -1
// and leaves sOut empty; the invalid name is reported here, so the caller just gives up. OutSize
// must be at least 1.
int VorderFileDialog::_AskName(const char* sTitle, const char* sInitial, int IsFolder, char* sOut,
                               uint32_t OutSize) {
  const char* sKind = IsFolder != 0 ? "folder" : "file";
  QDialog Dlg(this);
  QTUTIL_RemoveHelpButton(&Dlg);
  Dlg.setWindowTitle(QString::fromLocal8Bit(sTitle));
  QGridLayout* pGrid = new QGridLayout(&Dlg);
  char acLabel[64];
  PRINTF_Snprintf(acLabel, sizeof(acLabel), "Enter new %s name:", sKind);
  pGrid->addWidget(QTUTIL_CreateFixedLabel(&Dlg, acLabel), 0, 0);
  CustLineEdit* pEdit = QTUTIL_CreateLineEdit(&Dlg, sInitial, 0);
  pGrid->addWidget(pEdit, 1, 0);
  QDialogButtonBox* pBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Dlg);
  QTUTIL_Connect(pBox->button(QDialogButtonBox::Ok), SIGNAL(released()), &Dlg, SLOT(accept()));
  QTUTIL_Connect(pBox->button(QDialogButtonBox::Cancel), SIGNAL(released()), &Dlg, SLOT(reject()));
  pGrid->addWidget(pBox, 2, 0);
  Dlg.setFixedSize(400, 100);
  pEdit->setFocus();
  pEdit->selectAll();
  sOut[0] = 0;
  // exec runs its own event loop, in which a finished listing can refill the table. Callers must
  // not hold the Lock or an entry pointer across this call.
  if (Dlg.exec() != QDialog::Accepted) {
    return -1;
  }
  QTUTIL_QStringToBuffer(sOut, pEdit->text(), (int)OutSize);
  if (_IsValidName(sOut) != 0) {
    return 0;
  }
  sOut[0] = 0;
  char acText[128];
  PRINTF_Snprintf(acText, sizeof(acText), "The entered %s name contains one or more invalid characters.", sKind);
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = "Warning: Invalid name";
  Para.sText = acText;
  Para.sBtn0 = "OK";
  Para.Icon = CUSTMSGBOX_ICON_WARNING;
  (new DIALOG_CustMsgBox(this, &Para))->exec();
  return -1;
}

void VorderFileDialog::_SlotOnActNewFolder() {
  char acName[64];
  if (_AskName("New folder", "New folder", 1, acName, sizeof(acName)) != 0) {
    return;
  }
  // The name becomes the last part of the request's path, from which _Done takes it again to
  // select the new folder.
  VORDERFILE_REQUEST* pReq = _NewPathRequest(VORDERFILE_ACTION_NEW_FOLDER, acName);
  if (pReq == nullptr) {
    return;
  }
  _Submit(pReq);
  // Posted after the change, so the worker lists the folder when the new one has been made.
  _RequestList();
}

void VorderFileDialog::_SlotOnActRename() {
  QModelIndexList Rows = m_pTbl->selectionModel()->selectedRows();
  if (Rows.size() != 1) {
    return;
  }
  // The request is made before the question and holds the old name while the user types. Each way
  // out before _Submit has to free it.
  VORDERFILE_REQUEST* pReq = _NewRequest(VORDERFILE_ACTION_RENAME);
  if (pReq == nullptr) {
    return;
  }
  _BuildPath(pReq->Req.acFolder, sizeof(pReq->Req.acFolder));
  _Lock();
  const VORDERFILE_ENTRY* e = _GetEntry(Rows.front().row());
  if (e == nullptr) {
    _Unlock();
    _FreeRequest(pReq);
    return;
  }
  // Copied under the Lock, because the entry may be moved or freed as soon as the Lock is
  // released.
  UTIL_CopyString(pReq->Req.u.Rename.acOldName, e->acName, sizeof(pReq->Req.u.Rename.acOldName));
  int IsFolder = (e->Attributes & 1u) != 0 ? 1 : 0;
  _Unlock();
  char acTitle[64];
  PRINTF_Snprintf(acTitle, sizeof(acTitle), "Rename '%s'", pReq->Req.u.Rename.acOldName);
  if (_AskName(acTitle, pReq->Req.u.Rename.acOldName, IsFolder, pReq->Req.u.Rename.acNewName,
               sizeof(pReq->Req.u.Rename.acNewName)) != 0) {
    _FreeRequest(pReq);
    return;
  }
  if (_Submit(pReq) >= 0) {
    _RequestList();
  }
}

// Packs the names one after another, each with its NUL: "a.txt" and "b.txt" give 2 names and 12
// bytes. On success the caller owns the buffer. On false *ppNames is null, though the count can be
// above 0 when memory was short. sSkip names an entry to leave out, with case ignored.
bool VorderFileDialog::_PackSelected(char** ppNames, uint32_t* pNumNames, uint32_t* pNumBytes, bool* pIsFolder,
                                     const char* sSkip) {
  QModelIndexList Rows = m_pTbl->selectionModel()->selectedRows();
  std::vector<int> aRow;
  for (const QModelIndex& Ix : Rows) {
    aRow.push_back(Ix.row());
  }
  // The selection model gives no fixed order, so the rows are sorted to get the names as the table
  // shows them.
  std::sort(aRow.begin(), aRow.end());
  std::string sPacked;
  uint32_t n = 0;
  bool IsFolder = false;
  _Lock();
  for (int Row : aRow) {
    const VORDERFILE_ENTRY* e = _GetEntry(Row);
    if (e == nullptr || (sSkip != nullptr && UTIL_CompareNoCase(e->acName, sSkip) == 0)) {
      continue;
    }
    sPacked.append(e->acName);
    sPacked += '\0';
    // Holds the kind of the last entry packed, so it has a clear meaning only when a single name
    // was packed.
    IsFolder = (e->Attributes & 1u) != 0;
    ++n;
  }
  _Unlock();
  *pNumNames = n;
  *pNumBytes = (uint32_t)sPacked.size();
  if (pIsFolder != nullptr) {
    *pIsFolder = IsFolder;
  }
  *ppNames = nullptr;
  if (n == 0) {
    return false;
  }
  *ppNames = static_cast<char*>(SYS_MEM_Alloc((uint32_t)sPacked.size(), "VORDERFILE: Names"));
  if (*ppNames == nullptr) {
    return false;
  }
  std::memcpy(*ppNames, sPacked.data(), sPacked.size());
  return true;
}

void VorderFileDialog::_SlotOnActDelete() {
  char* pNames = nullptr;
  uint32_t n = 0, NumBytes = 0;
  bool IsFolder = false;
  // The names are packed before the question, so what gets deleted is what the user was asked
  // about, even if the table is filled again meanwhile.
  if (!_PackSelected(&pNames, &n, &NumBytes, &IsFolder)) {
    SYS_MEM_Free(pNames);
    return;
  }
  char acTitle[320];
  char acText[640];
  if (n == 1) {
    PRINTF_Snprintf(acTitle, sizeof(acTitle), "Delete %s", IsFolder ? "folder" : "file");
    // With one entry the packed buffer is a plain string, as its first NUL is also its end.
    PRINTF_Snprintf(acText, sizeof(acText), "Permanently delete %s '%s'%s?", IsFolder ? "folder" : "file", pNames,
                    IsFolder ? " and all of its contents" : "");
  } else {
    PRINTF_Snprintf(acTitle, sizeof(acTitle), "Delete multiple items");
    PRINTF_Snprintf(acText, sizeof(acText), "Permanently delete %d items?", (int)n);
  }
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = acTitle;
  Para.sText = acText;
  Para.sBtn0 = "Yes";
  Para.sBtn1 = "No";
  Para.DefaultResult = 1;
  Para.Icon = CUSTMSGBOX_ICON_WARNING;
  (new DIALOG_CustMsgBox(this, &Para))->exec();
  // The request is made only after a clear Yes. Without one, the names are still owned here and
  // have to be freed.
  VORDERFILE_REQUEST* pReq = Para.Result == 0 && Para.Cancelled == 0 ? _NewRequest(VORDERFILE_ACTION_DELETE) : nullptr;
  if (pReq == nullptr) {
    SYS_MEM_Free(pNames);
    return;
  }
  _BuildPath(pReq->Req.acFolder, sizeof(pReq->Req.acFolder));
  // From here on the request owns the names, and _Submit frees both when it is refused.
  pReq->Req.u.Names.sNames = pNames;
  pReq->Req.u.Names.NumNames = n;
  if (_Submit(pReq) >= 0) {
    _RequestList();
  }
}

void VorderFileDialog::_SlotOnBtnUpload() {
  char acStart[sizeof(m_acPCFolder)];
  // The last folder serves as the start of the selection. It is copied because m_acPCFolder is
  // also the output buffer, and it is put back when no folder was chosen.
  UTIL_CopyString(acStart, m_acPCFolder, sizeof(acStart));
  if (QTUTIL_GetExistingDirectory(this, m_acPCFolder, (int)sizeof(m_acPCFolder), "Select a destination directory",
                                  acStart) != 0) {
    UTIL_CopyString(m_acPCFolder, acStart, sizeof(m_acPCFolder));
    return;
  }
  VORDERFILE_REQUEST* pReq = _NewRequest(VORDERFILE_ACTION_UPLOAD);
  if (pReq == nullptr) {
    return;
  }
  char* pNames = nullptr;
  uint32_t n = 0, NumBytes = 0;
  if (!_PackSelected(&pNames, &n, &NumBytes, nullptr)) {
    SYS_MEM_Free(pNames);
    // The names were not yet attached to the request, so the two are released separately.
    _FreeRequest(pReq);
    return;
  }
  _BuildPath(pReq->Req.acFolder, sizeof(pReq->Req.acFolder));
  UTIL_CopyString(pReq->Req.u.Upload.acLocalFolder, m_acPCFolder, sizeof(pReq->Req.u.Upload.acLocalFolder));
  pReq->Req.u.Upload.sNames = pNames;
  pReq->Req.u.Upload.NumNames = n;
  _Submit(pReq);  /* the programmer's folder does not change: no listing */
}

/*********************************************************************
 * Drops on the table
 */
int VorderFileDialog::_GetDropTarget(int Row, char* sOut, uint32_t Size) {
  _Lock();
  const VORDERFILE_ENTRY* e = _GetEntry(Row);
  int r = -1;
  if (e != nullptr && (e->Attributes & 1u) != 0) {
    UTIL_CopyString(sOut, e->acName, Size);
    r = 0;
  }
  _Unlock();
  return r;
}

// Here the files go from the PC to the programmer: the names are full local paths, packed like
// those of _PackSelected, and the target is appended to the current path.
void VorderFileDialog::_DownloadFiles(const QList<QUrl>& Urls, const char* sTarget) {
  std::string sPacked;
  uint32_t n = 0;
  for (const QUrl& Url : Urls) {
    QString Local = Url.toLocalFile();
    if (Local.isEmpty()) {
      continue;  /* not a local file */
    }
    sPacked.append(Local.toLocal8Bit().constData());
    sPacked += '\0';
    ++n;
  }
  if (n == 0) {
    return;
  }
  VORDERFILE_REQUEST* pReq = _NewPathRequest(VORDERFILE_ACTION_DOWNLOAD, sTarget);
  if (pReq == nullptr) {
    return;
  }
  char* pNames = static_cast<char*>(SYS_MEM_Alloc((uint32_t)sPacked.size(), "VORDERFILE: Names"));
  if (pNames == nullptr) {
    // The names are attached only after the copy, so at this point the request is all there is to
    // free.
    _FreeRequest(pReq);
    return;
  }
  std::memcpy(pNames, sPacked.data(), sPacked.size());
  pReq->Req.u.Names.sNames = pNames;
  pReq->Req.u.Names.NumNames = n;
  if (_Submit(pReq) >= 0) {
    _RequestList();
  }
}

void VorderFileDialog::_MoveFiles(const char* sTarget) {
  std::string sFolder(sTarget);
  // The target may end in '/', which entry names do not: "docs/" has to become "docs" before it
  // can be compared with them.
  if (!sFolder.empty() && sFolder.back() == '/') {
    sFolder.pop_back();
  }
  char* pNames = nullptr;
  uint32_t n = 0, NumBytes = 0;
  // When the target folder was the only row selected, nothing is left to move and no request is
  // made.
  if (!_PackSelected(&pNames, &n, &NumBytes, nullptr, sFolder.c_str())) {  /* never the target into itself */
    SYS_MEM_Free(pNames);
    return;
  }
  VORDERFILE_REQUEST* pReq = _NewRequest(VORDERFILE_ACTION_MOVE);
  if (pReq == nullptr) {
    SYS_MEM_Free(pNames);
    return;
  }
  _BuildPath(pReq->Req.acFolder, sizeof(pReq->Req.acFolder));
  // The target goes into the request as it was given, with its '/', while the folder part names
  // the place the entries come from.
  UTIL_CopyString(pReq->Req.u.Move.acSubFolder, sTarget, sizeof(pReq->Req.u.Move.acSubFolder));
  pReq->Req.u.Move.sNames = pNames;
  pReq->Req.u.Move.NumNames = n;
  if (_Submit(pReq) >= 0) {
    _RequestList();
  }
}
