/*
 * CHexEditor: fill, load and save of a range, asked for in CMemDialog.
 * Fill and load never hold more than 1 MiB at once: the range is written
 * piece by piece (with an image only after the whole range was found to
 * lie inside one range of it), and a load reads only the bytes it writes.
 * A save reads the range in pieces (every readable byte, whatever the
 * size and the gaps) into a temporary image: the record
 * formats (.hex, .mcs, .mot and its aliases, .txt) get only the bytes that
 * were read, so gaps stay gaps; the raw formats (.bin, .raw, .c) get every
 * byte of the range, unreadable ones as 0xFF. Addresses stay below 4 GiB.
 */
#include "CHexEditor.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "CMemDialog.h"
#include "CUSTMSGBOX.h"
#include "DIALOG_CustMsgBox.h"
#include "HEXEDIT_Text.h"
#include "MEMAREA_WRITE.h"
#include "PRINTF.h"
#include "UTIL.h"

#define ERROR_SIZE 256  /* error text of the writers */

static const char _sWriteFailed[] = "Failed to write target memory";
static const char _sReadFailed[] = "Failed to read target memory";
static const char _sOpenFailed[] = "Could not open file for reading";

/* The range a command works on: the selection, or the loaded view. */
bool CHexEditor::_RangeOfCommand(uint64_t* pAddr, uint64_t* pNumBytes) const {
  if (m_SelLength != 0) {
    *pAddr = m_SelAnchor < m_SelEnd ? m_SelAnchor : m_SelEnd;
    *pNumBytes = m_SelLength;
  } else {
    *pAddr = m_pView->Top;
    *pNumBytes = m_pView->NumBytesLoaded;
  }
  return true;
}

/* A range to write lies below 4 GiB and, with an image, inside one of its
 * ranges; otherwise nothing of it is written. */
bool CHexEditor::_CheckRange(uint64_t Addr, uint64_t NumBytes) {
  bool Ok = Addr < HEXEDIT_ADDR_LIMIT && NumBytes <= HEXEDIT_ADDR_LIMIT - Addr;
  if (Ok && m_pImg != nullptr) {
    Ok = MEMAREA_ContainsRange(m_pImg, Addr, NumBytes) != 0;
  }
  if (!Ok) {
    ReportError(QString::fromLatin1(_sWriteFailed));
  }
  return Ok;
}

/*********************************************************************
 * Fill and load
 */
int CHexEditor::FillRange(uint64_t Addr, uint64_t NumBytes, uint8_t Value) {
  if (NumBytes == 0) {
    return 0;
  }
  if (!_CheckRange(Addr, NumBytes)) {
    return -1;
  }
  std::vector<uint8_t> Piece((size_t)std::min<uint64_t>(NumBytes, HEXEDIT_PIECE_SIZE), Value);
  int r = 0;
  for (uint64_t Done = 0; Done < NumBytes;) {
    uint64_t n = std::min<uint64_t>(NumBytes - Done, Piece.size());
    if (WriteMemory(Addr + Done, n, Piece.data()) < 0) {
      r = -1;  /* reported by WriteMemory */
      break;
    }
    Done += n;
  }
  ReloadRange(Addr, NumBytes);
  UpdateTitle();
  return r;
}

/* Only a regular file is opened (a FIFO or device would block or never end). */
int CHexEditor::LoadFileToMemory(const char* sPath, uint64_t Addr, uint64_t NumBytes) {
  QFileInfo Info(QFile::decodeName(sPath != nullptr ? sPath : ""));
  SYS_HANDLE hFile = SYS_INVALID_HANDLE;
  if (sPath != nullptr && sPath[0] != 0 && Info.isFile()) {
    hFile = SYS_FILE_Open(sPath, SYS_FILE_FLAG_READ | SYS_FILE_FLAG_SHARE_READ | SYS_FILE_FLAG_SHARE_WRITE);
  }
  if (hFile == SYS_INVALID_HANDLE) {
    ReportError(QString::fromLatin1(_sOpenFailed));
    return -1;
  }
  uint64_t Count = std::min<uint64_t>(NumBytes, (uint64_t)Info.size());
  int r = 0;
  if (Count != 0 && _CheckRange(Addr, Count)) {
    std::vector<uint8_t> Piece((size_t)std::min<uint64_t>(Count, HEXEDIT_PIECE_SIZE));
    for (uint64_t Done = 0; Done < Count;) {
      uint32_t Want = (uint32_t)std::min<uint64_t>(Count - Done, Piece.size());
      int Got = SYS_FILE_Read(hFile, Piece.data(), Want);
      if (Got < 0) {
        ReportError(QStringLiteral("Could not read from file"));
        r = -1;
        break;
      }
      if (Got == 0) {
        break;  /* the file became shorter */
      }
      if (WriteMemory(Addr + Done, (uint64_t)Got, Piece.data()) < 0) {
        r = -1;
        break;
      }
      Done += (uint64_t)Got;
    }
  } else if (Count != 0) {
    r = -1;
  }
  SYS_FILE_Close(hFile);
  ReloadRange(Addr, NumBytes);
  UpdateTitle();
  return r;
}

