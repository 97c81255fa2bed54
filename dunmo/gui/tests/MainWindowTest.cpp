/*
 * Dunmo's main window on the real worker, hex editor and simulated
 * library: connecting through the start dialog, memory through the
 * editor, a target that goes away, the error boxes, the Save action and a
 * close while a job is still running.
 */
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "SETTINGS.h"

#include "CustMDIArea.h"
#include "DUNMOGUI_TestBench.h"

namespace {

class DunmoMainWindow : public DunmoGuiTest {
protected:
  /* Keys to the editor's text area or, while it is open, its item editor. */
  static void Type(CHexEditor* pEdit, const std::string& Keys) {
    for (char c : Keys) {
      QWidget* pFocus = QApplication::focusWidget();
      QWidget* pArea = pEdit->GetTextArea();
      QWidget* pTo = pFocus != nullptr && pFocus != pArea && pEdit->isAncestorOf(pFocus) ? pFocus : pArea;
      if (c == '\r') {
        QTest::keyClick(pTo, Qt::Key_Return);
      } else {
        QTest::keyClick(pTo, c);
      }
    }
  }
  static uint8_t Status(CHexEditor* pEdit, uint64_t Addr) {
    return pEdit->GetViewStatusForTest()[Addr - pEdit->GetTopForTest()];
  }
};

}  // namespace

/* The dialog opens at start; OK with serial number 123456 and a fixed
 * speed connects, and the editor shows target RAM. */
TEST_F(DunmoMainWindow, ConnectThroughTheStartDialog) {
  Sim.Start();
  MainWindow* p = OpenMain([](QWidget* w) {
    ConfigDialog* d = qobject_cast<ConfigDialog*>(w);
    d->GetSNCheckBox()->setChecked(true);
    d->GetSNEdit()->setText(QStringLiteral("123456"));
    QMetaObject::invokeMethod(d->GetSNEdit(), "editingFinished");
    d->GetFixedButton()->click();
    guitest::clickButtonByText(d, QStringLiteral("OK"));
  });
  ASSERT_TRUE(WaitConnected(p));
  std::vector<std::string> v = Sim.Trace();
  EXPECT_EQ(CountCalls("VEZOREVI_EMU_SelectByUSBSN"), 1u);
  EXPECT_TRUE(HasCommand("Device = SIM-CM4F"));
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_SetEndian\",\"args\":[0]"), 1u);
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_TIF_Select\",\"args\":[1]"), 1u);
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_SetSpeed\",\"args\":[4000]"), 1u);
  EXPECT_EQ(CountCalls("VEZOREVI_Connect"), 1u);
  EXPECT_EQ(p->GetLabel(1)->text(), "Connected");
  EXPECT_EQ(p->GetLabel(2)->text(), "ARM core id: 0x4BA00477");
  /* the speed field follows the connected state in a later update */
  EXPECT_TRUE(guitest::tryUntil([&] { return p->GetLabel(3)->text() == "Speed: 4000 kHz"; }, 20000))
      << p->GetLabel(3)->text().toStdString();
  EXPECT_FALSE(p->GetAction(MAINWINDOW_ACTION_CONNECT)->isEnabled());
  EXPECT_TRUE(p->GetAction(MAINWINDOW_ACTION_DISCONNECT)->isEnabled());
  /* stored before the connect */
  std::string sFile = TestReadFile(SettingsPath());
  EXPECT_NE(sFile.find("USBSerialNo = 0x1E240"), std::string::npos) << sFile;
  EXPECT_NE(sFile.find("UseMaxSpeed = 0"), std::string::npos) << sFile;
  /* one maximized editor in the area, showing what the target's RAM holds */
  ASSERT_EQ(p->GetMDIArea()->subWindowList().size(), 1);
  EXPECT_TRUE(p->GetSubWindow()->isMaximized());
  EXPECT_TRUE(p->GetMDIArea()->HasBackgroundPicture());
  BackDoorWrite(DUNMO_RAM_BASE + 0x10, {0xCA, 0xFE, 0x12, 0x34});
  CHexEditor* pEdit = p->GetHexEditor();
  pEdit->GoToAddress(DUNMO_RAM_BASE, true, false);
  QString Line = pEdit->FormatLineForTest(DUNMO_RAM_BASE + 0x10);
  EXPECT_TRUE(Line.contains(QStringLiteral("CA FE 12 34"))) << Line.toStdString();
  EXPECT_EQ(Status(pEdit, DUNMO_RAM_BASE + 0x10), HEXEDIT_STATUS_VALID);
}

/* Typing writes target RAM; a line at the end of RAM is half unreadable;
 * a write where nothing is fails, and the status text says so. */
