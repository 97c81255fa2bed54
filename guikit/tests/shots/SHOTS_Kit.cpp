/*
 * SHOTS: the "kit" group: message boxes, progress, value dialog, about box
 * and dock title bars, each built with fixture data.
 */
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "AboutDialog.h"
#include "CustDockWidgetTitleBar.h"
#include "DIALOG_CustMsgBox.h"
#include "EditValueDialog.h"
#include "GUITEST.h"
#include "ProgressDialog.h"
#include "QTUTIL.h"
#include "SHOTS.h"

// Makes the shot for one icon. The lambda copies the pointers, not the texts, so callers have to
// pass strings that live as long as the list, such as literals. Name and description are built at
// once and own their characters.
static SHOT _MessageBoxShot(const char* sName, uint32_t Icon, const char* sTitle, const char* sText) {
  std::string Check = std::string(sName) + " icon at the left, the text in the second column, a ticked check box "
                      "below it, buttons \"Yes\" and \"No\" at the right";
  return {std::string("msgbox-") + sName, Check, [=](QImage* pImage, QSize* pExpected, std::string* pError) {
            // The empty initializer sets all fields to zero, so those not named below, such as the
            // timeout, stay off. Para is local and the box gets its address, which works because
            // exec() runs while this lambda is still active.
            CUSTMSGBOX_PARA Para = {};
            Para.sTitle = sTitle;
            Para.sText = sText;
            Para.sBtn0 = "Yes";
            Para.sBtn1 = "No";
            Para.sCheckBox = "Do not show this message again";
            Para.CheckState = 1;
            Para.Icon = Icon;
            // exec() does not return while the box is open, so opening it is handed over as a
            // callable and SHOTS_ModalShot takes the picture during that call.
            return SHOTS_ModalShot([&] { (new DIALOG_CustMsgBox(nullptr, &Para))->exec(); }, pImage, nullptr, pExpected,
                              pError);
          }};
}

// Builds the window with one dock at the top but does not show it, so the caller can still change
// the title bar through ppBar before the grab. The "dock-docked" shot leaves the bar as it is and
// "dock-active" makes it active; all else is the same, so the two pictures differ just by that
// state.
static QMainWindow* _DockWindow(CustDockWidgetTitleBar** ppBar) {
  QMainWindow* pWindow = new QMainWindow();
  pWindow->setWindowTitle(QStringLiteral("Dock title bars"));
  QLabel* pCentre = new QLabel(QStringLiteral("Log view"));
  pCentre->setAlignment(Qt::AlignCenter);
  pWindow->setCentralWidget(pCentre);
  QDockWidget* pDock = QTUTIL_CreateDockWidget(pWindow, "Data window 0x08000000 - Flash bank 0",
                                               new QLabel(QStringLiteral("08000000  00 20 00 20 ...")),
                                               Qt::TopDockWidgetArea);
  *ppBar = qobject_cast<CustDockWidgetTitleBar*>(pDock->titleBarWidget());
  pWindow->resize(520, 240);
  return pWindow;
}

