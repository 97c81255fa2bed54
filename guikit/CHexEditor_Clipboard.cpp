/*
 * CHexEditor: copy and paste. Every copy reads the selection from memory
 * again (never from the view) and hands a new QMimeData to the clipboard:
 * hex cells, characters, raw bytes or a C initializer. Every copy of a
 * non-empty selection also carries the raw bytes as
 * "application/octet-stream", and paste prefers them, so that a copy in
 * one data window pastes the same bytes in another (not their hex text).
 * Foreign text pastes as its characters.
 */
#include "CHexEditor.h"

#include <string.h>

#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "UTIL.h"

static const char _sOctetStream[] = "application/octet-stream";
static const char _sTextPlain[] = "text/plain";
static const char _sNoData[] = "Copy action could not be performed: no data to copy";

/* The selected bytes, every readable one read whatever the selection's
 * size (unreadable bytes as the reader left them, 0 from an image): 1, 0
 * for no selection, -1 when not all could be read (reported; nothing is
 * copied then). */
int CHexEditor::_ReadSelection(QByteArray* pBytes) {
  pBytes->clear();
  if (m_SelLength == 0) {
    return 0;
  }
  uint64_t Low = m_SelAnchor < m_SelEnd ? m_SelAnchor : m_SelEnd;
  pBytes->resize((qsizetype)m_SelLength);
  memset(pBytes->data(), 0, (size_t)m_SelLength);
  std::vector<uint8_t> Status((size_t)m_SelLength, HEXEDIT_STATUS_NOT_READ);
  int Budget = HEXEDIT_READ_BUDGET;
  if (ReadEveryByte(Low, m_SelLength, (uint8_t*)pBytes->data(), Status.data(), &Budget) < 0) {
    ReportError(QStringLiteral("Failed to read target memory"));
    return -1;
  }
  return 1;
}

/* The hex cells (Hex) or the characters of the selected lines, read again
 * line by line and cut to the selection at both ends. */
QString CHexEditor::_SelectionText(bool Hex) {
  HEXEDIT_LINE_LAYOUT L = _Layout();
  uint32_t N = L.BytesPerLine;
  if (m_SelLength == 0 || N == 0) {
    return QString();
  }
  uint64_t Low = m_SelAnchor < m_SelEnd ? m_SelAnchor : m_SelEnd;
  uint64_t High = m_SelAnchor < m_SelEnd ? m_SelEnd : m_SelAnchor;
  uint64_t First = _LineStart(Low);
  uint64_t LineEnd = _LineStart(High) + N;
  uint32_t o = (uint32_t)(Low - First);
  uint32_t e = (uint32_t)(LineEnd - High - 1);
  int AreaStart = Hex ? HEXEDIT_COL_HEX : HEXEDIT_GetCharStart(&L);
  int AreaWidth = Hex ? HEXEDIT_GetHexWidth(&L) : (int)N;
  int CutFirst = Hex ? HEXEDIT_GetItemEdge(&L, o) : (int)o;
  int CutLast = Hex ? HEXEDIT_GetItemEdge(&L, e) : (int)e;
  std::vector<uint8_t> Data(N);
  std::vector<uint8_t> Status(N);
  std::vector<char> Line(HEXEDIT_LINE_SIZE);
  QStringList Lines;
  for (uint64_t A = First; A < LineEnd; A += N) {
    memset(Data.data(), 0, N);
    memset(Status.data(), HEXEDIT_STATUS_NOT_READ, N);
    ReadMemory(A, N, Data.data(), Status.data());
    int Len = HEXEDIT_FormatLine(Line.data(), (int)Line.size(), A, &L, Data.data(), Status.data(), nullptr, nullptr,
                                 0, nullptr);
    QString Area = QString::fromLatin1(Line.data(), Len).mid(AreaStart, AreaWidth);
    int Begin = A == First ? CutFirst : 0;
    int Keep = Area.size() - Begin - (A + N == LineEnd ? CutLast : 0);
    Lines.append(Area.mid(Begin, Keep > 0 ? Keep : 0));
  }
  return Hex ? Lines.join(QLatin1Char('\n')) : Lines.join(QString());
}

void CHexEditor::_SetClipboard(const QString& Text, const QByteArray& Bytes, const char* sFormat,
                               const QByteArray& Data) {
  QMimeData* pMime = new QMimeData();
  if (sFormat == nullptr) {
    pMime->setText(Text);
  } else {
    pMime->setData(QString::fromLatin1(sFormat), Data);
  }
  if (!Bytes.isEmpty()) {
    pMime->setData(QString::fromLatin1(_sOctetStream), Bytes);
  }
  QApplication::clipboard()->setMimeData(pMime, QClipboard::Clipboard);
}

