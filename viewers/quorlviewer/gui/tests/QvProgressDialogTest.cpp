/* The viewer's progress dialog: values set from another thread arrive on
 * the GUI thread clamped into the range; Cancel reads as cancelled. */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <thread>

#include "GUITEST.h"
#include "QvProgressDialog.h"
#include "TESTSUPPORT.h"

namespace {

TEST(QvProgressDialog, WorkerValuesArriveClampedAndCancelRejects) {
  QvProgressDialog Dlg(nullptr);
  EXPECT_TRUE(Dlg.isVisible());
  EXPECT_EQ(Dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Dlg.Label()->text(), "...");
  EXPECT_FALSE(Dlg.Bar()->isTextVisible());
  std::thread Worker([&] {
    Dlg.SetText("Waiting for the telnet server...");
    Dlg.SetRange(1, 20);
    Dlg.SetValue(7);
  });
  Worker.join();
  ASSERT_TRUE(guitest::tryUntil([&] { return Dlg.Bar()->value() == 7; }));
  EXPECT_EQ(Dlg.Label()->text(), "Waiting for the telnet server...");
  EXPECT_EQ(Dlg.Bar()->minimum(), 1);
  EXPECT_EQ(Dlg.Bar()->maximum(), 20);
  Dlg.SetValue(99);   /* beyond the range */
  ASSERT_TRUE(guitest::tryUntil([&] { return Dlg.Bar()->value() == 20; }));
  Dlg.SetRange(5, 2);  /* a maximum below the minimum is raised to it */
  ASSERT_TRUE(guitest::tryUntil([&] { return Dlg.Bar()->maximum() == 5; }));
  EXPECT_FALSE(Dlg.WasCancelled());
  Dlg.CancelButton()->click();
  EXPECT_TRUE(Dlg.WasCancelled());
  EXPECT_EQ(Dlg.result(), QDialog::Rejected);
}

}  // namespace