/*********************************************************************
 * Save
 */
enum { SAVE_MOT, SAVE_HEX, SAVE_TXT, SAVE_BIN, SAVE_C };

static const struct {
  const char* sExt;
  int         Kind;
} _aSaveType[] = {{".mot", SAVE_MOT}, {".srec", SAVE_MOT}, {".s19", SAVE_MOT}, {".s28", SAVE_MOT},
                  {".s37", SAVE_MOT}, {".s", SAVE_MOT},    {".hex", SAVE_HEX}, {".mcs", SAVE_HEX},
                  {".txt", SAVE_TXT}, {".bin", SAVE_BIN},  {".raw", SAVE_BIN}, {".c", SAVE_C}};

/* Collects the level-2 text of a writer that reports through a callback. */
static void _CollectError(void* pContext, int Level, const char* sText) {
  if (Level == MEMAREA_REPORT_ERROR && sText != nullptr) {
    char* sError = (char*)pContext;
    if (sError[0] == 0) {
      UTIL_CopyString(sError, sText, ERROR_SIZE);
    }
  }
}

/* The end of the run of valid (status 0) bytes from i on, eight at a time
 * where it can: a range is mostly one long run. */
static uint64_t _ValidRunEnd(const uint8_t* pStatus, uint64_t i, uint64_t n) {
  static_assert(HEXEDIT_STATUS_VALID == 0, "valid bytes have status 0");
  for (uint64_t Word; i + 8 <= n; i += 8) {
    memcpy(&Word, pStatus + i, 8);
    if (Word != 0) {
      break;
    }
  }
  while (i < n && pStatus[i] == HEXEDIT_STATUS_VALID) {
    i++;
  }
  return i;
}

/* Adds the bytes of one piece to the temporary image: with KeepGaps only
 * the runs that were read, otherwise every byte (unreadable ones as 0xFF). */
static int _AddPiece(MEMAREA* pTmp, uint64_t Addr, uint8_t* pData, const uint8_t* pStatus, uint64_t n, bool KeepGaps) {
  if (!KeepGaps) {
    for (uint64_t i = _ValidRunEnd(pStatus, 0, n); i < n; i = _ValidRunEnd(pStatus, i + 1, n)) {
      pData[i] = 0xFF;
    }
    return MEMAREA_AddData(pTmp, Addr, n, pData);
  }
  for (uint64_t i = 0; i < n;) {
    if (pStatus[i] != HEXEDIT_STATUS_VALID) {
      i++;
      continue;
    }
    uint64_t Run = _ValidRunEnd(pStatus, i, n);
    int r = MEMAREA_AddData(pTmp, Addr + i, Run - i, pData + i);
    if (r != 0) {
      return r;
    }
    i = Run;
  }
  return 0;
}

int CHexEditor::SaveRangeToFile(const char* sPath, uint64_t Addr, uint64_t NumBytes) {
  QString Name = QFileInfo(QFile::decodeName(sPath != nullptr ? sPath : "")).fileName();
  int Dot = Name.lastIndexOf(QLatin1Char('.'));
  QByteArray Ext = Dot >= 0 ? Name.mid(Dot).toLatin1() : QByteArray();
  int Kind = -1;
  for (const auto& t : _aSaveType) {
    if (UTIL_CompareNoCase(Ext.constData(), t.sExt) == 0) {
      Kind = t.Kind;
    }
  }
  if (Kind < 0) {
    char ac[ERROR_SIZE];
    PRINTF_Snprintf(ac, sizeof(ac), "Unsupported file type (*%s)", Ext.constData());
    ReportError(QString::fromLatin1(ac));
    return -1;
  }
  if (Addr >= HEXEDIT_ADDR_LIMIT || NumBytes > HEXEDIT_ADDR_LIMIT - Addr) {
    ReportError(QString::fromLatin1(_sReadFailed));
    return -1;
  }
  MEMAREA* pTmp = MEMAREA_Create();
  if (pTmp == nullptr) {
    ReportError(QStringLiteral("Could not create memory area to save data to file."));
    return -1;
  }
  bool KeepGaps = Kind == SAVE_MOT || Kind == SAVE_HEX || Kind == SAVE_TXT;
  uint64_t PieceSize = std::min<uint64_t>(NumBytes, HEXEDIT_PIECE_SIZE);
  std::vector<uint8_t> Data((size_t)PieceSize);
  std::vector<uint8_t> Status((size_t)PieceSize);
  char acError[ERROR_SIZE] = {0};
  int Budget = HEXEDIT_READ_BUDGET;
  int r = 0;
  for (uint64_t Done = 0; Done < NumBytes && r == 0;) {
    uint64_t n = std::min<uint64_t>(NumBytes - Done, PieceSize);
    memset(Data.data(), 0, (size_t)n);
    if (ReadEveryByte(Addr + Done, n, Data.data(), Status.data(), &Budget) < 0) {
      ReportError(QString::fromLatin1(_sReadFailed));  /* a file without bytes that are there is no save */
      MEMAREA_Delete(pTmp);
      return -1;
    }
    r = _AddPiece(pTmp, Addr + Done, Data.data(), Status.data(), n, KeepGaps);
    Done += n;
  }
  if (r == 0) {
    uint64_t Last = Addr + NumBytes - 1;  /* size 0: the writers refuse the empty range */
    switch (Kind) {
    case SAVE_MOT: r = MEMAREA_SaveMotFile(pTmp, sPath, acError, sizeof(acError)); break;
    case SAVE_HEX: r = MEMAREA_SaveHexFile(pTmp, sPath, acError, sizeof(acError)); break;
    case SAVE_TXT: r = MEMAREA_WriteTxtFile(pTmp, sPath, _CollectError, acError); break;
    case SAVE_BIN: r = MEMAREA_SaveBinFile(pTmp, sPath, acError, sizeof(acError), Addr, Last); break;
    default:       r = MEMAREA_SaveCFile(pTmp, sPath, acError, sizeof(acError), Addr, Last); break;
    }
  }
  if (r != 0) {
    ReportError(acError[0] != 0 ? QString::fromLatin1(acError) : QStringLiteral("Failed to save data to file."));
  }
  MEMAREA_Delete(pTmp);
  return r == 0 ? 0 : -1;
}

