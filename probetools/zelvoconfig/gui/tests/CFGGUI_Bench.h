/*
 * The bench of the configurator's window tests: the real MainWindow in the
 * test process (one per case: the worker starts once and ends for good),
 * the real WORKER thread and the simulated probe library, with the
 * registry store, the library's state folder and its trace in the case's
 * own folder.
 *
 *   TEST_F(CfgGuiTest, X) { Start({UsbProbe(123456)}); ... Refresh(); ... }
 *
 * Refreshes are driven, not waited for: Refresh() ends the refresh's wait
 * and returns once a refresh that began after the call has reached the
 * tables.
 */
#ifndef CFGGUI_BENCH_H
#define CFGGUI_BENCH_H

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <QMessageBox>
#include <QString>

#include "EMULIST.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

class CustRowSelector;
class QTableWidget;

/* What a message box showed. */
struct CFGGUI_BOX {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

class CfgGuiTest : public GuiTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* Starts the library with the probes, then the window; waits for the
   * first refresh to reach the tables. */
  void Start(const nlohmann::json& Probes);  /* an array */
  void Start(std::initializer_list<nlohmann::json> Probes) { Start(nlohmann::json(std::vector<nlohmann::json>(Probes))); }
  /* One refresh that began after this call, shown in the tables. */
  void Refresh();
  /* Every job posted so far has run (the refresh's wait is ended) and the
   * queued signals they sent are handled. */
  void Barrier();
  /* Plugs a probe in or pulls it out (the library's back door). */
  void SetPresent(uint32_t SerialNo, bool Present);
  /* Closes the window (the worker ends) and deletes it. */
  void Close();

  /* The row of the probe in the table, or -1. */
  static int RowOf(QTableWidget* pTable, uint32_t SerialNo);
  static QString Cell(QTableWidget* pTable, int Row, int Column);
  static CustRowSelector* Sel(QTableWidget* pTable, int Row);
  /* The serial numbers of the table's rows, top to bottom. */
  static std::vector<uint32_t> Order(QTableWidget* pTable);
  /* The log view's lines, each with "\n". */
  std::string LogText() const;
  /* The library's calls of VEZOREVI_<Fn> since the trace mark: their arguments. */
  std::vector<nlohmann::json> Calls(const std::string& sFn) const;
  /* An answerer for the next QMessageBox: records it, presses the button. */
  static guitest::ModalAnswerer* AnswerBox(CFGGUI_BOX* pBox, QMessageBox::StandardButton Button = QMessageBox::Ok);

  TestTempFolder m_Dir{"zelvoconfig-gui-"};
  TestSimProbe   Sim{ZELVO_SOURCE_DIR "/probetools/zelvoconfig/tests/data/sim-cfg.json"};
  MainWindow*    m_pWin = nullptr;
};

/* Probes of the library's configuration. */
nlohmann::json CfgUsbProbe(uint32_t SerialNo, const nlohmann::json& Extra = nlohmann::json::object());
nlohmann::json CfgIpProbe(uint32_t SerialNo, const std::string& sIP, const nlohmann::json& Extra = nlohmann::json::object());

#endif
