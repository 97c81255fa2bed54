/*
 * The two progress windows, driven by the Action key of their requests:
 * DIALOG_FlashProg (four steps: compare, erase, program, verify) and
 * DIALOG_FWUpdate (log, bar, optional check box and button). Both live
 * across requests of one connection and never shrink.
 */
#include <string.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "CustProgBar.h"
#include "CustTextView.h"
#include "DIALOGS.h"
#include "GUI_WINDOW.h"
#include "MainWidget.h"
#include "QTUTIL.h"

// Drives two progress windows that stay open over several requests, unlike a dialog that answers a
// single one. Both go through the template _OnAction: Create builds a window whose constructor
// ends in Update, Update shows new values, and CloseWindow ends it. Each of these completes its
// request, except that DIALOG_FWUpdate may hold a close request until its button is clicked or the
// client is gone. The flag m_CloseAllowed decides whether closeEvent accepts a close, and the
// stored maximum sizes keep a window from shrinking between updates.
static QString _Text(const char* s) {
  return QString::fromLatin1(s != nullptr ? s : "");
}

// The milliseconds are padded to three digits, so 1050 gives "1.050s" and 50 gives "0.050s".
static QString _Time(int Ms) {
  return QString::asprintf("%.1d.%.3ds", Ms / 1000, Ms % 1000);
}

/* The fixed size after an update: never smaller than before, at least the
 * size hint and the title's width + 150. */
static void _Grow(QDialog* pWindow, int* pMaxWidth, int* pMaxHeight) {
  // Applies the new texts to the layout first; otherwise sizeHint could still describe the old
  // ones.
  pWindow->layout()->activate();
  QSize Hint = pWindow->sizeHint();
  int TitleWidth = (int)QTUTIL_GetTextWidth(pWindow, pWindow->windowTitle().toLatin1().constData()) + 150;
  *pMaxWidth = qMax(qMax(*pMaxWidth, Hint.width()), TitleWidth);
  *pMaxHeight = qMax(*pMaxHeight, Hint.height());
  // With a former width of 400, a hint of 380 and a title of 300 pixels, the width becomes 300 +
  // 150 = 450. It stays 450 when a later title is shorter.
  pWindow->setFixedSize(*pMaxWidth, *pMaxHeight);
}

// Type and connection come in as separate arguments, and the request is not used here: the
// window's constructor has already completed it, so the client may have gone on.
static void _Created(MainWidget* pMain, QDialog* pWindow, int Type, GUISRV_CONN* pConn) {
  pMain->AddOpenDialog(pWindow, Type, pConn);
  GUI_CenterOnScreen(pWindow);
  GUISRV_ShowDialog(pWindow);
}

/* The actions of both windows, compared exactly: Create makes a new window
 * (its construction completes the request; one that was current stays
 * open), Update and Close act on the current one; anything else, or no
 * current window, completes the request without effect. */
template <class T>
static void _OnAction(MainWidget* pMain, GUISRV_REQUEST* pReq, GUISRV_CONN* pConn, int Type) {
  // The cast is unchecked, so pObjectIn has to be null or a window of type T.
  T* pCur = (T*)pReq->pObjectIn;
  const char* sAction = pReq->sAction != nullptr ? pReq->sAction : "";
  // This answer stands for an action that has no effect, so the client keeps its current window.
  // Create, Update and the end of a close store their own.
  pReq->pObjectOut = pCur;
  if (strcmp(sAction, "Create") == 0) {
    _Created(pMain, new T(pMain, pReq), Type, pConn);
  } else if (strcmp(sAction, "Update") == 0 && pCur != nullptr) {
    pCur->Update(pReq);
  } else if (strcmp(sAction, "Close") == 0 && pCur != nullptr) {
    pCur->CloseWindow(pReq);
  } else {
    SYS_EVENT_Set(pReq->hDone);
  }
}

// With the customize hint the title bar shows just what is listed, here the title and the system
// menu.
static const Qt::WindowFlags _Flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;

