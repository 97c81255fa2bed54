/*
 * The IP information dialog: the texts and layout of both forms, the window
 * flags, and the two ways it closes (its OK button, its parent's closing()).
 */
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "GUITEST.h"
#include "IPInfoDialog.h"

namespace {

/* A parent with the closing() signal, as the configuration dialog has. */
class ClosingParent : public QDialog {
  Q_OBJECT
public:
  // Lets the last test raise the signal while the dialog's modal loop is running.
  void EmitClosing() { emit closing(); }
signals:
  // The body of this signal is generated by moc, which is why the .moc file is included at the
  // end; without it the test would not link.
  void closing();
};

class IPInfoDialogTest : public GuiTest {};

// An empty cell, a widget that is not a label and a label without text all give an empty string,
// so a comparison with "" accepts each of them.
QString TextAt(QGridLayout* pGrid, int Row, int Column) {
  QLayoutItem* pItem = pGrid->itemAtPosition(Row, Column);
  QLabel* pLabel = pItem != nullptr ? qobject_cast<QLabel*>(pItem->widget()) : nullptr;
  return pLabel != nullptr ? pLabel->text() : QString();
}

TEST_F(IPInfoDialogTest, PlainFormListsTheFourChoices) {
  IPInfoDialog Dlg(nullptr, 0);
  EXPECT_FALSE(Dlg.isVisible());
  EXPECT_EQ(QStringLiteral("IP information"), Dlg.windowTitle());
  Qt::WindowFlags Flags = Dlg.windowFlags();
  EXPECT_TRUE(Flags & Qt::FramelessWindowHint);
  EXPECT_FALSE(Flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  QGridLayout* pGrid = qobject_cast<QGridLayout*>(Dlg.layout());
  ASSERT_NE(pGrid, nullptr);
  // A null second column is not compared. An empty first column marks a line that continues the
  // choice above it.
  const char* const aRow[][2] = {
      {"You may specify one of the following: ", nullptr},
      {"Blank:", "Manually select from a list of available emulators."},
      {"Name:", "Select by name. May also be a nickname assigned to emulator."},
      {"", "Example: Localhost, OfficeZelvo."},
      {"Serial number:", "Select by serial number of emulator."},
      {"", "Example: 28100001"},
      {"IP address:", "Select by numerical IP address."},
      {"", "Example: 192.168.2.3"},
  };
  for (int r = 0; r < 8; r++) {
    EXPECT_EQ(QString::fromLatin1(aRow[r][0]), TextAt(pGrid, r, 0)) << r;
    if (aRow[r][1] != nullptr) {
      EXPECT_EQ(QString::fromLatin1(aRow[r][1]), TextAt(pGrid, r, 1)) << r;
    }
  }
  EXPECT_EQ(Dlg.GetButtonBox(), pGrid->itemAtPosition(8, 0)->widget());
  Dlg.show();
  // This walks every label of the dialog, not just the grid's cells, so a tunnel text that exists
  // in this form must be hidden while all other labels show.
  for (QLabel* p : Dlg.findChildren<QLabel*>()) {
    EXPECT_EQ(!p->text().startsWith(QStringLiteral("Please specify")), p->isVisible()) << p->text().toStdString();
  }
}

TEST_F(IPInfoDialogTest, TunnelFormAsksForTheSerialNumberOnly) {
  IPInfoDialog Dlg(nullptr, 1);
  QGridLayout* pGrid = qobject_cast<QGridLayout*>(Dlg.layout());
  ASSERT_NE(pGrid, nullptr);
  EXPECT_EQ(QStringLiteral("Please specify the serial number of the emulator you wish to connect via TCP/IP tunnel."),
            TextAt(pGrid, 0, 0));
  EXPECT_EQ(Dlg.GetButtonBox(), pGrid->itemAtPosition(1, 0)->widget());
  // Two rows, the text and the button box, so none of the plain form's rows take up space here.
  EXPECT_EQ(2, pGrid->rowCount());
}

TEST_F(IPInfoDialogTest, ClosesWithOkAndWithItsParent) {
  ClosingParent Parent;
  Parent.show();
  {
    IPInfoDialog* pDlg = new IPInfoDialog(&Parent, 0);
    // The answerer has to exist before exec(), which blocks until the dialog is closed; it picks
    // the dialog by its title.
    guitest::ModalAnswerer Answer(guitest::ModalAnswerer::ClickButton(QStringLiteral("OK")),
                                  guitest::ModalAnswerer::ByTitle(QStringLiteral("IP information")));
    pDlg->exec();
    EXPECT_TRUE(Answer.answered());
    EXPECT_FALSE(pDlg->isVisible());
    // Closing merely hides the dialog, so it can still be asked for its visibility above and is
    // deleted by hand.
    delete pDlg;
  }
  {
    IPInfoDialog* pDlg = new IPInfoDialog(&Parent, 1);
    // Here nothing is clicked: the answer is the parent's signal, so exec() can return only if the
    // dialog follows it.
    guitest::ModalAnswerer Answer([&](QWidget*) { Parent.EmitClosing(); },
                                  guitest::ModalAnswerer::ByTitle(QStringLiteral("IP information")));
    pDlg->exec();  // returns once the parent's closing() closed it
    EXPECT_TRUE(Answer.answered());
    EXPECT_FALSE(pDlg->isVisible());
    delete pDlg;
  }
  IPInfoDialog Orphan(nullptr, 0);  // a parent-less one has nothing to follow
  Orphan.show();
  EXPECT_TRUE(Orphan.isVisible());
}

}  // namespace

#include "IPInfoDialog_FormsTest.moc"
