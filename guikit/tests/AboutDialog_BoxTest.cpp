/*
 * The about box: window settings, the two texts with their links, the Qt
 * lines, the ways to close it, and a long title.
 */
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "AboutDialog.h"
#include "GUITEST.h"
#include "UTIL.h"

namespace {

// Opens the about box and checks it as a user meets it: its flags, its label texts, its link, its
// button and its keys. Each test starts with Open, which returns once the box is the active
// window, and then reads labels by object name or sends input to the box. The box is held in a
// QPointer that turns null when the box is deleted, so a test may delete it early and TearDown
// then deletes nothing.
class AboutDialogTest : public GuiTest {
protected:
  QPointer<AboutDialog> pBox;
  // The previous box is not deleted here, so a test that opens a second one deletes the first
  // itself. A failed ASSERT leaves only this helper, not the calling test.
  void Open(const char* sTitle) {
    pBox = new AboutDialog(nullptr, sTitle);
    pBox->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pBox));
  }
  QString Text(const char* sName) { return pBox->findChild<QLabel*>(QString::fromLatin1(sName))->text(); }
  void TearDown() override {
    delete pBox.data();
    GuiTest::TearDown();
  }
};

TEST_F(AboutDialogTest, FramelessOnTopAndFixed) {
  Open("Kovren Parvi V9.64");
  Qt::WindowFlags Flags = pBox->windowFlags();
  EXPECT_TRUE(Flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(Flags & Qt::WindowStaysOnTopHint);
  // The mask is tested as a whole: one of the three flags being set is enough to fail.
  EXPECT_FALSE(Flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
  EXPECT_EQ(pBox->minimumSize(), pBox->maximumSize());
  EXPECT_TRUE(pBox->isModal());
  EXPECT_EQ(QStringLiteral("About"), pBox->windowTitle());
  QPixmap Logo = pBox->findChild<QLabel*>(QStringLiteral("AboutLogo"))->pixmap();
  EXPECT_EQ(QSize(140, 70), Logo.size());
}

TEST_F(AboutDialogTest, TextsNameTitleBuildCompanyAndQt) {
  Open("Kovren Parvi V9.64");
  QString Text1 = Text("AboutText1");
  EXPECT_TRUE(Text1.startsWith(QStringLiteral("Kovren Parvi V9.64<br>Compiled: "))) << Text1.toStdString();
  // The day is two characters wide, with a blank in front of a day below 10, as __DATE__ writes
  // it. The group captures the year for the comparison with UTIL_GetBuildYear.
  QRegularExpression Build(QStringLiteral("Compiled: \\d\\d:\\d\\d:\\d\\d [A-Z][a-z]{2} [ \\d]\\d (\\d{4})<br>"));
  QRegularExpressionMatch Match = Build.match(Text1);
  ASSERT_TRUE(Match.hasMatch()) << Text1.toStdString();
  EXPECT_EQ(UTIL_GetBuildYear(), Match.captured(1).toInt());
  EXPECT_TRUE(Text1.contains(QStringLiteral("<a href=\"" ABOUT_WEB_ADDRESS "\">" ABOUT_WEB_ADDRESS "</a>")));
  QString Text2 = Text("AboutText2");
  EXPECT_TRUE(Text2.contains(QStringLiteral("Kovren"))) << Text2.toStdString();
  EXPECT_EQ(QStringLiteral("Kovren"), QString::fromLatin1(UTIL_GetCompanyName()));
  EXPECT_TRUE(Text2.contains(QStringLiteral("-") + QString::number(UTIL_GetBuildYear()) + QStringLiteral(" Kovren")));
  EXPECT_TRUE(Text2.contains(QStringLiteral("uses Qt6 which is under LGPLv3")));
  EXPECT_TRUE(Text2.contains(QStringLiteral("source code of Qt6:")));
  EXPECT_TRUE(Text2.contains(QStringLiteral("<a href=\"" ABOUT_QT_ADDRESS "\">")));
  EXPECT_FALSE(Text2.contains(QStringLiteral("Qt4")));
}

TEST_F(AboutDialogTest, LinksOpenInTheBrowser) {
  Open("T");
  QLabel* pLabel = pBox->findChild<QLabel*>(QStringLiteral("AboutText1"));
  EXPECT_TRUE(pLabel->openExternalLinks());
  EXPECT_TRUE(pLabel->textInteractionFlags() & Qt::LinksAccessibleByMouse);
  EXPECT_TRUE(pLabel->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
  /* The address is the third of the vertically centred lines: click its first characters. */
  int Line = QFontMetrics(pLabel->font()).lineSpacing();
  QRect r = pLabel->contentsRect();
  // Half of what three lines leave free is the top of the text, and two and a half lines further
  // is the middle of the third. With a height of 100 and lines of 16: 26 + 40 = 66, inside the
  // third line's 58 to 74.
  QPoint LastLine(r.left() + 4, r.top() + (r.height() - 3 * Line) / 2 + Line * 5 / 2);
  QTest::mouseClick(pLabel, Qt::LeftButton, {}, LastLine);
  ASSERT_TRUE(guitest::tryUntil([] { return !guitest::openedUrls().empty(); }));
  EXPECT_EQ(QUrl(QStringLiteral(ABOUT_WEB_ADDRESS)), guitest::openedUrls()[0]);
}

TEST_F(AboutDialogTest, EveryWayCloses) {
  for (int Way = 0; Way < 4; Way++) {
    Open("T");
    switch (Way) {
    case 0: QTest::mouseClick(pBox->GetOKButton(), Qt::LeftButton); break;
    case 1: QTest::keyClick(pBox, Qt::Key_Return); break;
    case 2: QTest::keyClick(pBox, Qt::Key_Escape); break;
    case 3: {
      AboutDialog* p = pBox;
      // The signal comes from a foreign thread. Qt's automatic connections queue such a call to
      // the receiver's thread, so the result is looked at only after settle().
      guitest::TestThread Other([p] { emit p->_Sig_CloseDlg(); }, "Closer");
      EXPECT_TRUE(Other.Wait());
      break;
    }
    }
    guitest::settle();
    EXPECT_FALSE(pBox->isVisible()) << Way;
    // Closing only hides this box; it must be deleted before the next Open replaces the pointer.
    delete pBox.data();
  }
}

TEST_F(AboutDialogTest, LongTitleWidensAndOKStaysRight) {
  Open("T");
  int Narrow = pBox->width();
  delete pBox.data();
  Open("Kovren Parvi V9.64 with a rather long product title that needs more room than the logo and text");
  EXPECT_GT(pBox->width(), Narrow);
  guitest::settle();
  QMargins Margins = pBox->layout()->contentsMargins();
  // QRect::right() is the last column inside the button, hence the + 1: in a box 400 wide with a
  // margin of 9, 391 equals 390 + 1.
  EXPECT_EQ(pBox->width() - Margins.right(), pBox->GetOKButton()->geometry().right() + 1);
}

}  // namespace
