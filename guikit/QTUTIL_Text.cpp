/*
 * QTUTIL: string conversions between C buffers and QString, fonts, text
 * metrics and fitting an icon into a box.
 */
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

#include "QTUTIL.h"
#include "UTIL.h"

// Converts between QString and C buffers, measures text and picks icon pixmaps. The buffer
// conversions leave the destination untouched when its size is not positive, and the metrics hold
// for the font the widget has at the time of the call.
QString QTUTIL_Local8BitToQString(const char* sText) {
  return QString::fromLocal8Bit(sText);
}

void QTUTIL_QStringToBuffer(char* sDest, const QString& Text, int DestSize) {
  if (DestSize > 0) {
    UTIL_CopyString(sDest, Text.toLocal8Bit().constData(), (uint32_t)DestSize);
  }
}

void QTUTIL_QStringToLatin1(char* sDest, const QString& Text, int DestSize) {
  if (DestSize > 0) {
    UTIL_CopyString(sDest, Text.toLatin1().constData(), (uint32_t)DestSize);
  }
}

void QTUTIL_SetMonospaceFont(QFont* pFont) {
  // The hint guides Qt to a typewriter face where the named family is not installed.
  pFont->setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
  pFont->setFamily(QStringLiteral("Consolas"));
}

unsigned QTUTIL_GetFontHeight(const QWidget* pWidget) {
  return (unsigned)QFontMetrics(pWidget->font()).height();
}

unsigned QTUTIL_GetTextWidth(const QWidget* pWidget, const char* sText) {
  return (unsigned)QFontMetrics(pWidget->font()).horizontalAdvance(QString::fromLatin1(sText));
}

int QTUTIL_GetFittingPixmap(const QIcon& Icon, QPixmap* pPixmap, int Width, int Height) {
  if (Icon.isNull()) {
    return -1;
  }
  // A box of 48 x 20 is tried, then 24 x 10; 12 x 5 ends the loop with -1.
  while (Width >= 8 && Height >= 8) {
    QPixmap Pixmap = Icon.pixmap(QSize(Width, Height), QIcon::Normal, QIcon::Off);
    // An icon may return a size other than the one asked for, so the pixmap itself is measured;
    // *pPixmap is written on success alone.
    if (!Pixmap.isNull() && Pixmap.width() <= Width && Pixmap.height() <= Height && Pixmap.width() >= 8 &&
        Pixmap.height() >= 8) {
      *pPixmap = Pixmap;
      return 0;
    }
    Width /= 2;
    Height /= 2;
  }
  return -1;
}

unsigned QTUTIL_GetDefaultFontSize(void) {
  return 8;
}
