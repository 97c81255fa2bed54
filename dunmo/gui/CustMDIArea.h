/*
 * CustMDIArea: the MDI area of Dunmo's main window. It paints as its base
 * does and then draws a background picture centred in the viewport.
 *
 *   CustMDIArea* p = new CustMDIArea(this);
 *   p->SetBackgroundPicture(pData, NumBytes, "PNG");
 */
#ifndef CUSTMDIAREA_H
#define CUSTMDIAREA_H

#include <QByteArray>
#include <QMdiArea>

class CustMDIArea : public QMdiArea {
  Q_OBJECT
public:
  explicit CustMDIArea(QWidget* pParent);

  /* The picture's bytes (copied) and their format name; null or 0 bytes: none. */
  void SetBackgroundPicture(const uint8_t* pData, uint32_t NumBytes, const char* sFormat);
  bool HasBackgroundPicture(void) const { return !m_Data.isEmpty(); }

protected:
  void paintEvent(QPaintEvent* pEvent) override;

private:
  QByteArray m_Data;
  QByteArray m_Format;
};

#endif
