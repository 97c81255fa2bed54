/* Files on a stand-alone programmer: downloads to the programmer and its gang
 * modules, the refusals, cancels and write errors that must leave no file
 * behind, and the file manager's actions. The simulated programmer's folder
 * is the witness of what arrived. */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "APP_ConnTestSupport.h"
#include "APP_VORDER.h"
#include "APP_VORDER_BUILD.h"
#include "VORDER_PARVI.h"
#include "CRC.h"
#include "SETUP.h"

namespace {

// Each serial number has to match a probe of the simulator configuration: Probe() throws for one
// that is not there, and Fs() builds the name of the probe's folder from the number.
constexpr uint32_t kPro = 100010;    /* all-core model, hardware 5, a name in its config memory */
constexpr uint32_t kGang = 270027;   /* gang programmer with three modules */
constexpr uint32_t kV4 = 100004;     /* hardware 4 */
constexpr uint32_t kRX = 100013;     /* RX-only model */
constexpr uint32_t kPlain = 123456;  /* a probe without a file system */

// True for a folder as well as a file, which the checks on whole module folders rely on. A failed
// stat for whatever reason counts as "not there".
bool _Exists(const std::string& s) {
  struct stat St;
  return stat(s.c_str(), &St) == 0;
}

/* The names in a host folder, sorted. */
std::vector<std::string> _Names(const std::string& sDir) {
  std::vector<std::string> v;
  // A folder that cannot be opened gives an empty list, the same as an empty folder, so a
  // comparison with an empty list holds in both cases.
  if (DIR* d = opendir(sDir.c_str())) {
    for (struct dirent* p; (p = readdir(d)) != nullptr;) {
      if (std::strcmp(p->d_name, ".") != 0 && std::strcmp(p->d_name, "..") != 0) {
        v.push_back(p->d_name);
      }
    }
    closedir(d);
  }
  // readdir promises no order. Sorting lets the tests compare the whole list, so that a leftover
  // file under an unexpected name fails them too.
  std::sort(v.begin(), v.end());
  return v;
}

// Fixture for tests that compare files on the simulated programmer with what was sent. The usual
// order is: set faults through Probe(), Open(), choose the programmer with UseProbe(), run
// Download() or Run(), then look into the host folder named by Fs(). Cases that share one test
// disconnect or close the probe before the next round.
class VorderTest : public ConnTest {
protected:
  /* A file with its folders. */
  void WriteText(const std::string& sPath, const std::string& sText) const {
    // The path needs a '/'. Without one find_last_of gives npos, substr keeps the whole path, and
    // a folder would be created under the name meant for the file.
    SYS_DIR_Create(sPath.substr(0, sPath.find_last_of('/')).c_str());
    TestWriteFile(sPath, sText);
  }
  /* Each probe's file system in a folder of the test. */
  void SetUp() override {
    ConnTest::SetUp();
    ASSERT_EQ(SETUP_SetLogLevel(9), 0);  /* the lines of nested operations too */
    // The loop takes references, so the folders land in the configuration itself. This has to come
    // before the simulated library starts, as the configuration is meant to be changed only until
    // then.
    for (auto& p : Sim().Config["probes"]) {
      p["fs_root"] = Fs(p["serial"].get<uint32_t>());
    }
  }
  // Host path of a file on a programmer: Fs(100010, "Vorder.dat") ends in "fs_100010/Vorder.dat",
  // and without the second argument it is the programmer's root. Files of a gang module lie one
  // level deeper, as in "module1/Vorder.dat".
  std::string Fs(uint32_t Serial, const std::string& sRel = "") const {
    return P("fs_" + std::to_string(Serial)) + (sRel.empty() ? "" : "/" + sRel);
  }
  // Returns a reference into the configuration, so an assignment such as a write fault changes the
  // simulated probe's own settings. An unknown serial throws, which fails the test instead of
  // silently configuring nothing.
  nlohmann::json& Probe(uint32_t Serial) {
    for (auto& p : Sim().Config["probes"]) {
      if (p["serial"] == Serial) {
        return p;
      }
    }
    throw std::runtime_error("no probe");
  }
  // Works on the open project, so Open() comes first. Module numbers count from 1 and the array
  // from 0: {1, 2} sets entries 0 and 1. An empty list switches the module selection off, and the
  // array is cleared first so that no module of an earlier case stays selected.
  void UseProbe(uint32_t Serial, const std::vector<int>& aModule = {}) {
    General([&](PROJ_GENERAL& g) {
      g.ConnectMode = 1;
      g.USBSerialNo = Serial;
      g.UseATEModuleSelection = aModule.empty() ? 0 : 1;
      std::memset(g.aATEModuleSel, 0, sizeof(g.aATEModuleSel));
      for (int m : aModule) {
        g.aATEModuleSel[m - 1] = 1;
      }
    });
  }
  // The entry borrows the bytes: pData points into Data, so the vector must stay alive and
  // unchanged until the download is over. Never pass a temporary. Both checksums cover the whole
  // content and start from 0.
  APP_DOWNLOAD_FILE File(const char* sName, const std::vector<uint8_t>& Data, bool Script = false) {
    APP_DOWNLOAD_FILE f;
    std::memset(&f, 0, sizeof(f));
    std::snprintf(f.acName, sizeof(f.acName), "%s", sName);
    f.pData = Data.data();
    f.NumBytes = (int32_t)Data.size();
    f.Crc32 = CRC_Calc32(Data.data(), (uint32_t)Data.size(), 0);
    f.Crc32C = CRC_Calc32C(Data.data(), (uint32_t)Data.size(), 0);
    f.HasScript = Script ? 1 : 0;
    return f;
  }
  /* Downloads a data file of 300000 bytes (three pieces) and a small
   * configuration file inside an operation; the result. */
  int Download() {
    // The 300000 bytes go out as 131072, 131072 and 37856, which is where the offsets and
    // remaining counts in the expected error texts come from. The data file is first in the array,
    // so a failure in it also shows whether the configuration file is still sent.
    APP_BeginOperation("Downloading file(s) to probe / programmer...");
    APP_DOWNLOAD_FILE aFile[] = {File("Vorder.dat", Dat), File("Vorder.cfg", Cfg, true)};
    int r = APP_DownloadToVorderModules(aFile, 2);
    APP_EndOperation();
    return r;
  }
  // Built from the iterators and not from a C string, because the patterns contain zero bytes that
  // would cut the text short.
  std::string Bytes(const std::vector<uint8_t>& v) const { return std::string(v.begin(), v.end()); }
  std::string Log() const { return Gui.LogText(); }
  // The module selections sent to the probe, in trace order. The text "command":" with its quotes
  // is 11 characters long, so p + 11 is the first letter of the command, and the copy ends before
  // the next quote: "SelectModule = 1".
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
  // Runs one action inside an operation of its own and checks that the result stored in the
  // request equals the one returned. Only Action is set here. The folder and the union keep what
  // the caller, or the action before, left in them.
  int Run(APP_VORDER_FILE_REQ& Req, int Action) {
    Req.Action = Action;
    APP_BeginOperation("File action");
    int r = APP_RunVorderFileAction(&Req);
    APP_EndOperation();
    EXPECT_EQ(Req.Result, r);
    return r;
  }
  std::vector<uint8_t> Dat = Pattern(300000, 7);
  std::vector<uint8_t> Cfg = Pattern(2049, 3);
  // Bytes that can be recomputed at will. i * 31 alone would repeat every 256 bytes; the shift
  // adds one more for each 512, so with seed 7 byte 0 is 7 and byte 512 is 8. The seeds 7 and 3
  // make the data and configuration file differ at each offset they share.
  static std::vector<uint8_t> Pattern(size_t n, uint8_t Seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
      v[i] = (uint8_t)(i * 31 + Seed + (i >> 9));
    }
    return v;
  }
};

