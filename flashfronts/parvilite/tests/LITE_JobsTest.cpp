/*
 * The jobs on the worker against the simulated library of simlite.json:
 * the flash banks of a device, the target sequence of an erase and a
 * download with the simulated flash as witness, the failures on the way,
 * what a data file holds, and the end of the worker.
 */
#include "LITE_TestSupport.h"

#include <atomic>

#include "SYS_MEM.h"

namespace {

// Settings for the two-bank device. Each bank entry holds base address, loader name, loader index
// and the enabled flag, and only the flags differ between cases.
LITE_SETTINGS TwoBanks(uint8_t Enabled0, uint8_t Enabled1) {
  LITE_SETTINGS S;
  // Clears the bank entries beyond NumBanks and the rest of each string buffer, so that no stack
  // contents reach a job.
  memset(&S, 0, sizeof(S));
  strcpy(S.acDevice, "SIM-LITE2");
  S.InterfaceRow = LITE_IF_ROW_SWD;
  S.SpeedKHz = 4000;
  S.NumBanks = 2;
  S.aBank[0] = {0, "LoaderB", 1, Enabled0};
  S.aBank[1] = {0x10000000, "Default", 0, Enabled1};
  return S;
}

}  // namespace

class LiteJobs : public LiteTest {
protected:
  // Copies the result out of the job record inside the completion, which runs before Run returns.
  // The hook refers to the local Info, so each call installs its own before posting.
  LITE_FLASH_INFO FlashInfo(const char* sDevice) {
    LITE_FLASH_INFO Info;
    OnDone = [&](LITE_JOB* p) { Info = p->FlashInfo; };
    LITE_JOB* p = NewJob(LITE_JOB_GET_FLASH_INFO);
    strcpy(p->acDevice, sDevice);
    Run(p);
    return Info;
  }
  // Clears the recorded lines first, so the returned list holds the output of this job alone.
  // Failures are not checked through Run's result; they appear as "ERROR: " lines.
  std::vector<std::string> DataFileInfo(const std::string& sPath) {
    ClearLines();
    LITE_JOB* p = NewJob(LITE_JOB_DATA_FILE_INFO);
    EXPECT_EQ(LITE_SetJobDataFile(p, sPath.c_str()), 0);
    Run(p);
    return Lines();
  }
};

TEST_F(LiteJobs, FlashInfoDescribesEachBankOfTheDevice) {
  Sim.Start();
  LITE_FLASH_INFO Info = FlashInfo("SIM-LITE2");
  ASSERT_EQ(Info.NumBanks, 2u);
  EXPECT_STREQ(Info.aBank[0].acName, "Code Flash");
  EXPECT_EQ(Info.aBank[0].BaseAddr, 0u);
  EXPECT_EQ(Info.aBank[0].EnabledByDefault, 1);
  ASSERT_EQ(Info.aBank[0].NumLoaders, 2u);
  EXPECT_STREQ(Info.aBank[0].aLoader[1].sName, "LoaderB");
  EXPECT_EQ(Info.aBank[0].aLoader[1].Index, 1u);
  EXPECT_STREQ(Info.aBank[1].acName, "Data Flash");
  EXPECT_EQ(Info.aBank[1].BaseAddr, 0x10000000u);
  EXPECT_EQ(Info.aBank[1].EnabledByDefault, 0);  // entry 70 flag bit 0 clear

  Info = FlashInfo("SIM-BANKS16");
  ASSERT_EQ(Info.NumBanks, 16u);
  EXPECT_STREQ(Info.aBank[15].acName, "Bank 15");
  EXPECT_EQ(Info.aBank[15].BaseAddr, 0x00F00000u);

  Info = FlashInfo("SIM-LOADERS70");
  ASSERT_EQ(Info.NumBanks, 1u);
  // The list is cut at 64 entries, and the last one kept is "L63": the first 64 loaders stay in
  // their order and the other 6 are dropped.
  ASSERT_EQ(Info.aBank[0].NumLoaders, 64u);  // of 70
  EXPECT_STREQ(Info.aBank[0].aLoader[63].sName, "L63");

  // A device without flash and an unknown device both give zero banks, so the bank count alone
  // cannot tell them apart.
  EXPECT_EQ(FlashInfo("SIM-NOFLASH").NumBanks, 0u);
  EXPECT_EQ(FlashInfo("NO-SUCH-DEVICE").NumBanks, 0u);
}

