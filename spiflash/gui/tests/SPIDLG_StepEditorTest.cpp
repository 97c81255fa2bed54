/*
 * The custom steps without a project: the byte-stream syntax, the table
 * fill of a step sequence, and the step editor (its controls per action,
 * its two error boxes, a step whose action lies beyond the table).
 */
#include <cstring>
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextDocumentFragment>

#include "CustComboBox.h"
#include "CustTableWidget.h"
#include "DIALOG_CustMsgBox.h"
#include "EditCustStepDlg.h"
#include "GUITEST.h"
#include "PROJDLG_SPI.h"
#include "ProjSettingsDialog.h"
#include "SPIDLG_TestStep.h"

namespace {

// One input with its expected outcome. sError holds the first line of the message only, as the
// test appends the syntax hint that every error shares.
struct BYTESTREAM_CASE {
  const char*          sText;
  const char*          sError;  /* null: accepted */
  std::vector<uint8_t> Data;    /* the first bytes; the rest must be zero */
};

class ByteStreamTest : public ::testing::TestWithParam<BYTESTREAM_CASE> {};

TEST_P(ByteStreamTest, ParsesOrNamesTheFault) {
  const BYTESTREAM_CASE& c = GetParam();
  uint8_t ab[SPI_STEP_DATA_SIZE];
  // Filled with a value that no case expects, so the zeros after the parsed bytes must have been
  // written by the parser.
  std::memset(ab, 0xEE, sizeof(ab));
  const char* sError = nullptr;
  int r = PROJDLG_ParseByteStream(c.sText, ab, &sError);
  if (c.sError == nullptr) {
    ASSERT_EQ(r, 0) << c.sText;
    EXPECT_EQ(sError, nullptr);
    std::vector<uint8_t> Expected = c.Data;
    // Pads the expected bytes with zeros to the full size of a step's data, so the comparison
    // covers the whole buffer.
    Expected.resize(SPI_STEP_DATA_SIZE, 0);
    EXPECT_EQ(std::vector<uint8_t>(ab, ab + SPI_STEP_DATA_SIZE), Expected) << c.sText;
  } else {
    // On an error only the result and the message are checked, not the buffer.
    EXPECT_EQ(r, -1) << c.sText;
    ASSERT_NE(sError, nullptr);
    EXPECT_EQ(std::string(sError), std::string(c.sError) + "\nExpected syntax: \"00,01,02 [...]\"");
  }
}

// Also used by the editor test below, where the same texts have to appear in the message box.
const char* const kByte = "Failed to parse bytestream - Invalid value for a byte!";
const char* const kComma = "Failed to parse bytestream - Expected a comma ','!";

// Values are hexadecimal, so "100" is 256 and too large for a byte. A comma as the very last
// character is accepted, but with a blank after it another value is expected, and its absence is
// an error. In the last case parsing ends after 16 values, so neither the seventeenth nor the "x
// y" behind it is looked at.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteStreamTest,
    ::testing::Values(BYTESTREAM_CASE{"01, 0x2,ff", nullptr, {0x01, 0x02, 0xFF}},
                      BYTESTREAM_CASE{"1 2", kComma, {}},
                      BYTESTREAM_CASE{"100", kByte, {}},
                      BYTESTREAM_CASE{"-1", kByte, {}},
                      BYTESTREAM_CASE{"", kByte, {}},
                      BYTESTREAM_CASE{"01,", nullptr, {0x01}},
                      BYTESTREAM_CASE{"01, ", kByte, {}},
                      BYTESTREAM_CASE{" 0A ,\t0b\r\n", nullptr, {0x0A, 0x0B}},
                      BYTESTREAM_CASE{"100000000", kByte, {}},  /* nine digits do not wrap to 0 */
                      BYTESTREAM_CASE{"1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10,11 x y",
                                      nullptr,
                                      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}));

std::string _Cell(CustTableWidget* p, int Row, int Col) {
  QTableWidgetItem* pItem = p->GetTable()->item(Row, Col);
  return pItem != nullptr ? pItem->text().toStdString() : std::string("<none>");
}

