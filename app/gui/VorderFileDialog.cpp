/*
 * The Vorder file dialog: construction, the requests and their completion
 * on the worker, the listing, the table fill with its sorting and kept
 * selection, the title and closing.
 *
 * Ordering rules (the worker runs requests in the order they were posted):
 * the list job takes the dialog's current buffer under the Lock when it
 * runs; Done replaces the buffer only under the Lock, copying what was read;
 * Closing is set under the Lock before the close request is posted, and
 * Done decides under the Lock whether a grown list request goes on again,
 * so the close request is always the dialog's last one.
 */
#include "VorderFileDialog.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QPushButton>

#include "CustLineEdit.h"
#include "PRINTF.h"
#include "QTUTIL.h"
#include "SYS_MEM.h"
#include "UTIL.h"
#include "VorderFileTbl.h"

namespace {

const char* const kTitle = "Vorder files";

struct TYPE_NAME {
  const char* sExt;
  const char* sText;
};
const TYPE_NAME _aType[] = {{"txt", "Plain text"}, {"log", "Log"},          {"dat", "Data"},
                            {"cfg", "Configuration"}, {"uni", "Initialization"}, {"pex", "App"},
                            {"adf", "App Data File"}};

// Bit 0 of Attributes marks a folder. The actions of the dialog test the same bit directly, so
// both places have to agree.
bool _IsFolder(const VORDERFILE_ENTRY& e) { return (e.Attributes & 1u) != 0; }

int _CompareName(const VORDERFILE_ENTRY& a, const VORDERFILE_ENTRY& b) {
  return UTIL_CompareNoCase(a.acName, b.acName);
}

// Compares field by field from the year down to the second, and the first difference decides:
// 2023/12/31 sorts before 2024/01/01 although its month and day are larger. Entries with the same
// time fall back to the name, which gives them a stable place in the table.
int _CompareDate(const VORDERFILE_ENTRY& a, const VORDERFILE_ENTRY& b) {
  const uint16_t aA[] = {a.Year, a.Month, a.Day, a.Hour, a.Minute, a.Second};
  const uint16_t aB[] = {b.Year, b.Month, b.Day, b.Hour, b.Minute, b.Second};
  for (int i = 0; i < 6; ++i) {
    if (aA[i] != aB[i]) {
      return aA[i] < aB[i] ? -1 : 1;
    }
  }
  return _CompareName(a, b);
}

// Folders come first and are ordered by name. Then follow files without a dot, also by name, then
// the other files by their last extension: "b.CFG" sorts before "a.txt", because ".cfg" precedes
// ".txt" with case ignored. Two files with the same extension compare as equal here.
int _CompareType(const VORDERFILE_ENTRY& a, const VORDERFILE_ENTRY& b) {
  if (_IsFolder(a) != _IsFolder(b)) {
    return _IsFolder(a) ? -1 : 1;
  }
  if (_IsFolder(a)) {
    return _CompareName(a, b);
  }
  const char* pA = std::strrchr(a.acName, '.');
  const char* pB = std::strrchr(b.acName, '.');
  if ((pA == nullptr) != (pB == nullptr)) {
    return pA == nullptr ? -1 : 1;
  }
  if (pA == nullptr) {
    return _CompareName(a, b);
  }
  return UTIL_CompareNoCase(pA, pB);
}

// The larger size sorts first while m_Ascending is set: 500 bytes stand above 20. Equal sizes
// return 0, so std::sort may leave them in any order among themselves.
int _CompareSize(const VORDERFILE_ENTRY& a, const VORDERFILE_ENTRY& b) {
  return a.Size == b.Size ? 0 : (a.Size > b.Size ? -1 : 1);
}

/* The type text of a file name: the known text of its extension, else the
 * extension in upper case; empty without ".". */
std::string _TypeText(const char* sName) {
  const char* p = std::strrchr(sName, '.');
  if (p == nullptr) {
    return std::string();
  }
  ++p;
  for (const TYPE_NAME& t : _aType) {
    if (UTIL_CompareNoCase(p, t.sExt) == 0) {
      return t.sText;
    }
  }
  // An extension that is not in _aType is cut to 63 characters and then raised to upper case,
  // ASCII letters only: "a.bin" gives "BIN".
  std::string s(p, std::min<size_t>(std::strlen(p), 63));
  for (char& c : s) {
    c = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
  }
  return s;
}

/* A key of name (ASCII case ignored) and attributes for the kept selection. */
std::string _SelectKey(const char* sName, uint32_t Attributes) {
  std::string s(sName, strnlen(sName, 255));
  for (char& c : s) {
    c = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  // The attribute bytes are appended in binary and may contain zeros, which std::string compares
  // by length and not as an end. A file and a folder of the same name therefore get different
  // keys.
  s.append(reinterpret_cast<const char*>(&Attributes), sizeof(Attributes));
  return s;
}

// Compares the whole name, so a file such as ".cfg" stays in the listing.
bool _IsDots(const char* s) { return std::strcmp(s, ".") == 0 || std::strcmp(s, "..") == 0; }

}  // namespace

/*********************************************************************
 * Construction and destruction
 */
VorderFileDialog::VorderFileDialog(QWidget* pParent, VORDERFILE_SUBMIT_FUNC* pfSubmit)
    : QDialog(pParent),
      m_pfSubmit(pfSubmit),
      m_paEntry(nullptr),
      m_NumEntries(0),
      m_MaxEntries(0),
      m_paSelectMemory(nullptr),
      m_NumSelectMemory(0),
      m_MaxSelectMemory(0),
      m_SkipSelect(0),
      m_pMenu(nullptr),
      m_pActNewFolder(nullptr),
      m_pActDelete(nullptr),
      m_pActRename(nullptr),
      m_pActRefresh(nullptr),
      m_apActSort{},
      m_pActAscending(nullptr),
      m_pActDescending(nullptr),
      m_pLock(nullptr),
      m_Depth(0),
      m_SortKey(2),
      m_Ascending(1),
      m_Closing(0) {
  m_acNewFolderName[0] = 0;
  m_acTitleText[0] = 0;
  m_acCameFromName[0] = 0;
  m_acPCFolder[0] = 0;
  // The trailing () zeroes the levels. Only the first m_Depth of them are in use; at depth 0 the
  // dialog shows the root.
  m_paLevel = new LEVEL[VORDERFILE_MAX_DEPTH]();
  int h = (int)QTUTIL_GetFontHeight(this);

  m_pBtnUp = QTUTIL_CreateFixedButton(this, "", this, SLOT(_SlotOnMoveDirUp()));
  m_pBtnUp->setIcon(QPixmap(":/Resources/Icons/vorder-up.png").scaledToHeight(h, Qt::SmoothTransformation));
  m_pBtnUp->setToolTip("Move up");
  m_pBtnUp->setAutoDefault(false);
  m_pPathEdit = QTUTIL_CreateLineEdit(this, "/", 0);
  QTUTIL_Connect(m_pPathEdit, SIGNAL(returnPressed()), this, SLOT(_SlotOnLEditReturnPressed()));
  m_pBtnRefresh = QTUTIL_CreateFixedButton(this, "", this, SLOT(_SlotOnBtnRefresh()));
  m_pBtnRefresh->setIcon(
      QPixmap(":/Resources/Icons/vorder-refresh.png").scaledToHeight(h, Qt::SmoothTransformation));
  m_pBtnRefresh->setToolTip("Refresh");
  m_pBtnRefresh->setAutoDefault(false);
  m_pBtnUpload = QTUTIL_CreatePushButton(this, "Select file(s) to transfer to PC", this, SLOT(_SlotOnBtnUpload()));
  m_pBtnUpload->setEnabled(false);
  m_pBtnUpload->setAutoDefault(false);

  m_pTbl = new VorderFileTbl(this);
  m_pTbl->setFocus();
  QTUTIL_Connect(m_pTbl, SIGNAL(cellDoubleClicked(int, int)), this, SLOT(_SlotOnTblCellDblClick(int, int)));
  QTUTIL_Connect(m_pTbl, SIGNAL(itemSelectionChanged()), this, SLOT(_SlotOnTblSelectionChanged()));
  QTUTIL_Connect(m_pTbl->horizontalHeader(), SIGNAL(sectionClicked(int)), this, SLOT(_SlotOnTblColClicked(int)));
  // A row of wide sample texts is put in just to measure the columns; setRowCount(0) drops it
  // again. The minimum width is then 20 plus each column's width and 2 more per column, so typical
  // contents fit without scrolling.
  const char* const asSample[] = {"WWWWWWWW.WWW", "8888/88/88 88:88", "WWWWWWWWWW", "WWWWWWWWWW"};
  m_pTbl->setRowCount(1);
  for (int c = 0; c < 4; ++c) {
    m_pTbl->setItem(0, c, new QTableWidgetItem(asSample[c]));
  }
  m_pTbl->resizeColumnsToContents();
  m_pTbl->setRowCount(0);
  int w = 20;
  for (int c = 0; c < 4; ++c) {
    w += m_pTbl->columnWidth(c) + 2;
  }
  m_pTbl->setMinimumSize(w, 300);
  m_pTbl->setContextMenuPolicy(Qt::CustomContextMenu);
  QTUTIL_Connect(m_pTbl, SIGNAL(customContextMenuRequested(const QPoint&)), this,
                 SLOT(_SlotOnContextMenuRequest(const QPoint&)));
  // Has to come after the table and the transfer button exist, because _BuildMenus ends by calling
  // _SlotOnTblSelectionChanged, which reads the table's selection and sets the button's text.
  _BuildMenus();

  QGridLayout* pGrid = new QGridLayout(this);
  pGrid->addWidget(m_pBtnUp, 0, 0);
  pGrid->addWidget(m_pPathEdit, 0, 1);
  pGrid->addWidget(m_pBtnRefresh, 0, 2);
  pGrid->addWidget(m_pBtnUpload, 1, 0, 1, 3);
  pGrid->addWidget(m_pTbl, 2, 0, 1, 3);

  // The completion emits these signals on the worker. Queued connections make the slots run later
  // from the GUI thread's event loop, so a slot that takes the Lock does not run inside an emit
  // made under it.
  QTUTIL_Connect(this, SIGNAL(_SignalReqTblUpdate()), this, SLOT(_SlotOnTblUpdateReq()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalReqTitleUpdate()), this, SLOT(_SlotOnTitleUpdateReq()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalReqClose()), this, SLOT(reject()), Qt::QueuedConnection);
  QTUTIL_Connect(this, SIGNAL(_SignalReqDelete()), this, SLOT(deleteLater()), Qt::QueuedConnection);
  setWindowTitle(kTitle);
  QTUTIL_Connect(this, SIGNAL(accepted()), this, SLOT(close()));
  QTUTIL_Connect(this, SIGNAL(rejected()), this, SLOT(close()));
  m_FileIcon = QPixmap(":/Resources/Icons/vorder-file.png");
  m_FolderIcon = QPixmap(":/Resources/Icons/vorder-folder.png");
  QTUTIL_RemoveHelpButton(this);

  // The mutex must exist before the first request, since _NewRequest locks it to read m_Closing.
  m_pLock = SYS_MUTEX_Create(nullptr);
  m_paEntry = static_cast<VORDERFILE_ENTRY*>(
      SYS_MEM_Alloc(VORDERFILE_START_ENTRIES * sizeof(VORDERFILE_ENTRY), "VORDERFILE: Entries"));
  // With a capacity of 0 after a failed allocation the dialog still works: the first listing that
  // finds entries makes _DoneList allocate a buffer and list again.
  m_MaxEntries = m_paEntry != nullptr ? VORDERFILE_START_ENTRIES : 0;
  // The open request is posted before the first list request, so the worker identifies the
  // programmer first. When the open fails, its completion asks the dialog to close.
  if (VORDERFILE_REQUEST* pReq = _NewRequest(VORDERFILE_ACTION_OPEN)) {
    _Submit(pReq);
  }
  _RequestList();
}

VorderFileDialog::~VorderFileDialog() {
  _Lock();  /* the close request's completion has left it */
  _Unlock();
  SYS_MEM_Free(m_paEntry);
  SYS_MEM_Free(m_paSelectMemory);
  delete[] m_paLevel;
  SYS_MUTEX_Delete(&m_pLock);
}

QAction* VorderFileDialog::GetAction(const char* sText) const {
  QAction* const ap[] = {m_pActNewFolder, m_pActDelete, m_pActRename, m_pActRefresh, m_apActSort[0],
                         m_apActSort[1],  m_apActSort[2], m_apActSort[3], m_pActAscending, m_pActDescending};
  for (QAction* p : ap) {
    if (p != nullptr && p->text() == sText) {
      return p;
    }
  }
  return nullptr;
}

// Takes the Lock because _DoneList changes the capacity on the worker.
uint32_t VorderFileDialog::GetMaxEntries() {
  _Lock();
  uint32_t n = m_MaxEntries;
  _Unlock();
  return n;
}

/*********************************************************************
 * Requests
 */
void VorderFileDialog::_Lock() { SYS_MUTEX_Lock(m_pLock, SYS_INFINITE); }
void VorderFileDialog::_Unlock() { SYS_MUTEX_Unlock(m_pLock); }

// Returns null once closing has begun or when memory is short, so each caller has to test the
// result. The caller owns the request until it is submitted.
VORDERFILE_REQUEST* VorderFileDialog::_NewRequest(int Action) {
  _Lock();
  bool Closing = m_Closing != 0;
  _Unlock();
  if (Closing) {
    return nullptr;
  }
  VORDERFILE_REQUEST* p =
      static_cast<VORDERFILE_REQUEST*>(SYS_MEM_Alloc(sizeof(VORDERFILE_REQUEST), "VORDERFILE: Request"));
  if (p == nullptr) {
    return nullptr;
  }
  // Zeroing leaves the name pointers null, so _FreeRequest can be called on a request that was not
  // filled completely. It also leaves acFolder empty, which the open request relies on for its
  // title.
  std::memset(p, 0, sizeof(*p));
  p->Req.Action = Action;
  p->Req.pfDone = _Done;
  p->pDialog = this;
  return p;
}

VORDERFILE_REQUEST* VorderFileDialog::_NewPathRequest(int Action, const char* sAppend) {
  VORDERFILE_REQUEST* p = _NewRequest(Action);
  if (p != nullptr) {
    // The built path ends in '/', so the text can be appended directly: "/a/b/" and "new" give
    // "/a/b/new".
    _BuildPath(p->Req.acFolder, sizeof(p->Req.acFolder));
    UTIL_AppendString(p->Req.acFolder, sAppend, sizeof(p->Req.acFolder));  /* within the 256 bytes */
  }
  return p;
}

void VorderFileDialog::_FreeRequest(VORDERFILE_REQUEST* pReq) {
  if (pReq == nullptr) {
    return;
  }
  const char* sNames = nullptr;
  // The packed names sit in a different member of u for each action, so Action decides which
  // pointer is released. An action with a new name list needs its own case here, or its names
  // leak.
  switch (pReq->Req.Action) {
    case VORDERFILE_ACTION_DOWNLOAD:
    case VORDERFILE_ACTION_DELETE: sNames = pReq->Req.u.Names.sNames; break;
    case VORDERFILE_ACTION_UPLOAD: sNames = pReq->Req.u.Upload.sNames; break;
    case VORDERFILE_ACTION_MOVE: sNames = pReq->Req.u.Move.sNames; break;
    default: break;
  }
  SYS_MEM_Free(const_cast<char*>(sNames));
  SYS_MEM_Free(pReq);
}

// The request must not be touched after this call, whatever it returns: a refused one has been
// freed here, and an accepted one may already have been completed and freed on the worker.
int VorderFileDialog::_Submit(VORDERFILE_REQUEST* pReq) {
  int r = m_pfSubmit != nullptr ? m_pfSubmit(pReq) : -1;
  if (r < 0) {
    _FreeRequest(pReq);
  }
  return r;
}

// Joins the levels in use, with a '/' at both ends: depth 0 gives "/", the levels "a" and "b" give
// "/a/b/". The levels belong to the GUI thread, so the path is copied into a request before
// posting and the worker does not read them.
void VorderFileDialog::_BuildPath(char* sBuffer, uint32_t Size) const {
  if (Size == 0) {
    return;
  }
  std::string s = "/";
  for (uint32_t i = 0; i < m_Depth; ++i) {
    s.append(m_paLevel[i].acName, m_paLevel[i].Len);
    s += '/';
  }
  UTIL_CopyString(sBuffer, s.c_str(), Size);
}

void VorderFileDialog::_SetPathField() {
  char acPath[APP_VORDER_PATH_SIZE];
  _BuildPath(acPath, sizeof(acPath));
  m_pPathEdit->setText(QString::fromLocal8Bit(acPath));
}

void VorderFileDialog::_RequestList() {
  VORDERFILE_REQUEST* pReq = _NewRequest(VORDERFILE_ACTION_LIST);
  if (pReq == nullptr) {
    return;
  }
  _BuildPath(pReq->Req.acFolder, sizeof(pReq->Req.acFolder));
  // The addresses of the buffer pointer and of its capacity are passed, not their values. An
  // earlier listing may replace the buffer between this post and the run of the job, and a copied
  // pointer would then refer to freed memory.
  pReq->Req.u.List.ppaEntry = &m_paEntry;
  pReq->Req.u.List.pMutex = m_pLock;
  pReq->Req.u.List.pCapacity = &m_MaxEntries;
  _Submit(pReq);
}

// Maps a table row to its entry. The array is kept in ascending order and a descending table reads
// it from the end: of 5 entries, row 0 shows entry 4. The pointer holds only while the caller
// keeps the Lock, since _DoneList may free the buffer; null means that the row has no entry.
VORDERFILE_ENTRY* VorderFileDialog::_GetEntry(int Row) {
  if (Row < 0 || (uint32_t)Row >= m_NumEntries || m_paEntry == nullptr) {
    return nullptr;
  }
  return &m_paEntry[m_Ascending != 0 ? (uint32_t)Row : m_NumEntries - 1 - (uint32_t)Row];
}

/*********************************************************************
 * Completion, on the worker
 */
void VorderFileDialog::_Done(APP_VORDER_FILE_REQ* pJobReq, int Result) {
  // This cast works because Req is the first member of VORDERFILE_REQUEST, so both have the same
  // address. Req has to stay first.
  VORDERFILE_REQUEST* pReq = reinterpret_cast<VORDERFILE_REQUEST*>(pJobReq);
  VorderFileDialog* pDlg = pReq->pDialog;
  switch (pReq->Req.Action) {
    case VORDERFILE_ACTION_OPEN:
      if (Result < 0) {
        emit pDlg->_SignalReqClose();
      } else {
        pDlg->_Lock();
        // The open request was posted with an empty acFolder, so a text found here was put there
        // by the job. When it is still empty, the title stays the plain one.
        UTIL_CopyString(pDlg->m_acTitleText, pReq->Req.acFolder, sizeof(pDlg->m_acTitleText));
        pDlg->_Unlock();
        emit pDlg->_SignalReqTitleUpdate();
      }
      break;
    case VORDERFILE_ACTION_LIST:
      pDlg->_DoneList(pReq);
      return;  /* _DoneList owns the request */
    case VORDERFILE_ACTION_NEW_FOLDER:
      if (Result == 0) {
        // The request's path ends in the new folder's name: "/a/New" gives "New". It is stored
        // before the list request that follows completes, so the next table fill can select the
        // folder.
        const char* p = std::strrchr(pReq->Req.acFolder, '/');
        pDlg->_Lock();
        UTIL_CopyString(pDlg->m_acNewFolderName, p != nullptr ? p + 1 : pReq->Req.acFolder,
                        sizeof(pDlg->m_acNewFolderName));
        pDlg->_Unlock();
      }
      break;
    case VORDERFILE_ACTION_CLOSE:
      /* the worker's last access to the dialog, under the Lock that the
       * destructor takes first: what the worker did before is ordered
       * before the delete also for a checker that cannot see into Qt */
      pDlg->_Lock();
      emit pDlg->_SignalReqDelete();
      pDlg->_Unlock();
      break;
    default: break;
  }
  // _FreeRequest is static and touches only the request. After a close the dialog may already be
  // deleted at this point, so no access through pDlg may be added here.
  _FreeRequest(pReq);
}

void VorderFileDialog::_DoneList(VORDERFILE_REQUEST* pReq) {
  _Lock();
  // NumFound is the number of entries in the folder and may exceed the buffer; NumRead is what the
  // buffer can hold of them. A failed listing counts as 0 entries and so empties the table.
  uint32_t NumFound = pReq->Req.Result == 0 && pReq->Req.u.List.NumFound > 0 ? (uint32_t)pReq->Req.u.List.NumFound : 0;
  uint32_t NumRead = std::min(m_MaxEntries, NumFound);
  if (m_paEntry == nullptr) {
    NumRead = 0;
  }
  for (uint32_t i = 0; i < NumRead; ++i) {
    m_paEntry[i].acName[sizeof(m_paEntry[i].acName) - 1] = 0;  /* a name from the programmer ends here at the latest */
  }
  // Grows the buffer to twice the count found, at most VORDERFILE_MAX_ENTRIES: 40 entries for a
  // buffer of 16 give room for 80, and 3000 give 4096. The 64-bit product cannot overflow. Once
  // the buffer has its largest size, entries beyond it are not shown.
  if (m_MaxEntries < NumFound && m_MaxEntries < VORDERFILE_MAX_ENTRIES) {
    uint32_t NewMax = (uint32_t)std::min<uint64_t>(2ull * NumFound, VORDERFILE_MAX_ENTRIES);
    VORDERFILE_ENTRY* paNew =
        static_cast<VORDERFILE_ENTRY*>(SYS_MEM_Alloc(NewMax * (uint32_t)sizeof(VORDERFILE_ENTRY), "VORDERFILE: Entries"));
    if (paNew != nullptr) {
      if (NumRead > 0) {
        // The entries already read move along, so that they can still be shown when the request
        // cannot be posted again.
        std::memcpy(paNew, m_paEntry, NumRead * sizeof(VORDERFILE_ENTRY));
      }
      SYS_MEM_Free(m_paEntry);
      m_paEntry = paNew;
      m_MaxEntries = NewMax;
      // Until the second listing is done, _GetEntry returns null for the rows still in the table,
      // so actions on them find no entry.
      m_NumEntries = 0;
      if (m_Closing == 0) {
        // The same request is posted again, so the results of the first run are reset. Once it is
        // accepted it belongs to the worker again and must not be freed here.
        pReq->Req.Result = 0;
        pReq->Req.u.List.NumFound = 0;
        if (m_pfSubmit != nullptr && m_pfSubmit(pReq) >= 0) {
          _Unlock();
          return;  /* listed again into the bigger buffer */
        }
      }
      /* closing, or the post found no slot: show what was read */
    }
  }
  /* the entries read, "." and ".." left out */
  uint32_t n = 0;
  // Compacts in place. n never runs ahead of i, so no entry is overwritten before it was looked
  // at: ".", "..", "a", "b" leaves "a" and "b" at 0 and 1.
  for (uint32_t i = 0; i < NumRead; ++i) {
    if (!_IsDots(m_paEntry[i].acName)) {
      if (n != i) {
        m_paEntry[n] = m_paEntry[i];
      }
      ++n;
    }
  }
  m_NumEntries = n;
  _Unlock();
  // Emitted after the Lock is released; the queued slot fills the table from the entries later, on
  // the GUI thread.
  emit _SignalReqTblUpdate();
  _FreeRequest(pReq);
}

/*********************************************************************
 * The table
 */
void VorderFileDialog::_FillTable() {
  _Lock();
  int (*pfCompare)(const VORDERFILE_ENTRY&, const VORDERFILE_ENTRY&) = _CompareType;
  switch (m_SortKey) {
    case 0: pfCompare = _CompareName; break;
    case 1: pfCompare = _CompareDate; break;
    case 3: pfCompare = _CompareSize; break;
    default: break;
  }
  // Sorts the entries themselves, in ascending order; the direction is applied by _GetEntry. Row
  // numbers from before this point no longer name the same entries.
  if (m_paEntry != nullptr && m_NumEntries > 1) {
    std::sort(m_paEntry, m_paEntry + m_NumEntries,
              [pfCompare](const VORDERFILE_ENTRY& a, const VORDERFILE_ENTRY& b) { return pfCompare(a, b) < 0; });
  }
  std::unordered_set<std::string> Memory;
  for (uint32_t i = 0; i < m_NumSelectMemory; ++i) {
    Memory.insert(_SelectKey(m_paSelectMemory[i].acName, m_paSelectMemory[i].Attributes));
  }
  m_pTbl->setUpdatesEnabled(false);
  // Has to come before setRowCount and setItem, which delete the table items they drop or replace.
  m_pTbl->ForgetHoverItem();
  // Clearing the selection and changing the row count would otherwise report selection changes in
  // the middle of the fill. The call at the end of this method updates the button and the menu
  // instead.
  m_pTbl->blockSignals(true);
  m_pTbl->clearSelection();
  m_pTbl->setRowCount((int)m_NumEntries);
  m_pTbl->blockSignals(false);
  int IconHeight = m_NumEntries > 0 ? m_pTbl->rowHeight(0) : 16;
  QIcon FileIcon(m_FileIcon.scaledToHeight(IconHeight, Qt::SmoothTransformation));
  QIcon FolderIcon(m_FolderIcon.scaledToHeight(IconHeight, Qt::SmoothTransformation));
  QItemSelection Sel;
  int RunStart = -1;
  QAbstractItemModel* pModel = m_pTbl->model();
  for (uint32_t Row = 0; Row < m_NumEntries; ++Row) {
    const VORDERFILE_ENTRY& e = *_GetEntry((int)Row);
    bool Folder = _IsFolder(e);
    bool Select = false;
    // A folder just created wins over the folder just left, and both win over the remembered rows.
    // m_SkipSelect turns this off after a move into another folder, where an equal name would be a
    // different entry.
    if (m_SkipSelect == 0) {
      if (Folder && m_acNewFolderName[0] != 0) {
        Select = UTIL_CompareNoCase(e.acName, m_acNewFolderName) == 0;
      } else if (Folder && m_acCameFromName[0] != 0) {
        Select = UTIL_CompareNoCase(e.acName, m_acCameFromName) == 0;
      } else if (!Memory.empty()) {
        Select = Memory.count(_SelectKey(e.acName, e.Attributes)) != 0;
      }
    }
    char acText[64];
    QTableWidgetItem* p0 = new QTableWidgetItem(Folder ? FolderIcon : FileIcon, QString::fromLocal8Bit(e.acName));
    m_pTbl->setItem((int)Row, 0, p0);
    PRINTF_Snprintf(acText, sizeof(acText), "%04d/%02d/%02d %02d:%02d", e.Year, e.Month, e.Day, e.Hour, e.Minute);
    m_pTbl->setItem((int)Row, 1, new QTableWidgetItem(QString::fromLatin1(acText)));
    std::string sType = Folder ? std::string() : _TypeText(e.acName);
    acText[0] = 0;
    if (!Folder) {
      UTIL_FormatSize(e.Size, acText, sizeof(acText));
    }
    m_pTbl->setItem((int)Row, 2, new QTableWidgetItem(QString::fromLocal8Bit(sType.c_str())));
    m_pTbl->setItem((int)Row, 3, new QTableWidgetItem(QString::fromLatin1(acText)));
    // Neighbouring selected rows are joined: with rows 2, 3, 4 and 7 selected, row 5 closes the
    // range 2 to 4 and row 8 the range 7 to 7.
    if (Select && RunStart < 0) {
      RunStart = (int)Row;
    }
    if (!Select && RunStart >= 0) {  /* one range per run of selected rows */
      Sel.select(pModel->index(RunStart, 0), pModel->index((int)Row - 1, 3));
      RunStart = -1;
    }
  }
  // A run that reaches the last row has no unselected row after it and is closed here.
  if (RunStart >= 0) {
    Sel.select(pModel->index(RunStart, 0), pModel->index((int)m_NumEntries - 1, 3));
  }
  if (!Sel.isEmpty()) {
    // This emits itemSelectionChanged directly, so _SlotOnTblSelectionChanged runs while the Lock
    // is held. That slot has to stay free of entry access and locking.
    m_pTbl->selectionModel()->select(Sel, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  m_pTbl->setUpdatesEnabled(true);
  // The hints for the selection count for one fill only; left in place, they would select rows
  // again at the next listing.
  m_acCameFromName[0] = 0;
  m_acNewFolderName[0] = 0;
  m_NumSelectMemory = 0;
  m_SkipSelect = 0;
  _Unlock();
  // Needed also when no row was selected again, because the clearing above was done with the
  // table's signals blocked.
  _SlotOnTblSelectionChanged();
}

void VorderFileDialog::_SlotOnTblColClicked(int Section) {
  _Lock();
  QModelIndexList Rows = m_pTbl->selectionModel()->selectedRows();
  uint32_t NumSel = (uint32_t)Rows.size();
  if (m_MaxSelectMemory < NumSel && m_MaxSelectMemory < VORDERFILE_MAX_ENTRIES) {
    // Makes room for twice the selected rows. The old contents are not copied, as they are
    // rewritten below. When memory is short the old buffer stays, and rows beyond its size lose
    // their selection.
    uint32_t NewMax = std::min<uint32_t>(2 * NumSel, VORDERFILE_MAX_ENTRIES);
    VORDERFILE_ENTRY* p = static_cast<VORDERFILE_ENTRY*>(
        SYS_MEM_Alloc(NewMax * (uint32_t)sizeof(VORDERFILE_ENTRY), "VORDERFILE: Selection"));
    if (p != nullptr) {
      SYS_MEM_Free(m_paSelectMemory);
      m_paSelectMemory = p;
      m_MaxSelectMemory = NewMax;
    }
  }
  uint32_t n = 0;
  for (const QModelIndex& Ix : Rows) {
    if (n >= m_MaxSelectMemory) {
      break;
    }
    if (const VORDERFILE_ENTRY* e = _GetEntry(Ix.row())) {
      UTIL_CopyString(m_paSelectMemory[n].acName, e->acName, sizeof(m_paSelectMemory[n].acName));
      m_paSelectMemory[n].Attributes = e->Attributes;
      ++n;
    }
  }
  m_NumSelectMemory = n;
  _Unlock();
  // The direction may change only after the rows were read above, because _GetEntry uses
  // m_Ascending to find a row's entry. A click on the current sort column reverses it; another
  // column starts ascending. The section numbers 0 to 3 are the sort keys.
  if (Section == m_SortKey) {
    m_Ascending = m_Ascending != 0 ? 0 : 1;
  } else {
    m_SortKey = Section;
    m_Ascending = 1;
  }
  _FillTable();
}

// Keeps the direction, unlike a click on a new column header.
void VorderFileDialog::_SlotOnActSortBy(int SortMode) {
  m_SortKey = SortMode;
  _FillTable();
}

void VorderFileDialog::_SlotOnActSortAscending(int IsAscending) {
  m_Ascending = IsAscending != 0 ? 1 : 0;
  _FillTable();
}

void VorderFileDialog::_SlotOnTblUpdateReq() { _FillTable(); }

void VorderFileDialog::_SlotOnTitleUpdateReq() {
  _Lock();
  // The text is read under the Lock because the worker writes it; the window is changed after the
  // Lock is released.
  QString Title = m_acTitleText[0] == 0 ? QString(kTitle)
                                        : QString("%1 - %2").arg(kTitle, QString::fromLocal8Bit(m_acTitleText));
  _Unlock();
  setWindowTitle(Title);
}

/*********************************************************************
 * Closing
 */
bool VorderFileDialog::_HandOnClose() {
  // The request has to be made before m_Closing is set, since _NewRequest refuses from then on.
  VORDERFILE_REQUEST* pReq = _NewRequest(VORDERFILE_ACTION_CLOSE);
  if (pReq == nullptr) {
    return false;  /* already closing */
  }
  _Lock();
  m_Closing = 1;
  _Unlock();
  if (m_pfSubmit == nullptr || m_pfSubmit(pReq) < 0) {  /* may wait for a slot: never under the Lock */
    _FreeRequest(pReq);
    _Lock();
    // Without this reset a refused close would block all later requests, including the next
    // attempt to close.
    m_Closing = 0;
    _Unlock();
    return false;
  }
  return true;
}

void VorderFileDialog::closeEvent(QCloseEvent* pEvent) {
  if (_HandOnClose()) {
    // Accepting hides the dialog; the object lives on until the close request has completed.
    pEvent->accept();
  } else {
    pEvent->ignore();
  }
}

/* Escape, reject() and accept() end here; the dialog's own close event is
 * not sent on that way, so the close request is handed on here. */
void VorderFileDialog::done(int Result) {
  // A visible dialog ends only after its close request was accepted, else it stays open. A hidden
  // one passes straight through.
  if (!isVisible() || _HandOnClose()) {
    QDialog::done(Result);
  }
}
