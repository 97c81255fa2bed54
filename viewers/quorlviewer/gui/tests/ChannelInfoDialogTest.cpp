/* The channel dialog over a small table: ids, names ("---" when empty),
 * sizes, the four mode texts and the title. */
#include <QLabel>
#include <QTableWidget>

#include "ChannelInfoDialog.h"
#include "QVIEW.h"
#include "TESTSUPPORT.h"

namespace {

// Reads one table row's texts in column order, so that a test can compare a whole row at once. The
// tests fill a channel table on the stack, pass its address to the dialog and read back the two
// table widgets. A cell without an item would crash here, since item() then returns null.
QStringList _Row(QTableWidget* p, int r) {
  QStringList a;
  for (int c = 0; c < p->columnCount(); ++c) {
    a << p->item(r, c)->text();
  }
  return a;
}

TEST(QvChannelDialog, ShowsEveryChannelWithItsModeText) {
  // Modes 0, 1 and 2 have a text of their own; 3 and 7 have none and must both show "Unknown".
  QVIEW_CHANNEL_ROW aUp[3] = {{0, 1024, 0, "Terminal"}, {1, 16, 1, ""}, {2, 512, 3, "Scope"}};
  QVIEW_CHANNEL_ROW aDown[2] = {{0, 16, 2, "Terminal"}, {1, 8, 7, "x"}};
  QVIEW_CHANNEL_TABLE t = {};
  t.Up = {aUp, 3, 3};
  t.Down = {aDown, 2, 2};
  ChannelInfoDialog Dlg(nullptr, &t);
  EXPECT_EQ(Dlg.windowTitle(), "Zelvo Quorl Viewer V9.64 Channel Description");
  ASSERT_EQ(Dlg.UpTable()->rowCount(), 3);
  ASSERT_EQ(Dlg.DownTable()->rowCount(), 2);
  EXPECT_EQ(_Row(Dlg.UpTable(), 0), QStringList({"#0", "Terminal", "1024", "Non-blocking, skip"}));
  EXPECT_EQ(_Row(Dlg.UpTable(), 1), QStringList({"#1", "---", "16", "Non-blocking, trim"}));
  EXPECT_EQ(_Row(Dlg.UpTable(), 2), QStringList({"#2", "Scope", "512", "Unknown"}));
  EXPECT_EQ(_Row(Dlg.DownTable(), 0), QStringList({"#0", "Terminal", "16", "Blocking"}));
  EXPECT_EQ(_Row(Dlg.DownTable(), 1).last(), "Unknown");
  EXPECT_EQ(Dlg.UpTable()->editTriggers(), QAbstractItemView::NoEditTriggers);
  const QList<QLabel*> aLabel = Dlg.findChildren<QLabel*>();
  ASSERT_EQ(aLabel.size(), 2);
  EXPECT_EQ(aLabel[0]->text(), "Up channels:");
  EXPECT_EQ(aLabel[1]->text(), "Down channels:");
}

TEST(QvChannelDialog, AnEmptyTableShowsNoRows) {
  QVIEW_CHANNEL_TABLE t = {};
  ChannelInfoDialog Dlg(nullptr, &t);
  EXPECT_EQ(Dlg.UpTable()->rowCount(), 0);
  // A null table pointer must act like a table without channels.
  ChannelInfoDialog Dlg2(nullptr, nullptr);
  EXPECT_EQ(Dlg2.DownTable()->rowCount(), 0);
}

}  // namespace
