/* Both files of an SPI project sent to a stand-alone programmer or the
 * selected modules of a gang programmer (job 27), with the programmer's
 * folder as the witness: what arrived byte for byte, and that a refused,
 * cancelled or failed download leaves no file behind. */
#include "APP_SpiAppTestSupport.h"

#include "APP_CONNECT.h"
#include "CRC.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Sends the data and configuration files of a project to simulated programmers and compares the
// files in their folders with copies built beforehand. Each case sets up the simulator, starts the
// project on one programmer, builds both files, downloads them, and then looks at the folders, the
// log and the module commands. The cases share those folders and the simulator's configuration, so
// each one removes its files and its injected faults before the next begins.
class SpiDownloadTest : public SpiAppTest {
protected:
  // Collects the module commands in the order they were sent. The text "command":" with its quotes
  // is 11 characters long, so the value starts at p + 11 and runs to the next quote, for example
  // SelectModule = 0.
  std::vector<std::string> SelectModuleCommands() const {
    std::vector<std::string> v;
    for (const std::string& l : pSim->Trace()) {
      size_t p = l.find("\"command\":\"SelectModule");
      if (p != std::string::npos) {
        v.push_back(l.substr(p + 11, l.find('"', p + 11) - p - 11));
      }
    }
    return v;
  }
};

// One download and what it must leave behind. In aHas an empty string means the programmer's own
// top folder, while an empty list means that no file may exist anywhere. Knob, if set, injects a
// fault into the simulator's configuration.
struct OUTCOME {
  const char*      sWhat;
  uint32_t         Serial;
  std::vector<int> aModule;        /* selected gang modules */
  bool             SelectionOn;
  std::function<void(SpiDownloadTest&)> Knob;
  std::vector<std::string> aHas;   /* folders (relative to the programmer's) that get both files */
  std::vector<std::string> aTexts; /* in the log, in order */
  bool             Ok;
  bool             Cancel = false;
};