TEST_F(GuiTest, StepTableShowsEachActionKind) {
  static const QTUTIL_COLUMN aCol[] = {{"#", 0}, {"Action", 0}, {"Value0", 0}, {"Value1", 0}, {"Comment", 0}};
  CustTableWidget Table(nullptr, aCol, 5);
  std::vector<SPI_STEP> v = {SPIDLG_TestStep(SPI_STEP_WRITE_DATA, 3, 0, "id"),
                             SPIDLG_TestStep(SPI_STEP_DELAY, 100, 0, ""),
                             SPIDLG_TestStep(SPI_STEP_VAR_READ_DATA, 2, 1, ""),
                             SPIDLG_TestStep(SPI_STEP_VAR_AND, 1, 10, ""),
                             SPIDLG_TestStep(20, 5, 6, "from Parvi"),
                             SPIDLG_TestStep(SPI_STEP_WRITE_DATA, 100, 0, "")};
  v[0].abData[0] = 0x0A;
  v[0].abData[1] = 0x0B;
  // Every byte differs, so the cell shows both the order and where the list ends.
  for (int i = 0; i < 16; ++i) {
    v[5].abData[i] = (uint8_t)i;
  }
  PROJDLG_FillStepTable(v.data(), (uint32_t)v.size(), &Table);
  ASSERT_EQ(Table.GetTable()->rowCount(), 6);
  EXPECT_EQ(_Cell(&Table, 0, 0), "0");
  EXPECT_EQ(_Cell(&Table, 0, 1), "Write Data");
  EXPECT_EQ(_Cell(&Table, 0, 2), "3");
  // The count of 3 decides how many bytes are shown, including the third one, which is zero.
  EXPECT_EQ(_Cell(&Table, 0, 3), "0x0A,0x0B,0x00");
  EXPECT_EQ(_Cell(&Table, 0, 4), "id");
  EXPECT_EQ(_Cell(&Table, 1, 2), "100 ms");
  EXPECT_EQ(_Cell(&Table, 2, 3), "1");  /* NumByte(s) of 1: no unit */
  // The same field is decimal or hexadecimal depending on the action: 10 appears as 0x0A for this
  // one.
  EXPECT_EQ(_Cell(&Table, 3, 3), "0x0A");
  EXPECT_EQ(_Cell(&Table, 4, 1), "<invalid action>");
  // The meaning of the values is unknown for action 20, so 5 and 6 are not shown; the comment
  // still is.
  EXPECT_EQ(_Cell(&Table, 4, 2), "");
  EXPECT_EQ(_Cell(&Table, 4, 3), "");
  EXPECT_EQ(_Cell(&Table, 4, 4), "from Parvi");
  /* a byte count beyond the data shows the 16 bytes the step holds */
  EXPECT_EQ(_Cell(&Table, 5, 3),
            "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F");
}

// Fixture for one step editor without a project. The editor gets the address of Step and writes to
// it on OK, so the tests compare Step before and after.
class StepEditorTest : public GuiTest {
protected:
  SPI_STEP Step = SPIDLG_TestStep(0, 0, 0, "");
  EditCustStepDlg* pDlg = nullptr;
  void TearDown() override {
    // The editor holds a pointer to Step, so it is deleted while that member still exists.
    delete pDlg;
    GuiTest::TearDown();
  }
  void Open(const SPI_STEP& s) {
    // The editor works on the fixture's copy, which leaves the caller's step available for
    // comparison.
    Step = s;
    pDlg = new EditCustStepDlg(nullptr, "Edit custom CPU step", &Step);
    guitest::settle();
  }
  void ChooseAction(int Row) {
    // The row number equals the action number, so the SPI_STEP_ constants can be passed directly.
    pDlg->GetActionBox()->setCurrentIndex(Row);
    guitest::settle();
  }
  // Does not wait for the dialog to be accepted, since some tests expect it to stay open.
  void PressOK() { guitest::clickButtonByText(pDlg, QStringLiteral("OK")); guitest::settle(); }
  bool Shown(QWidget* p) const { return p->isVisibleTo(pDlg); }
};

