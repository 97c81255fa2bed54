/*
 * The JTAG scan-chain widget on a record in memory: position and IRPre in
 * simple and detailed configuration, the device table and its actions, the
 * device editor, the clipboard record (also one forged by another program)
 * and the reload after a detect.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>

#include "CHOOSERS_Fixtures.h"
#include "CustTableWidget.h"
#include "JTAGWidget.h"
#include "QTUTIL.h"

namespace {

// Runs a JTAGWidget on a JTAGCHAIN_CONFIG owned by the fixture and checks that controls and record
// agree. A test fills Chain first, calls Open, then works the controls or calls Act, and reads the
// result from Chain, which the widget edits in place through a pointer. A change the test makes to
// Chain after Open shows up only once the widget is told to reload. Chain.IRLen follows the
// position: 4 times the position in the simple mode, the sum of the IRLen of all devices before
// the selected one in the detailed mode.
class JTAGWidgetTest : public GuiTest {
protected:
  JTAGCHAIN_CONFIG Chain;
  JTAGWidget* pWidget = nullptr;
  QWidget*    pWindow = nullptr;

  void SetUp() override {
    GuiTest::SetUp();
    // Several tests compare the whole record with memcmp, so unused entries need a defined content
    // too. AddDevice also relies on NumDevices starting at 0.
    memset(&Chain, 0, sizeof(Chain));
  }
  void TearDown() override {
    // Deletes the widget as a child of the window. Chain is a member of the fixture and so
    // outlives the widget that points to it.
    delete pWindow;
    GuiTest::TearDown();
  }
  void AddDevice(const char* sName, uint32_t ID, uint32_t IRLen) {
    // Takes the next free entry and raises the count in one step. There is no bound here, so a
    // test may add 32 devices at most.
    JTAGCHAIN_DEVICE& d = Chain.aDevices[Chain.NumDevices++];
    snprintf(d.Name, sizeof(d.Name), "%s", sName);
    d.ID = ID;
    d.IRLen = IRLen;
  }
  void Open(uint8_t Detect = 1, uint8_t Detailed = 1) {
    delete pWindow;
    pWindow = new QWidget();
    JTAGWIDGET_OPTIONS Options = {Detect, Detailed};
    pWidget = new JTAGWidget(pWindow, &Chain, &Options);
    pWindow->resize(500, 400);
    pWindow->show();
    guitest::settle();
  }
  CustTableWidget* Table() { return pWidget->GetDeviceTable(); }
  QString Cell(int r, int c) {
    QTableWidgetItem* p = Table()->GetTable()->item(r, c);
    // A missing cell reads as an empty text, so the comparison fails instead of the test crashing.
    return p != nullptr ? p->text() : QString();
  }
  // Calls the slot directly with any row and action, past the enabled state of the buttons. This
  // is how rows such as -1, or moving row 0 up, can be tried.
  void Act(int Row, int Action) { QMetaObject::invokeMethod(pWidget, "_OnBtnJTAGTbl", Q_ARG(int, Row), Q_ARG(int, Action)); }
  void Choose(int Mode) {
    pWidget->GetModeButton(Mode)->click();
    guitest::settle();
  }
};

TEST_F(JTAGWidgetTest, SimpleConfigurationPositionSetsIRPre) {
  Open();
  Choose(JTAGCHAIN_MODE_SIMPLE);
  EXPECT_EQ(Chain.MultipleTargets, JTAGCHAIN_MODE_SIMPLE);
  EXPECT_TRUE(pWidget->GetPositionBox()->isVisible());
  // The index is the TAP number, and IRPre follows as 4 x 3 = 12.
  pWidget->GetPositionBox()->setCurrentIndex(3);
  EXPECT_EQ(Chain.TAP_Number, 3);
  EXPECT_EQ(Chain.IRLen, 12u);
  EXPECT_EQ(pWidget->GetIRPreBox()->value(), 12);
  // A value entered by hand replaces the computed 12 and does not move the position.
  pWidget->GetIRPreBox()->setValue(7);
  EXPECT_EQ(Chain.IRLen, 7u);
  EXPECT_EQ(Chain.TAP_Number, 3);
  Choose(JTAGCHAIN_MODE_AUTO);
  EXPECT_EQ(Chain.MultipleTargets, JTAGCHAIN_MODE_AUTO);
  EXPECT_FALSE(pWidget->GetPositionBox()->isVisible());
}

TEST_F(JTAGWidgetTest, StoredRecordIsShownAsItIs) {
  Chain.MultipleTargets = JTAGCHAIN_MODE_SIMPLE;
  Chain.TAP_Number = 3;
  // Position 3 would give 12, so the stored 7 reveals a recalculation on opening.
  Chain.IRLen = 7;
  Open();
  EXPECT_EQ(pWidget->GetPositionBox()->currentText(), QStringLiteral("3"));
  EXPECT_EQ(pWidget->GetIRPreBox()->value(), 7);
  EXPECT_EQ(Chain.IRLen, 7u);  /* the stored value wins over 4 x position */
  EXPECT_TRUE(pWidget->GetModeButton(JTAGCHAIN_MODE_SIMPLE)->isChecked());
  EXPECT_FALSE(Table()->isVisible());
}