TEST_F(LiteJobs, TheTargetSequenceSelectsBanksAndLoadersBeforeConnecting) {
  Sim.Start();
  LITE_SETTINGS S = TwoBanks(1, 0);
  EXPECT_EQ(Run(NewTargetJob(LITE_JOB_ERASE_CHIP, S)), 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Connecting to Zelvo...",
                                                "Bank selection: BankAddr=0x00000000 Enabled",
                                                "Bank selection: BankAddr=0x10000000 Disabled",
                                                "Loader selection: BankAddr=0x00000000 Loader=LoaderB",
                                                "Loader selection: BankAddr=0x10000000 Loader=Default",
                                                "Connecting to target...", "Erasing...", "Done."}));
  // The library receives the loader selections before the bank enables, while the log above lists
  // the banks first. The two orders are therefore checked against separate lists.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"device = SIM-LITE2",
                                                   "DEVICE_SelectLoader BankAddr=0x00000000 Loader=LoaderB",
                                                   "DEVICE_SelectLoader BankAddr=0x10000000 Loader=Default",
                                                   "SetEnableFlashbank 0x00000000=1",
                                                   "SetEnableFlashbank 0x10000000=0"}));
  std::vector<std::string> Fns;
  // Keeps the plain library calls only: commands were compared above, and device and function
  // lookups are left out. The name is cut after its first underscore, so "VEZOREVI_TIF_Select"
  // becomes "TIF_Select".
  for (const nlohmann::json& j : Calls()) {
    std::string s = j["fn"];
    if (s != "VEZOREVI_ExecCommand" && s.find("DEVICE_") == std::string::npos && s.find("GetpFunc") == std::string::npos) {
      Fns.push_back(s.substr(s.find('_') + 1));
    }
  }
  EXPECT_EQ(Fns, (std::vector<std::string>{"OpenEx", "TIF_Select", "SetSpeed", "Connect", "Reset", "EraseChip", "Close"}));
  // The settings hold the table row of SWD, which is 2, but the library has to be given the
  // interface number, which is 1.
  for (const nlohmann::json& j : Calls()) {
    if (j["fn"] == "VEZOREVI_TIF_Select") {
      EXPECT_EQ(j["args"][0], 1);  // SWD's interface number
    }
  }
}

