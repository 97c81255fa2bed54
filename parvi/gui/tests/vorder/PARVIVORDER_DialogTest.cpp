/*
 * The Vorder file dialog on Parvi's window and the simulated programmers:
 * opening and title, the listing and its sorting, navigation, the menu and
 * shortcuts, and the file actions, with the programmer's folder as the
 * witness of every change.
 */
#include <QAction>
#include <QDir>
#include <QMenu>

#include "PARVIVORDER_TestSupport.h"

namespace {

using guitest::ModalAnswerer;

/* Opens the dialog through the menu; its title once the open request
 * completed (empty when it closed), the text of a box it showed, and
 * whether the dialog was deleted after it closed. The dialog is watched
 * from a timer, never from a loop inside the answer: a box that the open
 * request shows may have started the answer inside its own loop, which
 * can only end (and let the worker go on) once the answer returned. */
struct OPENED {
  std::string sTitle, sBox;
  bool Deleted = false;
};
OPENED _OpenFromMenu(VorderDialogTest* pTest, QAction* pAct) {
  (void)pTest;
  OPENED o;
  QPointer<VorderFileDialog> pOpened;
  BoxCloser Boxes;
  QTimer Watch;
  Watch.setInterval(5);
  uint32_t WatchStart = 0;
  QObject::connect(&Watch, &QTimer::timeout, [&] {
    if (pOpened.isNull() || !pOpened->isVisible()) {
      Watch.stop();
    } else if (pOpened->windowTitle() != "Vorder files" || SYS_GetTickMs() - WatchStart > (uint32_t)kWaitMs) {
      Watch.stop();
      o.sTitle = pOpened->windowTitle().toStdString();
      pOpened->reject();
    }
  });
  ModalAnswerer Dialog(
      [&](QWidget* w) {
        pOpened = qobject_cast<VorderFileDialog*>(w);
        WatchStart = SYS_GetTickMs();
        Watch.start();
      },
      ModalAnswerer::ByClass("VorderFileDialog"));
  pAct->trigger();
  EXPECT_TRUE(guitest::workerBarrier(kWaitMs) && guitest::workerBarrier(kWaitMs));
  o.Deleted = guitest::tryUntil([&] { return pOpened.isNull(); }, kWaitMs);
  o.sBox = Boxes.Texts.empty() ? std::string() : Boxes.Texts.front();
  return o;
}

/* The title names the programmer: its stored name, else its serial number. */
TEST_F(VorderDialogTest, TheMenuOpensTheDialogTitledWithTheStoredName) {
  StartWith(kNamed);
  OPENED o = _OpenFromMenu(this, Act("Show files on Vorder..."));
  EXPECT_EQ(o.sTitle, "Vorder files - 'Line 7'");
  EXPECT_EQ(o.sBox, "");
  EXPECT_TRUE(o.Deleted);
}

TEST_F(VorderDialogTest, TheMenuOpensTheDialogTitledWithTheSerialNumber) {
  StartWith(kGang);
  OPENED o = _OpenFromMenu(this, Act("Show files on Vorder..."));
  EXPECT_EQ(o.sTitle, "Vorder files - S/N 270027");
  EXPECT_TRUE(o.Deleted);
}

/* Without file access: the box, then the dialog closes and deletes itself. */
TEST_F(VorderDialogTest, AProgrammerWithoutFileAccessGetsTheBoxAndTheDialogGoes) {
  StartWith(kNoFiles);
  OPENED o = _OpenFromMenu(this, Act("Show files on Vorder..."));
  EXPECT_EQ(o.sBox, "The connected probe/ programmer does not support file I/O.");
  EXPECT_EQ(o.sTitle, "");
  EXPECT_TRUE(o.Deleted);
}

TEST_F(VorderDialogTest, TheRootListsFoldersThenFilesByTypeWithTheirTexts) {
  Tree();
  Many("many40", 40);
  ASSERT_EQ(std::system(("touch -d '2024-03-05 06:07:08' '" + Fs("x.bin") + "'").c_str()), 0);
  Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"hold", "LOG", "many40", "README", "x.bin", "big.dat", "a.PEX",
                                               "A.TXT"}));
  struct CASE {
    const char* sName;
    const char* sType;
    const char* sSize;
  } aCase[] = {{"a.PEX", "App", "1000 Bytes"}, {"x.bin", "BIN", "1 Byte"},     {"README", "", "10 Bytes"},
               {"big.dat", "Data", "1.5 KB"},  {"A.TXT", "Plain text", "4 Bytes"}, {"LOG", "", ""}};
  for (const CASE& c : aCase) {
    int r = RowOf(c.sName);
    ASSERT_GE(r, 0) << c.sName;
    EXPECT_EQ(Tbl()->item(r, 2)->text().toStdString(), c.sType) << c.sName;
    EXPECT_EQ(Tbl()->item(r, 3)->text().toStdString(), c.sSize) << c.sName;
  }
  EXPECT_EQ(Tbl()->item(RowOf("x.bin"), 1)->text().toStdString(), "2024/03/05 06:07");
  EXPECT_EQ(pDlg->GetMaxEntries(), 16u);

  /* by size, "ascending" lists the larger first; a second click reverses */
  QTest::mouseClick(Tbl()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(Tbl()->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
  EXPECT_LT(RowOf("a.PEX"), RowOf("README"));
  EXPECT_EQ(pDlg->GetSortKey(), 3);
  Select({"README", "x.bin"});
  QTest::mouseClick(Tbl()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(Tbl()->horizontalHeader()->sectionViewportPosition(3) + 5, 5));
  EXPECT_GT(RowOf("a.PEX"), RowOf("README"));
  EXPECT_EQ(Selected(), (std::vector<std::string>{"x.bin", "README"}));  /* kept in their new places */
  pDlg->GetAction("Size")->trigger();  /* the same sort from the menu clears the selection */
  EXPECT_EQ(Selected(), std::vector<std::string>{});
  pDlg->GetAction("Ascending")->trigger();
  pDlg->GetAction("Name")->trigger();
  EXPECT_EQ(Names().front(), "a.PEX");

  /* a folder of 40 grows the buffer to 80 and shows all of them */
  TypePath("many40");
  EXPECT_EQ(Names().size(), 40u);
  EXPECT_EQ(pDlg->GetMaxEntries(), 80u);
}

TEST_F(VorderDialogTest, AFolderOf5000ShowsTheFirst4096AndDotsNever) {
  Many("many5000", 5000);
  Probe(kNamed)["fs_inject"] = nlohmann::json::parse(R"({"": [".", ".."]})");
  Dir("empty");
  Open();
  EXPECT_EQ(Names(), (std::vector<std::string>{"empty", "many5000"}));  /* the injected "." and ".." are not shown */
  TypePath("many5000");
  EXPECT_EQ(Names().size(), 4096u);
  EXPECT_EQ(pDlg->GetMaxEntries(), 4096u);
  TypePath("does/not/exist");
  EXPECT_EQ(Names().size(), 0u);  /* no rows, no message */
}

TEST_F(VorderDialogTest, NavigationEntersMovesUpAndTakesTypedPaths) {
  Tree();
  Put("LOG/2024/day.log", "d");
  Open();
  /* a double-click on a folder enters it and selects nothing */
  QTest::mouseClick(Tbl()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(RowOf("LOG")));
  QTest::mouseDClick(Tbl()->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(RowOf("LOG")));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), "/LOG/");
  EXPECT_EQ(Names(), std::vector<std::string>{"2024"});
  EXPECT_EQ(Selected(), std::vector<std::string>{});
  /* Return on the one selected folder */
  Select({"2024"});
  Key(Qt::Key_Return);
  EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), "/LOG/2024/");
  EXPECT_EQ(Names(), std::vector<std::string>{"day.log"});
  /* entering a file does nothing */
  Select({"day.log"});
  Key(Qt::Key_Return);
  EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), "/LOG/2024/");
  /* Alt+Up lists the folder above and selects the one just left */
  Key(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), "/LOG/");
  EXPECT_EQ(Selected(), std::vector<std::string>{"2024"});
  Key(Qt::Key_Up, Qt::AltModifier);
  Key(Qt::Key_Up, Qt::AltModifier);  /* at the root: nothing */
  EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), "/");

  struct CASE {
    std::string sTyped;
    std::string sShown;
  } aCase[] = {
      {"LOG\\2024", "/LOG/2024/"},
      {"//LOG//", "/LOG/"},
      {"", "/"},
      {"1/2/3/4/5/6/7/8/9/10", "/1/2/3/4/5/6/7/8/"},
      {std::string(70, 'n'), "/" + std::string(63, 'n') + "/"},
      {std::string(300, 'p'), "/" + std::string(63, 'p') + "/"},
  };
  for (const CASE& c : aCase) {
    TypePath(c.sTyped);
    EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), c.sShown) << c.sTyped;
  }
  TypePath("LOG\\2024");
  EXPECT_EQ(Names(), std::vector<std::string>{"day.log"});
  /* a ninth level is not entered */
  Dir("1/2/3/4/5/6/7/8/9");
  TypePath("1/2/3/4/5/6/7/8");
  Select({"9"});
  Key(Qt::Key_Return);
  EXPECT_EQ(pDlg->GetPathEdit()->text().toStdString(), "/1/2/3/4/5/6/7/8/");
}