TEST_F(VorderTest, DownloadPutsByteEqualFilesOnTheProgrammer) {
  WriteText(Fs(kPro, "Vorder.dat"), "old data");  /* replaced whole */
  Open();
  UseProbe(kPro);
  ASSERT_EQ(Download(), 0);
  EXPECT_EQ(_Names(Fs(kPro)), (std::vector<std::string>{"Vorder.cfg", "Vorder.dat"}));  /* no temporary left */
  EXPECT_EQ(ReadText(Fs(kPro, "Vorder.dat")), Bytes(Dat));
  EXPECT_EQ(ReadText(Fs(kPro, "Vorder.cfg")), Bytes(Cfg));
  EXPECT_TRUE(Has(Log(), "Downloading file to Programmer [Vorder.dat] ..."));
  EXPECT_TRUE(Has(Log(), "0x493E0 (300000) bytes")) << Log();
  char ac[64];
  std::snprintf(ac, sizeof(ac), "File CRC-32  = 0x%08X", CRC_Calc32(Cfg.data(), (uint32_t)Cfg.size(), 0));
  EXPECT_TRUE(Has(Log(), ac));
  EXPECT_TRUE(Has(Log(), "File downloaded successfully"));
  EXPECT_TRUE(ErrorBoxes().empty());
  // A programmer without modules must not be sent a module selection at all.
  EXPECT_TRUE(SelectModuleCommands().empty());
}