/*********************************************************************
 * DIALOG_FlashProg
 */
DIALOG_FlashProg::DIALOG_FlashProg(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : QDialog(pMain, _Flags), m_pMain(pMain), m_CloseAllowed(false), m_MaxWidth(0), m_MaxHeight(0) {
  static const char* const _asDefault[4] = {"Compare", "Erase", "Program", "Verify"};
  QTUTIL_RemoveHelpButton(this);
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);
  if (pReq->sDisclaimer != nullptr && pReq->sDisclaimer[0] != 0) {
    QLabel* p = QTUTIL_CreateLabel(this, pReq->sDisclaimer);
    pGrid->addWidget(p, 0, 0, 1, 3);
  }
  for (int i = 0; i < 4; i++) {
    char acHtml[1024];
    // A null label gets the default name of its step, while an empty one stays empty. The text is
    // converted to HTML, for which the buffer sets the limit.
    QTUTIL_TextToHtml(pReq->asLabel[i] != nullptr ? pReq->asLabel[i] : _asDefault[i], acHtml, sizeof(acHtml));
    m_apName[i] = QTUTIL_CreateLabel(this, nullptr);
    m_apName[i]->setText(QString::fromLatin1(acHtml));
    QTUTIL_SetLabelRichText(m_apName[i], 1, 1);
    pMain->GuardLinks(m_apName[i]);
    m_apBar[i] = QTUTIL_CreateProgressBar(this);
    m_apBar[i]->setRange(0, 100);
    m_apBar[i]->setMinimumHeight((int)QTUTIL_GetFontHeight(this));
    m_apTime[i] = QTUTIL_CreateLabel(this, "");
    pGrid->addWidget(m_apName[i], 1 + i, 0);
    pGrid->addWidget(m_apBar[i], 1 + i, 1);
    pGrid->addWidget(m_apTime[i], 1 + i, 2);
    // A hidden step still has its widgets, so Update can fill all four rows without asking which
    // are shown.
    if (pReq->aHideStep[i] != 0) {
      m_apName[i]->hide();
      m_apBar[i]->hide();
      m_apTime[i]->hide();
    }
  }
  pGrid->addWidget(QTUTIL_CreateFrame(this, QFrame::HLine), 5, 0, 1, 3);
  m_pDescription = QTUTIL_CreateLabel(this, "");
  m_pTotal = QTUTIL_CreateLabel(this, "");
  pGrid->addWidget(m_pDescription, 6, 1);
  pGrid->addWidget(m_pTotal, 6, 2);
  QTUTIL_SetStayOnTop(this, 1);
  setFixedSize(sizeHint());
  // Has to come last: it writes to all the widgets created above and completes the Create request.
  Update(pReq);
}

void DIALOG_FlashProg::Update(GUISRV_REQUEST* pReq) {
  m_pDescription->setText(_Text(pReq->sDescription));
  for (int i = 0; i < 4; i++) {
    // A progress bar ignores a value outside its range and would stay at the old position. With
    // the clamp 130 shows as 100 and -1 as 0.
    m_apBar[i]->setValue(qBound(0, pReq->aProgBarState[i], 100));
    m_apTime[i]->setText(_Time(pReq->aTimeMS[i]));
  }
  // The total is the client's own figure; it is not added up from the four steps.
  m_pTotal->setText(_Time(pReq->TimeMSSum));
  setWindowTitle(_Text(pReq->sTitle));
  // Runs after the texts and the title are set, since both go into the new size.
  _Grow(this, &m_MaxWidth, &m_MaxHeight);
  pReq->pObjectOut = this;
  // The request must not be touched after this, because the client waiting for it may go on and
  // release it.
  SYS_EVENT_Set(pReq->hDone);
}

