/*
 * The main window against the simulated library: the rows of both tables,
 * the lights and the "#" cell of missing probes, check marks and the
 * selected row across refreshes and sorts (also when the display array is
 * replaced between a refresh and a click), sorting, the selection buttons,
 * the context menu, Copy info and the auto-refresh box.
 */
#include <string.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTest>

#include "APP_CFG.h"
#include "CFGGUI_Bench.h"
#include "CustRowSelector.h"
#include "GUI_WIDGETS.h"
#include "TESTSUPPORT_WORKER.h"

namespace {

// Runs MainWindow against the simulated library and reads the result back from its two tables. A
// test changes the simulated probes or clicks, waits until the worker has gone through its
// refresh, and then compares cells, lights and check marks. The worker fills the display lists
// while the tables are updated by events in the test's own thread, so a finished list isn't yet a
// shown one. That is why the tests wait with Refresh(), Barrier() or NumListsDone() and settle().
// Rows are mostly looked up by serial number, because a refresh or sort can move them.
class CfgWindow : public CfgGuiTest {};

enum { USB_POS = 1, USB_PRODUCT, USB_NICK, USB_SN, USB_HOST, USB_PROBE };
// These values index cells and header sections directly, so they must follow the window's column
// order. Column 0 has no name here; with it, IP_CONNS = 10 agrees with the 11 columns the first
// test expects.
enum { IP_POS = 1, IP_PRODUCT, IP_NICK, IP_SN, IP_ADDR, IP_MAC, IP_HOST, IP_PROBE, IP_REACT, IP_CONNS };

nlohmann::json FiveProbes() {
  // hw_version carries the major version in units of 10000 and the minor in units of 100: 110000
  // is shown as V11.00 and 91000 as V9.10. Fields left out, such as the connections of 500005, are
  // there to test what the table does without them.
  return {
      CfgUsbProbe(123456, {{"list_name", "Zelvo"}, {"product_name", "Kovren Zelvo PRO"}, {"hw_version", 110000}}),
      CfgUsbProbe(200002, {{"product_name", "Zelvo SIM"}, {"hw_version", 91000}, {"usb_address", 1},
                           {"firmware", "Zelvo SIM V9 compiled Mar 21 2025 10:00:00"}}),
      CfgUsbProbe(870000001, {{"product_name", "Vorder PRO"}, {"hw_version", 30000}, {"usb_address", 2}}),
      CfgIpProbe(400004, "192.168.1.40", {{"product_name", "Zelvo PRO"}, {"hw_version", 40000}, {"reaction_us", 2500},
                                          {"dhcp", true}, {"connections", 2}, {"mac", "02:00:00:00:00:44"},
                                          {"nickname", "Rack"}}),
      CfgIpProbe(500005, "10.0.0.5", {{"product_name", "Zelvo PRO"}, {"hw_version", 40000}, {"dhcp", false},
                                      {"reaction_us", 12345}}),
  };
}

TEST_F(CfgWindow, TablesShowEveryProbeAfterTheFirstRefresh) {
  std::vector<uint8_t> Mem(256, 0xFF);
  // Six bytes are the five letters and the terminating zero, which keeps the 0xFF filling behind
  // them out of the name.
  memcpy(&Mem[80], "Bench", 6);  /* a USB probe's nickname is in its configuration memory */
  TestWriteFile(m_Dir.Path("state/probe_123456_config.bin"), std::string(Mem.begin(), Mem.end()));
  Sim.Config["probes"] = FiveProbes();
  Sim.Start();
  // The window is created by hand, not through Start(), so that its texts can be read before the
  // first refresh has reached it.
  m_pWin = new MainWindow();
  EXPECT_EQ(m_pWin->CounterLabel()->text(), "0 probes and programmers found");
  EXPECT_EQ(m_pWin->windowTitle(), "Kovren Zelvo Configurator V9.64");
  // The counter says that a list was filled, not that the table shows it. The settle() that
  // follows handles the queued update.
  ASSERT_TRUE(guitest::tryUntil([this] { return m_pWin->NumListsDone() >= 1; }, 20000));
  guitest::settle();
  /* a refresh's last status text (the next refresh may have begun) */
  EXPECT_TRUE(guitest::tryUntil([this] { return m_pWin->CounterLabel()->text() == "5 probes/ programmers found"; }));

  QTableWidget* pUSB = m_pWin->USBTable();
  ASSERT_EQ(pUSB->rowCount(), 3);
  // The mark behind the probe's firmware compares it with the host's: Mar 21 2024 is before Apr 2
  // 2024 and gives (Old), Mar 21 2025 gives (New). The programmer has no host date to compare with
  // and gets no mark.
  struct ROW {
    uint32_t    SN;
    const char* sPos;
    const char* sProduct;
    const char* sNick;
    const char* sSN;
    const char* sHost;   /* null: a link label */
    const char* sProbe;
  } aUSB[] = {
      {123456, "0", "Zelvo PRO V11.00", "Bench", "123456", "2024 Apr 2 09:00", "2024 Mar 21 14:05 (Old)"},
      {200002, "1", "Zelvo SIM V9.10", "", "200002", "2024 Apr 2 09:00", "2025 Mar 21 10:00 (New)"},
      {870000001, "2", "Vorder PRO V3.00", "", "870000001", nullptr, "2024 Mar 21 14:05"},
  };
  for (const ROW& r : aUSB) {
    int Row = RowOf(pUSB, r.SN);
    ASSERT_GE(Row, 0) << r.SN;
    EXPECT_EQ(Cell(pUSB, Row, USB_POS), r.sPos);
    EXPECT_EQ(Cell(pUSB, Row, USB_PRODUCT), r.sProduct);
    EXPECT_EQ(Cell(pUSB, Row, USB_NICK), r.sNick);
    EXPECT_EQ(Cell(pUSB, Row, USB_SN), r.sSN);
    // cellWidget() returns null for a cell that holds a plain item, and qobject_cast passes the
    // null on, so pLink also tells the two kinds of cell apart.
    QLabel* pLink = qobject_cast<QLabel*>(pUSB->cellWidget(Row, USB_HOST));
    if (r.sHost != nullptr) {
      EXPECT_EQ(pLink, nullptr);
      EXPECT_EQ(Cell(pUSB, Row, USB_HOST), r.sHost);
    } else {
      ASSERT_NE(pLink, nullptr) << "a programmer's host firmware is a link";
      EXPECT_TRUE(pLink->text().contains("<a href=\"https://"));
      EXPECT_EQ(pLink->textFormat(), Qt::RichText);
    }
    EXPECT_EQ(Cell(pUSB, Row, USB_PROBE), r.sProbe);
    EXPECT_EQ(Sel(pUSB, Row)->LightState(), GUI_LIGHT_GOOD);
  }

  QTableWidget* pIP = m_pWin->IPTable();
  ASSERT_EQ(pIP->rowCount(), 2);
  ASSERT_EQ(pIP->columnCount(), 11);
  EXPECT_EQ(pIP->horizontalHeaderItem(IP_REACT)->text(), "React. Time");
  int a = RowOf(pIP, 400004);
  int b = RowOf(pIP, 500005);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(Cell(pIP, a, IP_ADDR), "192.168.1.40 (DHCP)");
  EXPECT_EQ(Cell(pIP, b, IP_ADDR), "10.0.0.5 (Manually assigned)");
  EXPECT_EQ(Cell(pIP, a, IP_MAC), "02:00:00:00:00:44");
  EXPECT_EQ(Cell(pIP, a, IP_NICK), "Rack");
  // reaction_us is in microseconds and is shown in milliseconds with three decimals: 2500 becomes
  // 2.500ms.
  EXPECT_EQ(Cell(pIP, a, IP_REACT), "2.500ms");
  EXPECT_EQ(Cell(pIP, b, IP_REACT), "12.345ms");
  EXPECT_EQ(Cell(pIP, a, IP_CONNS), "2");
  EXPECT_EQ(Cell(pIP, b, IP_CONNS), "");  /* not reported */
  EXPECT_EQ(pIP->item(a, IP_REACT)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(pIP->item(a, IP_CONNS)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
  EXPECT_EQ(Cell(pIP, a, IP_PROBE), "2024 Mar 21 14:05 (Old)");
  /* the first log line */
  EXPECT_EQ(LogText().rfind("Kovren Zelvo Configurator V9.64\nLogging started @ ", 0), 0u) << LogText();
}

/* The missing count of a probe as the display list holds it. */
int MissingCount(MainWindow* pWin, uint32_t SN) {
  // The worker may refill or replace the display array, so the record is looked up and its count
  // copied under the lock; p must not be used after the unlock. -1 stands for no record and stays
  // distinct from 0, a probe that is present.
  pWin->LockDisplay();
  const EMU_INFO* p = PCFG_FindRecord(pWin->DisplayList(EMULIST_IF_USB), SN);
  int n = p != nullptr ? p->MissingCount : -1;
  pWin->UnlockDisplay();
  return n;
}

TEST_F(CfgWindow, LightAndNumberFollowTheMissingCount) {
  struct LIGHT {
    int MissingCount;
    int Light;
  } aLight[] = {{0, GUI_LIGHT_GOOD}, {1, GUI_LIGHT_PENDING}, {2, GUI_LIGHT_BAD}, {7, GUI_LIGHT_BAD}};
  Start({CfgUsbProbe(100001), CfgUsbProbe(200002), CfgUsbProbe(300003)});
  QTableWidget* pUSB = m_pWin->USBTable();
  for (const LIGHT& l : aLight) {
    // SetState() is called on the row directly, without a refresh, to try counts at the limits: 1
    // is pending and 2 or more is bad.
    Sel(pUSB, 0)->SetState(l.MissingCount);
    EXPECT_EQ(Sel(pUSB, 0)->LightState(), l.Light) << l.MissingCount;
  }
  /* Each refresh without the probe counts one more (a slow run may fit a
   * second refresh in between): light and "#" show the count the list holds. */
  SetPresent(200002, false);
  int Last = 0;
  // The loop ends when a count of 3 or more has been seen. Ten rounds are only a bound, since the
  // count has to grow with each refresh or the ASSERT below ends the test.
  for (int i = 0; i < 10 && Last < 3; i++) {
    Refresh();
    int n = MissingCount(m_pWin, 200002);
    int Row = RowOf(pUSB, 200002);
    ASSERT_GE(Row, 0) << "a missing probe keeps its row";
    ASSERT_GT(n, Last);
    EXPECT_EQ(Sel(pUSB, Row)->LightState(), n == 1 ? GUI_LIGHT_PENDING : GUI_LIGHT_BAD) << n;
    // The probe keeps its position number 1 and gets the count behind it, for instance "1 (2*n/a)"
    // after two refreshes without it.
    EXPECT_EQ(Cell(pUSB, Row, USB_POS), QString("1 (%1*n/a)").arg(n));
    EXPECT_EQ(Sel(pUSB, RowOf(pUSB, 100001))->LightState(), GUI_LIGHT_GOOD);
    Last = n;
  }
  SetPresent(200002, true);
  Refresh();
  int Row = RowOf(pUSB, 200002);
  // One refresh with the probe back is enough: the count drops straight to 0 and isn't counted
  // down.
  EXPECT_EQ(MissingCount(m_pWin, 200002), 0);
  EXPECT_EQ(Sel(pUSB, Row)->LightState(), GUI_LIGHT_GOOD);
  EXPECT_EQ(Cell(pUSB, Row, USB_POS), "1");
}

TEST_F(CfgWindow, CheckMarksAndSelectionStayWithTheirProbes) {
  /* 40 probes, 20 of them plugged in at first: the display array of 32
   * records is replaced by one of 64 when the others come. */
  nlohmann::json Probes = nlohmann::json::array();
  for (uint32_t i = 0; i < 40; i++) {
    // Serial numbers run from 100000 to 100390 in steps of 10. Those with an even i are present at
    // first, which includes the four that are checked or selected below.
    Probes.push_back(CfgUsbProbe(100000 + i * 10, {{"present", i % 2 == 0}}));
  }
  Start(Probes);
  QTableWidget* pUSB = m_pWin->USBTable();
  ASSERT_EQ(pUSB->rowCount(), 20);
  Sel(pUSB, RowOf(pUSB, 100020))->CheckBox()->click();
  Sel(pUSB, RowOf(pUSB, 100180))->CheckBox()->click();
  pUSB->selectRow(RowOf(pUSB, 100100));
  for (uint32_t i = 1; i < 40; i += 2) {
    SetPresent(100000 + i * 10, true);
  }
  /* The refresh fills the new array; the click comes before its table update. */
  auto pAtJob = std::make_shared<std::atomic<int>>(-1);
  MainWindow* pWin = m_pWin;
  // The job notes the counter from within the worker, after the new probes were set. A list
  // finished later than that was read with them. The shared pointer keeps the number alive for the
  // job even if an ASSERT ends the test early.
  auto pDone = TestWorkerRun([pAtJob, pWin] { pAtJob->store(pWin->NumListsDone()); });
  APP_WakeWorker();
  ASSERT_TRUE(TestWorkerWait(pDone));
  // Waits up to 10 seconds, 2000 times 5 ms, for the worker to finish one more list.
  for (int i = 0; i < 2000 && m_pWin->NumListsDone() <= pAtJob->load(); i++) {
    SYS_Sleep(5);  /* no events: the table update stays queued */
  }
  ASSERT_GT(m_pWin->NumListsDone(), pAtJob->load());
  int OldRow = RowOf(pUSB, 100060);
  ASSERT_GE(OldRow, 0);
  // The click must reach its record by serial number. By serial number 100060 is fourth among the
  // old 20 probes but seventh among the new 40, so a row index or a pointer into the old array
  // would mark the wrong probe.
  Sel(pUSB, OldRow)->CheckBox()->click();  /* the row still shows the old list */
  guitest::settle();
  ASSERT_EQ(pUSB->rowCount(), 40);
  for (int r = 0; r < 40; r++) {
    uint32_t SN = Sel(pUSB, r)->SerialNo();
    bool Expected = SN == 100020 || SN == 100180 || SN == 100060;
    EXPECT_EQ(Sel(pUSB, r)->IsChecked(), Expected) << SN;
  }
  ASSERT_EQ(pUSB->selectedRanges().size(), 1);
  EXPECT_EQ(Sel(pUSB, pUSB->selectedRanges().first().topRow())->SerialNo(), 100100u);

  /* A sort by SN and the next refresh keep them too. */
  pUSB->horizontalHeader()->sectionClicked(USB_SN);
  Barrier();
  Refresh();
  // The first click on the SN column sorts downwards, which puts the highest of the 40 numbers in
  // front.
  EXPECT_EQ(Order(pUSB).front(), 100390u);
  EXPECT_EQ(Sel(pUSB, pUSB->selectedRanges().first().topRow())->SerialNo(), 100100u);
  int n = 0;
  for (int r = 0; r < 40; r++) {
    n += Sel(pUSB, r)->IsChecked() ? 1 : 0;
  }
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(Sel(pUSB, RowOf(pUSB, 100060))->IsChecked());
}

TEST_F(CfgWindow, ColumnClicksSortAndTheOrderSurvivesARefresh) {
  // The probes are given out of order, so the ascending order expected next can't come from the
  // order of the list.
  Start({CfgUsbProbe(300, {{"nickname", "b"}}), CfgUsbProbe(100, {{"nickname", "c"}}),
         CfgUsbProbe(200, {{"nickname", "a"}}), CfgIpProbe(900, "10.0.0.9"), CfgIpProbe(800, "10.0.0.8")});
  QTableWidget* pUSB = m_pWin->USBTable();
  QTableWidget* pIP = m_pWin->IPTable();
  EXPECT_EQ(Order(pUSB), (std::vector<uint32_t>{100, 200, 300}));
  struct CLICK {
    int                   Column;
    std::vector<uint32_t> Expected;
  } aClick[] = {
      {USB_SN, {300, 200, 100}},   /* highest first */
      {USB_SN, {100, 200, 300}},   /* the second click turns it */
  };
  for (const CLICK& c : aClick) {
    pUSB->horizontalHeader()->sectionClicked(c.Column);
    Barrier();
    EXPECT_EQ(Order(pUSB), c.Expected) << c.Column;
  }
  EXPECT_EQ(Order(pIP), (std::vector<uint32_t>{800, 900}));  /* the other table keeps its order */
  // An address column starts ascending on its first click, unlike the SN column, which starts with
  // the highest.
  pIP->horizontalHeader()->sectionClicked(IP_ADDR);
  Barrier();
  EXPECT_EQ(Order(pIP), (std::vector<uint32_t>{800, 900}));  /* 10.0.0.8 first: ascending */
  pIP->horizontalHeader()->sectionClicked(IP_SN);
  Barrier();
  EXPECT_EQ(Order(pIP), (std::vector<uint32_t>{900, 800}));
  Refresh();
  EXPECT_EQ(Order(pIP), (std::vector<uint32_t>{900, 800}));

  /* Select all / none of one table touch that table only. */
  QList<QAbstractButton*> All, None;
  // The buttons are found by their text, in which the & of the keyboard shortcut is still present.
  // Both tables have a pair with the same texts, so the position in the list decides which table
  // is meant.
  for (QAbstractButton* p : m_pWin->findChildren<QAbstractButton*>()) {
    if (p->text() == "&Select all") {
      All.append(p);
    } else if (p->text() == "&Select none") {
      None.append(p);
    }
  }
  ASSERT_EQ(All.size(), 2);
  ASSERT_EQ(None.size(), 2);
  auto Checked = [](QTableWidget* t) {
    int n = 0;
    for (int r = 0; r < t->rowCount(); r++) {
      n += MainWindow::Selector(t, r)->IsChecked() ? 1 : 0;
    }
    return n;
  };
  /* the buttons were added USB first */
  QTest::mouseClick(All[1], Qt::LeftButton);
  EXPECT_EQ(Checked(pIP), 2);
  EXPECT_EQ(Checked(pUSB), 0);
  QTest::mouseClick(All[0], Qt::LeftButton);
  EXPECT_EQ(Checked(pUSB), 3);
  // Marks set by the button have to last through a refresh just like those clicked one by one.
  Refresh();
  EXPECT_EQ(Checked(pUSB), 3);
  QTest::mouseClick(None[0], Qt::LeftButton);
  EXPECT_EQ(Checked(pUSB), 0);
  EXPECT_EQ(Checked(pIP), 2);
}

/* The visible entries of the row menu when it opens, then the entry chosen. */
std::vector<std::string> OpenMenu(MainWindow* pWin, QTableWidget* pTable, int Row, const QString& Choose) {
  std::vector<std::string> Seen;
  // The answerer must exist before the signal is emitted, because the open menu blocks the emit
  // until an entry is triggered. For the same reason Seen is complete when the emit returns, and
  // capturing it by reference is sound.
  guitest::ModalAnswerer Answer(
      [&Seen, Choose](QWidget* w) {
        QMenu* pMenu = qobject_cast<QMenu*>(w);
        for (QAction* a : pMenu->actions()) {
          if (a->isVisible() && !a->isSeparator()) {
            Seen.push_back(a->text().toStdString());
          }
        }
        guitest::ModalAnswerer::TriggerMenu(Choose)(w);
      },
      guitest::ModalAnswerer::ByClass("QMenu"), true);
  // The window is given only a point, so the centre of a cell in the wanted row is used for it to
  // find the row.
  QRect r = pTable->visualItemRect(pTable->item(Row, 2));
  emit pTable->customContextMenuRequested(r.center());
  EXPECT_TRUE(Answer.answered());
  (void)pWin;
  return Seen;
}

TEST_F(CfgWindow, RowMenuAndCopyInfoWithoutTheWiFiPassword) {
  std::vector<uint8_t> Mem(2048, 0xFF);
  const char sPass[] = "TopSecret99";
  // sizeof includes the terminating zero, so 12 bytes are written, ending within the 2048. The
  // password has to be in the probe's memory, or its absence from the copied text would prove
  // nothing.
  memcpy(&Mem[1448], sPass, sizeof(sPass));
  TestWriteFile(m_Dir.Path("state/probe_400004_config.bin"), std::string(Mem.begin(), Mem.end()));
  Start({CfgUsbProbe(123456, {{"product_name", "Zelvo SIM"}, {"hw_version", 110000}}),
         CfgUsbProbe(654321, {{"list_name", "Zelvo CMSIS-DAP"}}),
         CfgIpProbe(400004, "192.168.1.40", {{"product_name", "Zelvo PRO"}, {"hw_version", 40000},
                                             {"caps_ex", {38, 67}}, {"mac", "02:00:00:00:00:44"},
                                             {"dhcp", true}, {"reaction_us", 2500}})});
  QTableWidget* pUSB = m_pWin->USBTable();
  QTableWidget* pIP = m_pWin->IPTable();
  EXPECT_EQ(OpenMenu(m_pWin, pUSB, RowOf(pUSB, 654321), "Copy info"),
            (std::vector<std::string>{"&Configure", "Copy info"}));
  // Four line breaks make five lines, with none after the last. The CMSIS-DAP probe offers no
  // firmware entries in its menu but is copied like the other USB probe.
  EXPECT_EQ(guitest::clipboardText().count('\n'), 4);
  EXPECT_EQ(OpenMenu(m_pWin, pUSB, RowOf(pUSB, 123456), "Copy info"),
            (std::vector<std::string>{"&Configure", "&Update firmware", "&Replace firmware", "Copy info"}));
  EXPECT_EQ(guitest::clipboardText().toStdString(), "Product = Zelvo SIM V11.00\nNickname = \nSN = 123456\nHostFW = 2024 Apr 2 "
                                      "09:00\nEmuFW = 2024 Mar 21 14:05 (Old)");
  OpenMenu(m_pWin, pIP, 0, "Copy info");
  QString Text = guitest::clipboardText();
  EXPECT_EQ(Text.split('\n').size(), 9) << Text.toStdString();
  EXPECT_TRUE(Text.startsWith("Product = Zelvo PRO V4.00\nNickname = SIM\nSN = 400004\nIPAddr = 192.168.1.40 (DHCP)\n"
                              "MACAddr = 02:00:00:00:00:44\n"))
      << Text.toStdString();
  // The copied text gives the raw -1 for a connection count that the probe doesn't report, where
  // the table leaves the cell empty.
  EXPECT_TRUE(Text.endsWith("\nReactTime = 2.500ms\nConnections = -1")) << Text.toStdString();
  // Only the first part of the password is searched for, so a shortened one would be noticed too.
  EXPECT_FALSE(Text.contains("TopSecret"));
}

TEST_F(CfgWindow, AutoRefreshOffStopsTheRefreshesAndOnResumesAtOnce) {
  Start({CfgUsbProbe(123456)});
  QCheckBox* pBox = m_pWin->RefreshBox();
  EXPECT_EQ(pBox->text(), "Auto refresh (On)");
  ASSERT_EQ(m_pWin->USBTable()->rowCount(), 1);
  QTest::mouseClick(pBox, Qt::LeftButton);
  EXPECT_EQ(pBox->text(), "Auto refresh (Off)");
  Barrier();  /* a refresh running at the click has ended */
  Sim.MarkTrace();
  // Read after the Barrier(), so that the refresh from before the click is no longer counted and
  // the next increase belongs to the pass woken here.
  int Done = m_pWin->NumListsDone();
  APP_WakeWorker();  /* a pass of the refresh job, which must do nothing */
  // The counter goes up even when auto refresh is off, so it shows that the pass took place but
  // not that it left the library alone. The empty list of EMU_GetList calls shows that.
  ASSERT_TRUE(guitest::tryUntil([&] { return m_pWin->NumListsDone() > Done; }, 20000));
  Barrier();
  EXPECT_TRUE(Calls("EMU_GetList").empty());
  EXPECT_EQ(m_pWin->USBTable()->rowCount(), 1);  /* the table keeps its content */
  QTest::mouseClick(pBox, Qt::LeftButton);
  EXPECT_EQ(pBox->text(), "Auto refresh (On)");
  // No APP_WakeWorker() comes before this: the click on the box has to set off the refresh by
  // itself.
  EXPECT_TRUE(guitest::tryUntil([&] { return !Calls("EMU_GetList").empty(); }, 5000));
}

}  // namespace