TEST_F(VorderTest, TheProjectsFilesAreBuiltAndDownloaded) {
  SYS_TIME Now = {2026, 12, 27, 10, 5, 42, 0};
  // The files are built twice, once here and once by the download, and compared byte for byte.
  // With the clock fixed, both builds see the same time.
  SYS_TEST_SetFixedClock(&Now, 1000);
  Open();
  UseProbe(kPro);
  MEMAREA* pImg = MEMAREA_Create();
  std::vector<uint8_t> Data = Pattern(5000, 9);
  ASSERT_EQ(MEMAREA_AddData(pImg, 0x1000, Data.size(), Data.data()), 0);
  /* the files as they are built */
  DYNBUFFER Dat, Cfg;
  // The local buffers hide the fixture's vectors of the same names for the rest of this test.
  ASSERT_EQ(APP_InitVorderBuffer(&Dat, APP_VORDER_BUF_DATA), 0);
  ASSERT_EQ(APP_InitVorderBuffer(&Cfg, APP_VORDER_BUF_CONFIG), 0);
  APP_BeginOperation("Build");
  ASSERT_EQ(APP_WriteVorderDataImage(&Dat, pImg), 0);
  ASSERT_EQ(APP_WriteVorderConfig(&Cfg), 0);
  APP_EndOperation();
  // Copied out before the buffers are freed, and only up to the content size, which need not be
  // the size of the allocation.
  std::string sDat(reinterpret_cast<const char*>(Dat.pData), VORDER_GetContentSize(&Dat));
  std::string sCfg(reinterpret_cast<const char*>(Cfg.pData), VORDER_GetContentSize(&Cfg));
  DYNBUFFER_Free(&Dat);
  DYNBUFFER_Free(&Cfg);

  // Called without APP_BeginOperation or an open probe, unlike Download(): this function covers
  // the whole way from the image to the closing message, and the probe is closed again afterwards.
  EXPECT_EQ(APP_DownloadVorderConfigFilesOf(pImg), 0);
  EXPECT_EQ(ReadText(Fs(kPro, "Vorder.dat")), sDat);
  EXPECT_EQ(ReadText(Fs(kPro, "Vorder.cfg")), sCfg);
  ASSERT_FALSE(Gui.Boxes().empty());
  EXPECT_EQ(Gui.Boxes().back().Text, "Successfully downloaded files to Vorder.");
  EXPECT_FALSE(APP_IsProbeOpen());
  /* without an image nothing is sent */
  ASSERT_EQ(SYS_FILE_Delete(Fs(kPro, "Vorder.cfg").c_str()), 0);
  // Vorder.cfg of the first download was deleted just before, so finding none afterwards proves
  // that this call sent nothing.
  EXPECT_EQ(APP_DownloadVorderConfigFilesOf(nullptr), -1);
  EXPECT_EQ(LastError(), "Failed to download files to probe / programmer.");
  EXPECT_FALSE(_Exists(Fs(kPro, "Vorder.cfg")));
  MEMAREA_Delete(pImg);
}

TEST_F(VorderTest, GangModulesEachReceiveTheFilesAndModuleZeroIsSelectedAtTheEnd) {
  Open();
  UseProbe(kGang, {1, 2});
  ASSERT_EQ(Download(), 0);
  for (const char* m : {"module1", "module2"}) {
    EXPECT_EQ(ReadText(Fs(kGang, std::string(m) + "/Vorder.dat")), Bytes(Dat)) << m;
    EXPECT_EQ(ReadText(Fs(kGang, std::string(m) + "/Vorder.cfg")), Bytes(Cfg)) << m;
  }
  EXPECT_FALSE(_Exists(Fs(kGang, "module3")));
  EXPECT_FALSE(_Exists(Fs(kGang, "Vorder.dat")));
  // The exact list fixes the order, one selection per module and a single return to module 0 after
  // the last. The third module is never selected.
  EXPECT_EQ(SelectModuleCommands(),
            (std::vector<std::string>{"SelectModule = 1", "SelectModule = 2", "SelectModule = 0"}));
  EXPECT_TRUE(Has(Log(), "Downloading file to Module 2 [Vorder.cfg] ..."));
}

