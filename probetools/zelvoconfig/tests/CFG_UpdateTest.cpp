/* Job 1, the firmware update, on the real worker against the simulated
 * library: the log line of each result, runs over several probes, open and
 * selection failures, and the new firmware in the next refresh and in a
 * fresh library process. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CFG_TestSupport.h"

namespace {

// Runs the update job on the real worker against a simulated probe library and compares what it
// leaves behind: logged lines, message boxes, library calls and stored firmware. A test describes
// its probes in Sim.Config, and StartSim puts that description into effect, so a change to it has
// to come first. RunUpdate then passes the probe records to the job and returns the lines logged
// meanwhile. A line pair per probe, heading then result, is the usual outcome. The trace and the
// state folder show what the library was really asked to do.
struct Update : public CfgTest {
  /* Runs job 1 over the records and returns the lines it logged. */
  std::vector<std::string> RunUpdate(std::vector<EMU_INFO> Recs, int Replace) {
    // The recorder keeps the lines of earlier runs in the same test, so the count taken here marks
    // where this run's lines begin.
    size_t From = Rec.Logs().size();
    int r = RunJob(APP_JOB_UPDATE_FW, [&] {
      return APP_UpdateFW(pOwner, Recs.data(), (uint32_t)Recs.size(), Replace, RecordingOwner::OnDone);
    });
    // Not fatal: after a failed job the lines are still returned, and the caller's comparison
    // shows how far it got.
    EXPECT_EQ(r, 0);
    std::vector<std::string> v = Rec.Logs();
    return std::vector<std::string>(v.begin() + (long)From, v.end());
  }
};

TEST_F(Update, EachResultHasItsLine) {
  StartWorker();
  const char kUpdating[] = "Updating firmware of probe/ programmer 1 of 1 via USB (SN: 123456)...\r\n";
  const char kReplacing[] = "Replacing firmware of probe/ programmer 1 of 1 via USB (SN: 123456)...\r\n";
  struct CASE { int Result; int Replace; const char* sLine; };
  // The text depends on both columns: result 6 reads "firmware was invalid" for an update but
  // "Replaced successfully" for a replace, while result 0 reads the same for both. Result 7 has no
  // text, so only the heading line is expected.
  const CASE aCase[] = {
      {0, 0, "Updated successfully.\r\n"},
      {1, 0, "Update canceled by user.\r\n"},
      {2, 0, "Not updated, no host firmware available for this probe/ programmer.\r\n"},
      {3, 0, "Not updated, probe/ programmer firmware is already up to date.\r\n"},
      {4, 0, "Not updated, probe/ programmer firmware is newer than host firmware.\r\n"},
      {5, 0, "Updated successfully, probe/ programmer firmware was older than host firmware.\r\n"},
      {6, 0, "Updated successfully, probe/ programmer firmware was invalid.\r\n"},
      {6, 1, "  Replaced successfully.\r\n"},
      {0, 1, "Updated successfully.\r\n"},
      {-1, 0, "Error.\r\n"},
      {-2, 0, "Error, probe/ programmer firmware could not be identified.\r\n"},
      {-3, 0, "Error, timestamp in firmware string not found.\r\n"},
      {7, 0, nullptr},
  };
  for (const CASE& c : aCase) {
    SCOPED_TRACE(std::to_string(c.Result) + (c.Replace ? " replace" : " update"));
    Sim.Config["probes"] = {{{"serial", 123456}, {"update_result", c.Result}}};
    // The worker started above serves all rows; only the simulator is set up again, to take over
    // the row's result.
    StartSim();
    std::vector<std::string> Lines = RunUpdate({ProbeRecord(123456)}, c.Replace);
    std::vector<std::string> Expected = {c.Replace ? kReplacing : kUpdating};
    if (c.sLine != nullptr) {
      Expected.push_back(c.sLine);
    }
    EXPECT_EQ(Lines, Expected);
    // The local variable hides the fixture's method of the same name, hence "this->".
    std::vector<nlohmann::json> Calls = this->Calls("UpdateReplaceFirmware");
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0][0], c.Replace);
  }
}

TEST_F(Update, ProbesInTurnCommandsBeforeTheSelection) {
  Sim.Config["probes"] = {UsbProbe(123456), UsbProbe(200002, 1)};
  // Only the second probe gets a result. The first keeps the default of UsbProbe, which shows as
  // the "already up to date" line.
  Sim.Config["probes"][1]["update_result"] = 4;
  StartSim();
  StartWorker();
  std::vector<std::string> Lines = RunUpdate({ProbeRecord(123456), ProbeRecord(200002)}, 0);
  EXPECT_EQ(Lines, (std::vector<std::string>{
                       "Updating firmware of probe/ programmer 1 of 2 via USB (SN: 123456)...\r\n",
                       "Not updated, probe/ programmer firmware is already up to date.\r\n",
                       "Updating firmware of probe/ programmer 2 of 2 via USB (SN: 200002)...\r\n",
                       "Not updated, probe/ programmer firmware is newer than host firmware.\r\n",
                   }));
  /* per probe: the four commands, then the selection */
  std::vector<std::string> Seq;
  // Commands and selections are merged into one list in trace order, because separate lists could
  // not show that the commands precede the selection.
  for (const nlohmann::json& j : TraceJson()) {
    if (j.contains("command")) {
      Seq.push_back(j["command"]);
    } else if (j.value("fn", "") == "VEZOREVI_EMU_SelectByUSBSN") {
      Seq.push_back("select " + std::to_string(j["args"][0].get<uint32_t>()));
    }
  }
  const std::vector<std::string> kOne = {"SuppressControlPanel", "SuppressBGThread", "DisableAutoUpdateFW",
                                         "SilentUpdateFW"};
  std::vector<std::string> Expected = kOne;
  Expected.push_back("select 123456");
  // The four commands are expected again for the second probe; sending them once per job would
  // fail here.
  Expected.insert(Expected.end(), kOne.begin(), kOne.end());
  Expected.push_back("select 200002");
  EXPECT_EQ(Seq, Expected);
}

