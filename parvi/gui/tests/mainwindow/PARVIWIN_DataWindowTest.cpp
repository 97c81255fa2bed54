/*
 * A data window of Parvi's window reports its own failures: a fill across
 * the gap between two ranges of the opened file writes nothing and gives
 * one "ERROR:" line and one warning box.
 */
#include <algorithm>
#include <cstdio>

#include <QLabel>

#include "CHexEditor.h"
#include "CustDockWidget.h"
#include "DIALOG_CustMsgBox.h"
#include "DataWindowArea.h"
#include "HEXEDIT.h"
#include "MEMAREA.h"
#include "PARVIWIN_TestSupport.h"
#include "QTUTIL.h"

namespace {

using guitest::ModalAnswerer;

// Opens a HEX file with two separate ranges through the window's own action, with _Hook returning
// g_Answer in place of the file dialog. The test then reads the memory area behind the editor
// before and after a fill across the gap and compares the two copies. An answerer closes the
// warning while the fill is still running, and the log is counted last because its line may arrive
// later.
QString g_Answer;
QString _Hook(int, QWidget*, const QString&, const QString&, const QString&, QString*, QFileDialog::Options) {
  return g_Answer;
}

/* One Intel HEX data record of 16 bytes Value.. at Addr (16 bits). */
std::string _Record(uint32_t Addr, uint8_t Value) {
  char ac[64];
  // The sum starts with the length, both address bytes and the type 00. Addr must fit in 16 bits,
  // or the address field grows beyond four digits.
  unsigned Sum = 0x10 + (Addr >> 8) + (Addr & 0xFF);
  int n = snprintf(ac, sizeof(ac), ":10%04X00", Addr);
  for (int i = 0; i < 16; ++i) {
    n += snprintf(ac + n, sizeof(ac) - (size_t)n, "%02X", (unsigned)(uint8_t)(Value + i));
    Sum += (uint8_t)(Value + i);
  }
  // The checksum brings the sum of all bytes to zero modulo 256. For _Record(0x0100, 0x40) the sum
  // is 0x11 + 0x478 = 0x489, which gives 0x77.
  snprintf(ac + n, sizeof(ac) - (size_t)n, "%02X\n", (0x100 - (Sum & 0xFF)) & 0xFF);
  return ac;
}

TEST_F(ParviWindowTest, AFillAcrossAGapIsARedErrorLineAndOneWarningBox) {
  Start({"-openprj", Project()});
  std::string sHex = P("gap.hex");
  TestWriteFile(sHex, _Record(0x0000, 0x10) + _Record(0x0100, 0x40) + ":00000001FF\n");
  QTUTIL_TEST_SetFileDialogHook(_Hook);
  g_Answer = QString::fromStdString(sHex);
  Act("&Open data file...")->trigger();
  QTUTIL_TEST_SetFileDialogHook(nullptr);
  ASSERT_TRUE(guitest::workerBarrier());
  QList<CustDockWidget*> Docks = pWin->GetDataWindowArea()->findChildren<CustDockWidget*>();
  ASSERT_EQ(Docks.size(), 1);
  CHexEditor* pEd = qobject_cast<CHexEditor*>(Docks[0]->widget());
  ASSERT_NE(pEd, nullptr);
  MEMAREA* pImg = HEXEDIT_GetMemArea(pEd);
  ASSERT_NE(pImg, nullptr);
  std::string Before(0x110, '\0');
  ASSERT_EQ(MEMAREA_Read(pImg, 0, Before.size(), &Before[0], 0xFF), 0);

  QStringList Boxes;
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Boxes << w->windowTitle() + QLatin1Char('|') + qobject_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
        ModalAnswerer::ClickButton(QStringLiteral("O.K."))(w);
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  EXPECT_EQ(pEd->FillRange(0x0008, 0x100, 0xAB), -1);
  ASSERT_EQ(Boxes.size(), 1) << Boxes.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(Boxes[0].contains(QStringLiteral("Warning|"))) << Boxes[0].toStdString();
  EXPECT_TRUE(Boxes[0].contains(QStringLiteral("Failed to write target memory"))) << Boxes[0].toStdString();

  std::string After(0x110, '\0');
  ASSERT_EQ(MEMAREA_Read(pImg, 0, After.size(), &After[0], 0xFF), 0);
  EXPECT_TRUE(After == Before) << "nothing written";
  // MEMAREA_Read returns 0xFF for the gap, so the comparison above could not tell a gap from
  // stored 0xFF bytes.
  EXPECT_EQ(MEMAREA_HasDataInRange(pImg, 0x10, 0xFF), 0) << "the gap stays a gap";

  /* one line of the application's error form (its colour: appgui_tests) */
  auto Count = [this] {
    std::vector<std::string> v = LogLines();
    return std::count(v.begin(), v.end(), std::string("ERROR: Failed to write target memory"));
  };
  ASSERT_TRUE(guitest::tryUntil([&] { return Count() > 0; }));
  // Gives a second, unwanted line time to arrive before the exact count.
  guitest::settle();
  EXPECT_EQ(Count(), 1);
}

}  // namespace
