/*
 * Widget factories and field helpers: validators of the hex fields, combo
 * items, line-edit values, read-only fields, tables, text buttons, and the
 * checked connection.
 */
#include <QHBoxLayout>
#include <memory>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QTableWidget>
#include <QTest>

#include "CustLineEdit.h"
#include "GUITEST.h"
#include "QTUTIL.h"

namespace {

// Builds widgets through the QTUTIL factories, drives some of them with synthetic key and mouse
// events, and checks the properties a user would notice. Widgets made with a null parent belong to
// the test, which in most cases deletes them itself; those made under a window on the stack go
// with that window. A Receiver stands in for application code to show that a connected slot runs,
// and the last test exists in two forms because a failed connection aborts a debug build but is
// only reported on stderr when NDEBUG is set.
class QTUTIL_Factory : public GuiTest {};

/* Types the text key by key into a fresh field, as a user would. */
QString TypedHex(int Signed, const char* sText) {
  // The field is a child of this stack window and dies with it on return; the text is returned by
  // value, so the result stays valid.
  QWidget Window;
  CustLineEdit* pEdit = QTUTIL_CreateHexEditEx(&Window, nullptr, Signed, nullptr);
  Window.show();
  pEdit->setFocus();
  QTest::keyClicks(pEdit, QString::fromLatin1(sText));
  return pEdit->text();
}

TEST_F(QTUTIL_Factory, HexFieldsTakeWhatTheirPatternAllows) {
  // A refused key is dropped and typing goes on, so "0x1" keeps the 0, loses the x and keeps the
  // 1, giving "01". With Signed 1 a minus is taken only in front, and it does not count towards
  // the eight digits: "-12345678" is kept whole.
  struct {
    int         Signed;
    const char* sTyped;
    const char* sKept;
  } aCase[] = {
    {0, "12345678", "12345678"},
    {0, "abcDEF01", "abcDEF01"},
    {0, "123456789", "12345678"},
    {0, "-1", "1"},
    {0, "0x1", "01"},
    {1, "-1", "-1"},
    {1, "-12345678", "-12345678"},
    {1, "--1", "-1"},
    {1, "1-", "1"},
  };
  for (const auto& c : aCase) {
    EXPECT_EQ(QString::fromLatin1(c.sKept), TypedHex(c.Signed, c.sTyped)) << c.Signed << " " << c.sTyped;
  }
}

TEST_F(QTUTIL_Factory, ComboItemsStopAtNullText) {
  // The count passed below is 3, but the null text in the second entry ends the list early, so "B"
  // is not added.
  QTUTIL_COMBO_ITEM aItem[] = {{"A", 1}, {nullptr, 0}, {"B", 2}};
  QComboBox* pBox = QTUTIL_CreateComboBox(nullptr, aItem, 3);
  ASSERT_EQ(1, pBox->count());
  EXPECT_EQ(QStringLiteral("A"), pBox->itemText(0));
  EXPECT_EQ(1u, pBox->itemData(0).toUInt());
  EXPECT_FALSE(pBox->isEditable());
  // A null array with a count and a valid array with count 0 must both leave the box as it was.
  QTUTIL_AddComboItems(pBox, nullptr, 3);
  QTUTIL_AddComboItems(pBox, aItem, 0);
  EXPECT_EQ(1, pBox->count());
  delete pBox;
}

TEST_F(QTUTIL_Factory, LineEditValue) {
  CustLineEdit* pEdit = QTUTIL_CreateLineEdit(nullptr, "", 0);
  // The preset 77 shows whether the call writes to the variable: an empty field returns -1 and
  // fills in "0" as its text, but leaves the caller's value alone.
  uint32_t Value = 77;
  EXPECT_EQ(-1, QTUTIL_GetLineEditValue(pEdit, &Value));
  EXPECT_EQ(QStringLiteral("0"), pEdit->text());
  EXPECT_EQ(77u, Value);
  // The text is read as hex, so "10" gives 16.
  pEdit->setText(QStringLiteral("10"));
  EXPECT_EQ(0, QTUTIL_GetLineEditValue(pEdit, &Value));
  EXPECT_EQ(16u, Value);
  // Text that is not hex is no error: the call returns 0 and stores 0, replacing the 16 of the
  // step before.
  pEdit->setText(QStringLiteral("zz"));
  EXPECT_EQ(0, QTUTIL_GetLineEditValue(pEdit, &Value));
  EXPECT_EQ(0u, Value);
  pEdit->setText(QStringLiteral("1234567890ABCDEF99"));  /* first 15 characters, low 32 bits */
  // The output pointer may be null; the return value is the same.
  EXPECT_EQ(0, QTUTIL_GetLineEditValue(pEdit, nullptr));
  EXPECT_EQ(0, QTUTIL_GetLineEditValue(pEdit, &Value));
  // The 15 characters read are 1234567890ABCDE, and their last eight digits, 890ABCDE, are the low
  // 32 bits.
  EXPECT_EQ(0x890ABCDEu, Value);
  delete pEdit;
}

TEST_F(QTUTIL_Factory, CentralWidgetHoldsTheLayout) {
  QMainWindow Window;
  // Neither layout nor label has a parent yet. Setting the layout on the central widget makes the
  // label its child, so the window on the stack ends up owning the whole tree.
  QVBoxLayout* pLayout = new QVBoxLayout;
  QLabel*      pLabel  = new QLabel("inside");
  pLayout->addWidget(pLabel);
  QWidget* pCentral = QTUTIL_CreateCentralWidget(&Window, pLayout);
  ASSERT_NE(nullptr, pCentral);
  EXPECT_EQ(pCentral, Window.centralWidget());
  EXPECT_EQ(pLayout, pCentral->layout());
  EXPECT_EQ(pCentral, pLabel->parentWidget());
  EXPECT_EQ(&Window, pCentral->parentWidget());
}

TEST_F(QTUTIL_Factory, PixmapLabelScalesThePictureAndKeepsAPanelWithoutOne) {
  QImage Source(200, 50, QImage::Format_RGB32);
  Source.fill(Qt::red);
  QByteArray Png;
  // The PNG is encoded into memory because the factory takes a pointer and a byte count, not a
  // file name.
  QBuffer Buffer(&Png);
  Buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(Source.save(&Buffer, "PNG"));
  QWidget Window;
  // The last argument acts as a percentage: 60 turns 200 x 50 into 120 x 30, while 0 further down
  // keeps the original size. A null style sheet selects a default that mentions white.
  QLabel* pLabel = QTUTIL_CreatePixmapLabel(&Window, Png.constData(), (unsigned)Png.size(), "PNG", nullptr, 60);
  ASSERT_FALSE(pLabel->pixmap().isNull());
  EXPECT_EQ(pLabel->pixmap().size(), QSize(120, 30));
  EXPECT_EQ(pLabel->frameShape(), QFrame::Panel);
  EXPECT_EQ(pLabel->frameShadow(), QFrame::Sunken);
  EXPECT_TRUE(pLabel->styleSheet().contains("white"));
  QLabel* pFull = QTUTIL_CreatePixmapLabel(&Window, Png.constData(), (unsigned)Png.size(), "PNG", "background: black;", 0);
  EXPECT_EQ(pFull->pixmap().size(), QSize(200, 50));
  EXPECT_EQ(pFull->styleSheet(), "background: black;");
  // Bytes that do not decode and a null pointer both still yield a label, only without a pixmap,
  // so a caller can place it in a layout either way.
  const char acJunk[] = "not a picture";
  EXPECT_TRUE(QTUTIL_CreatePixmapLabel(&Window, acJunk, sizeof(acJunk), "PNG", nullptr, 60)->pixmap().isNull());
  EXPECT_TRUE(QTUTIL_CreatePixmapLabel(&Window, nullptr, 0, "PNG", nullptr, 60)->pixmap().isNull());
}

TEST_F(QTUTIL_Factory, OnlyReadOnlyOneMakesAReadOnlyField) {
  // The 2 shows that the flag is compared with 1 and not merely tested for nonzero.
  for (int ReadOnly : {0, 1, 2}) {
    CustLineEdit* pEdit = QTUTIL_CreateLineEdit(nullptr, "x", ReadOnly);
    EXPECT_EQ(ReadOnly == 1, pEdit->isReadOnly()) << ReadOnly;
    EXPECT_EQ(150, pEdit->minimumWidth());
    if (ReadOnly == 1) {
      // A palette holds a separate brush for each colour group, so the transparent base is checked
      // in all three.
      for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(QColor(Qt::transparent), pEdit->palette().brush(g, QPalette::Base).color());
      }
    }
    delete pEdit;
  }
}

