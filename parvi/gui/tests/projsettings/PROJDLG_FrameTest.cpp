/*
 * The dialog's frame: the page it opens on, its title, the missing
 * project, the main window's entry points, change detection against the
 * delivered copy, saving through job 16 (modified, disconnected), the
 * boxes worker jobs show through the dialog, and its life past Cancel.
 */
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

#include "DIALOG_CustMsgBox.h"
#include "GUI_SERVICES.h"
#include "JTAGWidget.h"
#include "PROJDLG_TestSupport.h"
#include "ProjInfoTree.h"

namespace {

using guitest::ModalAnswerer;

/* Clicks a box's button after noting its title and text. */
ModalAnswerer::Action Note(QString* pTitle, QString* pText, const QString& Button) {
  // The strings are captured by address, so they have to outlive the answerer that runs this
  // action. The tests below declare them before the answerer for that reason.
  return [=](QWidget* w) {
    *pTitle = w->windowTitle();
    // A box of another class leaves pText as it was, and its button is still clicked so that no
    // modal window stays open.
    if (DIALOG_CustMsgBox* b = qobject_cast<DIALOG_CustMsgBox*>(w)) {
      *pText = b->GetTextLabel()->text();
    }
    guitest::clickButtonByText(w, Button);
  };
}

// Builds each dialog by hand, since the first check has to run before the worker's answer arrives.
// Page 3 must select a child entry and unfold its parent, 7 is still a page, and 8 and 0xFFFFFFFF
// fall back to General.
TEST_F(ProjDlgTest, OpensOnTheRequestedPageWithTheProjectsName) {
  Begin();
  const struct {
    uint32_t    Page;
    const char* sEntry;
    const char* sParent;
  } aCase[] = {{3, "Init. steps", "MCU"}, {0xFFFFFFFFu, "General", nullptr}, {8, "General", nullptr},
               {7, "Performance", nullptr}};
  for (const auto& c : aCase) {
    ProjSettingsDialog* p = new ProjSettingsDialog(pWin, c.Page, 0);
    pDlg = p;
    EXPECT_FALSE(p->GetOKButton()->isEnabled()) << "before job 4's completion";
    ASSERT_TRUE(guitest::workerBarrier());
    ASSERT_TRUE(p->IsLoaded());
    EXPECT_EQ(CurrentEntry(), QString::fromLatin1(c.sEntry)) << c.Page;
    QTreeWidgetItem* pItem = p->GetTree()->currentItem();
    if (c.sParent != nullptr) {
      ASSERT_NE(pItem->parent(), nullptr);
      EXPECT_EQ(pItem->parent()->text(0), QString::fromLatin1(c.sParent));
      EXPECT_TRUE(pItem->parent()->isExpanded());
    }
    EXPECT_EQ(p->GetScrollArea()->widget(), p->GetPage(p->GetCurrentPage()));
    EXPECT_EQ(p->windowTitle(), QStringLiteral("sim-cm4f - Project settings"));
    EXPECT_FALSE(p->GetOKButton()->isEnabled()) << "nothing changed yet";
    Settle();  /* the Flash page's jobs */
    // reject() only hides the dialog; Release() gives it up. pDlg turns null when the object is
    // deleted, so it tells a deleted dialog from a hidden one.
    p->reject();
    p->Release();
    EXPECT_TRUE(pDlg.isNull()) << "nothing outstanding: deleted at once";
  }
}

TEST_F(ProjDlgTest, WithoutAProjectOnlyTheBoxAppears) {
  Begin();
  ASSERT_TRUE(guitest::workerRun([] {
    PROJ_SetModified(0);
    PROJ_Close();
  }));
  QString Title, Text;
  // The answerer has to exist before exec(), which does not return until the dialog is finished.
  // The box comes up and is answered inside that call.
  ModalAnswerer Answer(Note(&Title, &Text, QStringLiteral("O.K.")), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  ProjSettingsDialog* p = new ProjSettingsDialog(pWin, 0, 0);
  pDlg = p;
  int r = p->exec();
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(r, (int)QDialog::Rejected);
  EXPECT_EQ(Title, QString::fromLatin1(APP_GetAppTitle()));
  EXPECT_EQ(Text, QStringLiteral("No project is opened."));
  EXPECT_FALSE(p->isVisible());
  // With no request counted, Release() may delete the dialog on the spot, which the last check
  // relies on.
  EXPECT_EQ(p->GetPendingRequests(), 0u);
  p->Release();
  EXPECT_TRUE(pDlg.isNull());
}

// Each opener creates, shows and releases its own dialog, so the test can look inside only from
// the answerer. It copies the entry and the bank while the dialog lives and compares them after
// the opener is done with it.
TEST_F(ProjDlgTest, TheWindowsEntryPointsOpenTheirPage) {
  Begin();
  ProjInfoTree* pTree = pWin->GetProjInfoTree();
  QTreeWidgetItem* pLoader = pTree->FindRow(pTree->GetFirstBankGroup(), "Loader");
  ASSERT_NE(pLoader, nullptr);
  const struct {
    const char* sHow;
    std::function<void()> Open;
    const char* sEntry;
  } aCase[] = {
      {"menu", [&] { Act("&Project settings...")->trigger(); }, "General"},
      {"double click on the bank's loader row",
       [&] { emit pTree->itemDoubleClicked(pLoader, 1); }, "Flash"},
      {"the row's \"...\" button", [&] {
         // Takes the first child row of the group just before the first bank group. The row's own
         // text is used for the lookup, and the row is made current because the button is then
         // fetched from the current item.
         pTree->setCurrentItem(pTree->FindRow(pTree->GetFirstBankGroup() - 1, pTree->GetGroup(pTree->GetFirstBankGroup() - 1)->child(0)->text(0).toLatin1().constData()));
         QWidget* w = pTree->itemWidget(pTree->currentItem(), 1);
         QPushButton* b = w->findChild<QPushButton*>();
         ASSERT_TRUE(b->isVisible());
         b->click();
       }, "MCU"},
  };
  for (const auto& c : aCase) {
    QString Entry;
    int Bank = -1;
    ModalAnswerer Answer(
        [&](QWidget* w) {
          ProjSettingsDialog* p = qobject_cast<ProjSettingsDialog*>(w);
          ASSERT_NE(p, nullptr);
          // Loading runs through the worker, so the current entry and the bank list are read only
          // once it has finished.
          EXPECT_TRUE(guitest::tryUntil([&] { return p->IsLoaded(); }));
          Entry = p->GetTree()->currentItem()->text(0);
          Bank = p->findChild<QComboBox*>(QStringLiteral("FLASH.BankList"))->currentIndex();
          p->reject();
        },
        ModalAnswerer::ByClass("ProjSettingsDialog"));
    c.Open();
    EXPECT_TRUE(guitest::tryUntil([&] { return Answer.answered(); })) << c.sHow;
    EXPECT_EQ(Entry, QString::fromLatin1(c.sEntry)) << c.sHow;
    EXPECT_EQ(Bank, 0) << c.sHow;
    // Lets the jobs of this case finish before the next opener runs. A dialog with requests
    // outstanding would also still be among the window's children at the final check.
    ASSERT_TRUE(guitest::workerBarrier());
  }
  EXPECT_TRUE(pWin->findChildren<ProjSettingsDialog*>().isEmpty()) << "every opener released its dialog";
}

// Follows one box through three clicks: the first differs from the project and enables OK, the
// second restores the project's value and disables it, the third differs again so that there is
// something to save.
TEST_F(ProjDlgTest, ChangingBackDisablesOKAndOKSavesAndDisconnects) {
  Begin();
  // Without a connection to drop, the check after the save that none exists would prove nothing.
  Act("&Connect")->trigger();
  ASSERT_TRUE(guitest::workerBarrier(20000));
  ASSERT_TRUE(IsConnected());
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_PERFORMANCE);
  QCheckBox* pSkip = W<QCheckBox>("PERF.SkipBlank");
  const bool Was = pSkip->isChecked();
  pSkip->click();
  EXPECT_TRUE(p->GetOKButton()->isEnabled());
  pSkip->click();
  EXPECT_EQ(pSkip->isChecked(), Was);
  EXPECT_FALSE(p->GetOKButton()->isEnabled()) << "compared with the project, not with the last state";
  pSkip->click();
  ClickOK();
  EXPECT_TRUE(pDlg->result() == QDialog::Accepted);
  EXPECT_TRUE(IsModified());
  EXPECT_FALSE(IsConnected()) << "a Performance change alone disconnects too";
  // The stored flag is the inverse of the box. If the box began checked, the three clicks leave it
  // unchecked and the flag has to be 1.
  EXPECT_EQ(Saved()->Performance.DisableSkipBlankDataOnProgram, Was ? 1 : 0);
  EXPECT_TRUE(pWin->windowTitle().contains(QStringLiteral(" *"))) << pWin->windowTitle().toStdString();
}

TEST_F(ProjDlgTest, CancelStoresNothing) {
  Begin();
  std::unique_ptr<PROJ_DATA> pBefore = Saved();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_PRODUCTION);
  W<QCheckBox>("PROD.Verify")->click();
  W<QCheckBox>("PROD.VTrefMon")->click();
  EXPECT_TRUE(p->GetOKButton()->isEnabled());
  p->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  EXPECT_FALSE(p->isVisible());
  // A save posted by mistake would have run on the worker by the end of this barrier, so the
  // comparison that follows would notice it.
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_FALSE(IsModified());
  std::unique_ptr<PROJ_DATA> pAfter = Saved();
  EXPECT_TRUE(SameStored(*pBefore, *pAfter));
}

