/*
 * What the GUI edition asks where the console edition only warns, with the
 * server in the test process and the boxes answered by a script: a
 * software interrupt that is not semihosting's (classic ARM, scripted
 * halts of the plain virtual core) and unsupported semihosting operations
 * of ARM (the test firmware on the Cortex-M target, gdb-multiarch as GDB),
 * RISC-V and Xtensa (scripted halts). Each case is its own process, so the
 * switches the answers set start at 0 in each.
 */
#include <sys/stat.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "DIALOG_CustMsgBox.h"
#include "GDBGUI_TestBench.h"
#include "OUT.h"
#include "QTUTIL.h"

namespace {

constexpr uint32_t kRAM = 0x00200000;  /* the classic ARM configuration's RAM */

/* A box as the user saw it. */
struct SEEN {
  std::string sTitle, sText, sBtn0, sBtn1;
};

/* Answers each box with the next answer ("Yes", "No" or "" for closing it
 * without one), keeping what was shown; once the answers are used up, a
 * further box is counted and closed. */
class ScriptedAnswers : public QObject {
public:
  explicit ScriptedAnswers(std::vector<std::string> Answers) : m_Answers(std::move(Answers)) {
    QObject::connect(&m_Timer, &QTimer::timeout, [this] { _Poll(); });
    m_Timer.start(0);
  }
  std::vector<SEEN> Seen;

private:
  void _Poll() {
    auto* p = qobject_cast<DIALOG_CustMsgBox*>(QApplication::activeModalWidget());
    if (p == nullptr || p == m_pLast) {
      return;
    }
    m_pLast = p;
    SEEN s;
    s.sTitle = p->windowTitle().toStdString();
    s.sText = p->GetTextLabel()->text().toStdString();
    QList<QPushButton*> aBtn = p->findChildren<QPushButton*>();
    for (QPushButton* b : aBtn) {
      (s.sBtn0.empty() ? s.sBtn0 : s.sBtn1) = b->text().toStdString();
    }
    size_t i = Seen.size();
    Seen.push_back(s);
    std::string sAnswer = i < m_Answers.size() ? m_Answers[i] : "";
    if (sAnswer.empty() || !guitest::clickButtonByText(p, QString::fromStdString(sAnswer))) {
      p->close();
    }
  }
  std::vector<std::string> m_Answers;
  QTimer m_Timer;
  QPointer<QWidget> m_pLast;
};

std::string Html(const std::string& sText) {
  std::vector<char> ac(sText.size() * 6 + 64);
  QTUTIL_TextToHtml(sText.c_str(), ac.data(), (unsigned)ac.size());
  return ac.data();
}

std::string SWIQuestion(uint32_t SWI, const char* sMode, const char* sAddr) {
  char ac[1024];
  snprintf(ac, sizeof(ac),
           "Software interrupt (SWI) 0x%X occured in %s mode @ address %s.\n\n"
           "This SWI is not used for semihosting, but causes the CPU core to be halted.\n"
           "Do you want the core to be automatically restarted when this happens ?\n\n"
           "NOTE:\n"
           "'Yes' will start the core and prevent this message from popping up.\n"
           "'No' will keep the core halted.\n"
           "The core will still be halted every time.\n"
           "If your application requires semihosting as well as having its own SWI handler,\n"
           "you should set the semihosting vector to an address in your SWI handler. \n"
           "This address must point to an instruction that is only executed if your SWI \n"
           "handler has identified a call to a semihosting SWI.\n"
           "All registers must already have been restored to whatever values they had on \n"
           "entry to your SWI handler.\n\n"
           "For more information on semihosting and SWIs, please refer to the ARM ADS debug target guide.",
           SWI, sMode, sAddr);
  return ac;
}

class GdbGuiQuestions : public GdbGuiTest {
protected:
  /* Sends the packet and waits for the reply while the GUI thread shows
   * the boxes. */
  std::string Await(RawClient& c, const std::string& sPayload, int Ms = 20000) {
    std::string sReply;
    if (!c.Send(sPayload)) {
      return "";
    }
    guitest::tryUntil([&] { return !(sReply = c.Receive(10)).empty(); }, Ms);
    return sReply;
  }
  size_t Count(const std::string& sCall) const {
    size_t n = 0;
    for (const std::string& s : TracedCalls()) {
      n += s == sCall ? 1 : 0;
    }
    return n;
  }
  std::string Warning() const { return std::string(PROGINFO_GetFullName()) + " Warning"; }

