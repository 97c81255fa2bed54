/*
 * The C interface and the GUI-update requests: calls from another thread
 * are recorded under the window's lock and applied by one queued update;
 * the title, the modified state, the file path, the configuration and the
 * window's parts.
 */
#include <string.h>

#include <atomic>
#include <string>

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>

#include "CustScrollBar.h"
#include "HEXEDIT_Fixtures.h"

namespace {

// Drives the window through its C functions and reads the outcome back through getters, the title
// and the fake host's call log. Requests are stored first and reach the window when the GUI thread
// processes events, so a guitest::settle() stands between a request and the check of byte order,
// read-only state or title. The stored path and the modified state can be read back without that
// wait. Tests that look at host reads bind the fake host, and those that need real data bind an
// image.
class HEXEDIT_RequestsTest : public HexWindowTest {};

TEST_F(HEXEDIT_RequestsTest, RequestsFromAThreadCauseOneUpdate) {
  Open(nullptr);
  // Taken after Open(), so updates caused by showing the window stay out of the difference checked
  // below.
  int Before = pEdit->GetGUIUpdateCountForTest();
  guitest::TestThread Worker([this] {
    HEXEDIT_SetReadOnly(pEdit, 1);
    HEXEDIT_SetReadOnly(pEdit, 0);
    HEXEDIT_SetReadOnly(pEdit, 2);
  });
  ASSERT_TRUE(Worker.Wait());  /* no events processed while the thread ran */
  guitest::settle();
  // The first request queues an update that cannot run while the GUI thread waits, and the other
  // two join it. One update therefore applies the last value, 2.
  EXPECT_EQ(Before + 1, pEdit->GetGUIUpdateCountForTest());
  EXPECT_EQ(2, pEdit->GetReadOnly());
  /* A later update keeps what the GUI thread set itself. */
  pEdit->SetEndianMode(1);
  HEXEDIT_SetReadOnly(pEdit, 1);
  guitest::settle();
  EXPECT_EQ(1, pEdit->GetByteOrder());
  EXPECT_EQ(1, pEdit->GetReadOnly());
}

TEST_F(HEXEDIT_RequestsTest, ManyThreadsManyRequests) {
  Open(HexImageTwoRanges());
  std::atomic<int> Modified(0);
  // Both threads end with i = 199, which is odd. Whichever thread makes the last request, byte
  // order 1 and "odd.hex" must remain, so the result does not depend on scheduling.
  auto Body = [this, &Modified] {
    for (int i = 0; i < 200; i++) {
      HEXEDIT_SetEndianMode(pEdit, i & 1);
      HEXEDIT_SetFilePath(pEdit, (i & 1) ? "odd.hex" : "even.hex");
      HEXEDIT_NotifyDataChanged(pEdit);
      // Adds up the returned states; with an unmodified image each call gives 0, even though data
      // changes are being notified at the same time.
      Modified += HEXEDIT_IsModified(pEdit);
    }
  };
  guitest::TestThread A(Body, "RequestsA");
  guitest::TestThread B(Body, "RequestsB");
  ASSERT_TRUE(A.Join());
  ASSERT_TRUE(B.Join());
  guitest::settle();
  EXPECT_EQ(0, Modified.load());
  EXPECT_EQ(1, pEdit->GetByteOrder());
  EXPECT_TRUE(pEdit->windowTitle().startsWith(QStringLiteral("odd.hex @ ")));
}

TEST_F(HEXEDIT_RequestsTest, ModifiedStateAndTitle) {
  EXPECT_EQ(-1, HEXEDIT_IsModified(nullptr));
  Open(nullptr);
  EXPECT_EQ(0, HEXEDIT_IsModified(pEdit));
  EXPECT_EQ(QStringLiteral("Memory @ 00000000"), pEdit->windowTitle());
  pImg = MEMAREA_Create();
  // Just ab[0] is 1 and the rest are 0, so the 0x42 written at offset 0x10 further down really
  // changes a byte.
  uint8_t ab[0x100] = {1};
  MEMAREA_AddData(pImg, 0x08000000, sizeof(ab), ab);
  // The modified state depends on this counter; at 0 the freshly filled image counts as
  // unmodified.
  MEMAREA_SetChangeCnt(pImg, 0);
  EXPECT_EQ(MEMAREA_GetAccessAPI(), HEXEDIT_SetMemArea(pEdit, pImg));
  EXPECT_EQ(pImg, HEXEDIT_GetMemArea(pEdit));
  QSignalSpy Titles(pEdit, &CHexEditor::SignalTitleUpdate);
  HEXEDIT_SetFilePath(pEdit, "fw/app.hex");
  guitest::settle();
  pEdit->Refresh();
  // The window stood at address 0, which the new image does not hold, so the top moves to the
  // start of its range.
  EXPECT_EQ(0x08000000u, pEdit->GetTopForTest());
  EXPECT_EQ(QStringLiteral("fw/app.hex @ 08000000"), pEdit->windowTitle());
  EXPECT_EQ(0, HEXEDIT_IsModified(pEdit));
  // How many announcements the steps above cause is left open; what counts is the last text and
  // that no further one follows.
  int NumTitles = Titles.count();
  EXPECT_GE(NumTitles, 1);
  EXPECT_EQ(QStringLiteral("fw/app.hex @ 08000000"), Titles.last()[0].toString());
  pEdit->UpdateTitle();
  pEdit->Refresh();
  EXPECT_EQ(NumTitles, Titles.count());  /* unchanged titles are not announced */
  uint8_t b = 0x42;
  MEMAREA_WriteData(pImg, 0x08000010, 1, &b);
  // The state is already 1 before any notification, while the "(*)" in the title is checked after
  // the notification has been applied.
  EXPECT_EQ(1, HEXEDIT_IsModified(pEdit));
  HEXEDIT_NotifyDataChanged(pEdit);
  guitest::settle();
  EXPECT_EQ(QStringLiteral("fw/app.hex @ 08000000 (*)"), pEdit->windowTitle());
  // The two digits of the line's first byte start at column 11.
  EXPECT_EQ(QStringLiteral("42"), pEdit->FormatLineForTest(0x08000010).mid(11, 2));
  EXPECT_EQ(0, pEdit->GetChangeAgeForTest(0x08000010));
  pEdit->SetZone(QStringLiteral("RAM"));
  EXPECT_EQ(QStringLiteral("fw/app.hex @ 08000000, Zone: RAM (*)"), pEdit->windowTitle());
  // The zone name "Default" is treated like no zone and leaves no zone text in the title.
  pEdit->SetZone(QStringLiteral("Default"));
  EXPECT_EQ(QStringLiteral("fw/app.hex @ 08000000 (*)"), pEdit->windowTitle());
}

TEST_F(HEXEDIT_RequestsTest, FilePathIsBounded) {
  Open(nullptr);
  std::string Long(600, 'p');
  HEXEDIT_SetFilePath(pEdit, Long.c_str());
  char acPath[HEXEDIT_PATH_SIZE + 16];
  // The buffer is 16 bytes larger than HEXEDIT_PATH_SIZE, so the cut from 600 to 511 characters
  // happens when the path is stored, not when it is copied out.
  EXPECT_EQ(511, HEXEDIT_GetFilePath(pEdit, acPath, sizeof(acPath)));
  EXPECT_EQ(std::string(511, 'p'), acPath);
  HEXEDIT_SetFilePath(pEdit, "fw/app.hex");
  char acShort[5] = {'#', '#', '#', '#', '#'};
  // The result is the full length, 10, although 5 bytes hold just "fw/a" and the terminator. A
  // caller can detect a cut path by comparing the result with its buffer size.
  EXPECT_EQ(10, HEXEDIT_GetFilePath(pEdit, acShort, sizeof(acShort)));
  EXPECT_STREQ("fw/a", acShort);
  EXPECT_EQ(10, HEXEDIT_GetFilePath(pEdit, nullptr, 0));
  HEXEDIT_SetFilePath(pEdit, nullptr);
  EXPECT_EQ(0, HEXEDIT_GetFilePath(pEdit, acShort, sizeof(acShort)));
  guitest::settle();
  EXPECT_EQ(QStringLiteral("Memory @ 00000000"), pEdit->windowTitle());
}

TEST_F(HEXEDIT_RequestsTest, NullWindowIsIgnored) {
  HEXEDIT_NotifyDataChanged(nullptr);
  HEXEDIT_SetEndianMode(nullptr, 1);
  HEXEDIT_SetFilePath(nullptr, "x");
  HEXEDIT_SetReadOnly(nullptr, 1);
  EXPECT_EQ(nullptr, HEXEDIT_SetMemArea(nullptr, nullptr));
  EXPECT_EQ(nullptr, HEXEDIT_GetMemArea(nullptr));
  // Filled beforehand, so the empty string below proves that the buffer is terminated even without
  // a window.
  char ac[4] = "abc";
  EXPECT_EQ(0, HEXEDIT_GetFilePath(nullptr, ac, sizeof(ac)));
  EXPECT_STREQ("", ac);
  EXPECT_EQ(-1, HEXEDIT_IsModified(nullptr));
}

TEST_F(HEXEDIT_RequestsTest, WindowPartsAndDefaults) {
  // Created without Open(), so the window is not shown: the page size is still 0 and no timer
  // runs.
  pEdit = new CHexEditor(nullptr);
  EXPECT_EQ(QStringLiteral("HexEditor"), pEdit->objectName());
  EXPECT_EQ(QStringLiteral("Memory @ 00000000"), pEdit->windowTitle());
  QWidget* pCentral = pEdit->centralWidget();
  ASSERT_NE(nullptr, pCentral);
  EXPECT_EQ(QStringLiteral("pCentralWidget"), pCentral->objectName());
  QHBoxLayout* pLayout = qobject_cast<QHBoxLayout*>(pCentral->layout());
  ASSERT_NE(nullptr, pLayout);
  EXPECT_EQ(QStringLiteral("pHLayout"), pLayout->objectName());
  EXPECT_EQ(0, pLayout->spacing());
  EXPECT_EQ(QMargins(0, 0, 0, 0), pLayout->contentsMargins());
  QPlainTextEdit* pText = pEdit->GetTextArea();
  EXPECT_EQ(QStringLiteral("pTextEditor"), pText->objectName());
  EXPECT_EQ(QStringLiteral("pScrollBar"), pEdit->GetScrollBar()->objectName());
  EXPECT_EQ(pText, pLayout->itemAt(0)->widget());
  EXPECT_EQ(pEdit->GetScrollBar(), pLayout->itemAt(1)->widget());
  EXPECT_TRUE(pText->isReadOnly());
  // With this attribute Qt does not erase the viewport before painting, so the paint code has to
  // cover every pixel itself.
  EXPECT_TRUE(pText->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_EQ(Qt::ScrollBarAlwaysOff, pText->verticalScrollBarPolicy());
  EXPECT_EQ(Qt::StrongFocus, pText->focusPolicy());
  EXPECT_EQ(Qt::IBeamCursor, pText->viewport()->cursor().shape());
  // QFontInfo names the font actually used, so this also fails when the requested family is not
  // installed.
  EXPECT_EQ(QFontInfo(pText->font()).family(), QStringLiteral("DejaVu Sans Mono"));
  struct {
    QTimer* pTimer;
    int     Interval;
    bool    SingleShot;
    bool    Active;
  } aTimer[] = {{pEdit->GetRefreshTimer(), 0, false, false},
                {pEdit->GetEditUpdateTimer(), 500, true, false},
                {pEdit->GetAutoScrollTimer(), 20, false, false},
                {pEdit->GetResizeTimer(), 10, true, false}};
  for (const auto& t : aTimer) {
    ASSERT_NE(nullptr, t.pTimer);
    EXPECT_EQ(t.Interval, t.pTimer->interval()) << t.pTimer->objectName().toStdString();
    EXPECT_EQ(t.SingleShot, t.pTimer->isSingleShot()) << t.pTimer->objectName().toStdString();
    EXPECT_EQ(t.Active, t.pTimer->isActive()) << t.pTimer->objectName().toStdString();
  }
  const HEXEDIT_CONFIG& Config = pEdit->GetConfig();
  // Compares raw bytes, so the expected string depends on the order and size of the structure's
  // fields.
  EXPECT_EQ(0, memcmp("\1\1\1\1\1\1\0", &Config, sizeof(Config)));
  EXPECT_EQ(1, pEdit->GetItemSize());
  EXPECT_EQ(0, pEdit->GetAccessWidth());
  EXPECT_EQ(0u, pEdit->GetPageSize());  /* not shown yet */
  QSize Hint = pEdit->sizeHint();
  EXPECT_EQ(78 * pEdit->GetCharWidth() + pText->verticalScrollBar()->sizeHint().width(), Hint.width());
}

TEST_F(HEXEDIT_RequestsTest, ConfigurationAndAccessWidth) {
  Open(nullptr);
  pEdit->SetItemFormat(4);
  pEdit->SetAccessWidth(2);
  ASSERT_FALSE(HexFake::Reads().empty());
  EXPECT_EQ(2, HexFake::Reads().back().AccessWidth);  /* handed to the host */
  pEdit->SetRefreshInterval(500);
  EXPECT_TRUE(pEdit->GetRefreshTimer()->isActive());
  EXPECT_EQ(500, pEdit->GetRefreshTimer()->interval());
  // Applying this takes the item size from 4 back to 1 and the access width from 2 to 0, and stops
  // the 500 ms refresh.
  HEXEDIT_CONFIG Config = {0, 0, 0, 1, 1, 1, 1};
  pEdit->ApplyConfig(&Config);
  EXPECT_EQ(1, pEdit->GetItemSize());
  EXPECT_EQ(0, pEdit->GetAccessWidth());
  EXPECT_FALSE(pEdit->GetRefreshTimer()->isActive());
  EXPECT_EQ(0, pEdit->GetRefreshTimer()->interval());
  EXPECT_EQ(1, pEdit->GetConfig().LiveScroll);
  // 3 is neither a valid item size nor a valid access width; the values stay at 1 and 0.
  pEdit->SetItemFormat(3);
  EXPECT_EQ(1, pEdit->GetItemSize());
  pEdit->SetAccessWidth(3);
  EXPECT_EQ(0, pEdit->GetAccessWidth());
  // Emptied so that the read found below must come from the change of zone.
  HexFake::ClearCalls();
  pEdit->SetZone(QStringLiteral("Flash"));
  ASSERT_FALSE(HexFake::Reads().empty());
  EXPECT_EQ("Flash", HexFake::Reads().back().Zone);
  pEdit->ReportInfo(QStringLiteral("info"));
  ASSERT_FALSE(HexFake::Messages().empty());
  EXPECT_EQ("info", HexFake::Messages().back().Text);
  EXPECT_EQ(0, HexFake::Messages().back().Kind);
  pEdit->SetMemCallbacks(nullptr);
  pEdit->ReportError(QStringLiteral("dropped"));  /* without a callback the text is dropped */
  EXPECT_EQ("info", HexFake::Messages().back().Text);
}

}  // namespace
