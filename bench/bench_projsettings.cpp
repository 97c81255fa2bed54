/*
 * Parvi's project settings dialog over the real main window on the
 * simulated library (offscreen, in-process). Side by side in one run,
 * repeated (min and median of each figure):
 * - opening the dialog until its Flash page is complete (jobs 4, 9 and
 *   53 done) on a bank of 65536 sectors against one of 16 sectors, and
 *   the resident memory after opening (goal: at most 1.5 x the time and
 *   1 MiB more memory: the sector model keeps no per-row storage);
 * - one check box on the Production page with its change detection on a
 *   project of 16 banks (goal: the GUI thread blocked at most 50 ms);
 * - the longest gap of a 1 ms precise timer from the dialog's first show
 *   until its Flash page is complete, and during a JTAG Detect (goal: 50
 *   ms or less), with the constructor's own time beside it.
 *
 *   bench_projsettings [runs]      (default 10)
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "APP.h"
#include "APP_DLGJOBS.h"
#include "BENCH_Files.h"
#include "BENCH_PARVIWIN.h"
#include "GUITEST.h"
#include "JTAGWidget.h"
#include "MainWindow.h"
#include "PROJ.h"
#include "PROJDLG_FlashRows.h"
#include "ProjSettingsDialog.h"
#include "QTUTIL.h"

namespace {

double Ms(const QElapsedTimer& t) {
  return (double)t.nsecsElapsed() / 1e6;
}

void PrintRow(const char* sLabel, const std::vector<double>& v, const char* sGoal) {
  printf("%-58s %9.3f / %9.3f   %s\n", sLabel, *std::min_element(v.begin(), v.end()), BENCH_Median(v), sGoal);
}

/* Resident memory of the process in KiB. */
double RssKiB() {
  long Pages = 0, Resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f != nullptr) {
    if (fscanf(f, "%ld %ld", &Pages, &Resident) != 2) {
      Resident = 0;
    }
    fclose(f);
  }
  return (double)Resident * (double)sysconf(_SC_PAGESIZE) / 1024.0;
}

/* Every request of the dialog done (a loader list may be posted again). */
bool Settle(ProjSettingsDialog* p) {
  return guitest::tryUntil(
    [p] {
      guitest::workerBarrier(120000);
      return p->IsLoaded() && p->GetPendingRequests() == 0;
    },
    120000);
}

/* The open project made for the device, with Change applied on the worker. */
bool UseDevice(const char* sDevice, const std::function<void(PROJ_DATA&)>& Change = nullptr) {
  bool Found = false;
  guitest::workerRun(
    [&] {
      Found = PROJDLG_MakeProjectFor(sDevice);
      if (Found && Change) {
        std::unique_ptr<PROJ_DATA> d(new PROJ_DATA);
        PROJ_GetProject(d.get());
        Change(*d);
        PROJ_SetJTAGSettings(&d->Jtag);
        PROJ_SetFlashSettings(&d->Flash);
        PROJ_SetModified(0);
      }
    },
    120000);
  if (!Found) {
    fprintf(stderr, "no device %s in the simulated library\n", sDevice);
  }
  return Found;
}

struct OPENED {
  double CtorMs, CompleteMs, GapMs, RssKiB;
};

/* The dialog on its Flash page: constructor, complete page, longest gap, memory. */
OPENED OpenFlashPage(MainWindow* pWin, ProjSettingsDialog** ppDlg) {
  OPENED o = {};
  BENCH_TimerGap Gap;
  QElapsedTimer t;
  t.start();
  ProjSettingsDialog* p = new ProjSettingsDialog(pWin, PROJDLG_PAGE_FLASH, 0);
  o.CtorMs = Ms(t);
  p->show();
  Settle(p);
  o.CompleteMs = Ms(t);
  Gap.Stop();
  o.GapMs = Gap.LongestMs();
  o.RssKiB = RssKiB();
  *ppDlg = p;
  return o;
}

void Close(ProjSettingsDialog* p) {
  p->reject();
  Settle(p);
  p->Release();
  guitest::settle();
}