  /* Classic ARM halts at the SVC vector, each a Thumb SWI 0x12 taken at
   * kRAM + 0x110 + 0x10 * n, then a plain halt. */
  void ConfigureSWIs(int NumSWIs) {
    std::string sEvents;
    for (int n = 0; n < NumSWIs; ++n) {
      uint32_t At = kRAM + 0x110 + 0x10 * (uint32_t)n;
      char ac[256];
      snprintf(ac, sizeof(ac),
               R"({"pc": 8, "regs": {"8": "0xD3", "25": "0x30", "27": %u}, "mem": {"0x%X": "12df"}},)", At + 2, At);
      sEvents += ac;
    }
    char ac[160];
    snprintf(ac, sizeof(ac), R"({"pc": %u, "regs": {"8": "0x10"}, "mem": {"0x%X": "00000000"}})", kRAM + 0x400,
             kRAM + 0x400);
    sEvents += ac;
    ConfigureFrom("sim-arm-classic.json", "SIM-ARM7", R"({"targets": {"board": {"halt_script": [)" + sEvents + "]}}}");
    EnableTrace();
  }
  /* The classic ARM server, a client and semihosting on the SVC vector. */
  RawClient StartClassic() {
    Open(Args({"-if", "JTAG"}));
    WaitReady();
    RawClient c(Port());
    EXPECT_EQ(c.Request("?"), "S05");
    EXPECT_EQ(c.Monitor("semihosting enable 8"), "Semi-hosting enabled (Break on 0x00000008)");
    return c;
  }
};

TEST_F(GdbGuiQuestions, AForeignSWIIsAskedNoKeepsTheCoreHaltedYesResumesFromThenOn) {
  ConfigureSWIs(3);
  ScriptedAnswers Answers({"No", "Yes"});
  RawClient c = StartClassic();

  /* "No": the core stays halted at the vector, GDB gets the stop */
  std::string sStop = Await(c, "c");
  EXPECT_EQ(sStop.rfind("T05", 0), 0u) << sStop;
  ASSERT_EQ(Answers.Seen.size(), 1u);
  EXPECT_EQ(Answers.Seen[0].sTitle, Warning());
  EXPECT_EQ(Answers.Seen[0].sText, Html(SWIQuestion(0x12, "THUMB", "0x00200110")));
  EXPECT_EQ(Answers.Seen[0].sBtn0 + "/" + Answers.Seen[0].sBtn1, "Yes/No");
  EXPECT_NE(LogText().find("...Target halted @ semihosting vector (PC = 0x00000008)"), std::string::npos) << LogText();
  EXPECT_EQ(c.Request("pf"), "08000000");

  /* "Yes": resumed, and the next SWI 0x12 resumes without a question */
  size_t GoBefore = Count("VEZOREVI_GoEx");
  sStop = Await(c, "c");
  EXPECT_EQ(sStop.rfind("T05", 0), 0u) << sStop;
  EXPECT_EQ(Answers.Seen.size(), 2u);
  EXPECT_EQ(c.Request("pf"), "00042000");  /* the plain halt after the SWIs */
  EXPECT_EQ(Count("VEZOREVI_GoEx") - GoBefore, 3u);  /* the continue, then one resume per SWI */
  EXPECT_EQ(GDBSRV_GetSettings()->SemiUnusedSWI, 1);
}

TEST_F(GdbGuiQuestions, ASWIQuestionClosedWithoutAnAnswerResumesAndAsksAgain) {
  ConfigureSWIs(2);
  ScriptedAnswers Answers({"", "No"});
  RawClient c = StartClassic();
  std::string sStop = Await(c, "c");
  EXPECT_EQ(sStop.rfind("T05", 0), 0u) << sStop;
  ASSERT_EQ(Answers.Seen.size(), 2u);  /* closed: resumed; the second SWI asks again */
  EXPECT_EQ(Answers.Seen[1].sText, Html(SWIQuestion(0x12, "THUMB", "0x00200120")));
  EXPECT_EQ(c.Request("pf"), "08000000");  /* "No" on the second */
  EXPECT_EQ(GDBSRV_GetSettings()->SemiUnusedSWI, 0);
}

TEST_F(GdbGuiQuestions, AnSWIWhoseInstructionCannotBeReadIsLoggedNotAsked) {
  /* the link register points outside every memory: no number to ask about */
  char ac[320];
  snprintf(ac, sizeof(ac),
           R"({"targets": {"board": {"halt_script": [{"pc": 8, "regs": {"8": "0xD3", "25": "0x30", "27": "0x70000002"}},
                {"pc": %u, "regs": {"8": "0x10"}, "mem": {"0x%X": "00000000"}}]}}})",
           kRAM + 0x400, kRAM + 0x400);
  ConfigureFrom("sim-arm-classic.json", "SIM-ARM7", ac);
  std::unique_ptr<guitest::ModalAnswerer> pNone(guitest::ModalAnswerer::ExpectNone());
  RawClient c = StartClassic();
  std::string sStop = Await(c, "c");
  EXPECT_EQ(sStop.rfind("T05", 0), 0u) << sStop;
  EXPECT_EQ(c.Request("pf"), "00042000");  /* resumed to the plain halt */
  EXPECT_NE(LogText().find("Software interrupt (SWI) occured @ address 0x70000000, but its instruction could not be "
                           "read.\nExecution will be resumed."),
            std::string::npos)
      << LogText();
}