TEST_F(JTAGWidgetTest, DetailedRowSelectionSetsPositionAndIRPre) {
  AddDevice("A", 0x4BA00477, 4);
  AddDevice("B", 0x06413041, 5);
  AddDevice("C", 0x12345678, 8);
  // IRLen is left at 0 on purpose: the 4 expected after the switch, the length of device A, can
  // only come from selecting row 1.
  Chain.TAP_Number = 1;
  Open();
  Choose(JTAGCHAIN_MODE_DETAILED);
  EXPECT_TRUE(Table()->isVisible());
  EXPECT_EQ(Table()->GetCurrentRow(), 1);  /* switching selects the stored TAP number's row */
  EXPECT_EQ(Chain.TAP_Number, 1);
  EXPECT_EQ(Chain.IRLen, 4u);
  Table()->SelectRow(2);
  EXPECT_EQ(Chain.TAP_Number, 2);
  // A and B lie before row 2: 4 + 5 = 9. The 8 of C itself does not count.
  EXPECT_EQ(Chain.IRLen, 9u);
  EXPECT_EQ(Cell(0, 2), QStringLiteral("0x4BA00477"));
  EXPECT_EQ(Cell(1, 2), QStringLiteral("0x06413041"));
  EXPECT_EQ(Cell(2, 1), QStringLiteral("C"));
  EXPECT_EQ(Cell(2, 3), QStringLiteral("8"));
}

TEST_F(JTAGWidgetTest, UnknownIRLenShowsQuestionMark) {
  // Length 0 means unknown in the table.
  AddDevice("ARM7", 0x3F0F0F0F, 0);
  AddDevice("Big", 0xFFFFFFFF, 300);
  Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  Open();
  EXPECT_EQ(Cell(0, 3), QStringLiteral("?"));
  EXPECT_EQ(Cell(1, 2), QStringLiteral("0xFFFFFFFF"));
  EXPECT_EQ(Cell(0, 0), QStringLiteral("0"));
  EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
}

