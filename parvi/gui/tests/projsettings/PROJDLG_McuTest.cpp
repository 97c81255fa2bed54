/*
 * The MCU page: the device chooser with job 5 on a private copy, the RAM
 * sizes a device offers, endianness, the clock group, the work-RAM
 * override with the banks whose loader needs the default RAM, and a device
 * list that cannot be posted. Devices come from the simulated library; one
 * test device (a 20 KB part with selectable endianness and a second bank
 * whose loader needs the default RAM) is added to the test's copy.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "CDeviceSelectionDialog.h"
#include "DIALOG_CustMsgBox.h"
#include "FlashBankWidget.h"
#include "MCUDB.h"
#include "PROJDLG_TestSupport.h"
#include "SYS_MEM.h"

namespace {

using guitest::ModalAnswerer;

// Adds the test device to the simulated library's configuration in SetUp, before a test opens its
// project with Begin or BeginOn. Every test of this fixture therefore runs with the longer device
// list.
class McuPageTest : public ProjDlgTest {
protected:
  void SetUp() override {
    ProjDlgTest::SetUp();
    nlohmann::json& a = pSim->Config["devices"];
    nlohmann::json Ext;
    for (const nlohmann::json& d : a) {
      if (d["name"] == "SIM-CM4-EXT") {
        // Kept as a copy, not a reference: the push_back at the end may move the array's elements.
        Ext = d;
      }
    }
    ASSERT_FALSE(Ext.is_null());
    nlohmann::json d = Ext;
    d.erase("nor");
    d["name"] = "SIM-FIXRAM";
    d["endian"] = 2;
    // 0x5000 bytes are 20480, the 20 KB that the size list below has to end with.
    d["ram"] = {"0x20000000", "0x5000"};
    d["banks"][1]["name"] = "Fixed RAM Flash";
    d["banks"][1]["base"] = "0x10000000";
    // Bank 1 gets copies of bank 0's loaders, and only the copies change to type 12. That is what
    // makes abBankKind[1] read 1 in the override test while bank 0 can go on with a custom RAM.
    d["banks"][1]["loaders"] = d["banks"][0]["loaders"];
    for (nlohmann::json& l : d["banks"][1]["loaders"]) {
      l["type"] = 12;
    }
    a.push_back(d);
  }
  // Only the pointer sName is captured, so the text must live as long as the action; string
  // literals do.
  static ModalAnswerer::Action Choose(const char* sName) {
    return [=](QWidget* w) {
      CDeviceSelectionDialog* p = qobject_cast<CDeviceSelectionDialog*>(w);
      ASSERT_NE(p, nullptr);
      p->SelectDeviceByName(sName);
      p->GetOKButton()->click();
    };
  }
  QStringList RAMSizes() {
    QStringList l;
    QComboBox* p = W<QComboBox>("MCU.RAMSize");
    for (int i = 0; i < p->count(); ++i) {
      l << p->itemText(i);
    }
    return l;
  }
};

TEST_F(McuPageTest, TheChooserRunsJobFiveAndThePageShowsTheDevicesDefaults) {
  Begin();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_MCU);
  // isHidden() reads the widget's own state. This box is on the Production page, which is not the
  // one shown, so isVisible() would be false with or without a secure function.
  EXPECT_TRUE(W<QCheckBox>("PROD.Secure")->isHidden());
  {
    ModalAnswerer Answer(Choose("SIM-SECURE"), ModalAnswerer::ByClass("CDeviceSelectionDialog"));
    W<QPushButton>("MCU.SelDevice")->click();
    ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  }
  // The chooser is closed by now, but the job it started may still run. The count, the cursor and
  // the new defaults are settled only after this barrier.
  ASSERT_TRUE(guitest::workerBarrier());
  EXPECT_EQ(p->GetPendingRequests(), 0u);
  EXPECT_TRUE(p->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(W<QLineEdit>("MCU.Device")->text().contains(QStringLiteral("SIM-SECURE")))
      << W<QLineEdit>("MCU.Device")->text().toStdString();
  EXPECT_EQ(W<QLineEdit>("MCU.CoreIDMask")->text(), QStringLiteral("0F000FFF"));
  EXPECT_FALSE(W<QCheckBox>("PROD.Secure")->isHidden()) << "the device has a secure function";
  EXPECT_EQ(W<QComboBox>("MCU.RAMSize")->currentData().toUInt(), 0x10000u);
  EXPECT_TRUE(p->GetOKButton()->isEnabled());
  /* a cancelled choice changes nothing */
  std::unique_ptr<PROJDLG_INFO> pBefore(new PROJDLG_INFO(p->GetEditInfo()));
  {
    ModalAnswerer Answer([](QWidget* w) { static_cast<QDialog*>(w)->reject(); },
                         ModalAnswerer::ByClass("CDeviceSelectionDialog"));
    W<QPushButton>("MCU.SelDevice")->click();
    ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  }
  ASSERT_TRUE(guitest::workerBarrier());
  // Compares the whole record byte by byte, so a cancelled choice may not alter even a field that
  // no control shows.
  EXPECT_EQ(std::memcmp(pBefore.get(), &p->GetEditInfo(), sizeof(PROJDLG_INFO)), 0);
  EXPECT_TRUE(p->isEnabled());
  ClickOK();
  EXPECT_EQ(Saved()->Cpu.DeviceIndex, p->GetEditInfo().Project.Cpu.DeviceIndex);
}