TEST_F(Update, OpenErrorAndUnknownProbeGoOnWithTheNext) {
  // Serial 999, used below, is left out here, so the three records cover a failing open, a failing
  // selection and a success, in that order.
  Sim.Config["probes"] = {UsbProbe(111, 1), UsbProbe(123456)};
  Sim.Config["probes"][0]["open_error"] = "busy";
  Sim.Config["probes"][1]["update_result"] = 0;
  StartSim();
  StartWorker();
  Rec.AnswerDelayMs = 20;
  std::vector<std::string> Lines = RunUpdate({ProbeRecord(111), ProbeRecord(999), ProbeRecord(123456)}, 0);
  EXPECT_EQ(Lines, (std::vector<std::string>{
                       "Updating firmware of probe/ programmer 1 of 3 via USB (SN: 111)...\r\n",
                       "  Error, busy.\r\n",
                       "Updating firmware of probe/ programmer 2 of 3 via USB (SN: 999)...\r\n",
                       "Error.\r\n",
                       "Updating firmware of probe/ programmer 3 of 3 via USB (SN: 123456)...\r\n",
                       "Updated successfully.\r\n",
                   }));
  std::vector<RecordingOwner::BOX> Boxes = Rec.Boxes();
  // Two probes fail but one box appears: it belongs to the selection of 999, while the open error
  // is only logged.
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Title, "Zelvo Configurator Warning");
  EXPECT_EQ(Boxes[0].Type, GUI_MSGBOX_WARNING);
}

TEST_F(Update, NetworkProbeIsSelectedByItsAddress) {
  Sim.Config["probes"] = {IpProbe(400004, "10.0.0.4")};
  Sim.Config["probes"][0]["update_result"] = 6;
  StartSim();
  StartWorker();
  EMU_INFO r = ProbeRecord(400004, EMU_CONN_IP);
  // The first octet sits in the lowest byte: 10 | 4 << 24 is 0x0400000A, shown as 10.0.0.4.
  r.IPAddr = 10 | 4u << 24;
  EXPECT_EQ(RunUpdate({r}, 1), (std::vector<std::string>{
                                   "Replacing firmware of probe/ programmer 1 of 1 via TCP/IP (10.0.0.4)...\r\n",
                                   "  Replaced successfully.\r\n"}));
  EXPECT_EQ(nlohmann::json(Calls("SelectIP")), nlohmann::json::parse(R"([["10.0.0.4", 0]])"));
}

const char kOldFW[] = "Zelvo SIM V11 compiled Mar 21 2024 14:05:33";
const char kNewFW[] = "Zelvo SIM V11 compiled Apr 02 2024 09:00:00";

TEST_F(Update, NewFirmwareInTheNextRefreshAndANewProcess) {
  Sim.Config["probes"] = {{{"serial", 123456}, {"firmware", kOldFW}, {"host_firmware", kNewFW}, {"update_result", 0}}};
  StartSim();
  StartWorker();
  RunRefreshes(1);
  char ac[64];
  std::vector<EMU_INFO> v = Display(EMULIST_IF_USB);
  ASSERT_EQ(v.size(), 1u);
  FWINFO_Format(ac, sizeof(ac), &v[0].ProbeFW, &v[0].HostFW);
  // The seconds are dropped, and "(Old)" appears because the probe's build of 21 March precedes
  // the host's of 2 April.
  EXPECT_STREQ(ac, "2024 Mar 21 14:05 (Old)");
  RunUpdate({v[0]}, 0);
  // The displayed list is read again only after another refresh, which has to pick up the firmware
  // the update stored.
  RunRefreshes(1);
  v = Display(EMULIST_IF_USB);
  FWINFO_Format(ac, sizeof(ac), &v[0].ProbeFW, &v[0].HostFW);
  // Probe and host firmware are now equal, so the mark is gone; the day "02" is shown without its
  // zero.
  EXPECT_STREQ(ac, "2024 Apr 2 09:00");
  EXPECT_EQ(TestReadFile(P("state/probe_123456_firmware.txt")), kNewFW);

  /* a library loaded by another process reads the state folder afresh */
  std::string Out;
  std::string Cmd = "SIMPROBE_TRACE= " ZELVO_BIN_DIR "/fdn probedll load usb 123456 open fw";
  // The child process shares no memory with this one, so the new firmware in its output must come
  // from stored state.
  ASSERT_EQ(TestRunCommand(Cmd, &Out), 0) << Out;
  EXPECT_NE(Out.find(std::string("usb 123456 0\nopen ok\nfw ") + kNewFW + "\n"), std::string::npos) << Out;
}

}  // namespace
