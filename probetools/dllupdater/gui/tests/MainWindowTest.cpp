/*
 * The updater's window offscreen over fake installations: the heading, the
 * rows and their check boxes, the selection, the help page, an update with
 * a missing file, failures with Retry, a close while the worker copies,
 * and the program's quiet mode.
 */
#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest/QTest>

#include <map>

#include "DLLUPD_TestSupport.h"
#include "GUITEST.h"
#include "MainWindow.h"

using namespace dllupd_test;

namespace {

// Runs the real window and its worker against a temporary root with fake registry entries and
// library files. A test prepares the installations, opens the window, waits until the search
// result has reached the heading, then drives buttons, keys or slots and compares the files on
// disk. Message boxes block in their own event loop, so an answerer has to be set up before the
// action that raises one. Installations must be in place before the window opens, because the
// constructor starts the search.
const SYS_HKEY LM = SYS_HKEY_LOCAL_MACHINE;

class DllUpdWindow : public Root {
 protected:
  // Null until a test opens the window, so TearDown can delete it in any case.
  MainWindow* pWin = nullptr;

  void TearDown() override {
    // The window goes first: its destructor waits for the worker, which may still use files under
    // the root.
    delete pWin;
    pWin = nullptr;
    Root::TearDown();
  }
  void Open() {
    static char acName[] = "ZelvoDLLUpdater";
    static char* apArg[] = {acName, nullptr};
    pWin = new MainWindow(1, apArg);
    // The first heading says "Searching for applications..." without the word "found", so this
    // waits for the search result.
    ASSERT_TRUE(guitest::tryUntil([&] { return pWin->Heading()->text().contains("found"); }, 10000));
  }
  // An empty sLib writes plain text instead of a library, which has no version to read.
  void Atmel(const std::string& sVersion, const std::string& sDir, const std::string& sLib = "9.50") {
    SetText(LM, "SOFTWARE\\Atmel\\AtmelStudio\\" + sVersion, "InstallDir", sDir);
    if (sLib.empty()) {
      WriteAll(sDir + "/atbackend/VezorEVI.dll", "text");
    } else {
      MakeLib(sDir + "/atbackend/VezorEVI.dll", sLib);
    }
  }
  void Velmont64(const std::string& sVersion, const std::string& sDest) {
    SetText(LM, "SOFTWARE\\Kovren\\Kovren Velmont for ARM\\Installer\\" + sVersion, "DestDir", sDest);
    // The text names the version, so a later check can tell whose original file a backup holds.
    WriteAll(sDest + "/bin/Zelvo_x64.dll", "old " + sVersion);
  }
  QCheckBox* Box(int Row) { return pWin->Table()->cellWidget(Row, 0)->findChild<QCheckBox*>(); }
  QString RowText(int Row) { return pWin->Table()->cellWidget(Row, 0)->findChild<QLabel*>()->text(); }
  QPushButton* Button(const char* sText) { return guitest::findChildByText<QPushButton>(pWin, sText); }
};

// The result slot enables the table and the selection buttons only for at least one row; the
// heading also shows the plural for zero.
TEST_F(DllUpdWindow, NoInstallationKeepsTheTableDisabled) {
  Open();
  EXPECT_EQ(pWin->Heading()->text(), "0 applications found that can be updated to V9.64 of the Zelvo software:");
  EXPECT_FALSE(pWin->Table()->isEnabled());
  EXPECT_FALSE(Button("Select &All")->isEnabled());
  EXPECT_FALSE(Button("Select &None")->isEnabled());
  EXPECT_EQ(pWin->windowTitle(), "Kovren Zelvo DLL Updater V9.64");
}

TEST_F(DllUpdWindow, OneRowToggledBySpaceAndDoubleClick) {
  // "9.64e" is parsed to 9 * 10000 + 64 * 100 + 5 = 96405, and formatting turns the 5 back into
  // "e" in the row text.
  Atmel("7.0", sRoot + "/atmel", "9.64e");
  Open();
  EXPECT_EQ(pWin->Heading()->text(), "1 application found that can be updated to V9.64 of the Zelvo software:");
  ASSERT_EQ(pWin->Table()->rowCount(), 1);
  EXPECT_EQ(RowText(0).toStdString(), "Atmel Studio 7.0 (DLL V9.64e in \"" + sRoot + "/atmel/atbackend\")");
  EXPECT_TRUE(Box(0)->isChecked());
  pWin->activateWindow();
  pWin->Table()->setFocus();
  pWin->Table()->setCurrentCell(0, 0);
  QTest::keyClick(pWin->Table(), Qt::Key_Space);
  EXPECT_FALSE(Box(0)->isChecked());
  QTest::keyClick(pWin->Table(), Qt::Key_Space);
  EXPECT_TRUE(Box(0)->isChecked());
  // Raises the table's signal directly, so no mouse position has to be worked out.
  QMetaObject::invokeMethod(pWin->Table(), "cellDoubleClicked", Q_ARG(int, 0), Q_ARG(int, 0));
  EXPECT_FALSE(Box(0)->isChecked());
}

TEST_F(DllUpdWindow, SelectNoneKeepsTheScrollPositionCtrlAChecksAll) {
  // Forty rows are more than the table shows at once, which gives the scroll bar a range.
  for (int i = 0; i < 40; ++i) Atmel("7." + std::to_string(i), sRoot + "/a" + std::to_string(i), "");
  Open();
  ASSERT_EQ(pWin->Table()->rowCount(), 40);
  // A file without a readable version counts as 0, shown as "0.00", and is still listed.
  EXPECT_TRUE(RowText(0).contains("(DLL V0.00 in"));
  QScrollBar* pBar = pWin->Table()->verticalScrollBar();
  ASSERT_GT(pBar->maximum(), 10);
  // From the middle, a jump towards either end would be noticed. Unchecking selects row after row,
  // so the value holds only because _SetAll restores it.
  pBar->setValue(pBar->maximum() / 2);
  int Before = pBar->value();
  Button("Select &None")->click();
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(Box(i)->isChecked()) << i;
  EXPECT_EQ(pBar->value(), Before);
  pWin->activateWindow();
  // Goes to the window and not to the button, so the shortcut is what is tested.
  QTest::keyClick(pWin, Qt::Key_A, Qt::ControlModifier);
  guitest::settle();
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(Box(i)->isChecked()) << i;
}

TEST_F(DllUpdWindow, RefusedHelpPageIsReported) {
  Open();
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));  /* nothing opens the address now */
  QString Text;
  guitest::ModalAnswerer Answer([&](QWidget* w) {
    Text = qobject_cast<QMessageBox*>(w)->text();
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
  });
  // Returns only after the box is closed, hence the answerer set up above.
  pWin->_OnActionWiki();
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(Text.toStdString(), std::string("Failed to open Zelvo DLL-Updater-Wiki at:\n\"") + DLLUPD_WIKI_URL + "\"");
}