TEST_F(QTUTIL_Factory, TableIgnoresEditingAndSelectsRows) {
  QTUTIL_COLUMN aColumn[] = {{"Name", 0}, {"Size", Qt::AlignRight}};
  QTableWidget* pTable = QTUTIL_CreateTableWidget(nullptr, aColumn, 2, 300);
  pTable->setRowCount(2);
  for (int r = 0; r < 2; r++) {
    for (int c = 0; c < 2; c++) {
      pTable->setItem(r, c, new QTableWidgetItem(QStringLiteral("cell")));
    }
  }
  pTable->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(pTable));
  QWidget* pView = pTable->viewport();
  // visualRect gives viewport coordinates, so the mouse events go to the viewport and not to the
  // table widget.
  QPoint Cell = pTable->visualRect(pTable->model()->index(1, 1)).center();
  QTest::mouseClick(pView, Qt::LeftButton, {}, Cell);
  // One click on a cell selects both cells of its row, hence two indexes.
  EXPECT_EQ(2, pTable->selectionModel()->selectedIndexes().size());
  EXPECT_TRUE(pTable->selectionModel()->isRowSelected(1, QModelIndex()));
  // Double click, typing and F2 are the usual ways to open a cell editor; each is tried before the
  // cell text and the absence of a line edit are checked.
  QTest::mouseDClick(pView, Qt::LeftButton, {}, Cell);
  QTest::keyClicks(pTable, QStringLiteral("typed"));
  QTest::keyClick(pTable, Qt::Key_F2);
  guitest::settle();
  EXPECT_EQ(QStringLiteral("cell"), pTable->item(1, 1)->text());
  EXPECT_TRUE(pTable->findChildren<QLineEdit*>().isEmpty());  /* no editor opened */
  EXPECT_EQ(QStringLiteral("Size"), pTable->horizontalHeaderItem(1)->text());
  EXPECT_TRUE(pTable->verticalHeader()->isHidden());
  EXPECT_FALSE(pTable->showGrid());
  EXPECT_EQ(300, pTable->minimumWidth());
}

