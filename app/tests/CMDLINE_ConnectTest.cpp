/* "-usb" and "-ip": the override each text gives (or its refusal), what
 * reaches the library when the probe is selected, and a download to the
 * gang modules the option names. */
#include <sys/stat.h>

#include <string>
#include <vector>

#include "CMDLINE_TestSupport.h"

// Follows the connection options from the text to their effect: first the parsed settings, then
// the library call made when the probe is selected, and last a complete download to chosen gang
// modules. The pre pass stores the override and the command pass leaves it alone. The override and
// the error flag outlive a run, so the parsing test resets both before each row.
TEST_F(CmdLineTest, UsbAndIpTextsGiveTheirOverride) {
  // The rows pin these rules: 0 to 3 is a USB port, a larger number a serial number, and a text
  // that is not all digits a nickname. Modules after the colon run from 1 to 24; "1:0" switches
  // the selection on with no module, while "2:" leaves it off. 4294967296 is one more than 32 bits
  // hold and is refused, as are a nickname of 32 characters and a host name of 64.
  static const struct {
    std::vector<std::string> aArg;
    int                      Result;
    uint8_t                  HostIF;
    uint32_t                 Number;
    const char*              sName;     /* host or nickname */
    std::vector<int>         aModule;   /* selected modules; empty: selection off */
    bool                     Selection;
  } _aCase[] = {
      {{"-usb", "123456"}, 0, APP_HOSTIF_USB_SN, 123456, "", {}, false},
      {{"-usb", "3"}, 0, APP_HOSTIF_USB_PORT, 3, "", {}, false},
      {{"-usb", "0"}, 0, APP_HOSTIF_USB_PORT, 0, "", {}, false},
      {{"-usb", "4"}, 0, APP_HOSTIF_USB_SN, 4, "", {}, false},
      {{"-USB", "4:1,2"}, 0, APP_HOSTIF_USB_SN, 4, "", {1, 2}, true},
      {{"-usb4:24"}, 0, APP_HOSTIF_USB_SN, 4, "", {24}, true},
      {{"-usb", "1:0"}, 0, APP_HOSTIF_USB_PORT, 1, "", {}, true},
      {{"-usb", "2:"}, 0, APP_HOSTIF_USB_PORT, 2, "", {}, false},
      {{"-usb", "SIM"}, 0, APP_HOSTIF_USB_NICK, 0, "SIM", {}, false},
      {{"-usb", "GANG27:3"}, 0, APP_HOSTIF_USB_NICK, 0, "GANG27", {3}, true},
      {{"-usb", "12ab"}, 0, APP_HOSTIF_USB_NICK, 0, "12ab", {}, false},
      {{"-ip", "127.0.0.1"}, 0, APP_HOSTIF_IP, 0, "127.0.0.1", {}, false},
      {{"-ip", "lab-probe:2,5"}, 0, APP_HOSTIF_IP, 0, "lab-probe", {2, 5}, true},
      {{"-ip", "300001"}, 0, APP_HOSTIF_IP, 0, "300001", {}, false},
      {{"-usb", "1:25"}, -1, 0, 0, "", {}, false},
      {{"-usb", "1:1,,2"}, -1, 0, 0, "", {}, false},
      {{"-usb", "1:a"}, -1, 0, 0, "", {}, false},
      {{"-usb", "1:-1"}, -1, 0, 0, "", {}, false},
      {{"-usb", ":1"}, -1, 0, 0, "", {}, false},
      {{"-usb"}, -1, 0, 0, "", {}, false},
      {{"-usb", "4294967296"}, -1, 0, 0, "", {}, false},
      {{"-usb", std::string(32, 'n')}, -1, 0, 0, "", {}, false},
      {{"-ip", std::string(64, 'h')}, -1, 0, 0, "", {}, false},
      {{"-ip", "host:99"}, -1, 0, 0, "", {}, false},
  };
  for (const auto& c : _aCase) {
    std::string sCase;
    for (const std::string& s : c.aArg) {
      sCase += s + " ";
    }
    SCOPED_TRACE(sCase);
    APP_SetCmdLineError(0);
    // Null drops the stored override; without this a refused row would still see the settings of
    // the row before it.
    APP_OverrideConnectSettings(nullptr);
    EXPECT_EQ(Run(c.aArg, CMDLINE_PASS_PRE), c.Result);
    APP_CONNECT_SETTINGS s;
    APP_GetConnectSettings(&s, nullptr);
    // A refused text must set the error flag and leave the settings at zero, not half filled.
    if (c.Result < 0) {
      EXPECT_EQ(APP_GetCmdLineError(), 1);
      EXPECT_EQ(s.HostIF, 0) << "no override stored";
      EXPECT_EQ(s.Number, 0u);
      continue;
    }
    EXPECT_EQ(s.HostIF, c.HostIF);
    EXPECT_EQ(s.Number, c.Number);
    // The name lands in a different field depending on the interface. Port and serial number rows
    // expect the nickname to be empty.
    EXPECT_STREQ(c.HostIF == APP_HOSTIF_IP ? s.acHostName : s.acNickname, c.sName);
    EXPECT_EQ(s.UseModuleSelection, c.Selection ? 1 : 0);
    std::vector<int> aSel;
    // Modules count from 1 but the array from 0, so module 24 is found in aModuleSel[23].
    for (int m = 1; m <= 24; ++m) {
      if (s.aModuleSel[m - 1] != 0) {
        aSel.push_back(m);
      }
    }
    EXPECT_EQ(aSel, c.aModule);
  }
  /* the command pass leaves the override alone */
  APP_OverrideConnectSettings(nullptr);
  // The same text is accepted in the command pass, yet the number stays 0 because only the pre
  // pass stores it.
  EXPECT_EQ(Run({"-usb", "123456"}, CMDLINE_PASS_COMMAND), 0);
  APP_CONNECT_SETTINGS s;
  APP_GetConnectSettings(&s, nullptr);
  EXPECT_EQ(s.Number, 0u);
}

