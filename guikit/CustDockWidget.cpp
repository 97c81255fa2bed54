/*
 * CustDockWidget: one data window's dock. Closing it closes its editor
 * (SignalClosed, once) and hides both; the area hands the activity on.
 * The dock is deleted only by DataWindowArea::DeleteDataWindow.
 */
#include "CustDockWidget.h"

#include <QCloseEvent>
#include <QMainWindow>

#include "CHexEditor.h"
#include "CustDockWidgetTitleBar.h"
#include "DataWindowArea.h"
#include "QTUTIL.h"

CustDockWidget::CustDockWidget(DataWindowArea* pArea, QMainWindow* pHost, CHexEditor* pEditor, const char* sTitle)
    : QDockWidget(pHost), m_Number(0), m_pEditor(pEditor), m_pArea(pArea), m_pTitleBar(nullptr), m_Closed(0) {
  setFocusPolicy(Qt::ClickFocus);
  // Set before the title bar is built, because its constructor takes its first text from
  // windowTitle.
  setWindowTitle(QString::fromLatin1(sTitle != nullptr ? sTitle : ""));
  setAutoFillBackground(true);
  // The dock becomes the editor's parent, so deleting the dock deletes the editor too.
  setWidget(pEditor);
  setAllowedAreas(Qt::AllDockWidgetAreas);
  QPalette Palette = palette();
  Palette.setBrush(QPalette::All, QPalette::Window, QBrush(pArea->GetWindowColor()));
  setPalette(Palette);
  pHost->addDockWidget(Qt::BottomDockWidgetArea, this, Qt::Vertical);
  m_pTitleBar = new CustDockWidgetTitleBar(this);
  setTitleBarWidget(m_pTitleBar);
  QTUTIL_Connect(pEditor, SIGNAL(SignalClosed()), this, SLOT(_SlotOnHexEditorClosed()));
  QTUTIL_Connect(pEditor, SIGNAL(SignalFocusIn()), this, SLOT(_SlotOnHexEditorFocusIn()));
  QTUTIL_Connect(pEditor, SIGNAL(SignalTitleUpdate(QString)), this, SLOT(_SlotOnHexEditorTitleUpdate(QString)));
}

void CustDockWidget::SetActive(int OnOff) {
  m_pTitleBar->SetActive(OnOff);
}

void CustDockWidget::focusInEvent(QFocusEvent* pEvent) {
  QDockWidget::focusInEvent(pEvent);
  m_pArea->SetActiveDataWindow(this);
}

// Focus that lands in the editor does not reach the dock's own focusInEvent, so the editor reports
// it by signal and both ways activate this dock.
void CustDockWidget::_SlotOnHexEditorFocusIn(void) {
  m_pArea->SetActiveDataWindow(this);
}

void CustDockWidget::_SlotOnHexEditorClosed(void) {
  // When the editor signals its close from within closeEvent, m_Closed is already 1 and the two do
  // not call each other again.
  if (m_Closed == 0) {
    close();
  }
}

void CustDockWidget::_SlotOnHexEditorTitleUpdate(QString Title) {
  setWindowTitle(Title);
  // The title bar draws its own text and does not follow windowTitle, so both are set.
  m_pTitleBar->SetTitle(Title.toLatin1().constData());
}

// The first close shuts the editor and then tells the area; a later one is merely accepted.
void CustDockWidget::closeEvent(QCloseEvent* pEvent) {
  if (m_Closed == 0) {
    m_Closed = 1;  /* first, so that the area no longer counts this dock */
    if (m_pEditor != nullptr) {
      m_pEditor->close();
    }
    m_pArea->OnDockClosed(this);
  }
  pEvent->accept();
}
