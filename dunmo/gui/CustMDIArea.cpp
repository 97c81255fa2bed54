/* CustMDIArea: the MDI area with its centred background picture. */
#include "CustMDIArea.h"

#include <QImage>
#include <QPainter>

// Keeps the picture as encoded bytes and decodes them on each paint, drawing the result over what
// the base class has painted. Setting or clearing the picture schedules a repaint of the viewport.
CustMDIArea::CustMDIArea(QWidget* pParent) : QMdiArea(pParent) {}

void CustMDIArea::SetBackgroundPicture(const uint8_t* pData, uint32_t NumBytes, const char* sFormat) {
  if (pData == nullptr || NumBytes == 0) {
    m_Data.clear();
  } else {
    m_Data = QByteArray((const char*)pData, (int)NumBytes);
  }
  m_Format = QByteArray(sFormat != nullptr ? sFormat : "");
  if (viewport() != nullptr) {
    viewport()->update();
  }
}

void CustMDIArea::paintEvent(QPaintEvent* pEvent) {
  QMdiArea::paintEvent(pEvent);
  if (m_Data.isEmpty() || viewport() == nullptr) {
    return;
  }
  QImage Picture;
  // An empty format name is passed as null, so Qt detects the format from the data; bytes that
  // don't decode leave the base painting as it is.
  if (!Picture.loadFromData(m_Data, m_Format.isEmpty() ? nullptr : m_Format.constData())) {
    return;
  }
  QPainter Painter(viewport());
  int x = (width() - Picture.width()) / 2;
  int y = (height() - Picture.height()) / 2;
  Painter.drawImage(x, y, Picture);
}
