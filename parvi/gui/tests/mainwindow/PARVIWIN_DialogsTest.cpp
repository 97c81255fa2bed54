/*
 * The welcome dialog (its layouts, the start action it stores, a failed
 * open, its life past an outstanding open, copies of the recent paths) and
 * the global settings dialog (job 17 shows, job 18 stores).
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "APP_JOBS_PARVI.h"
#include "CustComboBox.h"
#include "GlobSettingsDialog.h"
#include "PARVIWIN_TestSupport.h"
#include "QTUTIL.h"
#include "WelcomeDialog.h"

namespace {

using guitest::ModalAnswerer;

// Runs the welcome and settings dialogs on a started window and checks what they leave behind in
// the application. Their requests run on the worker, so the tests wait for it before they look at
// an effect and read application state through workerRun. _Hook replaces the file dialog: it
// records the start folder in g_Starts and returns g_Answer, where an empty string stands for a
// cancel. Where exec() would block the test, a zero timer queued beforehand does the clicking.
QStringList g_Starts;
QString g_Answer;
QString _Hook(int, QWidget*, const QString&, const QString& Start, const QString&, QString*, QFileDialog::Options) {
  g_Starts << Start;
  return g_Answer;
}

bool _NoNewProject(QWidget*) { return false; }

// Static, so the pointer handed to each dialog stays valid even for one that outlives its exec().
const WELCOME_JOBS kJobs = {APP_OpenProjFile, APP_SetAppStartAction, _NoNewProject};

class WelcomeTest : public ParviWindowTest {
protected:
  void SetUp() override {
    ParviWindowTest::SetUp();
    // The list is global and would otherwise still hold the folders of the previous test.
    g_Starts.clear();
    QTUTIL_TEST_SetFileDialogHook(_Hook);
  }
  void TearDown() override {
    QTUTIL_TEST_SetFileDialogHook(nullptr);
    ParviWindowTest::TearDown();
  }
  // Relies on the worker taking its work in order: a store posted by a click just before is
  // finished when this read runs. The result stays -1 if the read did not happen.
  int StartAction() {
    int a = -1;
    EXPECT_TRUE(guitest::workerRun([&] { a = APP_GetStartAction(); }));
    return a;
  }
};

TEST_F(WelcomeTest, AnEmptyListShowsNoComboAndStartAsksInTheProgramsFolder) {
  Start({"-openprj", Project()});
  WelcomeDialog* p = new WelcomeDialog(pWin, {}, &kJobs);
  EXPECT_EQ(p->GetCombo(), nullptr);
  int r, c, rs, cs;
  p->GetLayout()->getItemPosition(p->GetLayout()->indexOf(p->GetOtherButton()), &r, &c, &rs, &cs);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(c, 1);
  g_Answer.clear();  /* cancelled: result 3 */
  int Result = -1;
  QTimer::singleShot(0, p, [p] { p->GetStartButton()->click(); });
  Result = p->exec();
  EXPECT_EQ(Result, WELCOME_RESULT_NONE);
  char acDir[512];
  SYS_GetExeDir(acDir, sizeof(acDir));
  ASSERT_EQ(g_Starts.size(), 1);
  // Both sides are cleaned so that a trailing or doubled slash makes no difference.
  EXPECT_EQ(QDir::cleanPath(g_Starts[0]), QDir::cleanPath(QString::fromLocal8Bit(acDir)));
  p->Release();
}

TEST_F(WelcomeTest, AListEndsAtItsEmptyEntryAndTheCheckBoxStoresTheAction) {
  Start({"-openprj", Project()});
  // The empty third entry ends the list, so the combo holds two items and four.parvi is never
  // reached.
  WelcomeDialog* p = new WelcomeDialog(pWin, {QStringLiteral("/a/one.parvi"), QStringLiteral("/b/two.parvi"), QString(),
                                              QStringLiteral("/c/four.parvi")}, &kJobs);
  ASSERT_NE(p->GetCombo(), nullptr);
  EXPECT_EQ(p->GetCombo()->count(), 2);
  EXPECT_EQ(p->GetCombo()->itemText(0), QStringLiteral("one.parvi"));
  p->GetNewRadio()->setChecked(true);
  EXPECT_FALSE(p->GetCombo()->isVisible());
  EXPECT_FALSE(p->GetOtherButton()->isVisible());
  p->GetCheckBox()->setChecked(true);
  // With the "new" radio button chosen, checking the box stores 2, and unchecking it stores 0.
  EXPECT_EQ(StartAction(), 2);
  p->GetCheckBox()->setChecked(false);
  EXPECT_EQ(StartAction(), 0);
  p->Release();
}

