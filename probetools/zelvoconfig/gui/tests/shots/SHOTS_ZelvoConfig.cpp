/*
 * SHOTS_ZelvoConfig: the configurator's main window on the simulated library
 * (three USB probes, one missing for one refresh and one for two, and two
 * TCP/IP probes), its configuration dialog on a network probe with every
 * capability, and the systemwide-settings dialog.
 */
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

#include "APP_CFG.h"
#include "EmuConfigDialog.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "PROBEDLL.h"
#include "SHOTS_ZELVOCONFIG.h"
#include "SystemSettingsDialog.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_WORKER.h"

namespace {

// The folder has to outlive _Setup, because the environment variables set there go on naming paths
// inside it. A second _Setup call makes a new folder and then lets go of the old one.
std::unique_ptr<TestTempFolder> _pDir;

// The constant false lets a caller store its message and give up in a single return statement.
// pError must not be null.
bool _Fail(std::string* pError, const std::string& s) {
  *pError = s;
  return false;
}

// A printf format whose one conversion is the state folder, so a percent sign added to the JSON
// has to be doubled. Several values are there to be seen in the picture: a reaction time of 2500
// us appears as 2.500ms and 12345 us as 12.345ms, and the last probe has no "connections" key,
// which leaves that cell empty.
const char _sProbes[] =
    "{\"library\": {\"state_dir\": \"%s\"}, \"probes\": ["
    "{\"serial\": 123456, \"product_name\": \"Zelvo PRO\", \"hw_version\": 110000, \"nickname\": \"Bench\"},"
    "{\"serial\": 200002, \"product_name\": \"Zelvo SIM\", \"hw_version\": 91000, \"usb_address\": 1},"
    "{\"serial\": 300003, \"product_name\": \"Zelvo SIM\", \"hw_version\": 91000, \"usb_address\": 2,"
    " \"firmware\": \"Zelvo SIM V9 compiled Mar 21 2025 10:00:00\", \"vcom_ports\": [\"/dev/ttyACM0\"]},"
    "{\"serial\": 400004, \"connection\": \"ip\", \"ip\": \"192.168.1.40\", \"product_name\": \"Zelvo PRO\","
    " \"hw_version\": 40000, \"reaction_us\": 2500, \"dhcp\": true, \"connections\": 2,"
    " \"mac\": \"02:00:00:00:00:44\", \"nickname\": \"Rack\"},"
    "{\"serial\": 500005, \"connection\": \"ip\", \"ip\": \"10.0.0.5\", \"product_name\": \"Zelvo PRO\","
    " \"hw_version\": 40000, \"dhcp\": false, \"reaction_us\": 12345}]}";

/* The library's configuration and the registry in a folder of the run. */
void _Setup() {
  _pDir = std::make_unique<TestTempFolder>("zelvoconfig-shots-");
  mkdir(_pDir->Path("state").c_str(), 0777);
  // sizeof counts the format with its NUL, and the extra 512 bytes are room for the path. snprintf
  // would cut a longer path, and the JSON would then end too early.
  char ac[sizeof(_sProbes) + 512];
  snprintf(ac, sizeof(ac), _sProbes, _pDir->Path("state").c_str());
  // setenv copies its strings, so the temporaries may end with the statement. The 1 replaces a
  // value that the process inherited.
  setenv("SIMPROBE_CONFIG", _pDir->Write("simprobe.json", ac).c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", _pDir->Path("registry").c_str(), 1);
}

/* One refresh that began after the call. */
bool _Refresh(MainWindow* p) {
  // Shared with the job, which may still run after a time-out has already ended this call.
  auto pAt = std::make_shared<std::atomic<int>>(-1);
  // The count is taken on the worker and not here, so that a list still in the making at the time
  // of the call is not mistaken for the new one. If the job stores 3, the last wait ends when the
  // count reaches 4.
  auto pDone = TestWorkerRun([pAt, p] { pAt->store(p->NumListsDone()); });
  APP_WakeWorker();
  // The order of the waits matters: before pDone is set, pAt may still be -1, and a count of 0
  // would already end the second wait.
  return pDone != nullptr && guitest::tryUntil([&] { return pDone->IsSet(); }, 20000) &&
         guitest::tryUntil([&] { return p->NumListsDone() > pAt->load(); }, 20000);
}

// The simulator's function is looked up by name at run time. A null pointer and a non-zero result
// both count as failure, and the cast has to match the real signature because the compiler cannot
// check it.
bool _SetPresent(uint32_t SerialNo, int Present) {
  auto pf = reinterpret_cast<int (*)(uint32_t, int)>(PROBEDLL_GetFunc("SIMPROBE_SetProbePresent"));
  return pf != nullptr && pf(SerialNo, Present) == 0;
}

}  // namespace

std::vector<SHOT> SHOTS_ZelvoConfigMainGroup(void) {
  std::vector<SHOT> a;
  // An entry is the name of the shot, the text of what the picture should show, and the function
  // that builds the window and grabs it.
  a.push_back({"main-window",
               "title \"Kovren Zelvo Configurator V9.64\", menus File, Options and Help; the logo at the top left "
               "and \"Auto refresh (On)\" at the right; \"Connected via USB:\" with three rows: 123456 with a green "
               "light and \"#\" 0, 200002 with a red light and \"1 (2*n/a)\", 300003 with an amber light and \"2 "
               "(1*n/a)\" and its probe firmware \"2025 Mar 21 10:00 (New)\", the others \"(Old)\"; "
               "\"Connected via TCP/IP:\" with 192.168.1.40 (DHCP) and 10.0.0.5 (Manually assigned), the MAC "
               "with colons, \"React. Time\" 2.500ms and 12.345ms and \"Connections\" 2 and empty, both "
               "right-aligned; every column as wide as the sample row made it, no text cut; the log's first "
               "line and \"Logging started @\"; the status bar \"Ready\" and \"5 probes/ programmers found\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 _Setup();
                 MainWindow* p = new MainWindow();
                 // The first list is made with the five probes present, so the two taken away next
                 // are already known as rows.
                 if (!guitest::tryUntil([p] { return p->NumListsDone() >= 1; }, 20000)) {
                   return _Fail(pError, "no first refresh");
                 }
                 // Probe 200002 is gone for two refreshes and 300003 for the last one, which gives
                 // "(2*n/a)" and "(1*n/a)". The chain keeps that order and stops at the first step
                 // that fails.
                 if (!_SetPresent(200002, 0) || !_Refresh(p) || !_SetPresent(300003, 0) || !_Refresh(p)) {
                   return _Fail(pError, "the refreshes did not run");
                 }
                 // The worker is parked in a job until the gate is set. Another refresh during the
                 // grab would raise the missed counts and change the rows.
                 auto pGate = std::make_shared<TestWorkerEvent>();
                 auto pHolding = std::make_shared<std::atomic<bool>>(false);
                 auto pHeld = TestWorkerRun([pHolding] { pHolding->store(true); }, pGate);  /* no refresh now */
                 APP_WakeWorker();
                 // Queuing the job is not enough: the grab may go ahead once the job itself has
                 // reported that it is running.
                 if (pHeld == nullptr || !guitest::tryUntil([&] { return pHolding->load(); }, 20000)) {
                   return _Fail(pError, "the worker could not be held");
                 }
                 guitest::settle();
                 p->resize(1500, 620);  /* wide enough for every column of the TCP/IP table */
                 p->activateWindow();
                 guitest::waitUntilOnScreen(p);
                 // The result is kept rather than returned at once, so that the worker is released
                 // and the window removed whether or not the grab succeeded.
                 bool Ok = SHOTS_ShowAndGrab(p, pImage, pExpected);
                 pGate->Set();
                 p->close();
                 guitest::settle();
                 delete p;
                 return Ok;
               }});
  return a;
}