TEST_F(JTAGWidgetTest, EditorShowsClampedIRLenAndEmptyIDStoresZero) {
  // 300 is above the 255 the editor's box can hold. Confirming the dialog therefore stores 255,
  // although nobody touched that box.
  AddDevice("Big", 0xABCD, 300);
  Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  Open();
  int Shown = -1;
  guitest::ModalAnswerer Answer([&](QWidget* w) {
    EditJTAGDeviceDlg* p = qobject_cast<EditJTAGDeviceDlg*>(w);
    w->activateWindow();
    // The ID field is completed when it loses the focus, and focus changes need an active window.
    EXPECT_TRUE(guitest::tryUntil([w] { return w->isActiveWindow(); }));
    Shown = p->GetIRLenBox()->value();
    EXPECT_EQ(p->GetIDField()->text(), QStringLiteral("0000ABCD"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit JTAG Device"));
    guitest::typeInto(p->GetIDField(), QString());
    p->GetNameField()->setFocus(Qt::OtherFocusReason);  /* leaving the field */
    EXPECT_EQ(p->GetIDField()->text(), QStringLiteral("0"));
    guitest::clickButtonByText(w, QStringLiteral("OK"));
  });
  Act(0, CUSTTBL_ACTION_EDIT);
  // The checks inside the callback count for nothing if no dialog came up, so this makes sure that
  // one did.
  EXPECT_TRUE(Answer.answered());
  EXPECT_EQ(Shown, 255);
  EXPECT_EQ(Chain.aDevices[0].ID, 0u);
  EXPECT_EQ(Chain.aDevices[0].IRLen, 255u);
  EXPECT_STREQ(Chain.aDevices[0].Name, "Big");
}

TEST_F(JTAGWidgetTest, MovesAndDeletes) {
  AddDevice("A", 1, 4);
  AddDevice("B", 2, 5);
  AddDevice("C", 3, 8);
  Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  Open();
  JTAGCHAIN_CONFIG Before = Chain;
  Table()->SelectRow(0);
  // Selecting row 0 may rewrite position and IRPre, so these two are taken over into the copy.
  // Everything else must still equal the record from before the selection.
  Before.TAP_Number = Chain.TAP_Number;
  Before.IRLen = Chain.IRLen;
  Act(0, CUSTTBL_ACTION_MOVE_UP);
  EXPECT_EQ(memcmp(&Before, &Chain, sizeof(Chain)), 0);  /* row 0 up: nothing */
  Act(0, CUSTTBL_ACTION_MOVE_DOWN);
  EXPECT_STREQ(Chain.aDevices[0].Name, "B");
  EXPECT_STREQ(Chain.aDevices[1].Name, "A");
  EXPECT_EQ(Table()->GetCurrentRow(), 1);
  EXPECT_EQ(Chain.TAP_Number, 1);
  // The selection moves along with device A to row 1, and B with length 5 now lies before it.
  EXPECT_EQ(Chain.IRLen, 5u);
  /* deleting the current last row: the new last row is current and position and IRPre follow it */
  Table()->SelectRow(2);
  // The order is now B, A, C, which gives 5 + 4 = 9 before row 2.
  EXPECT_EQ(Chain.IRLen, 9u);
  Act(2, CUSTTBL_ACTION_DELETE);
  EXPECT_EQ(Chain.NumDevices, 2u);
  EXPECT_EQ(Table()->GetTable()->rowCount(), 2);
  EXPECT_EQ(Table()->GetCurrentRow(), 1);
  EXPECT_EQ(Chain.TAP_Number, 1);
  EXPECT_EQ(Chain.IRLen, 5u);
  // The entry that became free behind the last device is cleared.
  EXPECT_EQ(Chain.aDevices[2].Name[0], 0);
}

TEST_F(JTAGWidgetTest, FullChainOpensNoAddDialog) {
  for (int i = 0; i < 32; i++) {
    AddDevice("D", (uint32_t)i, 4);
  }
  Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  Open();
  std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
  Act(5, CUSTTBL_ACTION_ADD);
  guitest::settle();
  EXPECT_EQ(Chain.NumDevices, 32u);
  // The clipboard holds a valid record in the right format, so only the full chain can be the
  // reason that nothing is inserted.
  QTUTIL_SetClipboardData(&Chain.aDevices[0], sizeof(JTAGCHAIN_DEVICE), JTAGCHAIN_CLIPBOARD_FORMAT);
  Act(5, CUSTTBL_ACTION_PASTE);
  EXPECT_EQ(Chain.NumDevices, 32u);
}

TEST_F(JTAGWidgetTest, ClipboardRoundTripAndForgedRecords) {
  AddDevice("A", 0x11, 4);
  AddDevice("B", 0x22, 5);
  Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  Open();
  // Emptied first, so that the data read below can only come from the copy action.
  guitest::clearClipboard();
  Act(1, CUSTTBL_ACTION_COPY);
  QByteArray Data = guitest::clipboardData(QStringLiteral(JTAGCHAIN_CLIPBOARD_FORMAT));
  // The record has 64 bytes of name and 8 bytes for ID and IRLen.
  ASSERT_EQ(Data.size(), 72);
  EXPECT_EQ(memcmp(Data.constData(), &Chain.aDevices[1], 72), 0);
  Act(0, CUSTTBL_ACTION_PASTE);  /* before row 0 */
  ASSERT_EQ(Chain.NumDevices, 3u);
  // The copy of B went in at row 0 and pushed A to 1 and the original B to 2.
  EXPECT_EQ(memcmp(&Chain.aDevices[0], &Chain.aDevices[2], 72), 0);
  EXPECT_STREQ(Chain.aDevices[1].Name, "A");

  /* another program's record whose name fills all 64 bytes */
  JTAGCHAIN_DEVICE Forged;
  // The name has no terminating zero. Pasting must set the last byte to 0, which leaves 63
  // characters, and keep the ID.
  memset(Forged.Name, 'N', sizeof(Forged.Name));
  Forged.ID = 0xDEADBEEF;
  Forged.IRLen = 6;
  QTUTIL_SetClipboardData(&Forged, sizeof(Forged), JTAGCHAIN_CLIPBOARD_FORMAT);
  Act(0, CUSTTBL_ACTION_PASTE);
  ASSERT_EQ(Chain.NumDevices, 4u);
  EXPECT_EQ(Chain.aDevices[0].Name[63], 0);
  EXPECT_EQ(strlen(Chain.aDevices[0].Name), 63u);
  EXPECT_EQ(Chain.aDevices[0].ID, 0xDEADBEEFu);

  /* any other size: nothing */
  JTAGCHAIN_CONFIG Before = Chain;
  std::vector<char> Big(4096, 'x');
  // 71 and 73 are one byte to either side of the 72 that are accepted.
  for (int Size : {0, 71, 73, 4096}) {
    QTUTIL_SetClipboardData(Big.data(), (unsigned)Size, JTAGCHAIN_CLIPBOARD_FORMAT);
    Act(0, CUSTTBL_ACTION_PASTE);
    EXPECT_EQ(memcmp(&Before, &Chain, sizeof(Chain)), 0) << Size;
  }
}

TEST_F(JTAGWidgetTest, PasteIntoAnEmptyChainInsertsNothing) {
  Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  Open();
  JTAGCHAIN_DEVICE d = {};
  QTUTIL_SetClipboardData(&d, sizeof(d), JTAGCHAIN_CLIPBOARD_FORMAT);
  // Row -1 is what the table reports for a paste when it has no rows.
  Act(-1, CUSTTBL_ACTION_PASTE);
  EXPECT_EQ(Chain.NumDevices, 0u);
  Act(0, CUSTTBL_ACTION_PASTE);
  EXPECT_EQ(Chain.NumDevices, 0u);
}

TEST_F(JTAGWidgetTest, DetectReloadsPositionAndIRPreFromTheRecord) {
  Chain.MultipleTargets = JTAGCHAIN_MODE_SIMPLE;
  Chain.TAP_Number = 2;
  Chain.IRLen = 8;
  Open();
  QSignalSpy Detect(pWidget, &JTAGWidget::SignalDetect);
  guitest::clickButtonByText(pWidget, QStringLiteral("Detect"));
  EXPECT_EQ(Detect.count(), 1);
  /* the owner's job rewrites the record on its own */
  Chain.TAP_Number = 0;
  Chain.IRLen = 0;
  // The click on Detect left a reload pending, and this first update carries it out. It is used up
  // by that, so the next update keeps the 0 although the record holds 5.
  pWidget->SlotUpdateElements();
  EXPECT_EQ(pWidget->GetPositionBox()->currentIndex(), 0);
  EXPECT_EQ(pWidget->GetIRPreBox()->value(), 0);
  /* without a detect, an update does not reload */
  Chain.IRLen = 5;
  pWidget->SlotUpdateElements();
  EXPECT_EQ(pWidget->GetIRPreBox()->value(), 0);
  // Reloads from the record in any case, without a detect before it.
  pWidget->SlotReInitElements();
  EXPECT_EQ(pWidget->GetIRPreBox()->value(), 5);
}

TEST_F(JTAGWidgetTest, OversizedDeviceCountShowsThirtyTwo) {
  for (int i = 0; i < 32; i++) {
    AddDevice("D", (uint32_t)i, 1);
  }
  // Only 32 entries exist, so the count is claimed and not filled.
  Chain.NumDevices = 1000;
  Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
  Open();
  EXPECT_EQ(Table()->GetTable()->rowCount(), 32);
  // The result is 31 and not 999: the count is brought down to 32 before one is taken off.
  Act(31, CUSTTBL_ACTION_DELETE);
  EXPECT_EQ(Chain.NumDevices, 31u);
}

TEST_F(JTAGWidgetTest, OptionsLeaveWidgetsOut) {
  Open(0, 0);
  // With an option off its widgets are never created, so callers of these getters must expect
  // null.
  EXPECT_EQ(pWidget->GetDeviceTable(), nullptr);
  EXPECT_EQ(pWidget->GetModeButton(JTAGCHAIN_MODE_DETAILED), nullptr);
  EXPECT_EQ(guitest::findChildByText<QPushButton>(pWidget, QStringLiteral("Detect")), nullptr);
  pWidget->EnableDetectButton(false);  /* no button: no effect */
  // Without a device table there is no line to select, and the call must simply return.
  pWidget->SlotSelectLine(3);
  EXPECT_EQ(pWidget->title(), QStringLiteral("JTAG scan chain information"));
}

}  // namespace