// The fault at byte 131077 lies inside the second piece, but the message names the start of that
// piece, 131072, and what was left from there: 300000 - 131072 = 168928. Index 1 of the
// configuration's list is module 2.
TEST_F(VorderTest, AFailingModuleStopsTheLoopLeavesNoFileAndModuleZeroIsSelectedAgain) {
  Probe(kGang)["modules"][1]["fs_write_fails_at"] = 131072 + 5;  /* module 2, second piece */
  Open();
  UseProbe(kGang, {1, 2, 3});
  EXPECT_EQ(Download(), -1);
  EXPECT_EQ(ReadText(Fs(kGang, "module1/Vorder.dat")), Bytes(Dat));
  EXPECT_FALSE(_Exists(Fs(kGang, "module2/Vorder.dat")));  /* created at full size, deleted again */
  EXPECT_FALSE(_Exists(Fs(kGang, "module3")));
  // Module 3 was asked for but is not selected after the failure, while the return to module 0
  // still happens. Otherwise the programmer would be left on module 2.
  EXPECT_EQ(SelectModuleCommands(),
            (std::vector<std::string>{"SelectModule = 1", "SelectModule = 2", "SelectModule = 0"}));
  EXPECT_TRUE(Has(LastError(), "Error while writing file content to Module 2. Offset: 131072. NumBytes Remaining: "
                               "168928 FileName: Vorder.dat."));
  EXPECT_TRUE(Has(LastError(), "Failed to download files"));
}

TEST_F(VorderTest, ACancelOrWriteErrorMidFileLeavesNoFile) {
  struct CASE {
    const char* sWhat;
    int CancelAfter;       /* -1: no cancel */
    int64_t FailsAt;       /* -1: no write error */
    const char* sText;
  };
  const CASE aCase[] = {
      {"cancel", 1, -1, "Download canceled by user"},
      {"write error", -1, 2 * 131072,
       "Error while writing file content to Programmer. Offset: 262144. NumBytes Remaining: 37856 FileName: "
       "Vorder.dat."},
  };
  for (const CASE& c : aCase) {
    // The fault stays in the configuration once set, so the cancel case comes first and runs
    // without it.
    if (c.FailsAt >= 0) {
      Probe(kPro)["fs_write_fails_at"] = c.FailsAt;
    }
    Open();
    UseProbe(kPro);
    Gui.CancelProgress(c.CancelAfter);
    EXPECT_EQ(Download(), -1) << c.sWhat;
    // Switches the cancel off again, so it cannot reach into the next case.
    Gui.CancelProgress(-1);
    EXPECT_FALSE(_Exists(Fs(kPro, "Vorder.dat"))) << c.sWhat;
    EXPECT_FALSE(_Exists(Fs(kPro, "Vorder.cfg"))) << c.sWhat;  /* nothing after the failed file */
    EXPECT_EQ(_Names(Fs(kPro)), std::vector<std::string>{}) << c.sWhat;  /* no temporary either */
    EXPECT_TRUE(Has(LastError(), c.sText)) << c.sWhat << ": " << LastError();
    // The next round opens the project and chooses its probe anew, so the connection and the probe
    // of this one are closed first.
    TARGET_Disconnect();
    APP_CloseProbe();
  }
}

/* A failed download keeps the old files of the programmer as they were. */
TEST_F(VorderTest, AFailedDownloadKeepsTheOldFilesAndLeavesNoTemporary) {
  // The fault hits the third piece of the data file, when 262144 bytes have already been written.
  // The old data file surviving that shows that the new content does not go straight into it.
  Probe(kPro)["fs_write_fails_at"] = 2 * 131072;
  WriteText(Fs(kPro, "Vorder.dat"), "old data");
  WriteText(Fs(kPro, "Vorder.cfg"), "old config");
  Open();
  UseProbe(kPro);
  EXPECT_EQ(Download(), -1);
  EXPECT_EQ(ReadText(Fs(kPro, "Vorder.dat")), "old data");
  EXPECT_EQ(ReadText(Fs(kPro, "Vorder.cfg")), "old config");
  EXPECT_EQ(_Names(Fs(kPro)), (std::vector<std::string>{"Vorder.cfg", "Vorder.dat"}));
}

TEST_F(VorderTest, ProgrammersThatCannotTakeTheFilesAreRefused) {
  struct CASE {
    uint32_t Serial;
    uint8_t TargetIF;
    const char* sError;    /* null: the download succeeds */
  };
  const CASE aCase[] = {
      {kPlain, 1, "Connected programmer does not support file download."},
      {kPro, 3, "FINE interface is not supported in stand-alone mode."},
      {kRX, 1,
       "Selected CPU core is not supported by Vorder RX in stand-alone mode. Only Renesas RX cores are supported."},
      {kV4, 1, nullptr},
  };
  for (const CASE& c : aCase) {
    Open();
    UseProbe(c.Serial);
    // Interface 3 is the one refused for stand-alone use; the other cases use 1, so each meets
    // only the refusal its programmer is there for.
    Jtag([&](PROJ_JTAG& j) { j.TargetIF = c.TargetIF; });
    int r = Download();
    if (c.sError != nullptr) {
      EXPECT_EQ(r, -1) << c.Serial;
      EXPECT_TRUE(Has(LastError(), c.sError)) << c.Serial << ": " << LastError();
      EXPECT_FALSE(_Exists(Fs(c.Serial, "Vorder.cfg"))) << c.Serial;
    } else {
      EXPECT_EQ(r, 0) << c.Serial;
      EXPECT_EQ(ReadText(Fs(c.Serial, "Vorder.cfg")), Bytes(Cfg));  /* warned, then downloaded */
      std::vector<GUI_HEADLESS::BOX> aBox = Gui.Boxes();
      ASSERT_FALSE(aBox.empty());
      EXPECT_TRUE(Has(aBox.front().Text, "Vorder V4 or earlier detected. Storing *.pex files in the config file "
                                         "requires a Vorder V5 or newer."));
    }
    TARGET_Disconnect();
    APP_CloseProbe();
  }
}