// A null request is allowed and closes the window without answering anyone. The flag has to be set
// before close(), or closeEvent would refuse. The object is deleted later, from the event loop, so
// that code still running on it can return.
void DIALOG_FlashProg::CloseWindow(GUISRV_REQUEST* pReq) {
  m_CloseAllowed = true;
  close();
  if (pReq != nullptr) {
    pReq->pObjectOut = nullptr;
    SYS_EVENT_Set(pReq->hDone);
  }
  deleteLater();
}

void DIALOG_FlashProg::closeEvent(QCloseEvent* pEvent) {
  if (!m_CloseAllowed) {
    pEvent->ignore();  // the user cannot close it
    return;
  }
  m_pMain->RemoveOpenDialog(this);
  pEvent->accept();
}

void DIALOG_FlashProg::OnAction(MainWidget* pMain, GUISRV_REQUEST* pReq, GUISRV_CONN* pConn) {
  _OnAction<DIALOG_FlashProg>(pMain, pReq, pConn, GUISRV_TYPE_FLASHPROG);
}

/*********************************************************************
 * DIALOG_FWUpdate
 */
DIALOG_FWUpdate::DIALOG_FWUpdate(MainWidget* pMain, GUISRV_REQUEST* pReq)
    : QDialog(pMain, _Flags), m_pMain(pMain), m_pCheckBox(nullptr), m_pBtn0(nullptr), m_CloseAllowed(false),
      m_Btn0Clicked(false), m_Finished(false), m_pHeldClose(nullptr), m_MaxWidth(0), m_MaxHeight(0) {
  QTUTIL_RemoveHelpButton(this);
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(this);
  if (pReq->sInfo != nullptr) {
    pGrid->addWidget(QTUTIL_CreateLabel(this, pReq->sInfo), 0, 0, 1, 2);
  }
  m_pLog = QTUTIL_CreateTextView(this);
  m_pLog->setMinimumSize(500, 200);
  m_pLog->SetLocal8Bit(1);
  pGrid->addWidget(m_pLog, 1, 0, 1, 2);
  m_pProgInfo = QTUTIL_CreateLabel(this, "");
  m_pPercent = QTUTIL_CreateLabel(this, "");
  pGrid->addWidget(m_pProgInfo, 2, 0, Qt::AlignLeft);
  pGrid->addWidget(m_pPercent, 2, 1, Qt::AlignRight);
  m_pBar = QTUTIL_CreateProgressBar(this);
  m_pBar->setRange(0, 100);
  m_pBar->setTextVisible(false);
  pGrid->addWidget(m_pBar, 3, 0, 1, 2);
  // The check box and the button share row 4, and each exists only if the client sent a text for
  // it. Their pointers otherwise stay null, which the other methods test.
  if (pReq->sCheckBox != nullptr) {
    m_pCheckBox = QTUTIL_CreateCheckBox(this, pReq->sCheckBox, nullptr, nullptr, nullptr);
    m_pCheckBox->setChecked(pReq->IsChecked != 0);
    pGrid->addWidget(m_pCheckBox, 4, 0, Qt::AlignLeft);
  }
  if (pReq->sButton0 != nullptr) {
    m_pBtn0 = QTUTIL_CreatePushButton(this, pReq->sButton0, this, SLOT(_SlotOnBtn0()));
    pGrid->addWidget(m_pBtn0, 4, 1, Qt::AlignRight);
  }
  QTUTIL_SetStayOnTop(this, 1);
  Update(pReq);
}