TEST_F(DunmoMainWindow, MemoryThroughTheEditor) {
  Sim.Start();
  UseSerialFixed4000();
  MainWindow* p = OpenConnected();
  CHexEditor* pEdit = p->GetHexEditor();
  ASSERT_NE(pEdit, nullptr);
  p->activateWindow();
  pEdit->GoToAddress(DUNMO_RAM_BASE + 0x100, true, false);
  guitest::settle();
  Sim.MarkTrace();
  pEdit->MoveCursorTo(DUNMO_RAM_BASE + 0x104, 0);
  Type(pEdit, "A5\r");
  pEdit->OnEditUpdateTimerTimeout();  /* the write-back timer's slot */
  EXPECT_EQ(BackDoorRead(DUNMO_RAM_BASE + 0x104, 1)[0], 0xA5);
  EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_WriteMemEx\",\"args\":[536871172,1"), 1u);

  pEdit->GoToAddress(DUNMO_RAM_END - 0x40, true, false);
  pEdit->ReloadRange(DUNMO_RAM_END - 8, 16);
  EXPECT_EQ(Status(pEdit, DUNMO_RAM_END - 1), HEXEDIT_STATUS_VALID);
  EXPECT_NE(Status(pEdit, DUNMO_RAM_END), HEXEDIT_STATUS_VALID);
  EXPECT_NE(Status(pEdit, DUNMO_RAM_END + 7), HEXEDIT_STATUS_VALID);

  const uint8_t b = 0x11;
  EXPECT_LT(pEdit->WriteMemory(0x60000000, 1, &b), 0);
  EXPECT_TRUE(guitest::tryUntil([&] { return p->GetLabel(0)->text() == "Failed to write target memory"; }, 10000))
      << "the status text shows the editor's report: " << p->GetLabel(0)->text().toStdString();
}

/* The cable goes: the next read notices, the warning appears and the
 * labels say so; the same window comes back with the next connect. */
TEST_F(DunmoMainWindow, TargetLostAndConnectedAgain) {
  Sim.Start();
  UseSerialFixed4000();
  MainWindow* p = OpenConnected();
  CHexEditor* pEdit = p->GetHexEditor();
  ASSERT_TRUE(guitest::tryUntil([&] { return StateConnected(p) == 1; }, 10000));
  {
    BoxCollector Boxes;
    SetTargetConnected(0);
    pEdit->OnAutoUpdateTimerTimeout();
    ASSERT_TRUE(Boxes.WaitFor(1));
    EXPECT_EQ(Boxes.Boxes()[0].Title, "Kovren Dunmo V9.64 - Warning");
    EXPECT_EQ(Boxes.Boxes()[0].Text, "Target disconnected.");
    ASSERT_TRUE(guitest::tryUntil([&] { return p->GetLabel(1)->text() == "Not connected"; }, 10000));
    guitest::workerBarrier();
    guitest::settle();
    EXPECT_EQ(Boxes.Boxes().size(), 1u);
  }
  EXPECT_EQ(p->GetLabel(2)->text(), "");
  EXPECT_EQ(p->GetHexEditor(), pEdit);  /* stays open */
  EXPECT_TRUE(p->GetAction(MAINWINDOW_ACTION_CONNECT)->isEnabled());

  SetTargetConnected(1);
  BackDoorWrite(DUNMO_RAM_BASE, {0x5A, 0xA5});
  int Refreshes = p->GetNumMemWindowRefreshes();
  Sim.MarkTrace();
  p->GetAction(MAINWINDOW_ACTION_CONNECT)->trigger();
  ASSERT_TRUE(WaitConnected(p));
  ASSERT_TRUE(guitest::tryUntil([&] { return p->GetNumMemWindowRefreshes() > Refreshes; }, 10000));
  EXPECT_EQ(p->GetHexEditor(), pEdit);
  EXPECT_EQ(p->GetNumMemWindowsOpened(), 1);
  EXPECT_EQ(p->GetMDIArea()->subWindowList().size(), 1);
  pEdit->GoToAddress(DUNMO_RAM_BASE, true, false);
  EXPECT_TRUE(pEdit->FormatLineForTest(DUNMO_RAM_BASE).contains(QStringLiteral("5A A5")));
  /* connect while connected: nothing */
  p->GetAction(MAINWINDOW_ACTION_CONNECT)->trigger();
  guitest::workerBarrier();
  EXPECT_EQ(CountCalls("VEZOREVI_Connect"), 1u);

  /* Disconnect closes the window; the next connect opens a fresh one */
  p->GetAction(MAINWINDOW_ACTION_DISCONNECT)->trigger();
  guitest::workerBarrier();
  ASSERT_TRUE(guitest::tryUntil([&] { return p->GetHexEditor() == nullptr; }, 10000));
  EXPECT_EQ(p->GetLabel(1)->text(), "Not connected");
  p->GetAction(MAINWINDOW_ACTION_CONNECT)->trigger();
  ASSERT_TRUE(WaitConnected(p));
  EXPECT_EQ(p->GetNumMemWindowsOpened(), 2);
}