TEST_F(LiteJobs, AnEraseClearsTheEnabledBanksOnly) {
  Sim.Start();
  // The back door to target memory needs an open probe. It is closed again before the job, which
  // opens and closes the probe itself.
  ASSERT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
  // One pattern goes into each bank: 0x100 lies in the bank at 0, and 0x10000100 in the bank at
  // 0x10000000, which the job below has disabled.
  WriteTarget(0x100, {1, 2, 3, 4});
  WriteTarget(0x10000100, {5, 6, 7, 8});
  VEZOREVI_Close();
  EXPECT_EQ(Run(NewTargetJob(LITE_JOB_ERASE_CHIP, TwoBanks(1, 0))), 0);
  // The job closed the probe at its end, so it is opened again for reading. Erased flash reads as
  // 0xFF, and the disabled bank must still hold its pattern.
  ASSERT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
  EXPECT_EQ(ReadTarget(0x100, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ReadTarget(0x10000100, 4), (std::vector<uint8_t>{5, 6, 7, 8}));
  VEZOREVI_Close();
}

TEST_F(LiteJobs, FailuresEndWithDoneAndNoWork) {
  // Each row makes one library call fail and gives the error line expected for it.
  static const struct {
    const char* sFault;
    const char* sError;
  } _aCase[] = {
      {R"({"call": "Connect", "result": -1})", "ERROR: Could not connect to target."},
      {R"({"call": "EraseChip", "result": -1})", "ERROR: Could not erase chip."},
      {R"({"call": "DownloadFile", "result": -1})", "ERROR: Could not download file."},
      {R"({"call": "OpenEx", "result": 1})", "ERROR: Simulated fault of VEZOREVI_OpenEx"},
  };
  for (const auto& c : _aCase) {
    SCOPED_TRACE(c.sFault);
    // Replaces the whole fault list, so only this row's fault is active. It is set before
    // Sim.Start, which starts the simulation on the changed configuration.
    Sim.Config["library"]["faults"] = nlohmann::json::array({nlohmann::json::parse(c.sFault)});
    Sim.Start();
    ClearLines();
    // Only the text "Could not download file." contains the lower-case word, so that row runs a
    // download and the other three an erase.
    bool Download = std::string(c.sError).find("download") != std::string::npos;
    LITE_JOB* p = NewTargetJob(Download ? LITE_JOB_DOWNLOAD : LITE_JOB_ERASE_CHIP, TwoBanks(1, 1));
    strcpy(p->acDataFile, "/nonexistent/app.bin");
    EXPECT_NE(Run(p), 0);
    std::vector<std::string> v = Lines();
    ASSERT_GE(v.size(), 2u);
    // The error is the line directly before "Done.", so the job logs no further step after a
    // failure.
    EXPECT_EQ(v[v.size() - 2], c.sError);
    EXPECT_EQ(v.back(), "Done.");
    // The probe is closed exactly once in every row, even where opening it was the call that
    // failed.
    EXPECT_EQ(Sim.CountTrace("{\"fn\":\"VEZOREVI_Close\""), 1u);
  }
}

TEST_F(LiteJobs, ALongDeviceNameReachesTheLibraryWhole) {
  Sim.Start();
  LITE_SETTINGS S = TwoBanks(1, 1);
  std::string sName(200, 'D');
  strcpy(S.acDevice, sName.c_str());
  // The result is left unchecked, since this case is only about the device name arriving uncut.
  Run(NewTargetJob(LITE_JOB_ERASE_CHIP, S));
  ASSERT_FALSE(Commands().empty());
  EXPECT_EQ(Commands()[0], "device = " + sName);

  LITE_JOB* p = NewJob(LITE_JOB_DOWNLOAD);
  memset(S.acDevice, 'X', sizeof(S.acDevice));  // no terminator left: refused, no job
  ClearLines();
  EXPECT_EQ(LITE_FillTargetJob(p, &S), -1);
  EXPECT_EQ(Lines(), std::vector<std::string>{"ERROR: Device name is too long."});
  // A path of exactly LITE_MAX_PATH characters is already refused, so the longest accepted path is
  // shorter than that.
  std::string sPath(LITE_MAX_PATH, 'p');
  EXPECT_EQ(LITE_SetJobDataFile(p, sPath.c_str()), -1);
  // This record was never posted, so the test still owns it and has to free it.
  SYS_MEM_Free(p);
}

TEST_F(LiteJobs, DataFileInfoListsRangesOrSaysWhatIsWrong) {
  TestTempFolder Dir("lite_files_");
  std::string sHex = Dir.Write("two.hex", ":020000040800F2\n:04000000DEADBEEFC4\n:020000040801F1\n"
                                          ":0400100001020304E2\n:00000001FF\n");
  // The S2 record has count 8: three address bytes, four data bytes and the checksum. Its address
  // 0x010000 gives the range 0x00010000 to 0x00010003. The S8 record ends the file and adds no
  // range.
  std::string sS28 = Dir.Write("app.s28", "S208010000112233444C\nS804000000FB\n");
  // 1536 bytes are 1.5 times 1024, which checks that the size is shown with a fraction.
  std::string sBin = Dir.Write("app.bin", std::string(1536, 'x'));
  // Covers two edges at once: an upper-case extension is recognized, and an empty file is reported
  // as 0 Bytes, not as an error.
  std::string sEmpty = Dir.Write("empty.BIN", "");
  // The record announces four data bytes but carries none, so the reader has to reject it.
  std::string sBad = Dir.Write("bad.hex", ":0400000001\n");
  std::string sTxt = Dir.Write("notes.txt", "hello");
  EXPECT_EQ(DataFileInfo(sHex), (std::vector<std::string>{"Data file contains 2 memory ranges:",
                                                          "  #0: 0x08000000 - 0x08000003 (4 Bytes)",
                                                          "  #1: 0x08010010 - 0x08010013 (4 Bytes)"}));
  EXPECT_EQ(DataFileInfo(sS28), (std::vector<std::string>{"Data file contains 1 memory range:",
                                                          "  #0: 0x00010000 - 0x00010003 (4 Bytes)"}));
  EXPECT_EQ(DataFileInfo(sBin), std::vector<std::string>{"Data file contains 1.5 KB of data."});
  EXPECT_EQ(DataFileInfo(sEmpty), std::vector<std::string>{"Data file contains 0 Bytes of data."});
  EXPECT_EQ(DataFileInfo(sTxt), std::vector<std::string>{"ERROR: Unsupported file type (*.txt)"});
  EXPECT_EQ(DataFileInfo(Dir.Path("gone.bin")), std::vector<std::string>{"ERROR: Failed to open data file."});
  std::vector<std::string> v = DataFileInfo(sBad);
  ASSERT_EQ(v.size(), 1u);
  // A search that may match only at position 0 is a "starts with" test. The prefix has 7
  // characters, so a longer line proves that a message follows it.
  EXPECT_EQ(v[0].rfind("ERROR: ", 0), 0u);
  EXPECT_GT(v[0].size(), 7u);  // the reader's own text
  v = DataFileInfo(Dir.Path("gone.hex"));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].rfind("ERROR: ", 0), 0u);
}