TEST_F(VorderTest, GangSelectionMismatchesAreReported) {
  struct CASE {
    uint32_t Serial;
    std::vector<int> aModule;
    bool SelectionOn;
    const char* sError;
  };
  const CASE aCase[] = {
      {kGang, {}, false, "Gang programmer module selection inactive."},
      {kGang, {}, true, "No gang programmer modules selected at\nProject Settings -> General"},
      {kPro, {1}, true, "The connected probe/ programmer is not a gang programmer,"},
  };
  for (const CASE& c : aCase) {
    Open();
    UseProbe(c.Serial, c.aModule);
    // UseProbe() ties the switch to the list being non-empty. Setting it again here makes the
    // second case possible: selection on, but no module chosen.
    General([&](PROJ_GENERAL& g) { g.UseATEModuleSelection = c.SelectionOn ? 1 : 0; });
    EXPECT_EQ(Download(), -1);
    EXPECT_TRUE(Has(LastError(), c.sError)) << LastError();
    TARGET_Disconnect();
    APP_CloseProbe();
  }
}

TEST_F(VorderTest, IdentifyShowsTheNameOrTheSerialNumberOrRefuses) {
  struct CASE {
    uint32_t Serial;
    int Result;
    const char* sName;
  };
  const CASE aCase[] = {
      {kPro, 0, "'Line 7'"},
      {kGang, 0, "S/N 270027"},  /* config memory 0xFF */
      {kPlain, -1, ""},
  };
  for (const CASE& c : aCase) {
    Open();
    UseProbe(c.Serial);
    APP_VORDER_FILE_REQ Req;
    std::memset(&Req, 0, sizeof(Req));
    // The old text shows that the action overwrites the field in each case. When the probe is
    // refused, it must come back empty and not with a stale name.
    std::snprintf(Req.acFolder, sizeof(Req.acFolder), "old text");
    EXPECT_EQ(Run(Req, APP_VORDER_ACTION_IDENTIFY), c.Result) << c.Serial;
    EXPECT_EQ(std::string(Req.acFolder), c.sName);
    if (c.Result < 0) {
      EXPECT_EQ(LastError(), "The connected probe/ programmer does not support file I/O.");
    }
    APP_CloseProbe();
  }
}