int Run(int Runs, const std::string& sDir) {
  MainWindow* pWin = BENCH_NewParviWindow({"Parvi", "-openprj", sDir + "/bench.parvi"});
  if (!guitest::workerBarrier(120000)) {
    fprintf(stderr, "job 0 did not open the project\n");
    delete pWin;
    return 1;
  }
  pWin->show();
  std::vector<double> vRatio, vBig, vSmall, vRss, vCtor, vGapOpen, vClick, vGapDetect;
  for (int Run = 0; Run < Runs; ++Run) {
    ProjSettingsDialog* p = nullptr;
    OPENED Big = {}, Small = {};
    if (!UseDevice("SIM-SMALL")) {
      return 1;
    }
    Small = OpenFlashPage(pWin, &p);
    Close(p);
    if (!UseDevice("SIM-FULL")) {
      return 1;
    }
    Big = OpenFlashPage(pWin, &p);
    if (p->GetBankWidget(0) == nullptr) {
      fprintf(stderr, "no bank widget\n");
      return 1;
    }
    Close(p);
    vSmall.push_back(Small.CompleteMs);
    vBig.push_back(Big.CompleteMs);
    vRatio.push_back(Big.CompleteMs / Small.CompleteMs);
    vRss.push_back((Big.RssKiB - Small.RssKiB) / 1024.0);
    vCtor.push_back(Big.CtorMs);
    vGapOpen.push_back(Big.GapMs);
    /* 16 banks, one check box on the Production page */
    UseDevice("SIM-SMALL", [](PROJ_DATA& d) {
      for (uint32_t i = 1; i < PROJ_MAX_BANKS; ++i) {
        d.Flash.aBanks[i] = d.Flash.aBanks[0];
        d.Flash.aBanks[i].IsInternal = 0;
        d.Flash.aBanks[i].AutoDetect = 1;
      }
      d.Flash.NumBanks = PROJ_MAX_BANKS;
    });
    p = new ProjSettingsDialog(pWin, PROJDLG_PAGE_PRODUCTION, 0);
    p->show();
    Settle(p);
    QCheckBox* pVerify = p->findChild<QCheckBox*>(QStringLiteral("PROD.Verify"));
    QElapsedTimer t;
    t.start();
    pVerify->click();
    vClick.push_back(Ms(t));
    Close(p);
    /* a Detect of the three-device chain */
    UseDevice("SIM-SMALL", [](PROJ_DATA& d) { d.Jtag.TargetIF = 0; });
    p = new ProjSettingsDialog(pWin, PROJDLG_PAGE_TIF, 0);
    p->show();
    Settle(p);
    {
      BENCH_TimerGap Gap;
      QPushButton* pDetect = guitest::findChildByText<QPushButton>(p->GetJTAGWidget(), QStringLiteral("Detect"));
      if (pDetect == nullptr) {
        fprintf(stderr, "no Detect button\n");
        return 1;
      }
      pDetect->click();
      Settle(p);
      Gap.Stop();
      vGapDetect.push_back(Gap.LongestMs());
    }
    Close(p);
  }
  printf("Project settings dialog, %d runs: min / median\n", Runs);
  PrintRow("open to complete Flash page, 65536 sectors (ms)", vBig, "");
  PrintRow("open to complete Flash page, 16 sectors (ms)", vSmall, "");
  PrintRow("65536 / 16 sectors", vRatio, "(goal: 1.5 or less)");
  PrintRow("resident memory, 65536 minus 16 sectors (MiB)", vRss, "(goal: 1 or less)");
  PrintRow("constructor (ms)", vCtor, "");
  PrintRow("longest 1 ms timer gap, show to complete page (ms)", vGapOpen, "(goal: 50 or less)");
  PrintRow("Production check box on 16 banks, GUI thread (ms)", vClick, "(goal: 50 or less)");
  PrintRow("longest 1 ms timer gap during a Detect (ms)", vGapDetect, "(goal: 50 or less)");
  BENCH_EndParviWindow(pWin);
  fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  const std::string sDir = BENCH_Dir("/tmp/zelvo_bench_projsettings");
  if (chdir(sDir.c_str()) != 0) {
    perror(sDir.c_str());
    return 1;
  }
  nlohmann::json Config =
    nlohmann::json::parse(BENCH_ReadFile(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json"));
  Config["library"]["state_dir"] = sDir + "/state";
  Config["targets"]["board1"]["core"] = "cortex-m";
  nlohmann::json Chain = nlohmann::json::array();
  const int aIRLen[3] = {4, 5, 8};
  for (int i = 0; i < 3; ++i) {
    Chain.push_back({{"name", "TAP" + std::to_string(i)}, {"irlen", aIRLen[i]}, {"idcode", 0x10000001 + 2 * i}});
  }
  Config["targets"]["board1"]["jtag_chain"] = Chain;
  PROJDLG_AddFlashPageDevices(Config["devices"]);
  std::ofstream(sDir + "/simprobe.json") << Config.dump(2);
  std::ofstream(sDir + "/bench.parvi") << BENCH_ReadFile(std::string(ZELVO_SOURCE_DIR) +
                                                         "/parvi/samples/sim-cm4f.parvi");
  return BENCH_RunParviApp(argc, argv, sDir, [&] { return Run(Runs, sDir); });
}