// Checks the list at both ends of its rule: it stops at the device's own 20 KB, and a stored 40
// KB, twice what the device has, is appended as an extra entry with the warning shown.
TEST_F(McuPageTest, ATwentyKilobyteDeviceOffersItsSizesAndTheStoredOne) {
  BeginOn("SIM-FIXRAM");
  OpenDlg(PROJDLG_PAGE_MCU);
  EXPECT_EQ(RAMSizes(), (QStringList{"1 KB", "4 KB", "6 KB", "8 KB", "12 KB", "16 KB", "20 KB"}));
  EXPECT_TRUE(W<QComboBox>("MCU.Endian")->isEnabled()) << "the device lets the project choose";
  EXPECT_TRUE(W<QLabel>("MCU.RAMSizeWarn")->isHidden());
  /* a size beyond the device's RAM (as a project file may hold it) is offered too */
  pDlg->EditInfo().Project.Cpu.RAMSize = 40 * 1024;
  // The size was written straight into the edit record, so no control sent a signal. These two
  // calls bring the list and the warning in line with it.
  pDlg->ShowSettings();
  pDlg->UpdateDependentControls();
  EXPECT_EQ(RAMSizes().last(), QStringLiteral("40 KB"));
  EXPECT_EQ(W<QComboBox>("MCU.RAMSize")->currentText(), QStringLiteral("40 KB"));
  EXPECT_FALSE(W<QLabel>("MCU.RAMSizeWarn")->isHidden());
}

TEST_F(McuPageTest, EndiannessAndClockFollowTheDevice) {
  const struct {
    const char* sDevice;
    bool        Endian;
  } aCase[] = {{"SIM-CM4F", false}, {"SIM-FIXRAM", true}};
  for (const auto& c : aCase) {
    // Only the first case opens the window. The next one finds it open and replaces the project's
    // settings on the worker, with the new device looked up by name.
    if (pWin == nullptr) {
      BeginOn(c.sDevice);
    } else {
      ASSERT_TRUE(guitest::workerRun([&] {
        APP_NEWPROJ_SETTINGS s;
        // Fields not set below are then 0 and not whatever the stack held.
        std::memset(&s, 0, sizeof(s));
        s.DeviceIndex = MCUDB_FindDevice(c.sDevice);
        s.TargetIF = 1;
        s.Speed = 4000;
        s.EnabledBanks = 0xFFFF;
        APP_ApplyNewProjSettings(&s);
      }));
    }
    ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_MCU);
    EXPECT_EQ(W<QComboBox>("MCU.Endian")->isEnabled(), c.Endian) << c.sDevice;
    // The expectation is read from the device's own data: the group is hidden exactly when
    // AlgoUsesCPUClock is 0.
    EXPECT_EQ(W<QGroupBox>("MCU.ClockGroup")->isHidden(), p->GetEditInfo().Project.DeviceInfoArea.AlgoUsesCPUClock == 0)
        << c.sDevice;
    p->reject();
    p->Release();
  }
}