std::vector<SHOT> SHOTS_KitGroup(void) {
  std::vector<SHOT> aShot;
  aShot.push_back(_MessageBoxShot("critical", CUSTMSGBOX_ICON_CRITICAL, "Error",
                                  "Could not connect to the target.\nSee https://www.kovren.example/ for help."));
  aShot.push_back(_MessageBoxShot("question", CUSTMSGBOX_ICON_QUESTION, "Question", "Erase the whole chip?"));
  // "<" and "&" have a meaning in rich text. The picture shows whether both reach the reader as
  // plain characters.
  aShot.push_back(_MessageBoxShot("warning", CUSTMSGBOX_ICON_WARNING, "Warning",
                                  "The data file does not fit the flash banks < 0x08100000 & will be cut."));
  // This text has a line break and a link in square brackets, with the address first and the
  // visible words after the space.
  aShot.push_back(_MessageBoxShot("information", CUSTMSGBOX_ICON_INFORMATION, "Information",
                                  "Programming done.\n[https://www.kovren.example/manual The manual] has more."));
  aShot.push_back({"msgbox-countdown",
                   "after the first tick of 4 s: the title strip reads \"Target voltage (closing in 4 seconds)\"; "
                   "information icon, \"The target voltage is too low (1.2 V).\" and \"The box closes by itself.\", "
                   "one button \"OK\"",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     // This box is shown without exec(), so it can still exist after the lambda
                     // has returned. Static storage keeps the parameters valid for it; the
                     // assignment below clears them again on each run.
                     static CUSTMSGBOX_PARA Para;
                     Para = {};
                     Para.sTitle = "Target voltage";
                     Para.sText = "The target voltage is too low (1.2 V).\nThe box closes by itself.";
                     Para.sBtn0 = "OK";
                     Para.Icon = CUSTMSGBOX_ICON_INFORMATION;
                     Para.TimeoutMs = 4000;
                     DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(nullptr, &Para);
                     // The slot is called by its name, and directly, since the box lives in this
                     // thread: the title is up to date before the grab. 3990 ms still read as 4
                     // seconds, so the title rounds up.
                     QMetaObject::invokeMethod(pBox, "_SlotOnTimer");  /* the first tick: 3990 ms left */
                     return SHOTS_ShowAndGrab(pBox, pImage, pExpected);
                   }});
  aShot.push_back({"msgbox-over-parent",
                   "the whole X screen: the parent window with its title bar \"Parvi\" and its label \"Parent window "
                   "of the message box\" at the top; in front of it the question box in a frame of its own with the "
                   "title bar \"Question\", the question icon, \"Save the changed project?\", buttons \"Save\" "
                   "(default) and \"Discard\"",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     // The parent lives on the stack, so the box has to be finished before the
                     // lambda ends. That holds because the box runs inside SHOTS_ModalShot.
                     QMainWindow Parent;
                     Parent.setWindowTitle(QStringLiteral("Parvi"));
                     QLabel* pCentre = new QLabel(QStringLiteral("Parent window of the message box"));
                     pCentre->setAlignment(Qt::AlignHCenter | Qt::AlignTop);  /* above the box */
                     pCentre->setMargin(20);
                     Parent.setCentralWidget(pCentre);
                     Parent.setGeometry(100, 100, 700, 450);
                     Parent.show();
                     guitest::waitUntilOnScreen(&Parent);  /* painted on the screen, not just settled */
                     CUSTMSGBOX_PARA Para = {};
                     Para.sTitle = "Question";
                     Para.sText = "Save the changed project?";
                     Para.sBtn0 = "Save";
                     Para.sBtn1 = "Discard";
                     Para.Icon = CUSTMSGBOX_ICON_QUESTION;
                     // The picture wanted here is the whole screen, so pImage goes in as the
                     // screen image and the box's own picture lands in this local and is dropped.
                     // The expected size is then replaced by that of the screen, since the size
                     // set for the box alone would not match.
                     QImage Dialog;
                     bool Ok = SHOTS_ModalShot([&] { (new DIALOG_CustMsgBox(&Parent, &Para))->exec(); }, &Dialog, pImage,
                                          pExpected, pError);
                     *pExpected = QGuiApplication::primaryScreen()->size();
                     return Ok;
                   }});
  aShot.push_back({"progress", "rows: \"Bank 0: internal flash\" (info) above \"Programming sector 12 of 24\" "
                               "(status), the bar at 50 %, a \"Cancel\" button centred below",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     // Range, value and text are set before the dialog exists, so it opens with
                     // its final state: 50 in a range of 0 to 100 is the 50 % bar.
                     PROGRESS_INST* p = PROGRESS_Create("Program", "Bank 0: internal flash", 0x10);
                     PROGRESS_SetRange(p, 0, 100);
                     PROGRESS_SetValue(p, 50);
                     PROGRESS_SetText(p, "Programming sector 12 of 24");
                     ProgressDialog* pDialog = new ProgressDialog(nullptr, p);
                     return SHOTS_ShowAndGrab(pDialog, pImage, pExpected);
                   }});
  aShot.push_back({"value-dialog", "three rows: \"Address\" 0x 20000000 (hex), \"Offset\" 0x -10 (signed hex), "
                                   "\"Block count\" 4 (spin box without arrows); OK and Cancel below",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     // The items hold the addresses of these variables, and the dialog is not run
                     // with exec(), so it may outlive the lambda. Static storage keeps both the
                     // values and the item array valid. An offset of -16 is stored as 0xFFFFFFF0.
                     static uint32_t Addr = 0x20000000, Offset = (uint32_t)-16, Count = 4;
                     static EDITVALUE_ITEM aItem[] = {{0, 0xFFFFFFFF, &Addr, "Address", 1, 1},
                                                      {-1, 0xFFFFFFFF, &Offset, "Offset", 1, 1},
                                                      {1, 64, &Count, "Block count", 1, 0}};
                     EditValueDialog* pDialog = new EditValueDialog(nullptr, "Generate test data", aItem, 3);
                     // The edits come in the order of the child objects, so index 1 is the
                     // "Offset" field. The text "-10" is hexadecimal, the same -16 as the start
                     // value. The size check keeps the index in range.
                     QList<QLineEdit*> Edits = pDialog->findChildren<QLineEdit*>();
                     if (Edits.size() > 1) {
                       Edits[1]->setText(QStringLiteral("-10"));
                     }
                     return SHOTS_ShowAndGrab(pDialog, pImage, pExpected);
                   }});
  aShot.push_back({"about", "logo at the top left, title, \"Compiled: <time> <date>\" and the web address as a link; "
                            "notice line with the year range, the two Qt 6 lines and a second link; \"OK\" at the right",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     AboutDialog* pBox = new AboutDialog(nullptr, "Kovren Parvi V9.64");
                     return SHOTS_ShowAndGrab(pBox, pImage, pExpected);
                   }});
  aShot.push_back({"dock-docked", "dock title bar on a grey (200, 200, 200) strip, normal-weight title, float and "
                                  "close buttons at the right",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     CustDockWidgetTitleBar* pBar;
                     QMainWindow* pWindow = _DockWindow(&pBar);
                     return SHOTS_ShowAndGrab(pWindow, pImage, pExpected);
                   }});
  aShot.push_back({"dock-active", "the same dock with the title in bold (the active data window)",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     CustDockWidgetTitleBar* pBar;
                     QMainWindow* pWindow = _DockWindow(&pBar);
                     // Set before the first show, so the picture has the bold title from the
                     // start.
                     pBar->SetActive(1);
                     return SHOTS_ShowAndGrab(pWindow, pImage, pExpected);
                   }});
  return aShot;
}
