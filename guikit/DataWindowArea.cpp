/*
 * DataWindowArea and SubMainWindow: the area of the data windows, its dock
 * host, the activity of the docks and the hint text. Docks are numbered in
 * creation order; when the active dock closes, the newest open dock takes
 * over. Closed docks wait, hidden, for DeleteDataWindow.
 */
#include "DataWindowArea.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QPainter>

#include "CHexEditor.h"
#include "CustDockWidget.h"
#include "QTUTIL.h"
#include "UTIL.h"

// Embeds a QMainWindow as a maximized, frameless sub-window of an MDI area, since docks need a
// main window to dock to; it refuses to close until ForceClose. AddDataWindow creates a dock and
// activates it. Activity moves from dock to dock through SetActiveDataWindow, which keeps
// m_pActive and the docks' marks in step and announces the editor. Closed docks stay children of
// the host until deleted, so the searches through its children have to test IsClosed.
SubMainWindow::SubMainWindow(QWidget* pParent) : QMainWindow(pParent), m_MayClose(0) {}

void SubMainWindow::ForceClose(void) {
  m_MayClose = 1;
  close();
}

// An MDI sub-window asks its inner widget before closing, so refusing here keeps the frame around
// the host open as well.
void SubMainWindow::closeEvent(QCloseEvent* pEvent) {
  if (m_MayClose != 0) {
    pEvent->accept();
  } else {
    pEvent->ignore();
  }
}

DataWindowArea::DataWindowArea(QWidget* pParent, const char* sHint) : QMdiArea(pParent) {
  hide();
  m_pHost = nullptr;
  m_pActive = nullptr;
  m_NumDocks = 0;
  UTIL_CopyString(m_acHint, sHint != nullptr ? sHint : "", sizeof(m_acHint));
  m_HintFont = font();
  m_HintFont.setPointSize(20);
  QFontMetrics Metrics(m_HintFont);
  m_HintWidth = Metrics.horizontalAdvance(QString::fromLatin1(m_acHint)) + 1;
  m_HintHeight = Metrics.height();

  // Read before the palette change below, which makes the window brush transparent.
  m_WindowColor = palette().color(QPalette::Window);
  {
    // A throwaway dock supplies the colour, since dock widgets may have a palette of their own.
    QDockWidget Plain;
    Plain.hide();
    m_DockFillColor = Plain.palette().color(QPalette::Midlight);
  }
  QPalette Palette = palette();
  Palette.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::transparent));
  setPalette(Palette);

  m_pHost = new SubMainWindow(this);
  QMdiSubWindow* pSub = addSubWindow(m_pHost, Qt::FramelessWindowHint);
  pSub->setFocusPolicy(Qt::NoFocus);
  pSub->showMaximized();
  m_pHost->setDockNestingEnabled(true);
  setMinimumSize(m_HintWidth, m_HintHeight);
  show();
}

/* The docks go while the area is still whole, without their signals. */
DataWindowArea::~DataWindowArea() {
  m_pHost->ForceClose();
  for (CustDockWidget* pDock : m_pHost->findChildren<CustDockWidget*>()) {
    disconnect(pDock, nullptr, this, nullptr);
  }
  // With no active dock recorded, an OnDockClosed call during the deletion matches nothing and
  // activates no other dock.
  m_pActive = nullptr;
  delete m_pHost->parentWidget();  /* the sub-window with the host, its docks and editors */
  m_pHost = nullptr;
}

CustDockWidget* DataWindowArea::AddDataWindow(CHexEditor* pEditor, const char* sTitle) {
  CustDockWidget* pDock = new CustDockWidget(this, m_pHost, pEditor, sTitle);
  pDock->setFocus(Qt::OtherFocusReason);
  // Numbers are not reused: after docks 0, 1 and 2 the next is 3, even when 1 has been deleted.
  pDock->SetNumber(m_NumDocks);
  QTUTIL_Connect(pDock, SIGNAL(visibilityChanged(bool)), this, SLOT(_SlotOnDockWidgetVisibilityChanged(bool)));
  m_NumDocks++;
  SetActiveDataWindow(pDock);
  return pDock;
}

