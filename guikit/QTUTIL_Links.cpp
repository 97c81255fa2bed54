/*
 * QTUTIL: rich-text labels, opening links and files, and clipboard data in
 * custom MIME formats.
 */
#include <string.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "QTUTIL.h"

// The link half turns label clicks and given addresses into requests to the desktop, and the
// clipboard half stores and fetches raw bytes under a format name. Writer and reader must pass the
// same name. QTUTIL_GetClipboardData may copy just a part and reports the full size, while
// QTUTIL_GetClipboardRecord copies everything or nothing.
void QTUTIL_SetLabelRichText(QLabel* pLabel, int MouseLinks, int KeyboardLinks) {
  pLabel->setTextFormat(Qt::RichText);
  Qt::TextInteractionFlags Flags = Qt::NoTextInteraction;
  if (MouseLinks != 0) {
    Flags |= Qt::LinksAccessibleByMouse;
  }
  if (KeyboardLinks != 0) {
    Flags |= Qt::LinksAccessibleByKeyboard;
  }
  pLabel->setTextInteractionFlags(Flags);
  pLabel->setOpenExternalLinks(true);
}

int QTUTIL_OpenUrl(const char* sUrl) {
  if (sUrl == nullptr || sUrl[0] == 0) {
    return -1;
  }
  QString Path = QFile::decodeName(sUrl);
  // A leading slash makes it a file even if nothing exists there; a relative name counts as a file
  // when it exists from the working directory. The rest goes to fromUserInput, which adds a
  // missing scheme.
  QUrl Url = (Path.startsWith(QLatin1Char('/')) || QFileInfo::exists(Path)) ? QUrl::fromLocalFile(Path)
                                                                              : QUrl::fromUserInput(QString::fromLatin1(sUrl));
  if (!Url.isValid()) {
    return -1;
  }
  return QDesktopServices::openUrl(Url) ? 0 : -1;
}

void QTUTIL_SetClipboardData(const void* pData, unsigned NumBytes, const char* sFormat) {
  QMimeData* pMime = new QMimeData();
  pMime->setData(QString::fromLatin1(sFormat), QByteArray((const char*)pData, pData ? (int)NumBytes : 0));
  // The clipboard takes ownership of pMime, so it must not be deleted here.
  QApplication::clipboard()->setMimeData(pMime, QClipboard::Clipboard);
}

int QTUTIL_GetClipboardData(void* pDest, int DestSize, const char* sFormat) {
  const QMimeData* pMime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
  QString Format = QString::fromLatin1(sFormat);
  if (pMime == nullptr || !pMime->hasFormat(Format)) {
    return -1;
  }
  QByteArray Data = pMime->data(Format);
  if (pDest != nullptr && DestSize > 0) {
    // With DestSize 4 and 10 bytes of data, 4 are copied and 10 is returned; a result above
    // DestSize tells the caller of the cut.
    memcpy(pDest, Data.constData(), (size_t)qMin((qsizetype)DestSize, Data.size()));
  }
  return (int)Data.size();
}

int QTUTIL_GetClipboardRecord(const char* sFormat, void* pRecord, int Size) {
  const QMimeData* pMime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
  QString Format = QString::fromLatin1(sFormat != nullptr ? sFormat : "");
  if (pRecord == nullptr || Size <= 0 || pMime == nullptr || !pMime->hasFormat(Format)) {
    return -1;
  }
  QByteArray Data = pMime->data(Format);
  if (Data.size() != (qsizetype)Size) {
    return -1;
  }
  memcpy(pRecord, Data.constData(), (size_t)Size);
  return 0;
}