// Success is not all or nothing on a gang programmer: when module 3 fails, the call returns -1,
// yet module 1 keeps both of its files.
TEST_F(SpiDownloadTest, OutcomesWithTheProgrammersFolderAsWitness) {
  const std::vector<uint8_t> Data = Pattern(0x300, 5);
  const OUTCOME aCase[] = {
      {"stand-alone, hardware 5", kVorder5, {}, false, nullptr, {""},
       {"Downloading file to Programmer [Vorder.dat] ...", "File downloaded successfully",
        "Downloading file to Programmer [Vorder.cfg] ..."}, true},
      {"hardware 4: no script, no question", kVorder4, {}, false, nullptr, {""}, {"File downloaded successfully"},
       true},
      {"no SPI in stand-alone mode", kNoSpi, {}, false, nullptr, {},
       {"Connected programmer does not support SPI in stand-alone mode."}, false},
      {"cancel mid-file", kVorder5, {}, false, nullptr, {},
       {"Download canceled by user", "Failed to download files"}, false, true},
      {"write error mid-file", kVorder5, {}, false,
       [](SpiDownloadTest& t) { t.ProbeOf(kVorder5)["fs_write_fails_at"] = 100; }, {},
       {"Error while writing file content to Programmer. Offset: 0.", "Failed to download files"}, false},
      {"gang modules 1 and 3", kGang, {1, 3}, true, nullptr, {"module1", "module3"},
       {"Downloading file to Module 1 [Vorder.dat] ...", "Downloading file to Module 3 [Vorder.cfg] ..."}, true},
      {"gang module 3 fails", kGang, {1, 3}, true,
       [](SpiDownloadTest& t) { t.ProbeOf(kGang)["modules"][2]["fs_write_fails_at"] = 10; }, {"module1"},
       {"Error while writing file content to Module 3. Offset: 0.", "Failed to download files"}, false},
      {"gang without module selection", kGang, {}, false, nullptr, {},
       {"Gang programmer module selection inactive."}, false},
      {"single programmer with module selection", kVorder5, {1}, true, nullptr, {},
       {"The connected probe/ programmer is not a gang programmer,"}, false},
  };
  for (const OUTCOME& c : aCase) {
    SCOPED_TRACE(c.sWhat);
    // The fault has to be in the configuration before StartOn starts the simulator.
    if (c.Knob) {
      c.Knob(*this);
    }
    StartOn(c.Serial, c.aModule);
    // StartOn turns the selection on whenever modules are listed; this call sets it to exactly
    // what the case states.
    SelectModules(c.Serial, c.aModule, c.SelectionOn);
    IMAGE pImg(Image({{0x100, Data}}));
    std::string sDat, sCfg;
    // These are the expected bytes. The fixed clock of the fixture keeps the time in the headers
    // the same, so the files built again by the download can match them exactly.
    ASSERT_EQ(Build(pImg.get(), &sDat), 0);
    ASSERT_EQ(Build(nullptr, &sCfg), 0);
    // Drops what the two builds logged, so the texts and checksums found later come from the
    // download.
    Clear();
    // Armed only after the builds, so that the cancel hits the download; it is withdrawn right
    // after the call.
    if (c.Cancel) {
      Gui.CancelProgress(0);
    }
    EXPECT_EQ(APP_DownloadVorderConfigFilesOf(pImg.get()), c.Ok ? 0 : -1) << Gui.LogText();
    Gui.CancelProgress(-1);
    for (const std::string& sDir : c.aHas) {
      std::string sPre = sDir.empty() ? "" : sDir + "/";
      EXPECT_EQ(ReadText(Fs(c.Serial, sPre + "Vorder.dat")), sDat) << sDir;
      EXPECT_EQ(ReadText(Fs(c.Serial, sPre + "Vorder.cfg")), sCfg) << sDir;
    }
    // All four folders are looked at, not just those expected to be filled. This catches a file in
    // an unselected module, in a gang programmer's top folder, or left half written after a
    // failure.
    for (const char* sDir : {"", "module1", "module2", "module3"}) {
      bool Want = std::find(c.aHas.begin(), c.aHas.end(), std::string(sDir)) != c.aHas.end();
      std::string sPre = sDir[0] == 0 ? "" : std::string(sDir) + "/";
      EXPECT_EQ(TestExists(Fs(c.Serial, sPre + "Vorder.dat")), Want) << sDir;
      EXPECT_EQ(TestExists(Fs(c.Serial, sPre + "Vorder.cfg")), Want) << sDir;
    }
    EXPECT_TRUE(LoggedInOrder(c.aTexts));
    EXPECT_TRUE(BoxesWith("Vorder V4 or earlier").empty());
    // Each file is checked with one of the two checksums, the configuration with CRC-32 and the
    // data file with CRC-32C, both starting at 0.
    if (c.Ok) {
      char ac[64];
      std::snprintf(ac, sizeof(ac), "File CRC-32  = 0x%08X", CRC_Calc32((const uint8_t*)sCfg.data(), (uint32_t)sCfg.size(), 0));
      EXPECT_TRUE(Logged(ac));
      std::snprintf(ac, sizeof(ac), "File CRC-32C = 0x%08X", CRC_Calc32C((const uint8_t*)sDat.data(), (uint32_t)sDat.size(), 0));
      EXPECT_TRUE(Logged(ac));
    }
    // The last command must deselect the modules, after a failed download as well.
    if (c.Serial == kGang && c.SelectionOn) {
      std::vector<std::string> v = SelectModuleCommands();
      ASSERT_FALSE(v.empty());
      EXPECT_EQ(v.back(), "SelectModule = 0");
    }
    TARGET_Disconnect();
    APP_CloseProbe();
    PROJ_SetModified(0);
    PROJ_Close();
    // Several cases use the same programmer, and a file left over would make the next existence
    // check wrong. Removing a file that is not there just fails, and the result is ignored.
    for (const char* sDir : {"", "module1/", "module2/", "module3/"}) {
      std::remove(Fs(c.Serial, std::string(sDir) + "Vorder.dat").c_str());
      std::remove(Fs(c.Serial, std::string(sDir) + "Vorder.cfg").c_str());
    }
    // Erasing a key that is not present does nothing, so this runs after every case, with or
    // without a fault.
    ProbeOf(kVorder5).erase("fs_write_fails_at");
    ProbeOf(kGang)["modules"][2].erase("fs_write_fails_at");
  }
}

// With no bytes to write, creating the file is all that is left to do, and it must still happen
// and be reported as a success.
TEST_F(SpiDownloadTest, AFileOfNoBytesIsCreatedAndReportedAsDownloaded) {
  StartOn(kVorder5);
  APP_DOWNLOAD_FILE F = {};
  std::snprintf(F.acName, sizeof(F.acName), "empty.bin");
  F.NumBytes = 0;
  APP_BeginOperation("Download");
  EXPECT_EQ(APP_DownloadToVorderModules(&F, 1), 0) << Gui.LogText();
  APP_EndOperation();
  // Existence is checked on its own, since an empty text alone would not prove that a file was
  // created.
  EXPECT_TRUE(TestExists(Fs(kVorder5, "empty.bin")));
  EXPECT_EQ(ReadText(Fs(kVorder5, "empty.bin")), "");
  EXPECT_TRUE(LoggedInOrder({"Downloading file to Programmer [empty.bin] ...", "0x0 (0) bytes",
                             "File downloaded successfully"}));
}

}  // namespace