TEST_F(QTUTIL_Factory, TextButtonWidthIsTextWidthPlusTwelve) {
  QPushButton* pButton = QTUTIL_CreateTextButton(nullptr, "Browse...", nullptr, nullptr);
  // The advance is measured in the button's own font, so the check holds for whatever font the
  // platform supplies.
  EXPECT_EQ(QFontMetrics(pButton->font()).horizontalAdvance(QStringLiteral("Browse...")) + 12, pButton->width());
  EXPECT_EQ(pButton->minimumWidth(), pButton->maximumWidth());
  EXPECT_EQ(QStringLiteral("padding: 4px;"), pButton->styleSheet());
  delete pButton;
}

/* A receiver that has the one slot the factories are pointed at. */
class Receiver : public QObject {
  Q_OBJECT
public:
  int Count = 0;
public slots:
  void _SlotOnBtnOK(void) { Count++; }
};

TEST_F(QTUTIL_Factory, FactoryConnectionsReachTheSlot) {
  Receiver r;
  QPushButton* pButton = QTUTIL_CreateFixedButton(nullptr, "OK", &r, SLOT(_SlotOnBtnOK(void)));
  pButton->show();
  // The click sends a press and a release; the slot must run once for the pair, not twice.
  QTest::mouseClick(pButton, Qt::LeftButton);
  EXPECT_EQ(1, r.Count);
  EXPECT_TRUE(pButton->autoDefault());
  EXPECT_EQ(pButton->sizeHint(), pButton->minimumSize());
  delete pButton;
}

TEST_F(QTUTIL_Factory, TheHBoxLayoutHasNoParentAndLaysOutARow) {
  // Without a parent nothing else deletes the layout, so the test holds it in a unique_ptr.
  std::unique_ptr<QHBoxLayout> pRow(QTUTIL_CreateHBoxLayout());
  EXPECT_EQ(pRow->parent(), nullptr);
  EXPECT_EQ(pRow->direction(), QBoxLayout::LeftToRight);
}

#ifndef NDEBUG
TEST_F(QTUTIL_Factory, FailedConnectionAbortsNamingTheSlot) {
  Receiver r;
  // The leading 1 is the prefix that the SLOT macro adds; the message prints the signature without
  // it. The expected text is a regular expression, which is why its parentheses are escaped.
  EXPECT_DEATH(QTUTIL_CreatePushButton(nullptr, "OK", &r, "1_SlotOnNothing()"),
               "connection failed: QPushButton signal released\\(\\) -> Receiver slot _SlotOnNothing\\(\\)");
}
#else
TEST_F(QTUTIL_Factory, FailedConnectionIsReportedOnStderr) {
  Receiver r;
  // Must exist before the factory call, since the warning is raised during the connect.
  guitest::ExpectWarnings Expected({"No such slot"});  /* Qt's own warning of the failed connect */
  testing::internal::CaptureStderr();
  // Here the factory returns after the failed connect, and the button is deleted at once.
  delete QTUTIL_CreatePushButton(nullptr, "OK", &r, "1_SlotOnNothing()");
  EXPECT_NE(std::string::npos,
            testing::internal::GetCapturedStderr().find(
                "QTUTIL: connection failed: QPushButton signal released() -> Receiver slot _SlotOnNothing()"));
  EXPECT_EQ(Expected.count(), 1);
}
#endif

}  // namespace

#include "QTUTIL_FactoryTest.moc"
