/*
 * The GUI edition's command line: an error is asked in an "Error" box and
 * ends the program with -1 (status 255) before the server starts and
 * without writing the settings file; an unknown option is asked as a
 * warning and the server starts; "-listprobes" prints its list on standard
 * output without a window.
 */
#include <sys/stat.h>

#include <QLabel>

#include "DIALOG_CustMsgBox.h"
#include "GDBGUI_TestBench.h"
#include "OUT.h"
#include "QTUTIL.h"

namespace {

class GdbGuiCommandLine : public GdbGuiTest {
protected:
  /* Answers the next box with OK, keeping its title and text. */
  std::unique_ptr<guitest::ModalAnswerer> AnswerBox(std::string* psTitle, std::string* psText) {
    return std::make_unique<guitest::ModalAnswerer>(
        [=](QWidget* w) {
          *psTitle = w->windowTitle().toStdString();
          *psText = static_cast<DIALOG_CustMsgBox*>(w)->GetTextLabel()->text().toStdString();
          guitest::clickButtonByText(w, QStringLiteral("OK"));
        },
        guitest::ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  }
  /* What the box's label shows of a plain text. */
  static std::string Html(const char* sText) {
    char ac[2048];
    QTUTIL_TextToHtml(sText, ac, sizeof(ac));
    return ac;
  }
  static bool Exists(const std::string& sPath) {
    struct stat St;
    return stat(sPath.c_str(), &St) == 0;
  }
};

TEST_F(GdbGuiCommandLine, ErrorsAreShownAndEndWithMinusOneWithoutSaving) {
  struct CASE {
    std::vector<std::string> Args;
    const char* sText;  /* the box's text */
  };
  /* one case per process: the first error ends the program */
  const CASE c = {{"ZelvoGDBServer", "-device", "SIM-CM4F", "-port"},
                  "Missing command line parameter after option \"-port\".\nGDB Server will close."};
  std::string sTitle, sText;
  auto pAnswer = AnswerBox(&sTitle, &sText);
  int Code = Run(c.Args);
  EXPECT_TRUE(pAnswer->answered());
  EXPECT_EQ(Code, -1);
  EXPECT_EQ((uint8_t)Code, 255);
  EXPECT_EQ(sTitle, std::string(PROGINFO_GetFullName()) + " Error");
  EXPECT_EQ(sText, Html(c.sText));
  EXPECT_EQ(GDBSRV_GetStatus()->ServerState.load(), GDBSRV_STATE_IDLE);
  EXPECT_FALSE(Exists(SettingsPath())) << SettingsPath();
}

TEST_F(GdbGuiCommandLine, ABadNumberIsShownWithTheConsolesText) {
  std::string sTitle, sText;
  auto pAnswer = AnswerBox(&sTitle, &sText);
  EXPECT_EQ(Run({"ZelvoGDBServer", "-speed", "fast"}), -1);
  EXPECT_EQ(sText, Html("Expected an digit (0-9) after option \"-speed\".\nGDB Server will close."));
  EXPECT_FALSE(Exists(SettingsPath()));
}

TEST_F(GdbGuiCommandLine, AnUnknownOptionWarnsAndTheServerStarts) {
  std::string sTitle, sText;
  auto pAnswer = AnswerBox(&sTitle, &sText);
  Open(Args({"-foo"}));
  EXPECT_TRUE(pAnswer->answered());
  EXPECT_EQ(sTitle, std::string(PROGINFO_GetFullName()) + " Warning");
  EXPECT_EQ(sText, Html("Unknown command line parameter -foo found."));
  EXPECT_TRUE(m_pWindow->IsServerStarted());
  WaitReady();
  EXPECT_NE(LogText().find("WARNING: Unknown command line parameter -foo found."), std::string::npos) << LogText();
}

TEST_F(GdbGuiCommandLine, AFailingProbeListIsShownAndEndsWithMinusOne) {
  std::string sTitle, sText;
  auto pAnswer = AnswerBox(&sTitle, &sText);
  EXPECT_EQ(Run({"ZelvoGDBServer", "-listprobes", "FireWire"}), -1);
  EXPECT_EQ(sText, Html("Error while creating the list of connected debug probes.\nGDB Server will close."));
}

TEST_F(GdbGuiCommandLine, TheProbeListGoesToStandardOutputWithoutAWindow) {
  Configure("{}");
  std::string sOut;
  std::string sCmd = "cd '" + m_Dir.Dir() + "' && XDG_CONFIG_HOME='" + m_Dir.Path("xdg") +
                     "' QT_QPA_PLATFORM=offscreen timeout 60 '" + ZELVO_BIN_DIR +
                     "/ZelvoGDBServer' -listprobes USB 2>/dev/null";
  EXPECT_EQ(TestRunCommand(sCmd, &sOut), 0);
  EXPECT_EQ(sOut,
            "<ProbeList>\r\n  <ProbeInfo Name=\"Zelvo[0]\" SerialNumber=\"123456\" Type=\"USB\" ProductName=\"Zelvo SIM\" "
            "NickName=\"SIM\" />\r\n</ProbeList>\r\n");
  EXPECT_FALSE(Exists(m_Dir.Path("xdg/Kovren/ZelvoGDBServerSettings.ini")));
}

}  // namespace
