/*
 * The journey of a new user: the welcome dialog opens the project, the
 * firmware is opened into a data window, F6 programs and verifies it with
 * a progress dialog and a completion box, the simulated flash holds the
 * firmware, and "E&xit" ends the program after the save question.
 */
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>

#include "CHexEditor.h"
#include "CustDockWidget.h"
#include "DIALOG_CustMsgBox.h"
#include "DataWindowArea.h"
#include "PARVIWIN_TestSupport.h"
#include "ProgressDialog.h"
#include "ProjInfoTree.h"
#include "QTUTIL.h"
#include "WelcomeDialog.h"

namespace {

using guitest::ModalAnswerer;

/* Sees every progress dialog that shows itself, even one that the GUI
 * thread opens and closes again in one run of its slots. */
class ProgressWatch : public QObject {
public:
  ProgressWatch() { qApp->installEventFilter(this); }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }
  bool Seen = false;
  bool eventFilter(QObject* pObj, QEvent* pEvent) override {
    Seen |= pEvent->type() == QEvent::Show && qobject_cast<ProgressDialog*>(pObj) != nullptr;
    return false;
  }
};

QString g_Answer;
QString _Hook(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return g_Answer;
}

TEST_F(ParviWindowTest, TheUserJourney) {
  QTUTIL_TEST_SetFileDialogHook(_Hook);
  g_Answer = QString::fromStdString(Project());
  /* welcome dialog: "Other..." picks the project; job 8 closes it with 0 */
  ModalAnswerer Welcome([](QWidget* w) { guitest::clickButtonByText(w, QStringLiteral("Other...")); },
                        ModalAnswerer::ByTitle(QStringLiteral("Welcome to Parvi")));
  Welcome.waitAtMost(20000);
  Start({}, false);
  ASSERT_TRUE(guitest::tryUntil([&] { return Welcome.answered(); }, 20000));
  ASSERT_TRUE(guitest::tryUntil([&] { return pWin->GetStartInfo()->ShowWelcomeDlg == 1 && pWin->GetWelcomeDialog() == nullptr; }, 20000));
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_EQ(pWin->GetStartInfo()->StartChoice, 0);
  EXPECT_TRUE(pWin->windowTitle().startsWith(QStringLiteral("Kovren Parvi V9.64"))) << pWin->windowTitle().toStdString();
  EXPECT_TRUE(pWin->windowTitle().contains(QStringLiteral("sim-cm4f"))) << pWin->windowTitle().toStdString();

  /* "&Open data file..." with the firmware */
  g_Answer = QString::fromStdString(Firmware("hex"));
  Act("&Open data file...")->trigger();
  ASSERT_TRUE(guitest::workerBarrier());
  QList<CustDockWidget*> Docks = pWin->GetDataWindowArea()->findChildren<CustDockWidget*>();
  ASSERT_EQ(Docks.size(), 1);
  EXPECT_TRUE(Docks[0]->windowTitle().contains(QStringLiteral("firmware.hex"))) << Docks[0]->windowTitle().toStdString();
  CHexEditor* pEd = qobject_cast<CHexEditor*>(Docks[0]->widget());
  ASSERT_NE(pEd, nullptr);
  EXPECT_TRUE(pEd->FormatLineForTest(0).startsWith(QStringLiteral("0000_0000"))) << pEd->FormatLineForTest(0).toStdString();
  ProjInfoTree* pTree = pWin->GetProjInfoTree();
  EXPECT_TRUE(pTree->isEnabled());
  EXPECT_EQ(pTree->ValueOf(1, "Type"), QStringLiteral("SWD"));
  EXPECT_TRUE(pTree->ValueOf(1, "Init. speed").endsWith(QStringLiteral(" kHz"))) << pTree->ValueOf(1, "Init. speed").toStdString();
  EXPECT_FALSE(pTree->ValueOf(2, "MCU").isEmpty());

  /* F6: progress dialog, then the completion box */
  pWin->show();
  pWin->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pWin, 20000)) << (QApplication::activeWindow() != nullptr ? QApplication::activeWindow()->metaObject()->className() : "none");
  QString Completion;
  ProgressWatch Progress;
  bool SawProgress = false;
  ModalAnswerer Done(
      [&](QWidget* w) {
        Completion = qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
        guitest::clickButtonByText(w, QStringLiteral("OK"));
      },
      [&](QWidget* w) {
        SawProgress |= pWin->findChild<ProgressDialog*>() != nullptr;
        return qobject_cast<DIALOG_CustMsgBox*>(w) != nullptr;
      });
  Done.waitAtMost(60000); /* programming and verifying on a loaded machine */
  QTest::keyClick(pWin, Qt::Key_F6);
  ASSERT_TRUE(guitest::tryUntil(
      [&] { return SawProgress || Progress.Seen || pWin->findChild<ProgressDialog*>() != nullptr; }, 20000));
  ASSERT_TRUE(guitest::tryUntil([&] { return Done.answered(); }, 60000));
  ASSERT_TRUE(guitest::workerBarrier());
  QRegularExpression Re(QStringLiteral("^Target programmed and verified successfully( \\(CRC = 0x[0-9A-F]{8}\\))? - "
                                       "Completed after [0-9]+\\.[0-9]{3} sec$"));
  QString Plain = Completion;
  Plain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  EXPECT_TRUE(Re.match(Plain).hasMatch()) << Completion.toStdString();
  EXPECT_TRUE(Logged("Programming and verifying target ("));
  EXPECT_TRUE(Logged("Target programmed and verified successfully"));
  bool Connected = false;
  for (int i = 0; i < GUI_NUM_STATUS_FIELDS; ++i) {
    Connected |= pWin->GetStatusLabel(i)->text() == QStringLiteral("Connected");
  }
  EXPECT_TRUE(Connected);
  std::string Bin = TestReadFile(Firmware("bin"));
  std::string Got;
  ASSERT_TRUE(guitest::workerRun([&] { Got = Flash(0, (uint32_t)Bin.size()); }));
  EXPECT_TRUE(Got == Bin) << "the simulated flash holds firmware.bin";

  /* "E&xit": the changed project is not saved; the loop ends with 0 */
  ModalAnswerer Save(ModalAnswerer::ClickButton("No"), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  QTimer::singleShot(0, pWin, [this] { Act("E&xit")->trigger(); });
  EXPECT_EQ(QApplication::exec(), 0);
  Ended = true;
  EXPECT_TRUE(Save.answered());
  EXPECT_FALSE(guitest::workerRun(nullptr, 2000)) << "the worker has ended";
  QTUTIL_TEST_SetFileDialogHook(nullptr);
}

}  // namespace
