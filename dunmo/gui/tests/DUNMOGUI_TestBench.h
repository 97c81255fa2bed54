/*
 * DUNMOGUI_TestBench: Dunmo's windows in the test process on the
 * offscreen platform: the simulated library on the core's simdunmo.json
 * (extended per case before Start), the settings file in the bench's
 * private XDG_CONFIG_HOME, the main window with its connection dialog
 * answered, and a collector of the message boxes the window shows.
 *
 *   TEST_F(DunmoGuiTest, X) { Sim.Start(); MainWindow* p = OpenConnected(); ... }
 *
 * Each case is its own process: the worker runs once per process.
 */
#ifndef DUNMOGUI_TESTBENCH_H
#define DUNMOGUI_TESTBENCH_H

#include <stdlib.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "CHexEditor.h"
#include "ConfigDialog.h"
#include "CustLineEdit.h"
#include "GUITEST.h"
#include "MEMV.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "QTUTIL.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

#define DUNMO_RAM_BASE 0x20000000u
#define DUNMO_RAM_END  0x20010000u

/* Answers every message box while alive (OK), keeping title and text. */
class BoxCollector : public QObject {
public:
  struct BOX {
    std::string Title;
    std::string Text;
  };
  BoxCollector() {
    m_Timer.setInterval(0);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] { _Poll(); });
    m_Timer.start();
  }
  const std::vector<BOX>& Boxes() const { return m_Boxes; }
  bool WaitFor(size_t n, int Ms = 10000) {
    return guitest::tryUntil([&] { return m_Boxes.size() >= n; }, Ms);
  }

private:
  void _Poll() {
    QMessageBox* p = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (p == nullptr || !p->isVisible()) {
      return;  /* none, or the one answered last, on its way out */
    }
    m_Boxes.push_back({p->windowTitle().toStdString(), p->text().toStdString()});
    p->accept();
  }
  QTimer              m_Timer;
  std::vector<BOX>    m_Boxes;
};

class DunmoGuiTest : public GuiTest {
protected:
  TestSimProbe Sim{MEMV_TEST_DATA "/simdunmo.json"};

  void TearDown() override {
    GuiTest::TearDown();  // deletes the windows, which stop the worker
    MEMV_StopWorker();
  }

  static std::string SettingsPath() {
    const char* s = getenv("XDG_CONFIG_HOME");
    return std::string(s != nullptr ? s : "/tmp") + "/Kovren/" MEMV_SETTINGS_FILE;
  }
  static void WriteSettings(const std::string& sText) {
    std::string sPath = SettingsPath();
    SYS_DIR_Create(sPath.substr(0, sPath.rfind('/')).c_str());
    TestWriteFile(sPath, sText);
  }
  /* Settings of probe 123456 over USB on SWD at a fixed 4000 kHz. */
  static void UseSerialFixed4000() {
    WriteSettings("[GENERAL]\r\nConnectMode = 1\r\nUseSerialNo = 1\r\nUSBSerialNo = 0x1E240\r\nUSBSelectType = 0x01\r\n"
                  "[CPU]\r\nDevice=\"SIM-CM4F\"\r\n[TIF]\r\nTargetIF = 1\r\nUseMaxSpeed = 0\r\nSpeed = 4000\r\n");
  }

  /* The main window; its start dialog gets Answer (OK by default). */
  MainWindow* OpenMain(guitest::ModalAnswerer::Action Answer = guitest::ModalAnswerer::ClickButton("&OK")) {
    guitest::ModalAnswerer Dialog(Answer, guitest::ModalAnswerer::ByClass("ConfigDialog"));
    MainWindow* p = new MainWindow();
    EXPECT_TRUE(Dialog.answered());
    return p;
  }
  /* The main window connected with the settings of the file; the memory window open. */
  MainWindow* OpenConnected() {
    MainWindow* p = OpenMain();
    EXPECT_TRUE(WaitConnected(p));
    return p;
  }
  static bool WaitConnected(MainWindow* p) {
    return guitest::tryUntil(
        [&] { return p->GetLabel(1)->text() == "Connected" && p->GetHexEditor() != nullptr; }, 15000);
  }
  /* The connection state the worker last reported, read under the GUI mutex. */
  static int StateConnected(MainWindow* p) {
    MEMV_WINDOW* w = p->GetState();
    SYS_MUTEX_Lock(w->pGUIMutex, SYS_INFINITE);
    int r = w->Connected;
    SYS_MUTEX_Unlock(w->pGUIMutex);
    return r;
  }
  static void BackDoorWrite(uint32_t Addr, const std::vector<uint8_t>& v) {
    auto pf = (int (*)(uint32_t, uint32_t, const void*))PROBEDLL_GetFunc("SIMPROBE_WriteMem");
    ASSERT_NE(pf, nullptr);
    ASSERT_EQ(pf(Addr, (uint32_t)v.size(), v.data()), (int)v.size());
  }
  static std::vector<uint8_t> BackDoorRead(uint32_t Addr, uint32_t n) {
    std::vector<uint8_t> v(n);
    auto pf = (int (*)(uint32_t, uint32_t, void*))PROBEDLL_GetFunc("SIMPROBE_ReadMem");
    EXPECT_NE(pf, nullptr);
    if (pf != nullptr) {
      EXPECT_EQ(pf(Addr, n, v.data()), (int)n);
    }
    return v;
  }
  static void SetTargetConnected(int On) {
    auto pf = (void (*)(int))PROBEDLL_GetFunc("SIMPROBE_SetTargetConnected");
    ASSERT_NE(pf, nullptr);
    pf(On);
  }
  size_t CountCalls(const std::string& sFn) const { return Sim.CountTrace("{\"fn\":\"" + sFn + "\""); }
  bool HasCommand(const std::string& sText) const {
    for (const std::string& s : Sim.Trace()) {
      if (s.find("{\"command\":\"" + sText + "\"") != std::string::npos) {
        return true;
      }
    }
    return false;
  }
};

#endif
