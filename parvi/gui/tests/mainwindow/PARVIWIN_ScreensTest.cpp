/*
 * The window on the second offscreen screen (centred in that screen's
 * available geometry, its size kept), the reload question when the window
 * is activated after the open file changed, and the program's Qt message
 * handler with the program log on and off.
 */
#include <sys/time.h>

#include <ctime>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "APP_MAIN.h"
#include "CustDockWidget.h"
#include "DIALOG_CustMsgBox.h"
#include "DataWindowArea.h"
#include "GUI_WINDOW.h"
#include "PARVIWIN_TestSupport.h"
#include "QTUTIL.h"

namespace {

using guitest::ModalAnswerer;

// Needs a second screen, so the case fails at once with fewer than two. The window starts 10
// pixels from that screen's corner, so the centred position has to come from GUI_SetViewMode and
// not from where it was put.
TEST_F(ParviWindowTest, TheWindowIsCentredOnItsOwnScreen) {
  QList<QScreen*> Screens = QGuiApplication::screens();
  ASSERT_GE(Screens.size(), 2);
  Start({"-openprj", Project()});
  QRect Avail = Screens[1]->availableGeometry();
  pWin->setScreen(Screens[1]);
  pWin->move(Avail.topLeft() + QPoint(10, 10));
  GUI_SetViewMode(pWin->Handle(), 1);
  guitest::settle();
  ASSERT_TRUE(pWin->isVisible());
  QRect f = pWin->frameGeometry();
  EXPECT_TRUE(Avail.contains(f)) << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
  // One pixel of difference is allowed because an odd remainder cannot be split evenly: 199 spare
  // pixels leave 99 on one side and 100 on the other.
  EXPECT_LE(std::abs(f.center().x() - Avail.center().x()), 1);
  EXPECT_LE(std::abs(f.center().y() - Avail.center().y()), 1);
  QSize Size = pWin->size();
  QPoint At = pWin->frameGeometry().topLeft();
  GUI_CenterOnScreen(pWin);
  guitest::settle();
  EXPECT_EQ(pWin->size(), Size) << "centring again keeps the size";
  EXPECT_EQ(pWin->frameGeometry().topLeft(), At);
}

// The hook is a plain function and can capture nothing, so the path it returns is handed over
// through this global, which must be set before the action is triggered.
QString g_Answer;
QString _Hook(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return g_Answer;
}

TEST_F(ParviWindowTest, ActivationAfterTheFileChangedAsksToReload) {
  Start({"-openprj", Project()});
  std::string sHex = P("data.hex");
  ASSERT_TRUE(TestCopyFile(Firmware("hex"), sHex));
  QTUTIL_TEST_SetFileDialogHook(_Hook);
  g_Answer = QString::fromStdString(sHex);
  Act("&Open data file...")->trigger();
  // Removed as soon as trigger() returns, so the file name must be asked for within that call.
  QTUTIL_TEST_SetFileDialogHook(nullptr);
  ASSERT_TRUE(guitest::workerBarrier());
  pWin->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  ASSERT_TRUE(guitest::workerBarrier());
  // utimes takes the access time first, then the modification time. Five seconds ahead keeps the
  // new time apart from that of the copy just made, even where file times count whole seconds.
  struct timeval tv[2] = {{0, 0}, {std::time(nullptr) + 5, 0}};
  ASSERT_EQ(utimes(sHex.c_str(), tv), 0);
  QString Text;
  // Set up before the window is activated, since the question is modal and has to be answered
  // while it is open.
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Text = qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
        guitest::clickButtonByText(w, QStringLiteral("Do not reload"));
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  // A second window takes the activation first; without it pWin would already be active and
  // activateWindow() would change nothing.
  QWidget Other;
  Other.show();
  Other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Other));
  pWin->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin));
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }, 10000));
  EXPECT_TRUE(Text.contains(QStringLiteral("Should the data window be reloaded?"))) << Text.toStdString();
  ASSERT_TRUE(guitest::workerBarrier());
}

TEST_F(ParviWindowTest, QtWarningsReachTheLogOnlyWithTheProgramLogOn) {
  Start({"-openprj", Project()});
  QMessageLogContext Ctx;
  std::string sLog = P("parvi.log");
  // The log settings are changed on the worker thread, and workerRun returns before the first
  // message is sent.
  ASSERT_TRUE(guitest::workerRun([&] {
    SETUP_SetParviLogFile(sLog.c_str());
    SETUP_SetEnableParviLog(1);
  }));
  APP_QtMessageHandler(QtWarningMsg, Ctx, QStringLiteral("a broken connection"));
  APP_QtMessageHandler(QtInfoMsg, Ctx, QStringLiteral("just information"));
  guitest::settle();
  EXPECT_TRUE(Logged("WARNING: Qt: a broken connection"));
  EXPECT_FALSE(Logged("just information"));
  ASSERT_TRUE(guitest::workerRun([] { SETUP_SetEnableParviLog(0); }));
  // Critical is graver than the warning logged above, so its absence comes from the switch and not
  // from its level.
  APP_QtMessageHandler(QtCriticalMsg, Ctx, QStringLiteral("dropped critical"));
  guitest::settle();
  EXPECT_FALSE(Logged("dropped critical"));
}

}  // namespace