void DataWindowArea::SetActiveDataWindow(CustDockWidget* pDock) {
  if (pDock != nullptr && pDock->IsClosed()) {
    return;  /* a closed dock is never active again */
  }
  if (pDock == m_pActive) {
    if (pDock != nullptr) {
      pDock->SetActive(1);
    }
    emit SignalDataWinInFocus(pDock != nullptr ? pDock->GetEditor() : nullptr);
    return;
  }
  // The successor, used only for a null pDock: with 0, 1 and 3 open and 3 active, it is 1. The
  // present active dock is left out because it may be the one closing.
  CustDockWidget* pNewest = nullptr;
  for (CustDockWidget* p : m_pHost->findChildren<CustDockWidget*>()) {
    if (p == pDock) {
      continue;
    }
    p->SetActive(0);
    if (p != m_pActive && !p->IsClosed() && (pNewest == nullptr || p->GetNumber() > pNewest->GetNumber())) {
      pNewest = p;
    }
  }
  m_pActive = pDock != nullptr ? pDock : pNewest;
  if (m_pActive != nullptr) {
    m_pActive->SetActive(1);
  }
  // Sent last, so that receivers find m_pActive and the marks already updated.
  emit SignalDataWinInFocus(m_pActive != nullptr ? m_pActive->GetEditor() : nullptr);
}

void DataWindowArea::OnDockClosed(CustDockWidget* pDock) {
  if (pDock == m_pActive) {
    SetActiveDataWindow(nullptr);
  }
  viewport()->update();  /* the hint may be due */
}

void DataWindowArea::DeleteDataWindow(CHexEditor* pEditor) {
  if (pEditor == nullptr) {
    return;
  }
  for (CustDockWidget* pDock : m_pHost->findChildren<CustDockWidget*>()) {
    if (pDock->GetEditor() != pEditor) {
      continue;
    }
    if (!pDock->IsClosed()) {
      pDock->close();
    }
    // Without this the pointer would outlive the dock; no signal is sent for it here.
    if (m_pActive == pDock) {
      m_pActive = nullptr;
    }
    disconnect(pDock, nullptr, this, nullptr);
    delete pDock;
    // The list being walked still holds the deleted dock, so the search ends here.
    return;
  }
}

void DataWindowArea::_SlotOnDockWidgetVisibilityChanged(bool Visible) {
  CustDockWidget* pDock = qobject_cast<CustDockWidget*>(sender());
  // A dock without tab partners does not become active merely by being shown.
  if (Visible && pDock != nullptr && !pDock->IsClosed() && !m_pHost->tabifiedDockWidgets(pDock).isEmpty()) {
    SetActiveDataWindow(pDock);  /* switching tabs activates the data window shown */
  }
}

// One docked, open dock is enough to hide the hint. Floating docks leave the area free and do not
// count; with no docks at all the answer is true.
bool DataWindowArea::IsHintShown(void) const {
  for (QDockWidget* pDock : m_pHost->findChildren<QDockWidget*>()) {
    CustDockWidget* pCust = qobject_cast<CustDockWidget*>(pDock);
    if (pCust != nullptr && pCust->IsClosed()) {
      continue;
    }
    if (!pDock->isFloating()) {
      return false;
    }
  }
  return true;
}

QRect DataWindowArea::GetHintRect(void) const {
  QWidget* pViewport = viewport();
  return QRect(pViewport->width() / 2 - m_HintWidth / 2, pViewport->height() / 2 - m_HintHeight / 2, m_HintWidth,
               m_HintHeight);
}

void DataWindowArea::paintEvent(QPaintEvent* pEvent) {
  QMdiArea::paintEvent(pEvent);
  QPainter Painter(viewport());
  // Covers what the base class drew, so the hint text has to be painted afterwards.
  Painter.fillRect(viewport()->rect(), m_DockFillColor);
  if (IsHintShown()) {
    Painter.setFont(m_HintFont);
    Painter.drawText(GetHintRect(), Qt::AlignCenter, QString::fromLatin1(m_acHint));
  }
}
