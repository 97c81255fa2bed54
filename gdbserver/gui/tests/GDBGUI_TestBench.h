/*
 * GDBGUI_TestBench: the GDB server GUI in the test process. A case writes
 * the simulated probe's configuration (sim-m4f.json of the test firmware
 * with a JSON merge patch) before anything loads the library, builds the
 * main window from an argument vector on free loopback ports, and talks to
 * the server as GDB does: raw RSP clients on real sockets, gdb-multiarch as
 * a peer program. Each case is its own process (the server runs once per
 * process).
 *
 *   TEST_F(GdbGuiTest, X) { Open(); WaitReady(); RawClient c(Port()); ... }
 */
#ifndef GDBGUI_TESTBENCH_H
#define GDBGUI_TESTBENCH_H

#include <string>
#include <vector>

#include "GDBSRV.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "SP_BackDoor.h"
#include "TESTSUPPORT.h"

/* A raw RSP client on 127.0.0.1 (no-ack mode is never asked for). */
class RawClient {
public:
  explicit RawClient(int Port);
  RawClient(RawClient&& Other) noexcept : m_Socket(Other.m_Socket), m_sIn(std::move(Other.m_sIn)) {
    Other.m_Socket = -1;
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  ~RawClient() { Close(); }
  bool IsOpen() const { return m_Socket >= 0; }
  /* Sends "$<payload>#cs" and returns the reply's payload ("" on time-out). */
  std::string Request(const std::string& sPayload, int TimeoutMs = 5000);
  /* Sends "$<payload>#cs" only. */
  bool Send(const std::string& sPayload);
  /* The next packet's payload ("" on time-out), acknowledged. */
  std::string Receive(int TimeoutMs = 5000);
  /* Bytes as they stand (0x03: the break-in). */
  bool SendRaw(const std::string& sBytes);
  /* "qRcmd," with the text: the reply's text without its line end, "OK"
   * for none, "" for an unknown command. */
  std::string Monitor(const std::string& sText, int TimeoutMs = 5000);
  void Close();

private:
  int m_Socket = -1;
  std::string m_sIn;  /* bytes after the last packet taken */
};

class GdbGuiTest : public GuiTest {
protected:
  void SetUp() override;
  void TearDown() override;

  /* The configuration with the patch; call before the library loads. */
  void Configure(const std::string& sPatch);
  /* Another configuration of the test firmware's folder (sBase, for example
   * "sim-arm-classic.json") with the patch, its target's device sDevice
   * (what Args() passes with "-device"). */
  void ConfigureFrom(const std::string& sBase, const std::string& sDevice, const std::string& sPatch);
  /* SIMPROBE_TRACE into the case's folder; the names of the traced calls
   * so far, in order. */
  void EnableTrace();
  std::vector<std::string> TracedCalls() const;
  /* The standard arguments (device, SWD, the three ports, "-singlerun",
   * "-nogui") followed by sExtra. */
  std::vector<std::string> Args(const std::vector<std::string>& Extra = {}, bool SingleRun = true) const;
  /* Builds the window (which starts up) from the arguments, program name
   * first; Configure("{}") first when not yet done. */
  MainWindow* Open(const std::vector<std::string>& Args);
  MainWindow* Open() { return Open(Args()); }
  /* GDBGUI_Run with the arguments (the event loop until the window closed). */
  int Run(const std::vector<std::string>& Args);
  /* Waits until the server waits for GDB. */
  void WaitReady(int Ms = 30000);
  /* The log view's lines joined with "\n". */
  std::string LogText() const;
  std::string Field(int Index) const;
  /* The library's back door (after the library was loaded). */
  SIMPROBE_PF_SetVTref* SetVTref();
  /* gdb-multiarch, connected, held until Release(), then detaching. */
  bool StartGdb(TestPeer* pGdb);
  void ReleaseGdb();
  int Port() const { return m_aPort[0]; }
  std::string SettingsPath() const;

  /* The argument vector of the arguments (kept by the bench). */
  char** _Argv(const std::vector<std::string>& Args);

  TestTempFolder m_Dir{"gdbgui-test-"};
  MainWindow* m_pWindow = nullptr;
  int m_aPort[3] = {0, 0, 0};
  bool m_Configured = false;
  std::string m_sDevice = "SIM-CM4F";
  std::vector<std::string> m_Args;
  std::vector<char*> m_Argv;
};

/* A port the system had free a moment ago (bind 0, read, close). */
int GdbGuiFreePort();

#endif