TEST_F(VorderDialogTest, TheMenuAndTheTransferButtonFollowTheSelection) {
  Tree();
  Open();
  struct CASE {
    std::vector<std::string> aSel;
    std::vector<std::string> aMenu;
    const char* sButton;
  } aCase[] = {
      {{}, {"Sort by", "Refresh", "New folder"}, "Select file(s) to transfer to PC"},
      {{"x.bin"}, {"Sort by", "Refresh", "Delete", "Rename"}, "Transfer file to PC"},
      {{"x.bin", "A.TXT"}, {"Sort by", "Refresh", "Delete"}, "Transfer files to PC"},
  };
  for (const CASE& c : aCase) {
    Select(c.aSel);
    std::vector<std::string> v;
    for (QAction* p : pDlg->GetContextMenu()->actions()) {
      if (p->isVisible() && !p->isSeparator()) {
        v.push_back(p->text().toStdString());
      }
    }
    EXPECT_EQ(v, c.aMenu) << c.sButton;
    EXPECT_EQ(pDlg->GetTransferButton()->text().toStdString(), c.sButton);
    EXPECT_EQ(pDlg->GetTransferButton()->isEnabled(), !c.aSel.empty());
  }
  /* the menu runs at the cursor; nothing selected: Delete and F2 do nothing */
  ModalAnswerer Menu(ModalAnswerer::TriggerMenu("Refresh"), ModalAnswerer::Any(), true);
  QMetaObject::invokeMethod(pDlg, "_SlotOnContextMenuRequest", Q_ARG(QPoint, QPoint(5, 5)));
  EXPECT_TRUE(Menu.answered());
  Select({});
  {
    ModalAnswerer* pNone = ModalAnswerer::ExpectNone();
    Key(Qt::Key_Delete);
    Key(Qt::Key_F2);
    delete pNone;
  }
  EXPECT_TRUE(Exists("x.bin"));
  /* F5 lists again */
  Put("late.txt", "l");
  Key(Qt::Key_F5);
  EXPECT_GE(RowOf("late.txt"), 0);
}

