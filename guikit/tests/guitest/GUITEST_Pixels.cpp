/*
 * GUITEST: pictures of widgets and what tests read from them.
 */
#include "GUITEST.h"

#include <QPainter>
#include <QScreen>
#include <QTest>

namespace guitest {

// ARGB32 is also the format of renderReference, so a copied cell of this picture compares directly
// with a reference.
QImage img(QWidget* pWidget) {
  settle();
  return pWidget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool waitUntilOnScreen(QWidget* pWindow, int Ms) {
  QWidget* w = pWindow->window();
  if (!QTest::qWaitForWindowExposed(w, Ms)) {
    return false;
  }
  QScreen* pScreen = w->screen();
  // An exposed window need not be painted yet, so this waits until the screen shows exactly the
  // window's own rendering; RGB32 on both sides keeps alpha out of the comparison. Ms bounds each
  // of the two waits, so a call can take about twice Ms.
  return tryUntil(
      [&] {
        settle();
        QImage Own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QRect r = w->geometry();  /* no window manager: no frame */
        QImage Shown = pScreen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(
            QImage::Format_RGB32);
        return !Own.isNull() && Own == Shown;
      },
      Ms);
}

// Pixels of Rect outside the image are ignored; no overlap gives nullopt, as does a single
// differing pixel.
std::optional<QColor> solid(const QImage& Image, const QRect& Rect) {
  QRect r = Rect.intersected(Image.rect());
  if (r.isEmpty()) {
    return std::nullopt;
  }
  QRgb First = Image.pixel(r.topLeft());
  for (int y = r.top(); y <= r.bottom(); y++) {
    for (int x = r.left(); x <= r.right(); x++) {
      if (Image.pixel(x, y) != First) {
        return std::nullopt;
      }
    }
  }
  return QColor::fromRgba(First);
}

// The comparison is exact, so blended pixels at glyph edges count as ink too. No overlap gives an
// empty set.
std::set<QRgb> inkColours(const QImage& Image, const QRect& Rect, QColor Background) {
  std::set<QRgb> Colours;
  QRect r = Rect.intersected(Image.rect());
  for (int y = r.top(); y <= r.bottom(); y++) {
    for (int x = r.left(); x <= r.right(); x++) {
      QRgb c = Image.pixel(x, y);
      if (c != Background.rgba()) {
        Colours.insert(c);
      }
    }
  }
  return Colours;
}

QImage renderReference(const QFont& Font, const QString& Text, QColor Foreground, QColor Background, QSize Size,
                       qreal Left) {
  QImage Image(Size, QImage::Format_ARGB32);
  Image.fill(Background);
  QPainter Painter(&Image);
  Painter.setFont(Font);
  Painter.setPen(Foreground);
  // Left moves only the left edge; the right one stays at the image's border.
  Painter.drawText(QRectF(Left, 0, Size.width() - Left, Size.height()), Qt::AlignLeft | Qt::AlignVCenter, Text);
  return Image;
}

}  // namespace guitest
