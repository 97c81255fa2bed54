/*
 * CustDockWidgetTitleBar: layout, the two embedded button pictures and the
 * eliding of the title. GUI thread only.
 */
#include "CustDockWidgetTitleBar.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include "QTUTIL.h"
#include "UTIL.h"

// Button and icon are squares of the same side, so the picture fills the button.
static QToolButton* _CreateButton(QWidget* pParent, const char* sImage, int Height) {
  QToolButton* pButton = new QToolButton(pParent);
  QPixmap Pixmap(QString::fromLatin1(sImage), "PNG");
  pButton->setIcon(QIcon(Pixmap.scaledToHeight(Height, Qt::SmoothTransformation)));
  pButton->setIconSize(QSize(Height, Height));
  pButton->setContentsMargins(0, 0, 0, 0);
  pButton->setFixedSize(Height, Height);
  return pButton;
}

CustDockWidgetTitleBar::CustDockWidgetTitleBar(QDockWidget* pDock) : QToolBar(pDock), m_pDock(pDock) {
  // Stays empty until SetTitle runs at the end, since eliding needs both the label and the float
  // button.
  m_acTitle[0] = 0;
  setOrientation((pDock->features() & QDockWidget::DockWidgetVerticalTitleBar) ? Qt::Vertical : Qt::Horizontal);
  setMovable(false);
  setAutoFillBackground(true);
  // Following the dock's signal covers each way of floating, such as dragging, and not just the
  // button.
  QTUTIL_Connect(pDock, SIGNAL(topLevelChanged(bool)), this, SLOT(_SlotOnFloatChange(bool)));

  m_pLabel = new QLabel(this);
  m_pLabel->setIndent(5);
  m_pLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The buttons follow the font: a height of 13 gives buttons of 17 pixels.
  int h = (int)QTUTIL_GetFontHeight(m_pLabel) + 4;
  m_pBtnFloat = _CreateButton(this, ":/Resources/Icons/dock-float.png", h);
  m_pBtnClose = _CreateButton(this, ":/Resources/Icons/dock-close.png", h);
  QTUTIL_Connect(m_pBtnFloat, SIGNAL(released()), this, SLOT(_SlotOnBtnFloat()));
  QTUTIL_Connect(m_pBtnClose, SIGNAL(released()), this, SLOT(_SlotOnBtnClose()));

  // The tool bar gets one box instead of three widgets, so that the box's layout can give the
  // label all spare width.
  QWidget* pBox = new QWidget(this);
  QHBoxLayout* pLayout = new QHBoxLayout(pBox);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(m_pLabel);
  pLayout->addWidget(m_pBtnFloat);
  pLayout->addWidget(m_pBtnClose);
  addWidget(pBox);

  SetTitle(pDock->windowTitle().toLatin1().constData());
  // topLevelChanged comes only with a change, so the docked look has to be set once by hand.
  _SlotOnFloatChange(false);
}

// The full title is kept, and each eliding starts from it, so a bar that grows wider shows the cut
// part again.
void CustDockWidgetTitleBar::SetTitle(const char* sTitle) {
  UTIL_CopyString(m_acTitle, sTitle ? sTitle : "", sizeof(m_acTitle));
  _UpdateTitleText();
}

void CustDockWidgetTitleBar::SetActive(int OnOff) {
  QFont Font = m_pLabel->font();
  Font.setWeight(OnOff ? QFont::Bold : QFont::Normal);
  m_pLabel->setFont(Font);
  // Bold text is wider, so the place of the cut has to be worked out anew.
  _UpdateTitleText();
}

void CustDockWidgetTitleBar::resizeEvent(QResizeEvent* pEvent) {
  QToolBar::resizeEvent(pEvent);
  _UpdateTitleText();
}

void CustDockWidgetTitleBar::_UpdateTitleText(void) {
  QFontMetrics Metrics(m_pLabel->font());
  // Leaves out three button widths, one more than there are buttons, and one letter. With a bar of
  // 300, buttons of 17 and a 'w' of 9, 240 pixels remain for the text. A very narrow bar gives a
  // negative number, which counts as 0 below.
  int Free = width() - 3 * m_pBtnFloat->width() - Metrics.horizontalAdvance(QLatin1Char('w'));
  m_pLabel->setText(Metrics.elidedText(QString::fromLatin1(m_acTitle), Qt::ElideRight, Free > 0 ? Free : 0));
}

void CustDockWidgetTitleBar::_SlotOnBtnFloat(void) {
  // The dock then emits topLevelChanged, and _SlotOnFloatChange hides the button and changes the
  // colour.
  m_pDock->setFloating(!m_pDock->isFloating());
}

void CustDockWidgetTitleBar::_SlotOnBtnClose(void) {
  // Goes through the dock's closeEvent, so its own closing steps run as for any other close.
  m_pDock->close();
}

void CustDockWidgetTitleBar::_SlotOnFloatChange(bool Floating) {
  m_pBtnFloat->setVisible(!Floating);
  setStyleSheet(QString::fromLatin1(Floating ? CUSTDOCK_STYLE_FLOATING : CUSTDOCK_STYLE_DOCKED));
}