TEST_F(VorderDialogTest, NewFolderMakesTheFolderRefusesTakenAndInvalidNames) {
  Tree();
  Open();
  {
    std::unique_ptr<ModalAnswerer> pName(NameAnswer("New folder", "Fresh"));
    pDlg->GetAction("New folder")->trigger();
    ASSERT_TRUE(Settle());
  }
  EXPECT_TRUE(IsDir("Fresh"));
  EXPECT_EQ(Selected(), std::vector<std::string>{"Fresh"});
  /* the name of the folder holding "tmp.txt": refused, the file stays */
  {
    std::unique_ptr<ModalAnswerer> pName(NameAnswer("New folder", "hold"));
    BoxCloser Boxes;
    Select({});
    pDlg->GetAction("New folder")->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Boxes.Saw("A folder or file named 'hold' already exists.") ||
                Logged("A folder or file named 'hold' already exists."));
  }
  EXPECT_EQ(TestReadFile(Fs("hold/tmp.txt")), "precious");
  /* invalid names: the warning and no request */
  for (const char* s : {"a*b", "", "tab\there", "x/y"}) {
    SCOPED_TRACE(s);
    std::string sBox;
    std::unique_ptr<ModalAnswerer> pName(NameAnswer("New folder", s));
    ModalAnswerer Warn(
        [&](QWidget* w) {
          sBox = BoxText(w);
          guitest::clickButtonByText(w, "OK");
        },
        ModalAnswerer::ByTitle("Warning: Invalid name"));
    pDlg->GetAction("New folder")->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Warn.answered());
    EXPECT_EQ(sBox, "The entered folder name contains one or more invalid characters.");
  }
  EXPECT_FALSE(Exists("a*b"));
  EXPECT_FALSE(Exists("x"));
}