/*********************************************************************
 * Unsupported semihosting operations
 */
std::string UnsupportedQuestion(const char* sOp) {
  return std::string("Unsupported semihosting functionality (") + sOp +
         ").\n\nDo you want to suppress this warning next time when this happens?";
}

class GdbGuiUnsupported : public GdbGuiQuestions {
protected:
  /* The firmware's mode 15 (two operations 0x40) through gdb-multiarch:
   * the results it got, as gdb prints them. */
  std::string RunMode15() {
    std::string sDone = m_Dir.Path("gdb-done");
    std::string sScript = m_Dir.Write(
        "mode15.gdb", "set pagination off\nset confirm off\nset remotetimeout 20\ntarget remote 127.0.0.1:" +
                          std::to_string(Port()) +
                          "\nmonitor semihosting enable\nbreak break_here\nset var test_mode = 15\ncontinue\n"
                          "continue\nprint/x unsupported_results\nshell touch '" +
                          sDone + "'\necho END\\n\ndetach\n");
    TestPeer Gdb;
    if (!Gdb.Start({"sh", "-c", "exec gdb-multiarch -nx -batch -x '" + sScript + "' '" + GDBSERVER_FW_DIR +
                                    "/gdbtest.elf' 2>&1"})) {
      return "gdb did not start";
    }
    struct stat St;
    guitest::tryUntil([&] { return stat(sDone.c_str(), &St) == 0; }, 40000);
    std::string sOut, sAll, sLine;
    for (int i = 0; i < 200 && (sLine = Gdb.ReadLine(5000)) != "END"; ++i) {  /* gdb's output has empty lines */
      sAll += sLine + "\n";
      if (sLine.find("= {") != std::string::npos) {
        sOut = sLine.substr(sLine.find("= {") + 2);
      }
    }
    Gdb.Stop(10000);
    return sOut.empty() ? sAll : sOut;
  }
};

TEST_F(GdbGuiUnsupported, ARMAsksOnceAndYesSuppressesTheNext) {
  ScriptedAnswers Answers({"Yes"});
  Open();
  WaitReady();
  EXPECT_EQ(RunMode15(), "{0x40, 0x40}");  /* the core's answer (R0 left as it was), both times */
  ASSERT_EQ(Answers.Seen.size(), 1u);
  EXPECT_EQ(Answers.Seen[0].sTitle, Warning());
  EXPECT_EQ(Answers.Seen[0].sText, Html(UnsupportedQuestion("R0 = 0x40")));
  EXPECT_EQ(Answers.Seen[0].sBtn0 + "/" + Answers.Seen[0].sBtn1, "Yes/No");
  EXPECT_EQ(GDBSRV_GetSettings()->SemiSuppressWarnings, 1);
}

