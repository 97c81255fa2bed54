/*
 * The bench of the in-process GUI server tests.
 */
#include "GUISRVGUI_TestBench.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "TESTSUPPORT_NET.h"

// Puts clients, server threads and GUI in one process, with the test's own thread driving the
// sockets and the Qt events. A client's bytes collect in Buf; HasReply() cuts out keep-alives
// until another message stands first, and Reply() takes that one off. SetUp() builds the widget,
// the interface and a listener on a port chosen by the system, and TearDown() undoes them after
// waiting for the connection threads to end.
TestClient::~TestClient() {
  Disconnect();
}

void TestClient::Disconnect() {
  if (Fd >= 0) {
    close(Fd);
    Fd = -1;
  }
}

void TestClient::Send(const std::string& Msg) {
  std::string s = Msg + std::string(1, '\0');
  ASSERT_EQ(send(Fd, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size());
}

void TestClient::Poll() {
  char ac[65536];
  for (;;) {
    ssize_t n = recv(Fd, ac, sizeof(ac), MSG_DONTWAIT);
    if (n > 0) {
      Buf.append(ac, (size_t)n);
      continue;
    }
    // Zero means that the peer closed; EAGAIN and EINTR only end this poll, and the next one reads
    // on.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      Closed = true;
    }
    return;
  }
}

bool TestClient::HasReply() {
  Poll();
  for (;;) {
    size_t Nul = Buf.find('\0');
    if (Nul == std::string::npos) {
      return false;
    }
    if (Buf.compare(0, Nul, "1;") == 0) {
      KeepAlives++;
      Buf.erase(0, Nul + 1);
      continue;
    }
    return true;
  }
}

std::string TestClient::Reply(int Ms) {
  // Asks again after Closed, because a message may have arrived together with the close and is
  // still to be returned.
  if (!guitest::tryUntil([&] { return HasReply() || Closed; }, Ms) || !HasReply()) {
    return "";
  }
  size_t Nul = Buf.find('\0');
  std::string Msg = Buf.substr(0, Nul);
  Buf.erase(0, Nul + 1);
  return Msg;
}

void GuiSrvTest::SetUp() {
  GuiTest::SetUp();
  DIALOG_PopUpNotif::TEST_SetFadeMs(0);
  GUISRV_InitConnectionList();
  m_pMain = new MainWidget();
  GUISRV_InstallGui(m_pMain);
  m_Listener = SYS_SOCKET_Create();
  ASSERT_EQ(SYS_SOCKET_Listen(m_Listener, 0x7F000001, 0, 64), 0);
  SYS_SOCKET_GetLocalAddr(m_Listener, nullptr, &m_Port);
}

void GuiSrvTest::TearDown() {
  m_aClient.clear();  // every client goes; its connection thread closes its objects and ends
  // Waited for before the widget goes, since these threads reach it through the installed
  // interface.
  EXPECT_TRUE(guitest::tryUntil([] { return GUISRV_GetNumConnections() == 0; }, 20000));
  guitest::settle();
  GUISRV_SetGuiApi(nullptr);
  delete m_pMain;
  m_pMain = nullptr;
  SYS_SOCKET_Close(m_Listener);
  GuiTest::TearDown();
}

TestClient* GuiSrvTest::Connect() {
  auto c = std::make_unique<TestClient>();
  c->Fd = TestTcpConnect(m_Port);
  EXPECT_GE(c->Fd, 0);
  // The listen backlog completes the connect above, so one thread can connect first and accept
  // afterwards.
  SYS_SOCKET s = SYS_SOCKET_Accept(m_Listener, 5000);
  EXPECT_GE(s, 0);
  SYS_HANDLE h = SYS_THREAD_Create(GUISRV_ConnectionThread, (void*)(intptr_t)s, nullptr, "Connection thread", 0);
  EXPECT_NE(h, nullptr);
  SYS_CloseHandle(h);
  EXPECT_EQ(c->Reply(), "Zelvo GUI server;V9.64;");
  c->Send("Zelvo GUI client;1.0;");
  m_aClient.push_back(std::move(c));
  return m_aClient.back().get();
}

void GuiSrvTest::Run(int Ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < Ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SYS_Sleep(1);
  }
}
