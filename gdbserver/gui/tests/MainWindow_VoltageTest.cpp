/*
 * The GUI edition's voltage watch: a lost target is asked once in a box
 * and logged; while the server waits for GDB the server is also reset (and
 * ends after an error box, as no listener is left); a change of
 * 100 mV or more shows in the panel by itself.
 */
#include <QLabel>

#include "CustLineEdit.h"
#include "DIALOG_CustMsgBox.h"
#include "GDBGUI_TestBench.h"
#include "OUT.h"
#include "QTUTIL.h"

namespace {

class GdbGuiVoltage : public GdbGuiTest {
protected:
  std::string LostText() {
    char ac[512];
    QTUTIL_TextToHtml("Target connection lost.\nMake sure Zelvo and target are connected.", ac, sizeof(ac));
    return ac;
  }
  /* Counts the target-lost boxes, answering each with its button. */
  std::unique_ptr<guitest::ModalAnswerer> AnswerLost(int* pCount) {
    std::string sText = LostText();
    return std::make_unique<guitest::ModalAnswerer>(
        [=](QWidget* w) {
          ++*pCount;
          guitest::clickButtonByText(w, QStringLiteral("O.K."));
        },
        [=](QWidget* w) {
          auto p = qobject_cast<DIALOG_CustMsgBox*>(w);
          return p != nullptr && p->GetTextLabel()->text().toStdString() == sText &&
                 w->windowTitle().toStdString() == std::string(PROGINFO_GetFullName()) + " Warning";
        });
  }
};

TEST_F(GdbGuiVoltage, ALossWithAClientIsAskedOnceAndLogged) {
  Open();
  WaitReady();
  RawClient c(Port());
  ASSERT_EQ(c.Request("?"), "S05");
  int NumBoxes = 0;
  auto pAnswer = AnswerLost(&NumBoxes);
  ASSERT_EQ(SetVTref()(900), 0);
  EXPECT_TRUE(guitest::tryUntil([&] { return pAnswer->answered(); }, 10000));
  EXPECT_TRUE(guitest::tryUntil([this] { return LogText().find("WARNING: Target connection lost.\n") != std::string::npos; }));
  /* more reads at the low voltage ask nothing more */
  uint32_t Start = SYS_GetTickMs();
  guitest::tryUntil([&] { return SYS_GetTickMs() - Start > 1000; }, 5000);
  EXPECT_EQ(NumBoxes, 1);
  EXPECT_EQ(LogText().find("Resetting server"), std::string::npos);
  EXPECT_EQ(c.Request("?"), "S05");  /* the connection goes on */
  m_pWindow->UpdateStatus();
  EXPECT_EQ(Field(MAINWINDOW_FIELD_VOLTAGE), "0.90V");
}

TEST_F(GdbGuiVoltage, ALossWhileWaitingResetsTheServer) {
  Open(Args({}, false));
  WaitReady();
  int NumBoxes = 0;
  auto pAnswer = AnswerLost(&NumBoxes);
  /* no listener is left: the server ends after its error box (answered
   * from here on: it may open while the lost box's answer is delivered) */
  std::string sError;
  guitest::ModalAnswerer Error(
      [&](QWidget* w) {
        sError = w->windowTitle().toStdString();
        guitest::clickButtonByText(w, QStringLiteral("O.K."));
      },
      [](QWidget* w) {
        auto p = qobject_cast<DIALOG_CustMsgBox*>(w);
        return p != nullptr &&
               p->GetTextLabel()->text().toStdString() == "Failed to open remote socket. GDBServer will be closed.";
      });
  Error.waitAtMost(15000);
  ASSERT_EQ(SetVTref()(900), 0);
  EXPECT_TRUE(guitest::tryUntil([&] { return pAnswer->answered() || NumBoxes > 0; }, 10000));
  EXPECT_TRUE(guitest::tryUntil(
      [this] { return LogText().find("\nWARNING: Target connection lost. Resetting server.\n") != std::string::npos; }))
      << LogText();
  EXPECT_TRUE(guitest::tryUntil([&] { return Error.answered(); }, 15000)) << LogText();
  EXPECT_EQ(sError, std::string(PROGINFO_GetFullName()) + " Error");
  EXPECT_TRUE(guitest::tryUntil([this] { return !m_pWindow->isVisible(); }, 15000)) << LogText();
  EXPECT_EQ(GDBSRV_GetExitCode(), GDBSRV_EXIT_REMOTE_FAILED);
  EXPECT_EQ(NumBoxes, 1);
}

TEST_F(GdbGuiVoltage, AChangeOf100mVShowsWithoutOtherOutput) {
  Open();
  WaitReady();
  EXPECT_EQ(Field(MAINWINDOW_FIELD_VOLTAGE), "3.30V");
  ASSERT_EQ(SetVTref()(3000), 0);
  EXPECT_TRUE(guitest::tryUntil([this] { return Field(MAINWINDOW_FIELD_VOLTAGE) == "3.00V"; }, 10000))
      << Field(MAINWINDOW_FIELD_VOLTAGE);
}

}  // namespace