void DIALOG_FWUpdate::Update(GUISRV_REQUEST* pReq) {
  // One value controls both the button and the closing of the window: while Button0Enabled is 0,
  // closeEvent refuses.
  m_CloseAllowed = (pReq->Button0Enabled != 0);
  if (m_pBtn0 != nullptr) {
    m_pBtn0->setEnabled(pReq->Button0Enabled != 0);
  }
  // The log text is added to what is already there, so a client sends just the new part with each
  // update.
  m_pLog->AddText(pReq->sLog != nullptr ? pReq->sLog : "");
  // The range must be set before the value. Going from 0..100 to 0..4096 with the value 2048, the
  // bar would drop the value if it came first.
  m_pBar->setRange(pReq->ProgBarMin, pReq->ProgBarMax);
  m_pBar->setValue(pReq->ProgBarVal);
  // The percentage is sent separately and is not derived from the bar's range and value.
  m_pPercent->setText(QString::asprintf("%d%%", pReq->ProgBarPcnt));
  m_pProgInfo->setText(_Text(pReq->sProgBarInfo));
  setWindowTitle(_Text(pReq->sTitle));
  _Grow(this, &m_MaxWidth, &m_MaxHeight);
  if (m_pCheckBox != nullptr) {
    pReq->ResIsChecked = m_pCheckBox->isChecked() ? 1 : 0;
  }
  pReq->pObjectOut = this;
  SYS_EVENT_Set(pReq->hDone);
}

void DIALOG_FWUpdate::CloseWindow(GUISRV_REQUEST* pReq) {
  m_CloseAllowed = true;
  // An unticked check box counts like a failure here. With IsSuccess = 1 the window closes at once
  // if there is no check box or it is ticked, and waits for the button if it is unticked. Without
  // a button, or after an earlier click, nothing is held.
  bool Failed = (pReq->IsSuccess & 1) == 0 || (m_pCheckBox != nullptr && !m_pCheckBox->isChecked());
  if (Failed && m_pBtn0 != nullptr && !m_Btn0Clicked) {
    /* The user reads the log first: the request stays open until Button0
     * is clicked or the client goes away. Nothing is locked meanwhile. */
    m_pBtn0->setEnabled(true);
    // The request must stay valid until _Finish completes it, which may be much later.
    m_pHeldClose = pReq;
    return;
  }
  _Finish(pReq);
}

// If no close request is held the pointer is null, and _Finish then removes the window without
// completing anything.
void DIALOG_FWUpdate::CloseForGoneClient() {
  m_CloseAllowed = true;
  _Finish(m_pHeldClose);
}

// A click before the client's Close does not close the window. It is remembered, so that
// CloseWindow later finishes without waiting.
void DIALOG_FWUpdate::_SlotOnBtn0() {
  m_Btn0Clicked = true;
  if (m_pHeldClose != nullptr) {
    _Finish(m_pHeldClose);
  }
}

void DIALOG_FWUpdate::_Finish(GUISRV_REQUEST* pReq) {
  // deleteLater leaves the object alive for a while, so a second call can still arrive, such as a
  // lost client after a Close. The flag makes sure that the request is completed once.
  if (m_Finished) {
    return;
  }
  m_Finished = true;
  m_pHeldClose = nullptr;
  close();
  // An accepted close has already made this call in closeEvent, so RemoveOpenDialog must cope with
  // a window that is no longer listed.
  m_pMain->RemoveOpenDialog(this);
  if (pReq != nullptr) {
    if (m_pCheckBox != nullptr) {
      // The check box is read at the end, so a change made while the close request was held still
      // reaches the client.
      pReq->ResIsChecked = m_pCheckBox->isChecked() ? 1 : 0;
    }
    pReq->pObjectOut = nullptr;
    SYS_EVENT_Set(pReq->hDone);
  }
  deleteLater();
}

void DIALOG_FWUpdate::closeEvent(QCloseEvent* pEvent) {
  // CloseWindow and CloseForGoneClient set the flag before they close, so their close is not
  // refused here.
  if (!m_CloseAllowed) {
    pEvent->ignore();
    return;
  }
  m_pMain->RemoveOpenDialog(this);  // closed by the user: hidden, still the connection's window
  pEvent->accept();
}

void DIALOG_FWUpdate::OnAction(MainWidget* pMain, GUISRV_REQUEST* pReq, GUISRV_CONN* pConn) {
  _OnAction<DIALOG_FWUpdate>(pMain, pReq, pConn, GUISRV_TYPE_FWUPDATE);
}