/* The Qt side of the boxes the jobs show through the dialog. */
TEST_F(ProjDlgTest, AWorkersBoxIsParentedToTheDialogAndAnswersItsButton) {
  Begin();
  ProjSettingsDialog* p = OpenDlg();
  QWidget* pParent = nullptr;
  int nButtons = 0;
  // The worker waits in PROJDLG_ShowCustMsgBox for an answer that is given here on the GUI side.
  // Hidden buttons are not counted: with no second button text, the user must see just one.
  ModalAnswerer Answer(
      [&](QWidget* w) {
        pParent = w->parentWidget();
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
          nButtons += b->isVisible() ? 1 : 0;
        }
        guitest::clickButtonByText(w, QStringLiteral("O.K."));
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  // The start value differs from the 0 expected in r, so a result that was never assigned cannot
  // pass for the first button.
  int r = -5, rNull = -5;
  ASSERT_TRUE(guitest::workerRun([&] {
    r = PROJDLG_ShowCustMsgBox(p->Handle(), "T", "Text", "O.K.", nullptr, 1, 0x400, 0);
    rNull = PROJDLG_ShowCustMsgBox(p->Handle(), "T", nullptr, "O.K.", nullptr, 1, 0x400, 0);
  }));
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(r, 0);
  EXPECT_LT(rNull, 0);
  EXPECT_EQ(pParent, p);
  EXPECT_EQ(nButtons, 1);
}

/* Cancel while jobs (9, 53, a Verify, a Detect) are held: the dialog hides at once, answers the
 * outstanding Verify's box with its default without showing it, and deletes
 * itself once the last request is done. */
TEST_F(ProjDlgTest, CancelWhileRequestsAreOutstandingOutlivesThemUnshown) {
  // Interface 0 is JTAG, which the chain's Verify and Detect buttons need.
  Begin([](PROJ_DATA& d) { d.Jtag.TargetIF = 0; });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_TIF);
  guitest::WorkerGate Gate;
  // Waits until the gate has hold of the worker. Jobs posted from here on stay queued, which keeps
  // the request counts below stable.
  ASSERT_TRUE(guitest::tryUntil([&] { return Gate.Posted(); }));
  QPushButton* pVerify = guitest::findChildByText<QPushButton>(p->GetJTAGWidget(), QStringLiteral("Verify"));
  ASSERT_NE(pVerify, nullptr);
  // The signal is emitted directly because Qt sends none when the index that is already current is
  // set again.
  emit p->findChild<QComboBox*>(QStringLiteral("FLASH.BankList"))->currentIndexChanged(0);  /* jobs 9 and 53 */
  EXPECT_EQ(p->GetPendingRequests(), 2u);
  pVerify->click();
  QPushButton* pDetect = guitest::findChildByText<QPushButton>(p->GetJTAGWidget(), QStringLiteral("Detect"));
  pDetect->click();
  // Two jobs from the bank list, one Verify and one Detect make four.
  EXPECT_EQ(p->GetPendingRequests(), 4u);
  QCloseEvent Ev;
  // sendEvent() returns after the event was handled, so its accepted state can be read at once.
  // Escape takes the other way, through reject(), and hides the dialog even now.
  QCoreApplication::sendEvent(p, &Ev);
  EXPECT_FALSE(Ev.isAccepted()) << "the close button is ignored while requests are outstanding";
  QTest::keyClick(p, Qt::Key_Escape);
  EXPECT_FALSE(p->isVisible());
  p->Release();
  ASSERT_FALSE(pDlg.isNull()) << "alive while the jobs are held";
  // Set up before the gate opens, because the held Verify asks for its box only when it runs.
  std::unique_ptr<ModalAnswerer> pNone(ModalAnswerer::ExpectNone());
  Gate.Open();
  ASSERT_TRUE(guitest::workerBarrier(20000));
  EXPECT_TRUE(guitest::tryUntil([&] {
    // A deferred delete waits for its own event, which a nested event loop may leave in the queue,
    // so it is delivered by hand on each try.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return pDlg.isNull();
  }));
}