TEST_F(DunmoMainWindow, ConnectErrorsShowBoxes) {
  struct CASE {
    const char*              sName;
    const char*              sSettings;
    const char*              sProbe;   /* merged into the probe's entry, or null */
    const char*              sFaults;  /* library.faults, or null */
    std::vector<std::string> vTexts;   /* prefixes of the boxes, in order */
  };
  const char* sSerial777 = "[GENERAL]\r\nConnectMode = 1\r\nUSBSerialNo = 0xBDE31\r\nUSBSelectType = 0x01\r\n";
  const char* sSerial123 = "[GENERAL]\r\nConnectMode = 1\r\nUSBSerialNo = 0x1E240\r\nUSBSelectType = 0x01\r\n";
  const CASE aCase[] = {
      {"unknown serial", sSerial777, nullptr, nullptr,
       {"No emulator with given S/N connected!", "Could not connect to Zelvo:\n"}},
      {"busy", sSerial123, R"({"open_error": "busy"})", nullptr, {"Could not connect to Zelvo:\nbusy"}},
      {"target refuses", sSerial123, nullptr, R"([{"call": "Connect", "result": -1}])",
       {"Could not connect to target for unknown reason"}},
  };
  MainWindow* p = nullptr;
  for (const CASE& c : aCase) {
    SCOPED_TRACE(c.sName);
    Sim.Config["probes"][0].erase("open_error");
    if (c.sProbe != nullptr) {
      Sim.Config["probes"][0].merge_patch(nlohmann::json::parse(c.sProbe));
    }
    Sim.Config["library"] = nlohmann::json::object();
    if (c.sFaults != nullptr) {
      Sim.Config["library"]["faults"] = nlohmann::json::parse(c.sFaults);
    }
    Sim.Start();
    WriteSettings(c.sSettings);
    {
      BoxCollector Boxes;
      if (&c == &aCase[0]) {
        p = OpenMain();
      } else {
        SETTINGS_Exit();  /* the window reads the file again */
        MEMV_SETTINGS s;
        MEMV_LoadSettings(&s);
        p->GetAction(MAINWINDOW_ACTION_CONNECT)->trigger();
      }
      ASSERT_TRUE(Boxes.WaitFor(c.vTexts.size()));
      guitest::workerBarrier();
      guitest::settle();
      ASSERT_EQ(Boxes.Boxes().size(), c.vTexts.size());
      for (size_t i = 0; i < c.vTexts.size(); i++) {
        EXPECT_EQ(Boxes.Boxes()[i].Title, "Kovren Dunmo V9.64 - Error");
        EXPECT_EQ(Boxes.Boxes()[i].Text.compare(0, c.vTexts[i].size(), c.vTexts[i]), 0) << Boxes.Boxes()[i].Text;
      }
      if (&c == &aCase[0]) {
        EXPECT_NE(Boxes.Boxes().back().Text.find("777777"), std::string::npos) << Boxes.Boxes().back().Text;
      }
    }
    EXPECT_TRUE(p->GetAction(MAINWINDOW_ACTION_CONNECT)->isEnabled());
    EXPECT_EQ(p->GetHexEditor(), nullptr);
    EXPECT_EQ(p->GetLabel(1)->text(), "Not connected");
    MEMV_CloseProbe();
  }
}

/* The menu's Save opens the editor's range dialog, unless the editor's
 * configuration hides Save. */
TEST_F(DunmoMainWindow, SaveActionFollowsTheEditor) {
  Sim.Start();
  UseSerialFixed4000();
  MainWindow* p = OpenConnected();
  for (int Show = 1; Show >= 0; Show--) {
    HEXEDIT_CONFIG Config = p->GetHexEditor()->GetConfig();
    Config.ShowSave = (uint8_t)Show;
    p->GetHexEditor()->ApplyConfig(&Config);
    bool Opened = false;
    guitest::ModalAnswerer* pNone = Show == 0 ? guitest::ModalAnswerer::ExpectNone() : nullptr;
    {
      guitest::ModalAnswerer Answer(
          [&](QWidget* w) {
            Opened = true;
            static_cast<QDialog*>(w)->reject();
          },
          guitest::ModalAnswerer::ByClass("CMemDialog"));
      if (Show == 0) {
        Answer.onFail = [](const std::string&) {};
      }
      p->GetAction(MAINWINDOW_ACTION_SAVE)->trigger();
      guitest::settle();
    }
    delete pNone;
    EXPECT_EQ(Opened, Show == 1) << Show;
  }
}

/* Closing while the connect job waits for a slow target: the close waits
 * for the job, its error is dropped, the probe is closed once. */
TEST_F(DunmoMainWindow, CloseWhileAJobRuns) {
  Sim.Config["library"]["faults"] = nlohmann::json::parse(R"([{"call": "Connect", "delay_ms": 2000, "result": -1}])");
  Sim.Start();
  UseSerialFixed4000();
  MainWindow* p = OpenMain();
  ASSERT_TRUE(guitest::tryUntil([&] { return CountCalls("VEZOREVI_TIF_Select") > 0; }, 10000));
  guitest::ModalAnswerer* pNone = guitest::ModalAnswerer::ExpectNone();
  uint32_t t0 = SYS_GetTickMs();
  p->close();
  EXPECT_GE(SYS_GetTickMs() - t0, 500u);  /* waited for the job */
  EXPECT_EQ(CountCalls("VEZOREVI_Connect"), 1u);
  EXPECT_EQ(CountCalls("VEZOREVI_Close"), 1u);
  delete p;
  guitest::settle();
  delete pNone;
  EXPECT_EQ(CountCalls("VEZOREVI_Close"), 1u);
}