// Walks the override there and back on a 20 KB device. 8 KB turns it on, disables and locks bank 1
// and leaves bank 0 alone; refusing to uncheck the group keeps all of that; 20 KB turns it off and
// lifts the lock, but not the disabling.
TEST_F(McuPageTest, TheOverrideDisablesTheBanksThatNeedTheDefaultRAM) {
  BeginOn("SIM-FIXRAM");
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_MCU);
  ASSERT_EQ(p->GetEditInfo().Project.Flash.NumBanks, 2u);
  ASSERT_EQ(p->GetEditInfo().abBankKind[1], 1u) << "the second bank's loader needs the default RAM";
  QString Text;
  {
    ModalAnswerer Answer(
        [&](QWidget* w) {
          Text = static_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
          guitest::clickButtonByText(w, QStringLiteral("OK"));
        },
        ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    QComboBox* pSize = W<QComboBox>("MCU.RAMSize");
    // The box is opened and answered within this call, which is why the check after it does not
    // wait.
    pSize->setCurrentIndex(pSize->findText(QStringLiteral("8 KB")));
    EXPECT_TRUE(Answer.answered());
  }
  EXPECT_TRUE(Text.contains(QStringLiteral("Bank 1 (Fixed RAM Flash) disabled"))) << Text.toStdString();
  // A reference to the dialog's live edit record, so the checks further down see the later changes
  // too.
  const PROJ_DATA& e = p->GetEditInfo().Project;
  EXPECT_EQ(e.Cpu.UseCustomRAM, 1u);
  EXPECT_EQ(e.Flash.aBanks[1].Disabled, 1u);
  EXPECT_EQ(e.Flash.aBanks[0].Disabled, 0u);
  EXPECT_TRUE(W<QGroupBox>("MCU.RAMOverride")->isChecked());
  QCheckBox* pLock = p->GetBankWidget(1)->findChild<QCheckBox*>(QStringLiteral("BANK.Disable"));
  EXPECT_FALSE(pLock->isEnabled());
  EXPECT_TRUE(pLock->toolTip().startsWith(QStringLiteral("This flash bank requires a fixed work RAM address.")));
  /* unchecking with "No" keeps the group and the values */
  {
    ModalAnswerer Answer(ModalAnswerer::ClickButton(QStringLiteral("No")), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    // Unchecking asks first. The answer \"No\" has to put the check mark back, with the size still
    // at 8 KB, that is 8192.
    W<QGroupBox>("MCU.RAMOverride")->setChecked(false);
    EXPECT_TRUE(Answer.answered());
  }
  EXPECT_TRUE(W<QGroupBox>("MCU.RAMOverride")->isChecked());
  EXPECT_EQ(e.Cpu.RAMSize, 8192u);
  /* back to the defaults by hand: the override goes off without a notice */
  {
    ModalAnswerer Box(ModalAnswerer::ClickButton(QStringLiteral("OK")), ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
    Box.onFail = [](const std::string&) {};  /* none is expected (the dialog itself is modal) */
    QComboBox* pSize = W<QComboBox>("MCU.RAMSize");
    pSize->setCurrentIndex(pSize->findText(QStringLiteral("20 KB")));
    // Gives a notice that comes late the time to appear; without it the next check could pass too
    // early.
    guitest::settle();
    EXPECT_FALSE(Box.answered()) << "no notice";
  }
  EXPECT_EQ(e.Cpu.UseCustomRAM, 0u);
  EXPECT_EQ(e.Flash.aBanks[1].Disabled, 1u) << "the bank stays disabled";
  EXPECT_TRUE(pLock->isEnabled()) << "and is unlocked";
  EXPECT_TRUE(pLock->toolTip().isEmpty());
}

/* A device list that cannot be posted leaves no wait cursor and a usable dialog. */
TEST_F(McuPageTest, AFailedDeviceListPostLeavesTheDialogUsable) {
  Begin();
  ProjSettingsDialog* p = OpenDlg(PROJDLG_PAGE_MCU);
  QString Text;
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Text = static_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text();
        guitest::clickButtonByText(w, QStringLiteral("O.K."));
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  // Covers just the click that posts the device list, so the box and the rest of the test have
  // their memory again.
  SYS_TEST_FailAllocations(1);
  W<QPushButton>("MCU.SelDevice")->click();
  SYS_TEST_FailAllocations(0);
  EXPECT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }));
  EXPECT_EQ(Text, QStringLiteral("Insufficient memory!"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(p->isEnabled());
  EXPECT_EQ(p->GetPendingRequests(), 0u);
  // Cancel must still close the dialog after the failure, which a request left in the count could
  // get in the way of.
  p->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
  EXPECT_FALSE(p->isVisible());
}

}  // namespace