TEST_F(GdbGuiUnsupported, ARMAfterNoAsksAgain) {
  ScriptedAnswers Answers({"No", "No"});
  Open();
  WaitReady();
  EXPECT_EQ(RunMode15(), "{0x40, 0x40}");
  ASSERT_EQ(Answers.Seen.size(), 2u);
  EXPECT_EQ(Answers.Seen[1].sText, Html(UnsupportedQuestion("R0 = 0x40")));
  EXPECT_EQ(GDBSRV_GetSettings()->SemiSuppressWarnings, 0);
}

TEST_F(GdbGuiUnsupported, RISCVAsksWithItsRegisterAndYesSuppressesTheNext) {
  /* slli x0,x0,0x1f; ebreak; srai x0,x0,7 at each trap, a0 = 0x30 */
  const char* sTrap = "1310f00173001000" "13507040";
  char ac[1024];
  snprintf(ac, sizeof(ac),
           R"({"targets": {"board": {"halt_script": [
                {"pc": "0x80000104", "regs": {"0x100A": "0x30"}, "mem": {"0x80000100": "%s"}},
                {"pc": "0x80000114", "regs": {"0x100A": "0x30"}, "mem": {"0x80000110": "%s"}},
                {"pc": "0x80000304", "mem": {"0x80000300": "000000007300100000000000"}}]}}})",
           sTrap, sTrap);
  ConfigureFrom("sim-rv32.json", "SIM-RV32", ac);
  ScriptedAnswers Answers({"Yes"});
  Open();
  WaitReady();
  RawClient c(Port());
  ASSERT_EQ(c.Request("?"), "S05");
  ASSERT_EQ(c.Monitor("semihosting enable"), "Semi-hosting enabled (Handle on EBREAK instruction sequence hit)");
  std::string sStop = Await(c, "c");
  EXPECT_EQ(sStop.rfind("T05", 0), 0u) << sStop;
  ASSERT_EQ(Answers.Seen.size(), 1u);
  EXPECT_EQ(Answers.Seen[0].sText, Html(UnsupportedQuestion("a0 = 0x30")));
  EXPECT_EQ(c.Request("p20"), "04030080");  /* both answered, the lone ebreak reached */
  EXPECT_EQ(GDBSRV_GetSettings()->SemiSuppressWarnings, 1);
}

TEST_F(GdbGuiUnsupported, XtensaAsksWithTheCallNumberAndAfterNoAsksAgain) {
  /* BREAK 1, 14 with a2 = -1 (no such call) keeps the core halted */
  ConfigureFrom("sim-m4f.json", "SIM-XT",
                R"({"devices": [{"name": "SIM-XT", "core_id": "0x16000000", "family": 22,
                                 "ram": ["0x3FFF0000", "0x10000"]}],
                    "targets": {"board": {"device": "SIM-XT", "core": "virtual", "flash_image": null,
                                          "initial_state": "halted", "regs": {"0": "0x3FFF0800"},
                                          "halt_script": [
                      {"pc": 1073680384, "regs": {"3": 4294967295}, "mem": {"0x3FFF1000": "e04100"}},
                      {"pc": 1073680400, "regs": {"3": 4294967295}, "mem": {"0x3FFF1010": "e04100"}}]}}})");
  ScriptedAnswers Answers({"No", "No"});
  Open(Args({"-nosinglerun"}));
  WaitReady();
  RawClient c(Port());
  ASSERT_EQ(c.Request("qxtn"), "XOCD");
  std::string sStop = Await(c, "c");
  EXPECT_EQ(sStop.rfind("T05", 0), 0u) << sStop;
  EXPECT_EQ(c.Request("p20"), "0010ff3f");
  sStop = Await(c, "c");
  EXPECT_EQ(sStop.rfind("T05", 0), 0u) << sStop;
  EXPECT_EQ(c.Request("p20"), "1010ff3f");
  ASSERT_EQ(Answers.Seen.size(), 2u);
  EXPECT_EQ(Answers.Seen[1].sText,
            Html("Unsupported semihosting functionality (0xFF).\n\n"
                 "Do you want to suppress this warning next time when this happens ?"));
  EXPECT_EQ(GDBSRV_GetSettings()->SemiSuppressWarnings, 0);
}

}  // namespace