TEST_F(StepEditorTest, WriteDataTakesItsBytesAndKeepsTheCount) {
  SPI_STEP s = SPIDLG_TestStep(SPI_STEP_WRITE_DATA, 2, 0, "unlock");
  s.abData[0] = 0x06;
  s.abData[1] = 0x98;
  Open(s);
  EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("Edit custom CPU step"));
  EXPECT_EQ(pDlg->GetActionBox()->currentText(), QStringLiteral("Write Data"));
  EXPECT_EQ(pDlg->GetNameLabel(0)->text(), QStringLiteral("NumByte(s)"));
  // A step holds 16 data bytes, which limits the count.
  EXPECT_EQ(pDlg->GetSpinBox(0)->maximum(), 16);
  EXPECT_EQ(pDlg->GetSpinBox(0)->value(), 2);
  EXPECT_TRUE(Shown(pDlg->GetByteStreamEdit(1)));
  EXPECT_FALSE(Shown(pDlg->GetHexEdit(1)));
  EXPECT_FALSE(Shown(pDlg->GetSpinBox(1)));
  EXPECT_EQ(pDlg->GetUnitLabel(1)->text(), QStringLiteral("Hex"));
  EXPECT_EQ(pDlg->GetByteStreamEdit(1)->text(), QStringLiteral("0x06,0x98"));
  // The count of 3 is set apart from the 17 values typed below. It stays 3 after OK, and bytes
  // beyond it are stored as well, up to the sixteenth.
  pDlg->GetSpinBox(0)->setValue(3);
  pDlg->GetByteStreamEdit(1)->setText(QStringLiteral("9f, 1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10"));
  pDlg->GetCommentEdit()->setText(QStringLiteral("read id"));
  PressOK();
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
  EXPECT_EQ(Step.Action, (uint32_t)SPI_STEP_WRITE_DATA);
  EXPECT_EQ(Step.Value0, 3u);
  // The bytes go to abData, so the second value stays 0.
  EXPECT_EQ(Step.Value1, 0u);
  EXPECT_EQ(Step.abData[0], 0x9F);
  EXPECT_EQ(Step.abData[15], 0x0F);  /* the seventeenth value is not stored */
  EXPECT_STREQ(Step.acComment, "read id");
}

TEST_F(StepEditorTest, ByteStreamErrorsKeepTheEditorOpenAndTheStep) {
  struct {
    const char* sText;
    const char* sMessage;
  } const aCase[] = {{"1 2", kComma}, {"", kByte}};
  for (const auto& c : aCase) {
    // Each case needs a new editor; in the first round the pointer is null and the delete does
    // nothing.
    delete pDlg;
    pDlg = nullptr;
    SPI_STEP s = SPIDLG_TestStep(SPI_STEP_WRITE_DATA, 1, 0, "");
    // A marker that has to survive, showing that the rejected text did not reach the step.
    s.abData[0] = 0x55;
    Open(s);
    pDlg->GetByteStreamEdit(1)->setText(QString::fromLatin1(c.sText));
    QString Text, Title;
    // In place before OK is pressed, because the error box comes up during that call or soon
    // after.
    guitest::ModalAnswerer Answer(
        [&](QWidget* w) {
          auto* pBox = static_cast<DIALOG_CustMsgBox*>(w);
          Text = QTextDocumentFragment::fromHtml(pBox->GetTextLabel()->text()).toPlainText();
          Title = w->windowTitle();
          guitest::clickButtonByText(w, QStringLiteral("O.K."));
        },
        guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    PressOK();
    ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }, 10000)) << c.sText;
    EXPECT_EQ(Title, QStringLiteral("Custom step value - Error"));
    EXPECT_EQ(Text, QString::fromLatin1(c.sMessage) + QStringLiteral("\nExpected syntax: \"00,01,02 [...]\""));
    EXPECT_TRUE(pDlg->isVisible());
    EXPECT_NE(pDlg->result(), QDialog::Accepted);
    // The parser clears its output when it accepts a text, so the marker here shows that a failed
    // parse is kept away from the step.
    EXPECT_EQ(Step.abData[0], 0x55);
  }
}

