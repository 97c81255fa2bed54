/*
 * The GUI server in the test process: the real MainWidget and connection
 * threads, clients on loopback sockets driven from the GUI thread (their
 * replies are polled while events are processed, never slept for).
 *
 *   TestClient* c = Connect();                    // handshake done
 *   c->Send("0;Title;T;Text;Hi;Button0;OK;");
 *   auto* pBox = WaitFor<DIALOG_MsgBox>();
 *   guitest::clickButtonByText(pBox, "OK");
 *   EXPECT_EQ(c->Reply(), "0;Button;0;");
 */
#ifndef GUISRVGUI_TESTBENCH_H
#define GUISRVGUI_TESTBENCH_H

#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "DIALOGS.h"
#include "GUISRV.h"
#include "GUITEST.h"
#include "MainWidget.h"

struct TestClient {
  int         Fd = -1;
  std::string Buf;
  int         KeepAlives = 0;
  bool        Closed = false;
  ~TestClient();
  void Send(const std::string& Msg);       /* with its NUL */
  void Poll();                             /* takes what has arrived */
  /* The next message that is no keep-alive ("" when none within Ms or
   * the connection closed); keep-alives are counted. */
  std::string Reply(int Ms = 10000);
  /* true when a reply is waiting (keep-alives taken and counted). */
  bool HasReply();
  void Disconnect();
};

class GuiSrvTest : public GuiTest {
protected:
  void SetUp() override;
  void TearDown() override;
  TestClient* Connect();
  /* The visible top-level window of that class that appeared last
   * (waited for up to 10 s); null when none. */
  template <class T>
  T* WaitFor(int Count = 1) {
    T* pFound = nullptr;
    guitest::tryUntil([&] {
      int n = 0;
      for (QWidget* p : QApplication::topLevelWidgets()) {
        T* t = qobject_cast<T*>(p);
        if (t != nullptr && t->isVisible()) {
          pFound = t;
          n++;
        }
      }
      return n >= Count;
    }, 10000);
    return pFound;
  }
  template <class T>
  int CountVisible() {
    int n = 0;
    for (QWidget* p : QApplication::topLevelWidgets()) {
      T* t = qobject_cast<T*>(p);
      n += (t != nullptr && t->isVisible()) ? 1 : 0;
    }
    return n;
  }
  /* Processes events for Ms (for behaviour that is itself a time). */
  void Run(int Ms);

  MainWidget* m_pMain = nullptr;
  SYS_SOCKET  m_Listener = -1;
  int         m_Port = 0;
  std::vector<std::unique_ptr<TestClient>> m_aClient;
};

#endif