TEST_F(LiteJobs, TheDeviceLookupKeepsTheRecordsValueAt48) {
  // Moves the bank away from address 0, because a value of 0 could not be told from a field that
  // was never filled.
  Sim.Device("SIM-LITE2")["banks"][0]["base"] = "0x08000000";
  Sim.Start();
  // Both start values differ from the results expected below, so the checks also prove that the
  // completion ran.
  uint32_t Value = 0xFFFFFFFF;
  int Result = 1;
  OnDone = [&](LITE_JOB* p) { Value = p->DeviceValue48; Result = p->Result; };
  LITE_JOB* p = NewJob(LITE_JOB_GET_DEVICE_INFO);
  strcpy(p->acDevice, "SIM-LITE2");
  Run(p);
  EXPECT_EQ(Result, 0);
  EXPECT_EQ(Value, 0x08000000u);  // the first flash area's address
  p = NewJob(LITE_JOB_GET_DEVICE_INFO);
  strcpy(p->acDevice, "NO-SUCH-DEVICE");
  Run(p);
  EXPECT_EQ(Result, -1);
}

TEST_F(LiteJobs, StoppingWaitsForTheJobsBeforeAndEndsTheThread) {
  Sim.Start();
  // Atomic because the completions count on the worker's side while the test reads the counter
  // here.
  std::atomic<int> NumDone{0};
  OnDone = [&](LITE_JOB*) { NumDone++; };
  // Posts directly instead of through Run, which would wait for each job and never leave several
  // in the queue for the stop to deal with.
  for (int i = 0; i < 3; i++) {
    LITE_JOB* p = NewJob(LITE_JOB_GET_DEVICE_INFO);
    strcpy(p->acDevice, "SIM-LITE2");
    ASSERT_EQ(LITE_PostJob(p), 0);
  }
  LITE_StopWorker(nullptr);
  EXPECT_EQ(NumDone.load(), 3);
  LITE_JOB* p = NewJob(LITE_JOB_GET_DEVICE_INFO);
  EXPECT_EQ(LITE_PostJob(p), -1);  // freed by the refused post
  LITE_StopWorker(nullptr);         // a second stop returns at once
}

TEST_F(LiteJobs, ADownloadLandsInTheFlashAtItsAddress) {
  Sim.Start();
  TestTempFolder Dir("lite_dl_");
  // A path of 300 characters: a record of 260 would open another file.
  std::string sDir = Dir.Dir();
  // Each round adds 41 characters, so the folder path ends between 250 and 290 long. With the
  // slash and ".bin" taking 5, at least 5 characters remain for the file name.
  while (sDir.size() < 250) {
    sDir += "/" + std::string(40, 'd');
  }
  ASSERT_EQ(SYS_DIR_Create(sDir.c_str()), 0);
  std::string sBin = sDir + "/" + std::string(300 - sDir.size() - 5, 'f') + ".bin";
  ASSERT_EQ(sBin.size(), 300u);
  std::vector<uint8_t> aData(6000);
  for (size_t i = 0; i < aData.size(); i++) {
    // The multiplier 7 is odd, so the bytes run through all 256 values before repeating (1, 8, 15,
    // ...). Data shifted by a few bytes would not compare equal.
    aData[i] = (uint8_t)(i * 7 + 1);
  }
  TestWriteFile(sBin, std::string(aData.begin(), aData.end()));
  LITE_JOB* p = NewTargetJob(LITE_JOB_DOWNLOAD, TwoBanks(1, 0));
  ASSERT_EQ(LITE_SetJobDataFile(p, sBin.c_str()), 0);
  p->ProgAddr = 0x10000;
  EXPECT_EQ(Run(p), 0);
  std::vector<std::string> v = Lines();
  ASSERT_GE(v.size(), 2u);
  EXPECT_EQ(v[v.size() - 2], "Downloading...");
  EXPECT_EQ(v.back(), "Done.");
  // Without this flag the loop would also pass if the library had never been asked to download.
  bool Seen = false;
  for (const nlohmann::json& j : Calls()) {
    if (j["fn"].get<std::string>().find("DownloadFile") != std::string::npos) {
      EXPECT_EQ(j["args"][0], sBin);
      Seen = true;
    }
  }
  EXPECT_TRUE(Seen);
  ASSERT_EQ(VEZOREVI_OpenEx(nullptr, nullptr), nullptr);
  EXPECT_EQ(ReadTarget(0x10000, (uint32_t)aData.size()), aData);
  // The four bytes just below the start address are still erased, so nothing was written ahead of
  // it.
  EXPECT_EQ(ReadTarget(0xFFFC, 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  VEZOREVI_Close();
}