// One request goes through all actions, and each step works on the files the step before left
// behind, so the order matters. Identify comes first because it opens the probe, which then stays
// open until the close action.
TEST_F(VorderTest, FileActionsListTestWriteMoveRenameDeleteAndClose) {
  Open();
  UseProbe(kPro);
  APP_VORDER_FILE_REQ Req;
  std::memset(&Req, 0, sizeof(Req));
  ASSERT_EQ(Run(Req, APP_VORDER_ACTION_IDENTIFY), 0);
  WriteText(Fs(kPro, "cfg/a.bin"), "A");
  WriteText(Fs(kPro, "cfg/b.bin"), "BB");

  /* the list takes the owner's buffer and capacity when it runs */
  std::vector<ZELVO_FILE_ENTRY> aEntry(8);
  ZELVO_FILE_ENTRY* paEntry = aEntry.data();
  uint32_t Capacity = 1;
  std::snprintf(Req.acFolder, sizeof(Req.acFolder), "cfg");
  Req.u.List.ppaEntry = &paEntry;
  Req.u.List.pCapacity = &Capacity;
  ASSERT_EQ(Run(Req, APP_VORDER_ACTION_LIST), 0);
  // NumFound counts what the folder holds, not what fitted: 2 with room for 1. Since the request
  // holds the address of Capacity, raising it to 8 is enough for the second run.
  EXPECT_EQ(Req.u.List.NumFound, 2);
  EXPECT_STREQ(aEntry[0].acName, "a.bin");
  EXPECT_EQ(aEntry[1].acName[0], 0);  /* beyond the capacity */
  Capacity = 8;
  ASSERT_EQ(Run(Req, APP_VORDER_ACTION_LIST), 0);
  EXPECT_EQ(aEntry[1].Size, 2u);

  /* test write: "tmp.txt" written and deleted again */
  EXPECT_EQ(APP_VorderTestWrite(&Req), 0);
  EXPECT_FALSE(_Exists(Fs(kPro, "cfg/tmp.txt")));
  // The trace is JSON, so the one backslash of the path appears doubled there, and doubled once
  // more in the literal.
  EXPECT_EQ(TraceCount("\"fn\":\"VEZOREVI_EMU_FILE_Write\",\"args\":[\"cfg\\\\tmp.txt\""), 1u);

  /* a new folder: made by the test write, unless the name is taken */
  WriteText(Fs(kPro, "cfg/keep/tmp.txt"), "precious");
  struct NEW_CASE {
    const char* sPath;
    int Result;
    const char* sError;
  } aNew[] = {
      {"/cfg/Fresh", 0, nullptr},
      {"/cfg/keep", -1, "A folder or file named 'keep' already exists."},
      {"/cfg/a.bin", -1, "A folder or file named 'a.bin' already exists."},
  };
  for (const NEW_CASE& c : aNew) {
    std::snprintf(Req.acFolder, sizeof(Req.acFolder), "%s", c.sPath);
    // The test write creates and deletes a file named tmp.txt. In an existing folder that could
    // destroy a file of the user's, which is why "keep" holds one and must be refused.
    EXPECT_EQ(Run(Req, APP_VORDER_ACTION_TEST_WRITE), c.Result) << c.sPath;
    if (c.sError != nullptr) {
      EXPECT_TRUE(Has(LastError(), c.sError)) << LastError();
    }
  }
  struct stat St;
  EXPECT_TRUE(stat(Fs(kPro, "cfg/Fresh").c_str(), &St) == 0 && S_ISDIR(St.st_mode));
  EXPECT_EQ(ReadText(Fs(kPro, "cfg/keep/tmp.txt")), "precious");
  EXPECT_EQ(ReadText(Fs(kPro, "cfg/a.bin")), "A");

  /* move into a sub-folder, rename (the new path goes first) */
  std::memset(&Req.u, 0, sizeof(Req.u));
  std::snprintf(Req.acFolder, sizeof(Req.acFolder), "cfg/");
  std::snprintf(Req.u.Move.acSubFolder, sizeof(Req.u.Move.acSubFolder), "old");
  // Names lie one after the other, each ended by a zero, and NumNames says how many there are. In
  // such a literal a name must not begin with a digit from 0 to 7, as the digit would become part
  // of the \0 escape.
  static const char kNames[] = "a.bin\0b.bin";
  Req.u.Move.sNames = kNames;
  Req.u.Move.NumNames = 2;
  EXPECT_EQ(Run(Req, APP_VORDER_ACTION_MOVE), 0);
  EXPECT_EQ(ReadText(Fs(kPro, "cfg/old/b.bin")), "BB");
  EXPECT_FALSE(_Exists(Fs(kPro, "cfg/a.bin")));
  EXPECT_EQ(Run(Req, APP_VORDER_ACTION_MOVE), -1);  /* the names are gone */

  // The parts of the union share memory, so it is cleared between actions; otherwise bytes of the
  // move request would be read as names.
  std::memset(&Req.u, 0, sizeof(Req.u));
  std::snprintf(Req.acFolder, sizeof(Req.acFolder), "cfg\\old\\");
  std::snprintf(Req.u.Rename.acOldName, 64, "a.bin");
  std::snprintf(Req.u.Rename.acNewName, 64, "c.bin");
  EXPECT_EQ(Run(Req, APP_VORDER_ACTION_RENAME), 0);
  EXPECT_EQ(ReadText(Fs(kPro, "cfg/old/c.bin")), "A");

  std::memset(&Req.u, 0, sizeof(Req.u));
  static const char kDelete[] = "c.bin\0missing.bin";
  Req.u.Names.sNames = kDelete;
  Req.u.Names.NumNames = 2;
  // One missing name makes the whole action fail, yet c.bin, which comes before it, is deleted all
  // the same.
  EXPECT_EQ(Run(Req, APP_VORDER_ACTION_DELETE), -1);
  EXPECT_FALSE(_Exists(Fs(kPro, "cfg/old/c.bin")));
  EXPECT_TRUE(Has(LastError(), "Failed to delete 'cfg\\old\\missing.bin'."));

  // An unknown action number counts as success, does nothing and leaves the probe open.
  EXPECT_EQ(Run(Req, 9), 0);  /* no such action */
  EXPECT_TRUE(APP_IsProbeOpen());
  EXPECT_EQ(Run(Req, APP_VORDER_ACTION_CLOSE), 0);
  EXPECT_FALSE(APP_IsProbeOpen());
}