TEST_F(VorderDialogTest, RenameRenamesAndListsAgain) {
  Tree();
  Open();
  Select({"x.bin"});
  std::string sTitle, sLabel;
  ModalAnswerer Name(
      [&](QWidget* w) {
        sTitle = w->windowTitle().toStdString();
        sLabel = w->findChild<QLabel*>()->text().toStdString();
        EXPECT_EQ(w->findChild<QLineEdit*>()->selectedText(), "x.bin");
        w->findChild<QLineEdit*>()->setText("y.bin");
        guitest::clickButtonByText(w, "OK");
      },
      ModalAnswerer::ByClass("QDialog"));
  Key(Qt::Key_F2);
  EXPECT_EQ(sTitle, "Rename 'x.bin'");
  EXPECT_EQ(sLabel, "Enter new file name:");
  EXPECT_FALSE(Exists("x.bin"));
  EXPECT_EQ(TestReadFile(Fs("y.bin")), "x");
  EXPECT_GE(RowOf("y.bin"), 0);
}

TEST_F(VorderDialogTest, DeleteAsksTheWholeQuestionAndDeletesOnlyOnYes) {
  Tree();
  const std::string sLong(40, 'L');
  Put(sLong + "/inner/f.txt", "f");
  Open();
  struct CASE {
    std::vector<std::string> aSel;
    const char* sAnswer;  /* null: the box's close button */
    std::string sTitle, sText;
    std::vector<std::string> aGone;
  } aCase[] = {
      {{"A.TXT"}, nullptr, "Delete file", "Permanently delete file 'A.TXT'?", {}},
      {{"A.TXT"}, "No", "Delete file", "Permanently delete file 'A.TXT'?", {}},
      {{"A.TXT"}, "Yes", "Delete file", "Permanently delete file 'A.TXT'?", {"A.TXT"}},
      {{"x.bin", "README", "a.PEX"}, "Yes", "Delete multiple items", "Permanently delete 3 items?",
       {"x.bin", "README", "a.PEX"}},
      {{sLong}, "Yes", "Delete folder", "Permanently delete folder '" + sLong + "' and all of its contents?", {sLong}},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sText);
    Select(c.aSel);
    std::string sTitle, sText;
    ModalAnswerer Box(
        [&](QWidget* w) {
          sTitle = w->windowTitle().toStdString();
          sText = BoxText(w);
          if (c.sAnswer != nullptr) {
            guitest::clickButtonByText(w, c.sAnswer);
          } else {
            w->close();
          }
        },
        ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(sTitle, c.sTitle);
    EXPECT_EQ(sText, c.sText);
    for (const std::string& s : c.aGone) {
      EXPECT_FALSE(Exists(s)) << s;
      EXPECT_LT(RowOf(s), 0) << s;  /* listed again */
    }
    if (c.aGone.empty()) {
      for (const std::string& s : c.aSel) {
        EXPECT_TRUE(Exists(s)) << s;
      }
    }
  }
}

QString g_sChosen;
QString _Chooser(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return g_sChosen;
}

TEST_F(VorderDialogTest, TransferToPcCopiesTheSelectionAndAsksBeforeReplacing) {
  Tree();
  Open();
  std::string sPc = P("pc");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sPc)));
  g_sChosen = QString::fromStdString(sPc);
  QTUTIL_TEST_SetFileDialogHook(_Chooser);
  Select({"big.dat", "a.PEX"});
  int NumList = 0;
  QObject::connect(pDlg, &VorderFileDialog::_SignalReqTblUpdate, pDlg, [&] { ++NumList; }, Qt::QueuedConnection);
  QTest::mouseClick(pDlg->GetTransferButton(), Qt::LeftButton);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(TestReadFile(sPc + "/big.dat"), TestReadFile(Fs("big.dat")));
  EXPECT_EQ(TestReadFile(sPc + "/a.PEX"), TestReadFile(Fs("a.PEX")));
  EXPECT_EQ(NumList, 0);  /* nothing listed afterwards */
  /* a PC file of that name: the question, "&No" keeps it */
  TestWriteFile(sPc + "/a.PEX", "mine");
  Select({"a.PEX"});
  std::string sText;
  ModalAnswerer Ask(
      [&](QWidget* w) {
        sText = BoxText(w);
        guitest::clickButtonByText(w, "&No");
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  QTest::mouseClick(pDlg->GetTransferButton(), Qt::LeftButton);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(guitest::tryUntil([&] { return Ask.answered(); }, kWaitMs));
  EXPECT_EQ(sText, "The file \"" + sPc + "/a.PEX\" already exists.\nDo you want to replace it?");
  EXPECT_EQ(TestReadFile(sPc + "/a.PEX"), "mine");
  QTUTIL_TEST_SetFileDialogHook(nullptr);
}

}  // namespace