void CHexEditor::OnActionCopyTriggered(void) {
  OnActionCopyHexTriggered();
}

void CHexEditor::OnActionCopyHexTriggered(void) {
  QByteArray Bytes;
  if (_ReadSelection(&Bytes) < 0) {
    return;
  }
  _SetClipboard(_SelectionText(true), Bytes, nullptr, QByteArray());
  ReportInfo(QStringLiteral("Memory selection copied to the clipboard (format=hex)"));
}

void CHexEditor::OnActionCopyTextTriggered(void) {
  QByteArray Bytes;
  if (_ReadSelection(&Bytes) < 0) {
    return;
  }
  _SetClipboard(_SelectionText(false), Bytes, nullptr, QByteArray());
  ReportInfo(QStringLiteral("Memory selection copied to the clipboard (format=text)"));
}

void CHexEditor::OnActionCopyBinaryTriggered(void) {
  QByteArray Bytes;
  int r = _ReadSelection(&Bytes);
  if (r <= 0) {
    if (r == 0) {
      ReportError(QString::fromLatin1(_sNoData));
    }
    return;
  }
  _SetClipboard(QString(), QByteArray(), _sOctetStream, Bytes);
  ReportInfo(QStringLiteral("Memory selection copied to the clipboard (format=binary)"));
}

/* Items of S bytes read as little-endian numbers, "0x" and 2S digits,
 * ", " between them and a line feed after every line's worth of items; a
 * window too narrow to show a line puts all of them on one line. */
void CHexEditor::OnActionCopyIntListTriggered(void) {
  QByteArray Bytes;
  int r = _ReadSelection(&Bytes);
  if (r <= 0) {
    if (r == 0) {
      ReportError(QString::fromLatin1(_sNoData));
    }
    return;
  }
  uint32_t S = m_ItemSize;
  if (S < 1 || S > 8) {
    ReportError(QStringLiteral("Copy action could not performed: invalid item size"));
    return;
  }
  uint64_t NumItems = (uint64_t)Bytes.size() / S;
  uint64_t PerLine = GetBytesPerLine() / S;
  static const char acHex[] = "0123456789ABCDEF";
  QByteArray Text;
  Text.reserve((qsizetype)(NumItems * (2 * S + 4)));
  const uint8_t* pb = (const uint8_t*)Bytes.constData();
  for (uint64_t k = 0; k < NumItems; k++) {
    Text += "0x";
    for (uint32_t i = S; i-- > 0;) {
      uint8_t b = pb[k * S + i];
      Text += acHex[b >> 4];
      Text += acHex[b & 0xF];
    }
    if (PerLine != 0 && (k + 1) % PerLine == 0) {
      Text += '\n';
    } else if (k + 1 < NumItems) {
      Text += ", ";
    }
  }
  _SetClipboard(QString(), Bytes, _sTextPlain, Text);
  ReportInfo(QStringLiteral("Memory selection copied to the clipboard (format=hex as C initializer)"));
}

/*********************************************************************
 * Paste
 */
uint64_t CHexEditor::_PasteTarget(void) const {
  return m_InTextColumn ? m_CursorAddr : _ItemStart(m_CursorAddr);
}

void CHexEditor::OnActionPasteTriggered(void) {
  const QMimeData* pMime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (pMime == nullptr || pMime->formats().isEmpty()) {
    return;
  }
  QByteArray Bytes;
  if (pMime->hasFormat(QString::fromLatin1(_sOctetStream))) {
    Bytes = pMime->data(QString::fromLatin1(_sOctetStream));
  } else if (pMime->hasFormat(QString::fromLatin1(_sTextPlain))) {
    Bytes = pMime->data(QString::fromLatin1(_sTextPlain));
  } else {
    ReportError(QStringLiteral("Cannot paste clipboard contents: unsupported content type"));
    return;
  }
  if (Bytes.isEmpty()) {
    return;
  }
  uint64_t Target = _PasteTarget();
  if (_CheckRange(Target, (uint64_t)Bytes.size())) {
    WriteMemory(Target, (uint64_t)Bytes.size(), (const uint8_t*)Bytes.constData());
  }
  ReloadRange(Target, (uint64_t)Bytes.size());
  UpdateTitle();
}

void CHexEditor::OnKeyPastePressed(void) {
  OnActionPasteTriggered();
}