TEST_F(StepEditorTest, AnotherActionResetsItsControls) {
  Open(SPIDLG_TestStep(SPI_STEP_DELAY, 250, 0, ""));
  EXPECT_EQ(pDlg->GetNameLabel(0)->text(), QStringLiteral("Delay"));
  EXPECT_EQ(pDlg->GetUnitLabel(0)->text(), QStringLiteral("ms"));
  EXPECT_EQ(pDlg->GetSpinBox(0)->minimum(), 0);
  EXPECT_EQ(pDlg->GetSpinBox(0)->maximum(), 65535);
  EXPECT_EQ(pDlg->GetSpinBox(0)->value(), 250);
  EXPECT_FALSE(Shown(pDlg->GetNameLabel(1)));
  ChooseAction(SPI_STEP_VAR_BNE);
  EXPECT_EQ(pDlg->GetNameLabel(0)->text(), QStringLiteral("OffInBuffer"));
  // The delay of 250 is neither carried over nor cut to the new maximum of 15; the box starts
  // again at 0.
  EXPECT_EQ(pDlg->GetSpinBox(0)->value(), 0);
  EXPECT_EQ(pDlg->GetSpinBox(0)->maximum(), 15);
  EXPECT_EQ(pDlg->GetNameLabel(1)->text(), QStringLiteral("Index"));
  EXPECT_EQ(pDlg->GetUnitLabel(1)->text(), QStringLiteral("#"));
  EXPECT_EQ(pDlg->GetSpinBox(1)->maximum(), 255);
  ChooseAction(SPI_STEP_WRITE_DATA);
  // The initial text is a valid stream of one zero byte, whereas an empty field would be an error
  // on OK.
  EXPECT_EQ(pDlg->GetByteStreamEdit(1)->text(), QStringLiteral("00"));
  ChooseAction(SPI_STEP_VAR_XOR);
  EXPECT_TRUE(Shown(pDlg->GetHexEdit(1)));
  pDlg->GetHexEdit(1)->setText(QStringLiteral("a5"));
  // This action takes its second value from the spin box. The hexadecimal text entered for the
  // action before it has to last through this change until the next action shows it again.
  ChooseAction(SPI_STEP_VAR_BEQ);
  ChooseAction(SPI_STEP_VAR_OR);
  PressOK();
  EXPECT_EQ(Step.Action, (uint32_t)SPI_STEP_VAR_OR);
  EXPECT_EQ(Step.Value1, 0xA5u);  /* the hexadecimal field keeps its text */
}

TEST_F(StepEditorTest, AnEmptiedHexFieldShowsZeroAgain) {
  Open(SPIDLG_TestStep(SPI_STEP_VAR_VERIFY_BYTE, 1, 0x3C, ""));
  QLineEdit* pHex = pDlg->GetHexEdit(1);
  EXPECT_EQ(pHex->text(), QStringLiteral("0000003C"));
  // Nine digits are typed as key presses, because the length limit is meant for user input; the
  // ninth is dropped.
  guitest::typeInto(pHex, QStringLiteral("123456789"));
  EXPECT_EQ(pHex->text(), QStringLiteral("12345678"));  /* eight digits at most */
  pHex->clear();
  // clear() does not emit editingFinished(), so the end of the edit is signalled by hand.
  emit pHex->editingFinished();
  EXPECT_EQ(pHex->text(), QStringLiteral("0"));
}

TEST_F(StepEditorTest, AnActionBeyondTheTableOpensWithoutOneAndStaysUnchanged) {
  SPI_STEP s = SPIDLG_TestStep(20, 0x12345678, 7, "parvi step");
  // Data that the editor does not show for this action, so that a reset of the bytes would be
  // noticed.
  s.abData[3] = 0x44;
  Open(s);
  // -1 is the combo box's index for no selection, as no row stands for action 20.
  EXPECT_EQ(pDlg->GetActionBox()->currentIndex(), -1);
  EXPECT_EQ(pDlg->GetHexEdit(0)->text(), QStringLiteral("12345678"));
  EXPECT_TRUE(pDlg->GetHexEdit(0)->isReadOnly());
  PressOK();
  EXPECT_EQ(pDlg->result(), QDialog::Accepted);
  // Compares the whole step, so the action, both values, the data and the comment all have to be
  // as they were before OK.
  EXPECT_EQ(std::memcmp(&Step, &s, sizeof(s)), 0);
}

}  // namespace