TEST_F(VorderTest, LocalFoldersAreSentWithTheirNameAsPrefix) {
  Open();
  UseProbe(kPro);
  WriteText(P("local/cfg/a.bin"), "AAA");
  WriteText(P("local/cfg/sub/b.bin"), "B");
  WriteText(P("local/single.txt"), "S");
  APP_VORDER_FILE_REQ Id;
  std::memset(&Id, 0, sizeof(Id));
  ASSERT_EQ(Run(Id, APP_VORDER_ACTION_IDENTIFY), 0);  /* the file manager opens the probe first */
  // The paths are joined with zeros between them, and c_str() supplies the last one. The string
  // must outlive the action, since the request holds only a pointer to it.
  std::string sPaths = P("local/cfg") + '\0' + P("local/single.txt") + '\0' + P("local/missing");
  APP_VORDER_FILE_REQ Req;
  std::memset(&Req, 0, sizeof(Req));
  std::snprintf(Req.acFolder, sizeof(Req.acFolder), "dst/");
  Req.u.Names.sNames = sPaths.c_str();
  Req.u.Names.NumNames = 3;
  // The third path does not exist, and the action still returns 0: a missing local path is passed
  // over.
  ASSERT_EQ(Run(Req, APP_VORDER_ACTION_DOWNLOAD), 0);
  EXPECT_EQ(ReadText(Fs(kPro, "dst/cfg/a.bin")), "AAA");
  EXPECT_EQ(ReadText(Fs(kPro, "dst/cfg/sub/b.bin")), "B");
  EXPECT_EQ(ReadText(Fs(kPro, "dst/single.txt")), "S");
  EXPECT_TRUE(Has(Log(), "Downloading file to Programmer [dst\\cfg\\a.bin] ..."));
  EXPECT_TRUE(Has(Log(), "Downloading file to Programmer [dst\\cfg\\sub\\b.bin] ..."));

  /* five nested levels below the folder */
  WriteText(P("deep/top/1/2/3/4/5/f.bin"), "F");
  std::string sDeep = P("deep/top");
  Req.u.Names.sNames = sDeep.c_str();
  Req.u.Names.NumNames = 1;
  EXPECT_EQ(Run(Req, APP_VORDER_ACTION_DOWNLOAD), -1);
  EXPECT_TRUE(Has(LastError(), "Failed to parse files in '" + sDeep + "', exceeded max. folder depth (4)."))
      << LastError();
  // This must be checked before the next download, which sends another folder named "top" to the
  // same place. The depth limit does not count the sent folder itself, so top/1/2/3/4 passes and
  // top/1/2/3/4/5 does not.
  EXPECT_FALSE(_Exists(Fs(kPro, "dst/top")));
  /* four levels are fine */
  WriteText(P("ok/top/1/2/3/4/f.bin"), "F");
  std::string sOk = P("ok/top");
  Req.u.Names.sNames = sOk.c_str();
  EXPECT_EQ(Run(Req, APP_VORDER_ACTION_DOWNLOAD), 0);
  EXPECT_EQ(ReadText(Fs(kPro, "dst/top/1/2/3/4/f.bin")), "F");
}