TEST_F(CmdLineTest, TheOverrideReachesTheLibrary) {
  // Each sCall is a piece of the recorded call. For "4:1,2" only the serial number 4 is an
  // argument of the call; the module list is not part of it.
  static const struct {
    const char* sText;
    const char* sOption;
    const char* sCall;
  } _aCase[] = {
      {"123456", "-usb", "\"fn\":\"VEZOREVI_EMU_SelectByUSBSN\",\"args\":[123456]"},
      {"3", "-usb", "\"fn\":\"VEZOREVI_SelectUSB\",\"args\":[3]"},
      {"4:1,2", "-usb", "\"fn\":\"VEZOREVI_EMU_SelectByUSBSN\",\"args\":[4]"},
      {"SIM", "-usb", "\"fn\":\"ZELVO_EMU_SelectByUSBNickname\",\"args\":[\"SIM\"]"},
      {"127.0.0.1", "-ip", "\"fn\":\"VEZOREVI_SelectIP\",\"args\":[\"127.0.0.1\",0]"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sText);
    ASSERT_EQ(Run({c.sOption, c.sText}, CMDLINE_PASS_PRE), 0);
    // The mark is set between parsing and selecting, so that the calls looked at are those of
    // APP_SelectProbe.
    Sim().MarkTrace();
    APP_SelectProbe(0);
    EXPECT_TRUE(Traced(c.sCall));
  }
}

TEST_F(CmdLineTest, DownloadGoesToTheGangModulesTheOptionNames) {
  // Every probe gets a folder of its own, named by its serial number, before the simulator starts
  // with this configuration. The test can then look up the files of probe 270027 under fs_270027.
  for (auto& p : Sim().Config["probes"]) {
    p["fs_root"] = P("fs_" + std::to_string(p["serial"].get<uint32_t>()));
  }
  StartSim();
  std::string sRoot = P("fs_270027");
  // The result is 1 here because the line ends with "-exit"; success is therefore read from the
  // error flag below.
  EXPECT_EQ(RunBoth({"-usb", "270027:1,2", "-openprj", Project(), "-open",
                     Hex("-generate 0 0x1000 -repeat-string Gang"), "-download", "-exit"}),
            1);
  EXPECT_EQ(APP_GetCmdLineError(), 0) << Gui.LogText();
  struct stat St;
  for (const char* m : {"module1", "module2"}) {
    for (const char* f : {"Vorder.cfg", "Vorder.dat"}) {
      EXPECT_EQ(stat((sRoot + "/" + m + "/" + f).c_str(), &St), 0) << m << "/" << f;
    }
  }
  // Module 3 was not named and the probe's own root is not a target, so neither may have received
  // anything.
  EXPECT_NE(stat((sRoot + "/module3").c_str(), &St), 0);
  EXPECT_NE(stat((sRoot + "/Vorder.dat").c_str(), &St), 0);
}