std::vector<SHOT> SHOTS_ZelvoConfigDialogGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"config-network-probe",
               "title \"Configuration\"; \"General\" with Product \"Zelvo PRO V4.00\", SN 400004, Nickname \"Rack\", "
               "Max. SWO speed 50000, Boot mode \"Zelvo\" and the eco mode with its \"?\" link; VTref \"Fixed\" "
               "with 3300 mV; \"Secure partition\" Enable/Disable with \"Authorized flashing\"; \"Virtual "
               "COM-Port\" Enable checked and the port table (VCOM0 | /dev/ttyACM0, VCOM1 | COM7); \"IP "
               "configuration\" Manual with the three address fields (192.168.1.40, 255.255.255.0, 192.168.1.1) "
               "and the FTP, Web and Telnet boxes; \"WiFi configuration\" with SSID \"Lab\" and the password as "
               "dots; \"USB Driver (Windows)\" with WinUSB checked and no note; OK and Cancel",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 _Setup();
                 const char sCfg[] =
                     "{\"probes\": [{\"serial\": 400004, \"connection\": \"ip\", \"ip\": \"192.168.1.40\","
                     " \"vcom_ports\": [\"/dev/ttyACM0\", \"(COM7)\"]}]}";
                 // Replaces the configuration that _Setup has just named but keeps its registry
                 // folder. The port "(COM7)" is expected in the table without its brackets.
                 setenv("SIMPROBE_CONFIG", _pDir->Write("dialog.json", sCfg).c_str(), 1);
                 // Static because the dialog is given its address and is not deleted here, so the
                 // record must outlive this call. The memset clears what an earlier call left in
                 // it.
                 static EMU_INFO r;
                 memset(&r, 0, sizeof(r));
                 r.SerialNo = 400004;
                 r.Connection = EMU_CONN_IP;
                 strcpy(r.acDisplayName, "Zelvo PRO V4.00");
                 strcpy(r.acNickname, "Rack");
                 r.HasSWOSpeed = 1;
                 r.MaxSWOSpeed = 50000;
                 r.BootModes = 3;
                 r.HasEcoMode = 1;
                 r.HasFixedVTref = 1;
                 // A value and its Read twin are set alike, which describes a setting that has not
                 // been changed since it was read.
                 r.FixedVTref = r.FixedVTrefRead = 3300;
                 r.SecureSupported = r.SecureReadable = 1;
                 r.HasVCOM = r.VCOMOn = r.VCOMOnRead = 1;
                 r.IsNetworkCapable = 1;
                 r.DHCP = 0;
                 r.IPAddr = 192u | 168u << 8 | 1u << 16 | 40u << 24;
                 r.SubnetMask = 0x00FFFFFFu;
                 r.Gateway = 192u | 168u << 8 | 1u << 16 | 1u << 24;
                 r.HasFTP = r.HasWeb = r.HasTelnet = 1;
                 r.WebOn = r.WebOnRead = 1;
                 r.HasWiFi = 1;
                 strcpy(r.acWiFiSSID, "Lab");
                 strcpy(r.acWiFiPass, "shot-secret");
                 r.USBDrvSwitchable = 1;
                 r.WinUSB = r.WinUSBRead = 1;
                 return SHOTS_ShowAndGrab(new EmuConfigDialog(nullptr, &r), pImage, pExpected);
               }});
  return a;
}

std::vector<SHOT> SHOTS_ZelvoConfigSystemGroup(void) {
  std::vector<SHOT> a;
  a.push_back({"systemwide-settings",
               "title \"Systemwide settings\"; the group \"\\\"Don't show again\\\" settings\" with its two lines "
               "and \"Reset\"; \"Update notification settings\" with the box on \"Notify when new minor version is "
               "available\", \"Notify on security fixes\" ticked and the line with the \"Kovren Knowledge Base\" "
               "link; OK greyed (nothing changed) and Cancel",
               [](QImage* pImage, QSize* pExpected, std::string*) {
                 // Static for the same reason as the record of the configuration dialog: the
                 // dialog receives its address.
                 static APP_SYS_SETTINGS s;
                 memset(&s, 0, sizeof(s));
                 // Mode 2 should show as "Notify when new minor version is available". Nothing is
                 // edited before the grab, so OK stays grey.
                 s.UpdateNotificationMode = 2;
                 s.NotifyOnSecurityUpdate = 1;
                 return SHOTS_ShowAndGrab(new SystemSettingsDialog(nullptr, &s, nullptr, nullptr), pImage, pExpected);
               }});
  return a;
}
