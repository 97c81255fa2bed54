/*
 * Start-up of the window: the help box of "-help", the stored start action
 * with one argument (the last project opened, the welcome dialog for 0 and
 * for values outside the table), and no welcome dialog for a named project.
 */
#include <QLabel>
#include <QPushButton>

#include "DIALOG_CustMsgBox.h"
#include "QTUTIL.h"
#include "SPIWIN_TestSupport.h"

namespace {

using guitest::ModalAnswerer;

/* The help box's text, row by row as the option table gives it. */
const char* const _aHelpRow[] = {
    "-openprj\t\t Opens an existing project\n\t\t   Syntax:\t -openprj<FILENAME>",
    "-saveprjas  \t Saves current project in a different file\n\t\t   Syntax:\t -saveprjas<FILENAME>",
    "-saveprj\t\t Saves current project\n\t\t   Syntax:\t -saveprj",
    "-open\t\t Opens a data file\n\t\t   Syntax:\t -open<FILENAME>[,<SADDR>]",
    "-saveas\t\t Saves current data file in a different file\n\t\t   Syntax:\t -saveas<FILENAME>[,<SADDR>,<EADDR>]",
    "-merge\t\t Merges a given data file with the one currently opened in Parvi\n\t\t   Syntax:\t -merge<FILENAME> "
    "or -merge<FILENAME>.bin,<ADDR>",
    "-relocate\t\t Relocates data by given offset\n\t\t   Syntax:\t -relocate<OFFSET>",
    "-delrange  \t Deletes data range\n\t\t   Syntax:\t -delrange<SADDR>,<EADDR>",
    "-eliminate  \t Eliminates blank areas in data file",
    "-generatetestdata  \t Generated test data\n\t\t   Syntax:\t -generatetestdata<SIZE>",
    "-connect\t\t Connects to target",
    "-disconnect  \t Disconnects from target",
    "-erasesectors  \t Erases selected sectors",
    "-erasechip  \t Erases entire flash chip",
    "-programverify  \t Programs and verifies target",
    "-program\t\t Programs target",
    "-auto\t\t Erases, programs and verifies target",
    "-verify\t\t Verifies target program",
    "-readchip\t\t Reads the entire flash chip",
    "-readrange  \t Reads specified range of target memory\n\t\t   Syntax:\t -readrange<SADDR>,<EADDR>",
    "-exit\t\t Terminates application automatically",
    "-help\t\t Displays this box",
    "-?\t\t Displays this box",
    "?\t\t Displays this box",
    "-parvilog\t\t Sets a temporary Parvi log file\n\t\t   Syntax:\t -parvilog<FILENAME>",
    "-zelvolog\t\t Sets a temporary Zelvo log file\n\t\t   Syntax:\t -zelvolog<FILENAME>",
    "-usb\t\t Overrides connection settings to USB S/N or Nickname\n\t\t   Syntax:\t -USB <SN>[:<MODULES>] or -USB "
    "<Nickname>[:<MODULES>]",
    "-ip\t\t Overrides connection settings to IP\n\t\t   Syntax:\t -IP <xxx.xxx.xxx.xxx>[:<MODULES>] or -IP "
    "<HostName>[:<MODULES>] or -IP <SN>[:<MODULES>] or -IP <Nickname>[:<MODULES>]",
    "-savecfg\t\t Saves emulator configuration file\n\t\t   Syntax:\t -savecfg<FILENAME>",
    "-savedat\t\t Saves emulator data file\n\t\t   Syntax:\t -savedat<FILENAME>",
    "-download  \t Downloads configuration to emulator",
    "-min\t\t Starts application minimized",
    "-hide\t\t Starts application hidden",
    "-save\t\t Saves current data file\n\t\t   Syntax:\t -save[<SADDR>,<EADDR>]",
};

// The expected text is put together from _aHelpRow, turned into HTML by QTUTIL_TextToHtml and
// compared with the label's text as a whole, so a change of order, tabs or line ends in one row is
// enough to fail it.
TEST_F(SpiWindowTest, HelpShowsEveryOptionInAnInformationBox) {
  // Neighbouring string literals join in C++, which the "-merge", "-usb" and "-ip" rows use on
  // purpose. A comma lost between two rows would join them as well and leave 33 entries, which
  // this count catches.
  ASSERT_EQ(sizeof(_aHelpRow) / sizeof(_aHelpRow[0]), 34u);
  std::string sGolden = "Valid command line options:\r\n\r\n";
  for (const char* s : _aHelpRow) {
    sGolden += s;
    sGolden += "\r\n";
  }
  std::vector<char> Html(2 * CUSTMSGBOX_HTML_SIZE);
  ASSERT_GE(QTUTIL_TextToHtml(sGolden.c_str(), Html.data(), (unsigned)Html.size()), 0);
  QString Title, Text, Button;
  bool Icon = false;
  // Everything of interest is copied out before the click, since the box closes with it; the
  // comparisons follow once start-up is over.
  ModalAnswerer Answer(
      [&](QWidget* w) {
        DIALOG_CustMsgBox* p = qobject_cast<DIALOG_CustMsgBox*>(w);
        Title = p->windowTitle();
        Text = p->GetTextLabel()->text();
        Icon = p->GetIconLabel() != nullptr;
        Button = p->GetButton(0)->text();
        // The "+" marks a second button. "OK" therefore proves the label and that it stands alone;
        // with another button the string would be "OK+".
        Button += p->GetButton(1) != nullptr ? QStringLiteral("+") : QString();
        p->GetButton(0)->click();
      },
      ModalAnswerer::ByClass("DIALOG_CustMsgBox"));
  Answer.waitAtMost(20000);
  // Start must not wait here: the help box comes up during start-up, so the test waits for the
  // answerer instead.
  Start({"-help"}, false);
  ASSERT_TRUE(guitest::tryUntil([&] { return Answer.answered(); }, 20000));
  /* one argument: the welcome dialog follows */
  ModalAnswerer Welcome([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }, ModalAnswerer::ByClass("WelcomeDialog"));
  Welcome.waitAtMost(20000);
  ASSERT_TRUE(guitest::tryUntil([&] { return Welcome.answered(); }, 20000));
  // Start skipped its own wait, so this barrier makes up for it before the results are compared
  // and the window is torn down.
  ASSERT_TRUE(guitest::workerBarrier(20000));
  EXPECT_EQ(Title, QStringLiteral("Commandline"));
  EXPECT_TRUE(Icon);
  EXPECT_EQ(Button, QStringLiteral("OK"));
  EXPECT_EQ(Text.toStdString(), std::string(Html.data()));
}

// The last project and the start action are stored before the window exists, so that start-up
// finds them. With no arguments beyond the program name, action 1 must then open the project
// without a dialog.
TEST_F(SpiWindowTest, StartActionOneOpensTheLastProject) {
  ASSERT_EQ(SETUP_Init(), 0);
  ASSERT_EQ(SETUP_SetCurrentProject(Project().c_str()), 0);
  // Closes the settings that the test opened itself, so the window's start-up begins with them
  // closed, as in the other cases.
  SETUP_Exit();
  ASSERT_EQ(APP_SetStartAction(1), 0);
  // Held to the end of the case, so it covers the whole of start-up and not just the moment of the
  // check below.
  std::unique_ptr<ModalAnswerer> pNone(ModalAnswerer::ExpectNone());
  Start();
  int Open = -1;
  ASSERT_TRUE(guitest::workerRun([&] { Open = PROJ_IsOpen(); }));
  EXPECT_EQ(Open, 1);
  EXPECT_EQ(pWin->GetWelcomeDialog(), nullptr);
}

// The test body picks the arguments by Welcome; WithProject serves the printed text and the case
// name. The two must therefore be set opposite to each other, as in the table below.
struct ACTION_CASE {
  int  Action;
  bool Welcome;
  bool WithProject;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ACTION_CASE; without it a failing case would be printed as raw bytes.
void PrintTo(const ACTION_CASE& c, std::ostream* pOut) {
  *pOut << "action " << c.Action << (c.WithProject ? " with -openprj" : "");
}

class SpiStartActionTest : public SpiWindowTest, public ::testing::WithParamInterface<ACTION_CASE> {};

// Without the welcome dialog the case starts with a project and allows no modal dialog at all.
// With it, the case starts without arguments and rejects the dialog, noting in Seen that it came.
TEST_P(SpiStartActionTest, TheWelcomeDialogFollowsTheStartActionAndTheArguments) {
  ASSERT_EQ(APP_SetStartAction(GetParam().Action), 0);
  if (!GetParam().Welcome) {
    std::unique_ptr<ModalAnswerer> pNone(ModalAnswerer::ExpectNone());
    Start({"-openprj", Project()});
    guitest::settle();
    EXPECT_EQ(pWin->GetWelcomeDialog(), nullptr);
    return;
  }
  bool Seen = false;
  // Set up before Start, because the dialog may already open while Start waits for the worker.
  ModalAnswerer Answer(
      [&](QWidget* w) {
        Seen = true;
        qobject_cast<QDialog*>(w)->reject();
      },
      ModalAnswerer::ByClass("WelcomeDialog"));
  Answer.waitAtMost(20000);
  Start();
  // The dialog may also come after Start has returned, so Seen is polled and not read once.
  EXPECT_TRUE(guitest::tryUntil([&] { return Seen; }, 20000));
}

// Actions 0 and 7 without arguments both lead to the welcome dialog, 7 being outside the table;
// action 0 with a project named on the command line does not.
INSTANTIATE_TEST_SUITE_P(Table, SpiStartActionTest,
                         ::testing::Values(ACTION_CASE{0, true, false}, ACTION_CASE{7, true, false},
                                           ACTION_CASE{0, false, true}),
                         [](const ::testing::TestParamInfo<ACTION_CASE>& i) {
                           // GoogleTest wants unique names of letters, digits and underscores, so
                           // PrintTo's text with its spaces would not do. The table gives
                           // NoArgumentsAction0, NoArgumentsAction7 and OpenPrjAction0.
                           return std::string(i.param.WithProject ? "OpenPrj" : "NoArguments") + "Action" +
                                  std::to_string(i.param.Action);
                         });

}  // namespace