// No library is put beside the updater, so the source check fails before the target is touched:
// the old file stays and no backup appears.
TEST_F(DllUpdWindow, MissingSourceEndsTheJobAndChangesNothing) {
  Atmel("7.0", sRoot + "/atmel");
  std::string sOld = ReadAll(sRoot + "/atmel/atbackend/VezorEVI.dll");
  Open();
  QString Title, Text;
  guitest::ModalAnswerer Answer([&](QWidget* w) {
    Title = w->windowTitle();
    Text = qobject_cast<QMessageBox*>(w)->text();
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click();
  });
  Button("&Ok")->click();
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }, 10000));
  EXPECT_EQ(Title, "Failed to update Zelvo dependencies");
  EXPECT_EQ(Text.toStdString(), "A mandatory file is missing:\n- " + sUpd +
                                   "VezorEVI.dll\n\nPlease reinstall the Zelvo Software Pack and try again.");
  EXPECT_EQ(ReadAll(sRoot + "/atmel/atbackend/VezorEVI.dll"), sOld);
  EXPECT_FALSE(Exists(sRoot + "/atmel/atbackend/VezorEVI_org.dll"));
  // Ok, unlike Retry, closes the window.
  EXPECT_TRUE(guitest::tryUntil([&] { return !pWin->isVisible(); }, 5000));
}