/*********************************************************************
 * The three actions
 */
/* The range dialog of fill or save, proposing the command's range. */
static CMemDialog* _RangeDialog(CHexEditor* pOwner, int Mode, uint64_t Addr, uint64_t NumBytes) {
  CMemDialog* pDialog = new CMemDialog(pOwner);
  pDialog->SetMode(Mode);
  pDialog->SetStartAddr(Addr);
  pDialog->SetNumBytes(NumBytes);
  return pDialog;
}

void CHexEditor::OnActionFillTriggered(void) {
  uint64_t Addr;
  uint64_t NumBytes;
  _RangeOfCommand(&Addr, &NumBytes);
  CMemDialog* pDialog = _RangeDialog(this, CMEMDIALOG_MODE_FILL, Addr, NumBytes);
  if (pDialog->exec() == QDialog::Accepted) {
    uint64_t Value = HEXEDIT_HexTextValue(pDialog->GetValueText().toLatin1().constData());
    FillRange(pDialog->GetStartAddr(), pDialog->GetNumBytes(), (uint8_t)(Value & 0xFF));
  }
  delete pDialog;
}

void CHexEditor::OnActionLoadTriggered(void) {
  CMemDialog* pDialog = new CMemDialog(this);
  pDialog->SetStartAddr(_PasteTarget());
  pDialog->SetMode(CMEMDIALOG_MODE_LOAD);
  if (pDialog->exec() == QDialog::Accepted) {
    QByteArray Path = QFile::encodeName(pDialog->GetValueText());
    LoadFileToMemory(Path.constData(), pDialog->GetStartAddr(), pDialog->GetNumBytes());
  }
  delete pDialog;
}

/* A typed name of an existing file is saved only after the user agreed
 * to replace it (a name chosen in the save dialog was asked about there). */
static bool _MayReplace(QWidget* pParent, const QByteArray& Path) {
  char acText[CMEMDIALOG_PATH_SIZE + 128];
  PRINTF_Snprintf(acText, sizeof(acText), "The file \"%s\" already exists.\nDo you want to replace it?",
                  Path.constData());
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = "Save Memory Data";
  Para.sText = acText;
  Para.sBtn0 = "&Yes";
  Para.sBtn1 = "&No";
  Para.Icon = CUSTMSGBOX_ICON_QUESTION;
  Para.DefaultResult = 1;
  (new DIALOG_CustMsgBox(pParent, &Para))->exec();
  return Para.Cancelled == 0 && Para.Result == 0;
}

void CHexEditor::OnActionSaveTriggered(void) {
  uint64_t Addr;
  uint64_t NumBytes;
  _RangeOfCommand(&Addr, &NumBytes);
  CMemDialog* pDialog = _RangeDialog(this, CMEMDIALOG_MODE_SAVE, Addr, NumBytes);
  if (pDialog->exec() == QDialog::Accepted) {
    QString File = pDialog->GetValueText();
    QByteArray Path = QFile::encodeName(File);
    bool Save = true;
    if (!File.isEmpty() && !pDialog->IsChosenName() && QFileInfo::exists(File)) {
      Save = _MayReplace(this, Path);
    }
    if (Save) {
      SaveRangeToFile(Path.constData(), pDialog->GetStartAddr(), pDialog->GetNumBytes());
    }
  }
  delete pDialog;
}