/* A post the heap refuses: the box, nothing counted, the dialog usable. */
TEST_F(ProjDlgTest, AFailedPostLeavesTheDialogUsable) {
  Begin([](PROJ_DATA& d) { d.Jtag.TargetIF = 0; });
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_TIF);
  QString Title, Text;
  ModalAnswerer Answer(Note(&Title, &Text, QStringLiteral("O.K.")), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  QPushButton* pDetect = guitest::findChildByText<QPushButton>(p->GetJTAGWidget(), QStringLiteral("Detect"));
  // The failure is on for the click alone, in which the job is posted. It is off again before the
  // test waits for the box.
  SYS_TEST_FailAllocations(1);
  pDetect->click();
  SYS_TEST_FailAllocations(0);
  EXPECT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  EXPECT_EQ(Text, QStringLiteral("Insufficient memory!"));
  EXPECT_EQ(p->GetPendingRequests(), 0u);
  EXPECT_TRUE(p->isEnabled());
  EXPECT_TRUE(p->GetPage(PROJDLG_PAGE_TIF)->isEnabled());
  // Qt returns null here when no override cursor is set, so a wait cursor left behind by the
  // failed post would show.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QCloseEvent Ev;
  QCoreApplication::sendEvent(p, &Ev);
  EXPECT_TRUE(Ev.isAccepted()) << "nothing outstanding: the close button works";
}

}  // namespace
