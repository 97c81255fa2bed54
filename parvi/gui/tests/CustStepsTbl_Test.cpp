/*
 * The steps table and the step editor on arrays in memory (a Cortex-M
 * project open on the worker for the register names): the table actions
 * and their limits, the clipboard record (also one forged by another
 * program), and what OK stores: an unchanged step stays unchanged.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <vector>

#include "CustComboBox.h"
#include "CustStepsTbl.h"
#include "EditCPUCustStepDlg.h"
#include "PARVIGUI_Steps.h"
#include "PARVIGUI_TestSupport.h"
#include "QTUTIL.h"

namespace {

// The tests fill a PROJ_STEP array and its count in memory, give the address of both to a
// CustStepsTbl, run an action and then check the array, the count and the cells. Act reaches the
// table through its slot, with the row as an argument, so no mouse is involved. Edit wraps Act for
// actions that open the step editor: it answers the modal dialog through a callback and clicks OK.
// A test that changes the array behind an open table calls Refresh before it goes on. The last
// test needs no table and checks how a parameter descriptor is mapped to a kind of control.
class StepsTest : public ParviDialogTest {
protected:
  // Sized for the full list from the start and not resized later, because the table is given the
  // address from data(). NumSteps tells how many entries count.
  std::vector<PROJ_STEP> aSteps = std::vector<PROJ_STEP>(PROJ_MAX_STEPS);
  uint32_t NumSteps = 0;
  QWidget* pWindow = nullptr;
  CustStepsTbl* pTable = nullptr;

  void SetUp() override {
    ParviDialogTest::SetUp();
    useSimulator();
  }
  void TearDown() override {
    // Goes before the base class shuts the worker down. The pointer is still null in a test that
    // opened no table, which delete accepts.
    delete pWindow;
    ParviDialogTest::TearDown();
  }
  static PROJ_STEP Step(const char* sAction, uint32_t v0, uint32_t v1, const char* sComment = "") {
    return PARVIGUI_Step(sAction, v0, v1, sComment);
  }
  // Writes straight into the array: the caller keeps to PROJ_MAX_STEPS, and a table that is
  // already open is not told.
  void Add(const PROJ_STEP& s) { aSteps[NumSteps++] = s; }
  // The window is made on the first call and used again after that, so a test can have two tables
  // over different arrays at once.
  CustStepsTbl* Open(PROJ_STEP* pa, uint32_t* pn) {
    if (pWindow == nullptr) {
      pWindow = new QWidget();
      pWindow->resize(700, 300);
      pWindow->show();
    }
    CustStepsTbl* p = new CustStepsTbl(pWindow, pa, pn);
    guitest::settle();
    return p;
  }
  void Open() { pTable = Open(aSteps.data(), &NumSteps); }
  // The slot is looked up at run time by its name and its two int arguments, so the compiler does
  // not notice when it is renamed. Table and test share a thread, which makes this a direct call:
  // when Act returns, the action is finished, including a dialog it opened.
  void Act(CustStepsTbl* p, int Row, int Action) {
    QMetaObject::invokeMethod(p, "_SlotMCU_OnBtn", Q_ARG(int, Row), Q_ARG(int, Action));
  }
  // A cell without an item reads as an empty string, so a test for QString() accepts both an empty
  // and an absent item.
  QString Cell(int r, int c) {
    QTableWidgetItem* p = pTable->GetTable()->item(r, c);
    return p != nullptr ? p->text() : QString();
  }
  /* Runs an action whose editor is answered by Do (then OK). */
  void Edit(int Row, int Action, const std::function<void(EditCPUCustStepDlg*)>& Do) {
    // Has to exist before Act is called, as Act does not return until the editor is closed.
    guitest::ModalAnswerer Answer([&](QWidget* w) {
      w->activateWindow();
      // Focus events depend on the window being active, and the hex field's clean-up on losing the
      // focus is tested through them.
      EXPECT_TRUE(guitest::tryUntil([w] { return w->isActiveWindow(); }));
      EditCPUCustStepDlg* p = qobject_cast<EditCPUCustStepDlg*>(w);
      ASSERT_NE(p, nullptr);
      // An empty Do means OK on an untouched editor.
      if (Do) {
        Do(p);
      }
      guitest::clickButtonByText(w, QStringLiteral("OK"));
    });
    Act(pTable, Row, Action);
    EXPECT_TRUE(Answer.answered());
  }
};