// Two tools share one source and only the second fails, so the report must name that one alone and
// the first must be updated regardless.
TEST_F(DllUpdWindow, FailedToolThenRetrySucceedsAndEnds) {
  MakeLib(sUpd + "libZelvo_x64.so", "9.64");
  Velmont64("V7.10", sRoot + "/va");
  Velmont64("V7.20", sRoot + "/vb");
  Open();
  /* The listing saw a file; now a folder stands in its place. */
  unlink((sRoot + "/vb/bin/Zelvo_x64.dll").c_str());
  // A folder is not a regular file: it is not moved to a backup, and the copy over it fails.
  SYS_DIR_Create((sRoot + "/vb/bin/Zelvo_x64.dll/").c_str());
  std::vector<QString> aText;
  guitest::ModalAnswerer Answer([&](QWidget* w) {
    aText.push_back(qobject_cast<QMessageBox*>(w)->text());
    // The obstacle goes before Retry is clicked, so that the second run finds the place free.
    rmdir((sRoot + "/vb/bin/Zelvo_x64.dll").c_str());
    qobject_cast<QMessageBox*>(w)->button(QMessageBox::Retry)->click();
  });
  Button("&Ok")->click();
  EXPECT_TRUE(guitest::tryUntil([&] { return !pWin->isVisible(); }, 10000));
  // Exactly one box: the second run ended without a report.
  ASSERT_EQ(aText.size(), 1u);
  EXPECT_TRUE(aText[0].contains("- Kovren Velmont ARM V7.20\n")) << aText[0].toStdString();
  EXPECT_FALSE(aText[0].contains("V7.10"));
  EXPECT_TRUE(aText[0].contains("Please close all processes using Zelvo."));
  std::string sNew = ReadAll(sUpd + "libZelvo_x64.so");
  EXPECT_EQ(ReadAll(sRoot + "/va/bin/Zelvo_x64.dll"), sNew);
  EXPECT_EQ(ReadAll(sRoot + "/vb/bin/Zelvo_x64.dll"), sNew);
  // Retry updates this tool a second time, yet its backup still holds the first file, because an
  // existing backup is never replaced.
  EXPECT_EQ(ReadAll(sRoot + "/va/bin/Zelvo_x64_org.dll"), "old V7.10");
}

TEST_F(DllUpdWindow, CloseWhileUpdatingWaitsForTheJob) {
  // 64u << 20 is 67108864 bytes, large enough for the copy to be likely still running when the
  // window closes.
  const std::string sBig(64u << 20, 'B');
  WriteAll(sUpd + "libZelvo_x64.so", sBig);
  Velmont64("V7.30", sRoot + "/vc");
  Open();
  ASSERT_EQ(pWin->Table()->rowCount(), 1);
  guitest::ModalAnswerer* pNone = guitest::ModalAnswerer::ExpectNone();
  Button("&Ok")->click();
  pWin->close();  /* the records go only after the copy ended */
  EXPECT_FALSE(pWin->isVisible());
  // An empty list shows that the close has freed the records; the full size below shows that the
  // copy was complete by then.
  EXPECT_EQ(pWin->Installations(), nullptr);
  EXPECT_EQ(ReadAll(sRoot + "/vc/bin/Zelvo_x64.dll").size(), sBig.size());
  // Lets signals queued by the finished job arrive while a message box would still be noticed.
  guitest::settle();
  delete pNone;
}