TEST_F(VorderTest, UploadCopiesFoldersAndRefusesWhatItMustNot) {
  // Puts names into the listings of two folders that the programmer should never report: one that
  // climbs out of its folder and one that contains a separator. In the raw string, JSON turns each
  // double backslash into one.
  Probe(kPro)["fs_inject"] = nlohmann::json::parse(R"({"bad": ["..\\evil.txt"], "bad2": ["x\\y.txt"]})");
  Open();
  UseProbe(kPro);
  WriteText(Fs(kPro, "cfg/a.bin"), "AAA");
  WriteText(Fs(kPro, "cfg/sub/b.bin"), "B");
  WriteText(Fs(kPro, "bad/ok.txt"), "ok");
  WriteText(Fs(kPro, "bad2/ok.txt"), "ok");
  // One file more than the 64 entries an upload takes from a folder.
  for (int i = 0; i < 65; ++i) {
    WriteText(Fs(kPro, "big/f" + std::to_string(i)), "x");
  }
  ASSERT_EQ(mkdir(Fs(kPro, "empty").c_str(), 0777), 0);
  APP_VORDER_FILE_REQ Id;
  std::memset(&Id, 0, sizeof(Id));
  ASSERT_EQ(Run(Id, APP_VORDER_ACTION_IDENTIFY), 0);
  // Four folders below "deep" are already too many for an upload, while a download accepts four
  // below the folder it sends.
  WriteText(Fs(kPro, "deep/1/2/3/4/f.bin"), "F");

  struct CASE {
    const char* sName;
    int Result;
    const char* sError;
  };
  const CASE aCase[] = {
      {"cfg", 0, nullptr},
      {"empty", 0, nullptr},
      {"big", -1, "Max. number of entries reached (64)..."},
      {"bad", -1, "Refusing file name \"..\\evil.txt\" listed by Programmer."},
      {"bad2", -1, "Refusing file name \"x\\y.txt\" listed by Programmer."},
      {"deep", -1, "Max. folder depth reached (4)..."},
      {"missing", -1, nullptr},
  };
  for (const CASE& c : aCase) {
    APP_VORDER_FILE_REQ Req;
    std::memset(&Req, 0, sizeof(Req));
    std::snprintf(Req.u.Upload.acLocalFolder, sizeof(Req.u.Upload.acLocalFolder), "%s", P("up/in").c_str());
    Req.u.Upload.sNames = c.sName;
    Req.u.Upload.NumNames = 1;
    EXPECT_EQ(Run(Req, APP_VORDER_ACTION_UPLOAD), c.Result) << c.sName;
    if (c.sError != nullptr) {
      EXPECT_TRUE(Has(LastError(), c.sError)) << c.sName << ": " << LastError();
    }
  }
  EXPECT_EQ(ReadText(P("up/in/cfg/a.bin")), "AAA");
  EXPECT_EQ(ReadText(P("up/in/cfg/sub/b.bin")), "B");
  EXPECT_FALSE(_Exists(P("up/in/empty")));  /* an empty folder is skipped */
  EXPECT_EQ(ReadText(P("up/in/bad/ok.txt")), "ok");  /* listed before the refused name */
  // Followed from up/in/bad, the refused name would have ended up in up/in; the next check looks
  // one folder further up.
  EXPECT_FALSE(_Exists(P("up/in/evil.txt")));
  EXPECT_FALSE(_Exists(P("up/evil.txt")));
  EXPECT_FALSE(_Exists(P("up/in/bad2/x")));
}

/* An upload asks before it replaces a PC file: "&No" (also the answer
 * nobody gives) keeps it, "&Yes" replaces it whole. */
TEST_F(VorderTest, UploadAsksBeforeReplacingAPcFile) {
  Open();
  UseProbe(kPro);
  WriteText(Fs(kPro, "A.TXT"), "new contents");
  WriteText(Fs(kPro, "B.TXT"), "b");
  APP_VORDER_FILE_REQ Id;
  std::memset(&Id, 0, sizeof(Id));
  ASSERT_EQ(Run(Id, APP_VORDER_ACTION_IDENTIFY), 0);
  WriteText(P("pc/A.TXT"), "mine");
  const std::string sAsk = "The file \"" + P("pc/A.TXT") + "\" already exists.\nDo you want to replace it?";
  struct CASE {
    int Answer;  /* -1: the default */
    const char* sExpect;
  } aCase[] = {{-1, "mine"}, {1, "mine"}, {0, "new contents"}};
  // Answer 1 is "&No" and 0 is "&Yes". With -1 nothing is queued, so the box gives its default,
  // which has to be 1 and keep the file.
  for (const CASE& c : aCase) {
    Gui.ClearBoxes();
    if (c.Answer >= 0) {
      Gui.QueueBoxAnswer("already exists", c.Answer);
    }
    APP_VORDER_FILE_REQ Req;
    std::memset(&Req, 0, sizeof(Req));
    std::snprintf(Req.u.Upload.acLocalFolder, sizeof(Req.u.Upload.acLocalFolder), "%s", P("pc").c_str());
    static const char kNames[] = "A.TXT\0B.TXT";
    Req.u.Upload.sNames = kNames;
    Req.u.Upload.NumNames = 2;
    EXPECT_EQ(Run(Req, APP_VORDER_ACTION_UPLOAD), 0) << c.Answer;
    EXPECT_EQ(ReadText(P("pc/A.TXT")), c.sExpect) << c.Answer;
    EXPECT_EQ(ReadText(P("pc/B.TXT")), "b");  /* the next file still comes */
    std::vector<GUI_HEADLESS::BOX> aBox = Gui.Boxes();
    ASSERT_FALSE(aBox.empty());
    // From the second round on, B.TXT exists on the PC as well, so more boxes can follow. The
    // question about A.TXT is the first.
    EXPECT_EQ(aBox.front().Text, sAsk);
    EXPECT_EQ(aBox.front().DefaultAnswer, 1);
    if (std::string(c.sExpect) == "mine") {
      EXPECT_TRUE(Has(Log(), "Skipped \"" + P("pc/A.TXT") + "\": the file exists."));
    }
    // Puts the PC file back, so that each round starts with the same content.
    WriteText(P("pc/A.TXT"), "mine");
  }
  EXPECT_EQ(_Names(P("pc")), (std::vector<std::string>{"A.TXT", "B.TXT"}));  /* no temporary left */
}

}  // namespace