TEST_F(StepsTest, FullListOpensNoDialogAndLimitsHold) {
  for (int i = 0; i < PROJ_MAX_STEPS; i++) {
    Add(Step("Halt", 0, 0));
  }
  Open();
  // A copy of the whole array, so that a shifted or overwritten entry shows and not just a changed
  // count.
  std::vector<PROJ_STEP> Before = aSteps;
  {
    std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
    Act(pTable, 3, CUSTTBL_ACTION_ADD);
    Act(pTable, 3, CUSTTBL_ACTION_INSERT);
    // A valid record is on the clipboard, so the full list is what stops the paste and not a lack
    // of data.
    PROJ_STEP s = Step("Go", 0, 0);
    QTUTIL_SetClipboardData(&s, sizeof(s), CUSTSTEPS_CLIPBOARD_FORMAT);
    Act(pTable, 3, CUSTTBL_ACTION_PASTE);
    // Still inside the block, so that a dialog opened with a delay would also be noticed.
    guitest::settle();
  }
  EXPECT_EQ(NumSteps, 256u);
  EXPECT_EQ(memcmp(Before.data(), aSteps.data(), sizeof(PROJ_STEP) * 256), 0);
  EXPECT_EQ(pTable->GetTable()->rowCount(), 256);
}

TEST_F(StepsTest, InsertAndPasteNeedARowMovesStopAtTheEnds) {
  Open();
  PROJ_STEP s = Step("Go", 0, 0);
  QTUTIL_SetClipboardData(&s, sizeof(s), CUSTSTEPS_CLIPBOARD_FORMAT);
  {
    std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
    Act(pTable, -1, CUSTTBL_ACTION_INSERT);  /* an empty list */
    Act(pTable, -1, CUSTTBL_ACTION_PASTE);
    // Row 0 is no valid target either while the list is empty.
    Act(pTable, 0, CUSTTBL_ACTION_PASTE);
  }
  EXPECT_EQ(NumSteps, 0u);
  Add(Step("Reset", 0, 0, "first"));
  Add(Step("Halt", 0, 0, "last"));
  pTable->Refresh();
  {
    std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
    Act(pTable, -1, CUSTTBL_ACTION_INSERT);  /* no current row */
    Act(pTable, -1, CUSTTBL_ACTION_PASTE);
    Act(pTable, 0, CUSTTBL_ACTION_MOVE_UP);
    Act(pTable, 1, CUSTTBL_ACTION_MOVE_DOWN);
  }
  EXPECT_EQ(NumSteps, 2u);
  EXPECT_STREQ(aSteps[0].Comment, "first");
  EXPECT_STREQ(aSteps[1].Comment, "last");
  // Swaps the two steps, and the selection moves along with the step from row 1 to row 0.
  Act(pTable, 1, CUSTTBL_ACTION_MOVE_UP);
  EXPECT_STREQ(aSteps[0].Comment, "last");
  EXPECT_EQ(pTable->GetCurrentRow(), 0);
  Act(pTable, 0, CUSTTBL_ACTION_DELETE);
  EXPECT_EQ(NumSteps, 1u);
  EXPECT_STREQ(aSteps[0].Comment, "first");
}

TEST_F(StepsTest, CopyOnOneTablePasteOnAnotherInsertsTheSameBytes) {
  PROJ_STEP aExit[PROJ_MAX_STEPS];
  memset(aExit, 0, sizeof(aExit));
  uint32_t NumExit = 2;
  aExit[0] = Step("Go", 0, 0, "exit 0");
  aExit[1] = Step("Halt", 0, 0, "exit 1");
  Add(Step("Write 32bit", 0x40021000, 0xDEADBEEF, "clock on"));
  Open();
  CustStepsTbl* pExit = Open(aExit, &NumExit);
  // Whatever is found on the clipboard afterwards must come from the copy action.
  guitest::clearClipboard();
  Act(pTable, 0, CUSTTBL_ACTION_COPY);
  QByteArray Data = guitest::clipboardData(QStringLiteral(CUSTSTEPS_CLIPBOARD_FORMAT));
  // 272 bytes of comment and three 32-bit numbers: 272 + 12 = 284.
  ASSERT_EQ(Data.size(), 284);
  EXPECT_EQ(memcmp(Data.constData(), &aSteps[0], 284), 0);
  // Paste inserts before the current row: with row 1 selected the new step becomes entry 1, "exit
  // 1" moves to entry 2 and the count goes from 2 to 3.
  pExit->SelectRow(1);
  Act(pExit, pExit->GetCurrentRow(), CUSTTBL_ACTION_PASTE);
  ASSERT_EQ(NumExit, 3u);
  EXPECT_EQ(memcmp(&aExit[1], &aSteps[0], sizeof(PROJ_STEP)), 0);  /* before the current row */
  EXPECT_STREQ(aExit[2].Comment, "exit 1");
}