TEST_F(DllUpdWindow, OkIsRefusedWhileAJobRuns) {
  const std::string sBig(64u << 20, 'B');
  WriteAll(sUpd + "libZelvo_x64.so", sBig);
  Velmont64("V7.40", sRoot + "/vd");
  static char acName[] = "ZelvoDLLUpdater";
  static char* apArg[] = {acName, nullptr};
  // Open() is not used, as it returns only after the search. The result is queued and no events
  // are handled before the next check, so the button is still disabled however fast the worker is.
  pWin = new MainWindow(1, apArg);
  EXPECT_FALSE(Button("&Ok")->isEnabled());  /* the search runs */
  ASSERT_TRUE(guitest::tryUntil([&] { return pWin->Heading()->text().contains("found"); }, 10000));
  ASSERT_TRUE(Button("&Ok")->isEnabled());
  guitest::ModalAnswerer* pNone = guitest::ModalAnswerer::ExpectNone();
  Button("&Ok")->click();
  EXPECT_FALSE(Button("&Ok")->isEnabled());  /* the update runs */
  // A click on a disabled button does nothing, so the slot is called directly to reach its own
  // check.
  QMetaObject::invokeMethod(pWin, "_Slot_OnBtnOK");  /* what Enter or a second click would do */
  EXPECT_TRUE(guitest::tryUntil([&] { return !pWin->isVisible(); }, 20000));
  EXPECT_EQ(ReadAll(sRoot + "/vd/bin/Zelvo_x64.dll").size(), sBig.size());
  EXPECT_EQ(ReadAll(sRoot + "/vd/bin/Zelvo_x64_org.dll"), "old V7.40");  /* one update, one backup */
  guitest::settle();
  delete pNone;
}

/* The program itself: "/Q" searches, shows nothing, ends with 0 and leaves
 * every file of the root as it was. */
std::map<std::string, std::string> _Snapshot(const std::string& sDir) {
  // One entry per output line: name, mode and size of files and folders, then a checksum per file.
  // Sorting makes two runs comparable, and ./reg is left out because the search writes there.
  std::map<std::string, std::string> m;
  std::string sCmd = "cd '" + sDir + "' && find . -path ./reg -prune -o -print0 | sort -z | xargs -0 stat -c '%n %a %s' && "
                     "find . -path ./reg -prune -o -type f -print0 | sort -z | xargs -0 sha256sum";
  FILE* f = popen(sCmd.c_str(), "r");
  char ac[1024];
  int i = 0;
  while (f != nullptr && fgets(ac, sizeof(ac), f) != nullptr) m[std::to_string(i++)] = ac;
  if (f != nullptr) pclose(f);
  return m;
}

TEST_F(DllUpdWindow, QuietModeChangesNoFile) {
  MakeLib(sUpd + "libZelvo_x64.so", "9.64");
  // The program is copied into the test's updater folder, beside the library made above.
  ASSERT_EQ(system(("cp '" ZELVO_BIN_DIR "/ZelvoDLLUpdater' '" + sUpd + "'").c_str()), 0);
  Atmel("7.0", sRoot + "/atmel");
  Velmont64("V7.40", sRoot + "/vd");
  // Taken after all preparation, so any difference comes from the program's run.
  auto Before = _Snapshot(sRoot);
  // Guards against a failed command: two empty snapshots would also be equal.
  ASSERT_GT(Before.size(), 6u);
  std::string sCmd = "QT_QPA_PLATFORM=offscreen '" + sUpd + "ZelvoDLLUpdater' /Q";
  EXPECT_EQ(system(sCmd.c_str()), 0);
  EXPECT_EQ(_Snapshot(sRoot), Before);
  std::string sReg = ReadAll(sRoot + "/reg/HKCU.reg");
  // The registry entry shows that the program did run and write, so the equal snapshots mean
  // something.
  EXPECT_NE(sReg.find("InstallPath"), std::string::npos) << sReg;
}

}  // namespace
