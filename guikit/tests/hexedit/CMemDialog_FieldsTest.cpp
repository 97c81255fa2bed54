/*
 * The range dialog: start, end and size kept consistent as the user types
 * (the fields as texts, table-driven), the three modes, the file buttons
 * through the file-dialog hook, and what "Load" may be enabled for.
 */
#include <sys/stat.h>
#include <sys/types.h>

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "CMemDialog.h"
#include "HEXEDIT_Fixtures.h"
#include "QTUTIL.h"
#include "TESTSUPPORT.h"

namespace {

// Drives a real CMemDialog through its widgets and compares the field texts, button states and
// results that come out. A test first calls Open, because Make builds the dialog on pEdit, and
// then Make for a mode, which replaces the dialog before it. Edit types into a field found by
// object name, so the dialog's own handlers run as they do for a user. File choices come from
// HexFileDialog, which answers in place of a real file dialog, and the files named there live in
// Tmp.
class CMemDialogTest : public HexWindowTest {
protected:
  void SetUp() override {
    HexWindowTest::SetUp();
    HexFileDialog::Install();
    ASSERT_TRUE(Tmp.Make("memdialog_"));
  }
  void TearDown() override {
    // The hook goes first and the dialog second: pDialog was built on pEdit, which the base
    // TearDown deletes, so it must be gone before that call.
    HexFileDialog::Remove();
    delete pDialog;
    pDialog = nullptr;
    HexWindowTest::TearDown();
  }
  // Can be called repeatedly in one test. Each call gives a new dialog, so what carries over from
  // one to the next is what pEdit remembers. The mode is set before show(), and settle() lets the
  // layout finish before sizes or focus are read.
  void Make(int Mode) {
    delete pDialog;
    pDialog = new CMemDialog(pEdit);
    pDialog->SetMode(Mode);
    pDialog->show();
    guitest::settle();
  }
  // Returns null for a name the dialog does not have. Text() and Edit() use the result unchecked,
  // so a renamed field crashes the test instead of failing an expectation.
  QLineEdit* Field(const char* sName) const { return pDialog->findChild<QLineEdit*>(QString::fromLatin1(sName)); }
  QString Text(const char* sName) const { return Field(sName)->text(); }
  QPushButton* OK() const {
    return pDialog->findChild<QDialogButtonBox*>(QStringLiteral("pButtonBox"))->button(QDialogButtonBox::Ok);
  }
  /* Types a field's new text key by key, as the user does. */
  void Edit(const char* sName, const QString& Value) {
    QLineEdit* p = Field(sName);
    p->setFocus();
    // With everything selected, the first key replaces the old text. The dialog then sees each
    // intermediate value as well: typing 100 passes through 1 and 10.
    p->selectAll();
    if (Value.isEmpty()) {
      // keyClicks with an empty string sends no key at all, so clearing a field takes a Delete on
      // the selection.
      QTest::keyClick(p, Qt::Key_Delete);
    } else {
      QTest::keyClicks(p, Value);
    }
  }
  CMemDialog*    pDialog = nullptr;
  TestTempFolder Tmp;
};

// The rows form one sequence on a single dialog: each starts from the texts the row before left,
// so they cannot be reordered or run alone. The end is start + size - 1: 20000000 with size 100
// gives 200000FF. An edited end gives size = end - start + 1, here 2000000F - 20000000 + 1 = 10,
// written with 8 digits, while a typed size stays as typed. Start FFFFFFFFFFFFFFFF with size 2
// would wrap, so the end is empty; one lower, the end just fits and shows its low 32 bits.
TEST_F(CMemDialogTest, FieldsKeepEachOtherConsistent) {
  Open(HexImageBuffer(0, 0x10000));
  Make(CMEMDIALOG_MODE_FILL);
  struct {
    const char* sField;  /* the field typed into */
    const char* sValue;
    const char* sStart;  /* all three afterwards */
    const char* sEnd;
    const char* sSize;
  } aStep[] = {
      {"pEditBoxAddr", "20000000", "20000000", "", ""},
      {"pEditBoxSize", "100", "20000000", "200000FF", "100"},
      {"pEditBoxEndAddr", "2000000F", "20000000", "2000000F", "00000010"},
      {"pEditBoxSize", "0", "20000000", "20000000", "0"},          /* size 0 after a size edit: end = start */
      {"pEditBoxAddr", "20000010", "20000010", "", "0"},           /* after a start edit: no end */
      {"pEditBoxSize", "10", "20000010", "2000001F", "10"},
      {"pEditBoxEndAddr", "2000000F", "20000010", "2000000F", ""}, /* end below start: no size */
      {"pEditBoxSize", "2", "20000010", "20000011", "2"},
      {"pEditBoxAddr", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "", "2"},  /* past the top of 64 bits */
      {"pEditBoxAddr", "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFE", "FFFFFFFF", "2"},
      {"pEditBoxAddr", "100000010", "100000010", "00000011", "2"},  /* low 32 bits shown */
      {"pEditBoxAddr", "zz", "zz", "00000001", "2"},                /* not hex: counts as 0 */
      {"pEditBoxAddr", "10000000000000000", "10000000000000000", "00000001", "2"},  /* 17 digits: 0 */
  };
  for (const auto& s : aStep) {
    SCOPED_TRACE(std::string(s.sField) + " = " + s.sValue);
    Edit(s.sField, QString::fromLatin1(s.sValue));
    // All three fields are compared after each edit, so a handler that rewrites the field being
    // typed into is noticed too.
    EXPECT_EQ(QString::fromLatin1(s.sStart), Text("pEditBoxAddr"));
    EXPECT_EQ(QString::fromLatin1(s.sEnd), Text("pEditBoxEndAddr"));
    EXPECT_EQ(QString::fromLatin1(s.sSize), Text("pEditBoxSize"));
  }
  /* The setters: 8 digits of the low 32 bits, the size in upper case as every hexadecimal text. */
  pDialog->SetStartAddr(0x123456789ull);
  // 0x12C is 300. The text has no leading zeros, unlike the size derived from an edited end.
  pDialog->SetNumBytes(0x12C);
  EXPECT_EQ(QStringLiteral("23456789"), Text("pEditBoxAddr"));
  EXPECT_EQ(QStringLiteral("12C"), Text("pEditBoxSize"));
  EXPECT_EQ(0x12Cu, pDialog->GetNumBytes());
  // The size is not cut to 32 bits as the start address is: all ten digits must appear.
  pDialog->SetNumBytes(0x1000000000ull);
  EXPECT_EQ(QStringLiteral("1000000000"), Text("pEditBoxSize"));
}

// Each row is one mode with the texts and states it must show. Load has end and size disabled,
// while Save and Fill let the user edit them. Only Fill hides the file button and starts with a
// value, 0.
TEST_F(CMemDialogTest, ModesAndLayout) {
  Open(HexImageBuffer(0, 0x10000));
  struct {
    int         Mode;
    const char* sTitle;
    const char* sIcon;
    const char* sOK;
    const char* sLabel;
    bool        FileButton;
    bool        RangeEnabled;
    const char* sValue;
  } aMode[] = {
      {CMEMDIALOG_MODE_LOAD, "Load Memory Data", ":/Icons/drive_upload.png", "Load", "File:", true, false, ""},
      {CMEMDIALOG_MODE_SAVE, "Save Memory Data", ":/Icons/drive_download.png", "Save", "File:", true, true, ""},
      {CMEMDIALOG_MODE_FILL, "Fill Memory", ":/Icons/doc_pencil.png", "Fill", "Fill Value:", false, true, "0"},
  };
  for (const auto& m : aMode) {
    SCOPED_TRACE(m.sTitle);
    Make(m.Mode);
    EXPECT_EQ(QStringLiteral("HexEditorMemDialog"), pDialog->objectName());
    EXPECT_EQ(QString::fromLatin1(m.sTitle), pDialog->windowTitle());
    // QIcon has no comparison operator, so both icons are rendered at 16 x 16 and compared as
    // images.
    EXPECT_EQ(QIcon(QString::fromLatin1(m.sIcon)).pixmap(16, 16).toImage(),
              pDialog->windowIcon().pixmap(16, 16).toImage());
    EXPECT_EQ(QString::fromLatin1(m.sOK), OK()->text());
    EXPECT_EQ(QString::fromLatin1(m.sLabel), pDialog->findChild<QLabel*>(QStringLiteral("pLabelFile"))->text());
    EXPECT_EQ(m.FileButton, pDialog->findChild<QToolButton*>(QStringLiteral("pButtonSelectFile"))->isVisible());
    EXPECT_EQ(m.RangeEnabled, Field("pEditBoxEndAddr")->isEnabled());
    EXPECT_EQ(m.RangeEnabled, Field("pEditBoxSize")->isEnabled());
    EXPECT_EQ(QString::fromLatin1(m.sValue), Text("pEditBoxGenVal"));
    EXPECT_EQ(m.Mode != CMEMDIALOG_MODE_LOAD, OK()->isEnabled());  /* load: no file named yet */
    EXPECT_TRUE(OK()->isDefault());
    EXPECT_FALSE(pDialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_TRUE(pDialog->isModal());
    // The value field has the focus as soon as the dialog is shown, so the user can type a name or
    // fill value at once.
    EXPECT_EQ(Field("pEditBoxGenVal"), QApplication::focusWidget());
  }
  // From here on pDialog is the one the loop made last, in fill mode. Its width is 55 times the
  // width of the digit 0, so it follows the font.
  EXPECT_EQ(55 * pDialog->fontMetrics().horizontalAdvance(QLatin1Char('0')), pDialog->width());
  const char* asFrame[] = {"pFrameGenericValue", "pFrameAddr", "pFrameEndAddr", "pFrameSize"};
  const char* asLabel[] = {"pLabelFile", "pLabelAddr", "pLabelEndAddr", "pLabelSize"};
  // The address row is the reference for the height, since the first row is expected to be one
  // pixel taller than the other three.
  int Height = pDialog->findChild<QFrame*>(QString::fromLatin1(asFrame[1]))->height();
  int Width = pDialog->findChild<QLabel*>(QString::fromLatin1(asLabel[0]))->minimumWidth();
  for (int i = 0; i < 4; i++) {
    QFrame* pFrame = pDialog->findChild<QFrame*>(QString::fromLatin1(asFrame[i]));
    ASSERT_NE(nullptr, pFrame) << asFrame[i];
    EXPECT_EQ(Height + (i == 0 ? 1 : 0), pFrame->height()) << asFrame[i];
    EXPECT_EQ(Width, pDialog->findChild<QLabel*>(QString::fromLatin1(asLabel[i]))->minimumWidth()) << asLabel[i];
  }
  // The common label width comes from the text "Start Address: " plus 10 pixels. Changing that
  // text or the font moves all four labels together.
  EXPECT_EQ(pDialog->fontMetrics().horizontalAdvance(QStringLiteral("Start Address: ")) + 10, Width);
  for (const char* s : {"pLine", "line_2", "pLineEndAddr", "pLine3"}) {
    EXPECT_NE(nullptr, pDialog->findChild<QFrame*>(QString::fromLatin1(s))) << s;
  }
}

TEST_F(CMemDialogTest, FileButtonsAndTheFilesLoadMayRead) {
  Open(HexImageBuffer(0, 0x10000));
  std::string File300 = Tmp.Write("data300.bin", std::string(300, 'x'));
  Make(CMEMDIALOG_MODE_LOAD);
  // The answer has to be set before the click: the hook returns it at once, inside the click, and
  // no dialog opens.
  HexFileDialog::Answer(QString::fromStdString(File300));
  QTest::mouseClick(pDialog->findChild<QToolButton*>(QStringLiteral("pButtonSelectFile")), Qt::LeftButton);
  EXPECT_EQ(QTUTIL_FILE_DIALOG_OPEN, HexFileDialog::Last().Kind);
  EXPECT_EQ(QStringLiteral("Load Memory Data from..."), HexFileDialog::Last().Caption);
  EXPECT_EQ(QStringLiteral("Data files (*.mot *.srec *.s19 *.s28 *.s37 *.s *.hex *.mcs *.txt *.bin *.raw *.elf "
                           "*.axf *.out);;Motorola S files (*.mot *.srec *.s19 *.s28 *.s37 *.s);;Intel Hex files "
                           "(*.hex *.mcs);;TI-TXT file (*.txt);;Binary files (*.bin *.raw);;ELF files (*.elf *.axf);;"
                           "OUT files (*.out)"),
            HexFileDialog::Last().Filter);
  EXPECT_EQ(QString::fromStdString(File300), Text("pEditBoxGenVal"));
  EXPECT_EQ(QString::fromStdString(File300), Field("pEditBoxGenVal")->toolTip());
  // The size field takes the length of the chosen file: 300 bytes is 12C.
  EXPECT_EQ(QStringLiteral("12C"), Text("pEditBoxSize"));
  EXPECT_TRUE(OK()->isEnabled());
  /* Cancelling the file dialog keeps the name. */
  HexFileDialog::Answer(QString());
  QTest::mouseClick(pDialog->findChild<QToolButton*>(QStringLiteral("pButtonSelectFile")), Qt::LeftButton);
  // The current name is handed to the file dialog as its starting point, so a second choice begins
  // where the first ended.
  EXPECT_EQ(QString::fromStdString(File300), HexFileDialog::Last().Start);
  EXPECT_EQ(QString::fromStdString(File300), Text("pEditBoxGenVal"));
  /* Only an existing regular file enables Load: a FIFO would block the reader. */
  std::string Fifo = Tmp.Path("fifo");
  // A FIFO exists and has a name like any file, so a mere existence check would let it through.
  // The directory and /dev/null in the table test the same rule with other kinds of file.
  ASSERT_EQ(0, mkfifo(Fifo.c_str(), 0600));
  struct {
    std::string Name;
    bool        Enabled;
  } aName[] = {{File300, true}, {Tmp.Path("missing.bin"), false}, {Tmp.Dir(), false}, {Fifo, false},
               {"/dev/null", false}, {"", false}};
  for (const auto& n : aName) {
    // The names are typed into the same dialog one after another, so Load must go off again after
    // a good name and not just start disabled.
    Edit("pEditBoxGenVal", QString::fromStdString(n.Name));
    EXPECT_EQ(n.Enabled, OK()->isEnabled()) << n.Name;
  }
  /* Save: its own caption and filter; a chosen name is marked as such. */
  Make(CMEMDIALOG_MODE_SAVE);
  HexFileDialog::Answer(QString::fromStdString(Tmp.Path("out.hex")));
  QTest::mouseClick(pDialog->findChild<QToolButton*>(QStringLiteral("pButtonSelectFile")), Qt::LeftButton);
  EXPECT_EQ(QTUTIL_FILE_DIALOG_SAVE, HexFileDialog::Last().Kind);
  EXPECT_EQ(QStringLiteral("Save Memory Data to..."), HexFileDialog::Last().Caption);
  EXPECT_EQ(QStringLiteral("Motorola S file (*.mot);;Motorola S file (*.srec);;Motorola S file (*.s19);;Motorola S "
                           "file (*.s28);;Motorola S file (*.s37);;Motorola S file (*.s);;Intel Hex file (*.hex);;"
                           "Intel MCS-86 Hex file (*.mcs);;Binary file (*.bin);;Binary file (*.raw);;ANSI \"C\" file "
                           "(*.c);;TI-TXT file (*.txt)"),
            HexFileDialog::Last().Filter);
  // The mark depends on how the name got there: picking it through the button sets it, and typing
  // another name clears it.
  EXPECT_TRUE(pDialog->IsChosenName());
  Edit("pEditBoxGenVal", QString::fromStdString(Tmp.Path("typed.hex")));
  EXPECT_FALSE(pDialog->IsChosenName());
}

// The names are kept in pEdit and not in the dialog, which is why they survive Make deleting it.
// Load and save names are remembered separately.
TEST_F(CMemDialogTest, OKRemembersNamesAndCancelRejects) {
  Open(HexImageBuffer(0, 0x10000));
  // The file must really exist, because Load stays disabled otherwise and the click on it would do
  // nothing.
  std::string File = Tmp.Write("in.bin", "abc");
  Make(CMEMDIALOG_MODE_LOAD);
  Edit("pEditBoxGenVal", QString::fromStdString(File));
  QTest::mouseClick(OK(), Qt::LeftButton);
  EXPECT_EQ(QDialog::Accepted, pDialog->result());
  EXPECT_EQ(QString::fromStdString(File), pEdit->GetLastLoadFileForTest());
  /* The next load proposes it, with its size. */
  Make(CMEMDIALOG_MODE_LOAD);
  EXPECT_EQ(QString::fromStdString(File), Text("pEditBoxGenVal"));
  EXPECT_EQ(QStringLiteral("3"), Text("pEditBoxSize"));
  EXPECT_TRUE(OK()->isEnabled());
  Make(CMEMDIALOG_MODE_SAVE);
  // A save name needs no existing file, so OK is enabled and this relative name is remembered
  // exactly as typed.
  Edit("pEditBoxGenVal", QStringLiteral("out.mot"));
  QTest::mouseClick(OK(), Qt::LeftButton);
  EXPECT_EQ(QStringLiteral("out.mot"), pEdit->GetLastSaveFileForTest());
  Make(CMEMDIALOG_MODE_SAVE);
  EXPECT_EQ(QStringLiteral("out.mot"), Text("pEditBoxGenVal"));
  /* An empty name still closes the dialog (the save then says why it cannot). */
  Edit("pEditBoxGenVal", QString());
  QTest::mouseClick(OK(), Qt::LeftButton);
  EXPECT_EQ(QDialog::Accepted, pDialog->result());
  // Accepting an empty name leaves the remembered one as it was, so the next save can still
  // propose out.mot.
  EXPECT_EQ(QStringLiteral("out.mot"), pEdit->GetLastSaveFileForTest());
  Make(CMEMDIALOG_MODE_FILL);
  pDialog->show();
  QTest::mouseClick(pDialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
  EXPECT_EQ(QDialog::Rejected, pDialog->result());
  // Rejected is 0, which is also the result of a dialog nobody has answered. That the dialog is
  // hidden shows the click on Cancel took effect.
  EXPECT_FALSE(pDialog->isVisible());
}

}  // namespace