TEST_F(StepsTest, ForgedClipboardStepsAreStoredSafely) {
  Add(Step("Halt", 0, 0));
  Open();
  PROJ_STEP Forged;
  // Fills from the start of the record for the length of the comment, which relies on Comment
  // being the first member. The numbers behind it are set one by one.
  memset(&Forged, 'C', sizeof(Forged.Comment));  /* no NUL in the comment */
  Forged.Value0 = 1;
  Forged.Value1 = 2;
  Forged.Action = 99;
  QTUTIL_SetClipboardData(&Forged, sizeof(Forged), CUSTSTEPS_CLIPBOARD_FORMAT);
  Act(pTable, 0, CUSTTBL_ACTION_PASTE);
  ASSERT_EQ(NumSteps, 2u);
  // The last of the 272 bytes was a 'C' and has become the terminator, which leaves 271
  // characters.
  EXPECT_EQ(aSteps[0].Comment[271], 0);
  EXPECT_EQ(strlen(aSteps[0].Comment), 271u);
  EXPECT_EQ(aSteps[0].Action, 99u);  /* stored as it came */
  EXPECT_EQ(Cell(0, 1), QStringLiteral("<invalid action>"));
  // Without a known action there is no telling what the two values mean, so both parameter cells
  // stay empty.
  EXPECT_EQ(Cell(0, 2), QString());
  EXPECT_EQ(Cell(0, 3), QString());
  // 0xFFFFFFFF becomes -1 when read as an int, so a signed comparison with the upper limit alone
  // would let it through as an index.
  for (uint32_t Action : {42u, 0xFFFFFFFFu}) {  /* also from a project file */
    aSteps[1].Action = Action;
    pTable->Refresh();
    EXPECT_EQ(Cell(1, 1), QStringLiteral("<invalid action>"));
  }
  std::vector<char> Big(4096, 'x');
  // Nothing, one byte less and one byte more than a record, and far too much: a size other than
  // 284 inserts no step.
  for (int Size : {0, 283, 285, 4096}) {
    QTUTIL_SetClipboardData(Big.data(), (unsigned)Size, CUSTSTEPS_CLIPBOARD_FORMAT);
    Act(pTable, 0, CUSTTBL_ACTION_PASTE);
    EXPECT_EQ(NumSteps, 2u) << Size;
  }
}

TEST_F(StepsTest, CellsOfRegisterAndDelaySteps) {
  Add(Step("Write Register", 15, 0x08000000));  /* PC(R15) on a Cortex-M project */
  Add(Step("Delay", 0, 100));
  Open();
  // The columns are the row number, the action, the first and the second parameter. "Delay" keeps
  // its time in Value1, so its column 2 is empty.
  EXPECT_EQ(Cell(0, 0), QStringLiteral("0"));
  EXPECT_EQ(Cell(0, 1), QStringLiteral("Write Register"));
  EXPECT_EQ(Cell(0, 2), QStringLiteral("PC(R15)"));
  EXPECT_EQ(Cell(0, 3), QStringLiteral("0x08000000"));
  EXPECT_EQ(Cell(1, 1), QStringLiteral("Delay"));
  EXPECT_EQ(Cell(1, 2), QString());
  EXPECT_EQ(Cell(1, 3), QStringLiteral("100 ms"));
}

TEST_F(StepsTest, UnchangedOKKeepsTheStep) {
  Add(Step("Write Register", 15, 0x08000000, "pc"));
  // The 5 must survive OK: an editor that wrote 0 for a parameter without a control would change
  // the step.
  PROJ_STEP Delay = Step("Delay", 5, 100, "wait");  /* Value0 is not used by "Delay" */
  Add(Delay);
  Open();
  PROJ_STEP Before = aSteps[0];
  Edit(0, CUSTTBL_ACTION_EDIT, [](EditCPUCustStepDlg* p) {
    EXPECT_EQ(p->GetActionBox()->currentText(), QStringLiteral("Write Register"));
    EXPECT_EQ(p->GetParamKind(0), STEPDLG_PARAM_LIST);
    EXPECT_EQ(p->GetList(0)->currentText(), QStringLiteral("PC(R15)"));
    EXPECT_EQ(p->GetHexField(1)->text(), QStringLiteral("08000000"));
  });
  EXPECT_EQ(memcmp(&Before, &aSteps[0], sizeof(PROJ_STEP)), 0);
  Edit(1, CUSTTBL_ACTION_EDIT, nullptr);
  EXPECT_EQ(memcmp(&Delay, &aSteps[1], sizeof(PROJ_STEP)), 0);
  EXPECT_EQ(aSteps[1].Value0, 5u);
}

