/*
 * The other blocking requests from threads (file and value dialogs, data
 * windows), the hidden mode's dialogs, and the data windows' lifetime: a
 * closed dock posts one close job, whose deletion of window and image
 * comes through the GUI thread even with an update of the window queued.
 */
#include <QDialogButtonBox>
#include <QPushButton>
#include <QToolButton>

#include "APPGUI_TestSupport.h"
#include "CustDockWidget.h"
#include "CustDockWidgetTitleBar.h"
#include "DIALOG_CustMsgBox.h"
#include "DataWindowArea.h"
#include "HEXEDIT.h"
#include "QTUTIL.h"

namespace {

using guitest::ModalAnswerer;

QString g_HookAnswer;
QStringList g_HookCaptions;
QString _Hook(int, QWidget*, const QString& Caption, const QString&, const QString&, QString*, QFileDialog::Options) {
  g_HookCaptions << Caption;
  return g_HookAnswer;
}

class AppGuiRequests : public AppGuiTest {
protected:
  void SetUp() override {
    AppGuiTest::SetUp();
    g_HookCaptions.clear();
    QTUTIL_TEST_SetFileDialogHook(_Hook);
    pWin->show();
  }
  void TearDown() override {
    QTUTIL_TEST_SetFileDialogHook(nullptr);
    AppGuiTest::TearDown();
  }
};

TEST_F(AppGuiRequests, FileDialogsFromAThread) {
  struct {
    bool    Save;
    QString Answer;
    int     Want;
  } aCase[] = {{false, QStringLiteral("/tmp/a.hex"), 0}, {false, QString(), -1},
               {true, QStringLiteral("/tmp/b.bin"), 0}, {true, QString(), -1}};
  for (const auto& c : aCase) {
    g_HookAnswer = c.Answer;
    char acPath[512] = "/tmp";
    std::atomic<int> r{-5};
    guitest::TestThread t([&] {
      r = c.Save ? GUI_ShowFileDialogSave(Win(), acPath, sizeof(acPath), "Save data file", "All files (*.*)", nullptr)
                 : GUI_ShowFileDialogOpen(Win(), acPath, sizeof(acPath), "Open data file", "All files (*.*)", nullptr);
    });
    ASSERT_TRUE(t.Join());
    EXPECT_EQ(r.load(), c.Want);
    if (c.Want == 0) {
      EXPECT_EQ(QString::fromLocal8Bit(acPath), c.Answer);
    }
  }
  EXPECT_EQ(g_HookCaptions.size(), 4);
}

TEST_F(AppGuiRequests, AValueDialogStoresTheTypedValue) {
  uint32_t v = 0;
  EDITVALUE_ITEM Item = {0, 0xFFFF, &v, "Offset:", 1, 1};
  ModalAnswerer Answer(
      [](QWidget* w) {
        guitest::typeInto(w->findChildren<QLineEdit*>().at(0), QStringLiteral("1F"));
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      ModalAnswerer::ByClass("EditValueDialog"));
  std::atomic<int> r{-5};
  guitest::TestThread t([&] { r = GUI_ShowEditValueDialog(Win(), "Relocate", &Item, 1); });
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(r.load(), 0);
  EXPECT_EQ(v, 31u);
}

/* Hidden mode: no dialog anybody could answer; one log line each. */
TEST_F(AppGuiRequests, HiddenModeCancelsFileAndValueDialogs) {
  GUI_SetViewMode(Win(), 0);
  guitest::settle();
  std::unique_ptr<ModalAnswerer> pNone(ModalAnswerer::ExpectNone());
  g_HookAnswer = QStringLiteral("/tmp/never.hex");
  uint32_t v = 5;
  EDITVALUE_ITEM Item = {0, 0xFFFF, &v, "Offset:", 1, 1};
  char acPath[512] = "";
  std::atomic<int> rOpen{-5}, rSave{-5}, rValue{-5};
  guitest::TestThread t([&] {
    rOpen = GUI_ShowFileDialogOpen(Win(), acPath, sizeof(acPath), "Open data file", "All files (*.*)", nullptr);
    rSave = GUI_ShowFileDialogSave(Win(), acPath, sizeof(acPath), "Save data file", "All files (*.*)", nullptr);
    rValue = GUI_ShowEditValueDialog(Win(), "Relocate", &Item, 1);
  });
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(rOpen.load(), -1);
  EXPECT_EQ(rSave.load(), -1);
  EXPECT_EQ(rValue.load(), -1);
  EXPECT_EQ(v, 5u);
  EXPECT_TRUE(g_HookCaptions.isEmpty());
  guitest::settle();
  EXPECT_EQ(CountLogged("Open data file: no dialog in hidden mode, cancelled."), 1);
  EXPECT_EQ(CountLogged("Save data file: no dialog in hidden mode, cancelled."), 1);
  EXPECT_EQ(CountLogged("Relocate: no dialog in hidden mode, cancelled."), 1);
}

TEST_F(AppGuiRequests, DataWindowsAreCreatedAndUpdatedFromAThread) {
  MEMAREA* pA = Image(0x11);
  MEMAREA* pB = Image(0x22);
  CHexEditor* pEd = nullptr;
  guitest::TestThread t([&] { pEd = GUI_CreateDataWindow(Win(), pA, "Target memory (0x0 - 0xFF)", 0, 0); });
  ASSERT_TRUE(t.Join());
  ASSERT_NE(pEd, nullptr);
  QPointer<CHexEditor> Ed(pEd);
  CustDockWidget* pDock = pWin->GetDataWindowArea()->GetActiveDock();
  ASSERT_NE(pDock, nullptr);
  EXPECT_EQ(pDock->widget(), pEd);
  EXPECT_TRUE(pDock->windowTitle().startsWith(QStringLiteral("Target memory (0x0 - 0xFF)"))) << pDock->windowTitle().toStdString();
  EXPECT_EQ(HEXEDIT_GetMemArea(pEd), pA);
  EXPECT_EQ(GUI_GetActiveDataWindow(Win()), pEd);
  guitest::TestThread u([&] { GUI_UpdateDataWindow(Win(), pEd, pB); });
  ASSERT_TRUE(u.Join());
  guitest::settle();
  EXPECT_EQ(HEXEDIT_GetMemArea(pEd), pB);
  uint8_t ab[4], as[4];
  ASSERT_GE(pEd->ReadMemory(0, 4, ab, as), 0);
  EXPECT_EQ(ab[0], 0x22);
  Owned = {pA, pB};  /* freed after the window */
}

/* The dock's close button hides it and posts one close job; the job
 * deletes window and image on the GUI thread, also with an update of the
 * window queued just before it ran. */
TEST_F(AppGuiRequests, AClosedDataWindowIsDeletedOnceWithItsImage) {
  MEMAREA* pImg = Image(0x33);
  CHexEditor* pEd = nullptr;
  guitest::TestThread t([&] { pEd = GUI_CreateDataWindow(Win(), pImg, "Memory", 0, 0); });
  ASSERT_TRUE(t.Join());
  ASSERT_NE(pEd, nullptr);
  pWin->Images[pEd] = pImg;
  QPointer<CHexEditor> Ed(pEd);
  QPointer<CustDockWidget> Dock(pWin->GetDataWindowArea()->GetActiveDock());
  ASSERT_FALSE(Dock.isNull());
  guitest::settle();
  {
    guitest::WorkerGate Gate;
    ASSERT_TRUE(guitest::tryUntil([&] { return Gate.Posted(); }));
    auto* pBar = qobject_cast<CustDockWidgetTitleBar*>(Dock->titleBarWidget());
    ASSERT_NE(pBar, nullptr);
    QTest::mouseClick(pBar->GetCloseButton(), Qt::LeftButton);
    guitest::settle();
    EXPECT_EQ(pWin->CloseJobs.load(), 1);
    EXPECT_FALSE(Ed.isNull()) << "closed docks stay until the job deletes them";
    HEXEDIT_NotifyDataChanged(pEd);  /* an update on its way while the job waits */
    pEd->close();                    /* a second close posts nothing more */
    guitest::settle();
    EXPECT_EQ(pWin->CloseJobs.load(), 1);
    Gate.Open();
  }
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_TRUE(guitest::tryUntil([&] { return Ed.isNull() && Dock.isNull(); }));
  EXPECT_EQ(GUI_GetActiveDataWindow(Win()), nullptr);
}

/* The program's end: job 52's deletion posted as the event loop ends is
 * never served by it; the window's end frees the image all the same (the
 * leak check of the sanitizer build sees an image left over). */
TEST_F(AppGuiRequests, ADeletionLeftInTheQueueAtTheEndFreesItsImage) {
  MEMAREA* pImg = Image(0x44);
  CHexEditor* pEd = nullptr;
  guitest::TestThread t([&] { pEd = GUI_CreateDataWindow(Win(), pImg, "Memory", 0, 0); });
  ASSERT_TRUE(t.Join());
  ASSERT_NE(pEd, nullptr);
  ShutDown();
  QPointer<CHexEditor> Ed(pEd);
  GUI_DeleteDataWindow(Win(), pEd, pImg);  /* queued, from the GUI thread too */
  EXPECT_FALSE(Ed.isNull()) << "nothing has run the deletion yet";
  pGui.reset();
  delete pWin;  /* without another round of the event loop */
  pWin = nullptr;
}

/* A data window's messages: an error is a red "ERROR:" log line and one
 * warning box, and is no error of the worker's operation; information is
 * a plain log line without a box. */
TEST_F(AppGuiRequests, ADataWindowsErrorIsARedLogLineAndOneWarningBox) {
  MEMAREA* pImg = Image(0x44);
  CHexEditor* pEd = nullptr;
  guitest::TestThread t([&] { pEd = GUI_CreateDataWindow(Win(), pImg, "Memory", 0, 0); });
  ASSERT_TRUE(t.Join());
  ASSERT_NE(pEd, nullptr);
  Owned = {pImg};
  QStringList Boxes;
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Boxes << w->windowTitle() + QLatin1Char('|') + qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
        ModalAnswerer::ClickButton(QStringLiteral("O.K."))(w);
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  pEd->ReportError(QStringLiteral("Failed to write target memory"));
  pEd->ReportInfo(QStringLiteral("Memory selection copied to the clipboard (format=hex)"));
  ASSERT_EQ(Boxes.size(), 1) << Boxes.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Boxes[0].contains(QStringLiteral("Warning|"))) << Boxes[0].toStdString();
  EXPECT_TRUE(Boxes[0].contains(QStringLiteral("Failed to write target memory"))) << Boxes[0].toStdString();
  ASSERT_TRUE(guitest::tryUntil([&] { return CountLogged("Memory selection copied to the clipboard") == 1; }));
  EXPECT_EQ(CountLogged("ERROR: Memory selection"), 0);
  CustTextArea* pArea = pWin->GetLogView()->GetArea();
  int NumErrorLines = 0;
  for (uint32_t i = 0; i < pArea->GetLineCount(); ++i) {
    std::string s;
    std::vector<LINE_ATTR> Runs;
    if (pArea->GetLineForTest(i, &s, &Runs) && s == "ERROR: Failed to write target memory") {
      ++NumErrorLines;
      ASSERT_FALSE(Runs.empty());
      EXPECT_EQ(Runs[0].FgIndex + Runs[0].FgBright, 9u) << "bright red";
    }
  }
  EXPECT_EQ(NumErrorLines, 1);
  int Counted = -1;
  ASSERT_TRUE(guitest::workerRun([&] { Counted = APP_TakeErrorReported() + APP_HasError(); }));
  EXPECT_EQ(Counted, 0);
}

}  // namespace
