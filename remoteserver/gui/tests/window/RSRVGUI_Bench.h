/*
 * The bench of the GUI remote server's window tests: the real MainWindow in
 * the test process (one per case: the worker does not start twice), the
 * real worker, the server core and the simulated probe library, with the
 * current folder, the registry store and the library's trace in the case's
 * own folder; python peers (rsrvgui_peer.py) as clients and tunnel server.
 */
#ifndef RSRVGUI_BENCH_H
#define RSRVGUI_BENCH_H

#include <string>
#include <vector>

#include "GUITEST.h"
#include "MainWindow.h"
#include "TESTSUPPORT.h"

class RsrvGuiTest : public GuiTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* Constructs the window with "ZelvoRemoteServer" and the arguments. */
  MainWindow* Start(const std::vector<std::string>& Args);
  /* Closes the window (if open) and waits until the worker has gone. */
  void Close(void);

  /* A TCP port nobody listens on now. */
  static int FreePort(void);
  /* Starts rsrvgui_peer.py with the arguments. */
  bool StartPeer(TestPeer* pPeer, const std::vector<std::string>& Args);
  /* Sends a line to the peer and returns its answer line. */
  static std::string Ask(TestPeer* pPeer, const std::string& sLine, int TimeoutMs = 10000);

  std::string LogView(void) const;  /* the log view's lines, each with "\n" */
  std::string LogFile(void) const;  /* ZelvoRemoteServer.log of the case's folder */
  std::string Trace(void) const;    /* the probe library's trace */
  std::string RegistryFile(void) const;
  std::string Field(int Row) const;
  /* Names of the process's threads (/proc/self/task/<id>/comm). */
  static std::vector<std::string> ThreadNames(void);
  /* Waits (events processed) until the status bar shows the text. */
  bool WaitStatus(const char* sText, int Ms = 15000);

  TestTempFolder           m_Dir{"rsrvgui-"};
  MainWindow*              m_pWindow = nullptr;
  std::vector<std::string> m_Args;
  std::vector<char*>       m_Argv;
  std::string              m_OldDir;
};

#endif