TEST_F(StepsTest, FieldsOfTheEditor) {
  Add(Step("Write 32bit", 0x20000000, 0x12345678));
  Add(Step("Delay", 0, 100));
  Open();
  Edit(0, CUSTTBL_ACTION_EDIT, [](EditCPUCustStepDlg* p) {
    QLineEdit* pHex = p->GetHexField(0);
    guitest::typeInto(pHex, QString());
    // Moving the focus away ends the editing of the hex field, and that is when the empty text
    // turns into "0".
    p->GetCommentField()->setFocus(Qt::OtherFocusReason);  /* editing finished */
    EXPECT_EQ(pHex->text(), QStringLiteral("0"));
    guitest::typeInto(p->GetCommentField(), QStringLiteral("emptied"));
  });
  EXPECT_EQ(aSteps[0].Value0, 0u);
  EXPECT_EQ(aSteps[0].Value1, 0x12345678u);
  EXPECT_STREQ(aSteps[0].Comment, "emptied");
  Edit(1, CUSTTBL_ACTION_EDIT, [](EditCPUCustStepDlg* p) {
    QSpinBox* pSpin = p->GetSpinBox(1);
    EXPECT_EQ(p->GetParamKind(1), STEPDLG_PARAM_SPIN);
    EXPECT_EQ(pSpin->minimum(), 0);
    EXPECT_EQ(pSpin->maximum(), 65535);
    // The spin box clamps to its range: 70000 becomes 65535 and -3 becomes 0.
    pSpin->setValue(70000);
    EXPECT_EQ(pSpin->value(), 65535);
    pSpin->setValue(-3);
    EXPECT_EQ(pSpin->value(), 0);
    pSpin->setValue(250);
  });
  EXPECT_EQ(aSteps[1].Value1, 250u);
  /* a new step: add appends it */
  Edit(-1, CUSTTBL_ACTION_ADD, [](EditCPUCustStepDlg* p) {
    // The action decides which parameter controls there are, so it is chosen before they are asked
    // for.
    p->GetActionBox()->setCurrentIndex(INITSTEP_FindAction("Write JTAG IR"));
    EXPECT_EQ(p->GetParamKind(0), STEPDLG_PARAM_LIST);
    // The position in this list is the value that gets stored: entry 15 is named 15, and choosing
    // entry 14 gives Value0 14.
    EXPECT_EQ(p->GetList(0)->itemText(15), QStringLiteral("15 (BYPASS)"));
    p->GetList(0)->setCurrentIndex(14);
  });
  ASSERT_EQ(NumSteps, 3u);
  EXPECT_EQ(aSteps[2].Action, (uint32_t)INITSTEP_FindAction("Write JTAG IR"));
  EXPECT_EQ(aSteps[2].Value0, 14u);
  EXPECT_EQ(aSteps[2].Value1, 0u);
}

TEST_F(StepsTest, ParameterControlFollowsTheDescriptor) {
  struct {
    INITSTEP_PARA Para;
    int Kind;
    int32_t Min, Max;
  } const aCase[] = {
      {{nullptr, nullptr, 0, 0, 0x14}, STEPDLG_PARAM_UNUSED, 0, 0},
      {{"Register", nullptr, 0, 36, 0x04}, STEPDLG_PARAM_LIST, 0, 0},
      {{"Address", "Hex", 0, 0xFFFFFFFFu, 0x34}, STEPDLG_PARAM_HEX, 0, 0},
      {{"Delay", "ms", 0, 65535, 0x14}, STEPDLG_PARAM_SPIN, 0, 65535},
      {{"Count", nullptr, 0, 0xFFFFFFFFu, 0x14}, STEPDLG_PARAM_DECIMAL, 0, 0},  /* beyond a spin box */
      {{"Big", nullptr, 0x80000000u, 0x80000010u, 0x14}, STEPDLG_PARAM_DECIMAL, 0, 0},
      {{"Inverted", nullptr, 9, 3, 0x14}, STEPDLG_PARAM_SPIN, 3, 3},
  };
  // A spin box holds an int, so limits above 0x7FFFFFFF call for a decimal field, even for the
  // range of "Big", which spans just 17 values. With inverted limits the maximum wins: 9 to 3
  // becomes 3 to 3.
  for (const auto& c : aCase) {
    STEPDLG_PARAM_KIND k = EditCPUCustStepDlg::ParamKind(&c.Para);
    EXPECT_EQ(k.Kind, c.Kind) << (c.Para.sName != nullptr ? c.Para.sName : "unused");
    // In the other rows Min and Max are mere fillers.
    if (c.Kind == STEPDLG_PARAM_SPIN) {
      EXPECT_EQ(k.Min, c.Min);
      EXPECT_EQ(k.Max, c.Max);
    }
  }
  EXPECT_EQ(EditCPUCustStepDlg::ParamKind(nullptr).Kind, STEPDLG_PARAM_UNUSED);
}

}  // namespace