TEST_F(WelcomeTest, AFailedOpenLeavesTheDialogOpen) {
  Start({"-openprj", Project()});
  TestWriteFile(P("broken.parvi"), "not a project\n");
  WelcomeDialog* p = new WelcomeDialog(pWin, {QString::fromStdString(P("broken.parvi"))}, &kJobs);
  // Must exist before the click, since the failed job opens its box while the test waits at the
  // barrier.
  ModalAnswerer Error([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }, ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  p->GetStartButton()->click();
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_TRUE(Error.answered()) << "the job reported the failure";
  EXPECT_TRUE(p->isVisible());
  EXPECT_EQ(p->GetNumOutstanding(), 0);
  p->Release();
}

/* Escape while the open is held back ends exec with 3; the dialog lives on
 * (hidden) until the open's completion arrived, then deletes itself. */
TEST_F(WelcomeTest, EscapeDuringAnOpenEndsWithThreeAndTheDialogOutlivesTheJob) {
  Start({"-openprj", Project()});
  // The QPointer lets the test see the moment when the dialog deletes itself.
  QPointer<WelcomeDialog> p(new WelcomeDialog(pWin, {QString::fromStdString(Project())}, &kJobs));
  int Result = -1;
  {
    // Holds the worker back, so the open cannot complete before Escape is pressed.
    guitest::WorkerGate Gate;
    QTimer::singleShot(0, p, [&] {
      p->GetStartButton()->click();
      QTest::keyClick(p, Qt::Key_Escape);
    });
    Result = p->exec();
    EXPECT_EQ(Result, WELCOME_RESULT_NONE);
    EXPECT_EQ(p->GetNumOutstanding(), 1);
    // Released with one open still outstanding; the dialog has to survive this until the
    // completion has arrived.
    p->Release();
    guitest::settle();
    EXPECT_FALSE(p.isNull()) << "the open is outstanding";
    Gate.Open();
  }
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_TRUE(guitest::tryUntil([&] { return p.isNull(); }));
}

/* The combo keeps copies: after job 8 reorders the recent list, each
 * entry still opens the path it shows. */
TEST_F(WelcomeTest, EachEntryOpensThePathItShows) {
  Start({"-openprj", Project()});
  std::string sOther = P("other.parvi");
  // A copy gives a second valid project under a different path, so the name of the open project
  // shows which entry was used.
  ASSERT_TRUE(TestCopyFile(Project(), sOther));
  WelcomeDialog* p = new WelcomeDialog(pWin, {QString::fromStdString(Project()), QString::fromStdString(sOther)}, &kJobs);
  p->GetCombo()->setCurrentIndex(1);
  p->GetStartButton()->click();
  ASSERT_TRUE(guitest::workerBarrier());  /* job 8 moved other.parvi to the front of the list */
  std::string Open;
  ASSERT_TRUE(guitest::workerRun([&] {
    char ac[512] = "";
    PROJ_GetFileName(ac, sizeof(ac));
    Open = ac;
  }));
  EXPECT_EQ(Open, sOther);
  EXPECT_EQ(p->GetCombo()->itemData(0).toString().toStdString(), Project());
  EXPECT_EQ(p->GetCombo()->itemData(1).toString().toStdString(), sOther);
  p->Release();
}

TEST_F(ParviWindowTest, GlobalSettingsShowAndStore) {
  Start({"-openprj", Project()});
  ASSERT_TRUE(guitest::workerRun([] {
    // Neither value is shown as it is stored. Level 3 appears as "Level 2", and the entry at index
    // 5, chosen below, is stored as 9. Action 7 checks button 0, and OK then stores 0.
    SETUP_SetLogLevel(3);
    APP_SetStartAction(7);
  }));
  GlobSettingsDialog* p = new GlobSettingsDialog(pWin);
  // The stored values are fetched by a job, so the fields mean nothing before HasSettings() is
  // true.
  ASSERT_TRUE(guitest::tryUntil([&] { return p->HasSettings(); }));
  EXPECT_EQ(p->GetLevelBox()->currentText(), QStringLiteral("Level 2"));
  EXPECT_TRUE(p->GetStartButton(0)->isChecked()) << "7 shows the welcome dialog's button";
  p->GetAppCheck()->setChecked(true);
  // isVisibleTo looks at the field's own state relative to the dialog, so it works even while the
  // dialog itself is not on the screen.
  EXPECT_TRUE(p->GetAppEdit()->isVisibleTo(p));
  EXPECT_TRUE(p->GetAppButton()->isVisibleTo(p));
  p->GetAppCheck()->setChecked(false);
  EXPECT_FALSE(p->GetAppEdit()->isVisibleTo(p));
  p->GetZelvoCheck()->setChecked(true);
  g_Answer = QString::fromStdString(P("zelvo.log"));
  // This test uses the plain fixture, which does not install the hook, so it is set just around
  // the one click.
  QTUTIL_TEST_SetFileDialogHook(_Hook);
  p->GetZelvoButton()->click();
  QTUTIL_TEST_SetFileDialogHook(nullptr);
  EXPECT_EQ(p->GetZelvoEdit()->text().toStdString(), P("zelvo.log"));
  p->GetLevelBox()->setCurrentIndex(5);
  QTimer::singleShot(0, p, [p] { p->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
  EXPECT_EQ(p->exec(), QDialog::Accepted);
  p->Release();
  int Level = 0, Action = -1, Zelvo = 0;
  char acZelvo[512] = "";
  ASSERT_TRUE(guitest::workerRun([&] {
    Level = SETUP_GetLogLevel();
    Action = APP_GetStartAction();
    Zelvo = SETUP_GetEnableZelvoLog(0);
    SETUP_GetZelvoLogFile(acZelvo, sizeof(acZelvo));
  }));
  EXPECT_EQ(Level, 9);
  EXPECT_EQ(Action, 0);
  EXPECT_EQ(Zelvo, 1);
  EXPECT_EQ(std::string(acZelvo), P("zelvo.log"));
}

/* A log file given on the command line is this run's choice: the dialog
 * shows it, and OK keeps the stored path. */
TEST_F(ParviWindowTest, AParviLogOverrideIsShownButNotStored) {
  Start({"-parvilog" + P("run.log"), "-openprj", Project()});
  char acStored[512] = "";
  ASSERT_TRUE(guitest::workerRun([&] {
    // While the override is active the setter changes only the stored path, and the getter still
    // returns run.log.
    SETUP_SetParviLogFile(P("stored.log").c_str());
    SETUP_GetParviLogFile(acStored, sizeof(acStored));
  }));
  EXPECT_EQ(std::string(acStored), P("run.log")) << "the override is the path in use";
  GlobSettingsDialog* p = new GlobSettingsDialog(pWin);
  ASSERT_TRUE(guitest::tryUntil([&] { return p->HasSettings(); }));
  EXPECT_EQ(p->GetAppEdit()->text().toStdString(), P("run.log"));
  QTimer::singleShot(0, p, [p] { p->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); });
  EXPECT_EQ(p->exec(), QDialog::Accepted);
  p->Release();
  ASSERT_TRUE(guitest::workerBarrier());
  ASSERT_TRUE(guitest::workerRun([&] {
    APP_OverrideParviLogFile(nullptr);  /* what a later run without the option sees */
    SETUP_GetParviLogFile(acStored, sizeof(acStored));
  }));
  // If OK had written back the path it displayed, this would read run.log.
  EXPECT_EQ(std::string(acStored), P("stored.log"));
}

}  // namespace
