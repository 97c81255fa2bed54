/*
 * SHOTS: the "dialogs" group of parvi_shots: the new-project dialog with a
 * two-bank device, the step editor for "Write Register" and for "Delay",
 * a steps table and the flash device dialog (the fixture Flash.csv).
 */
#include <stdlib.h>
#include <string.h>

#include <QAbstractItemView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "APP.h"
#include "APP_DLGJOBS.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "CDeviceSelectionDialog.h"
#include "CustStepsTbl.h"
#include "EditCPUCustStepDlg.h"
#include "FLASHDEV.h"
#include "FlashDeviceSelectionDialog.h"
#include "GUITEST.h"
#include "INITSTEP_RUN.h"
#include "MCUDB.h"
#include "NewProjectDialog.h"
#include "PARVIGUI_Steps.h"
#include "PROJ.h"
#include "SETUP.h"
#include "SHOTS_PARVI.h"
#include "TESTSUPPORT.h"
#include "TESTSUPPORT_SIMPROBE.h"

namespace {

// Holds the simulated library's state and the working copy of the project. The first
// SHOTS_StartParvi creates it and nothing here deletes it, so both outlast the shots.
TestTempFolder* _pDir = nullptr;

// Builds a shot whose closure carries its own copy of Step, because the caller passes a temporary
// that is gone by the time the shot runs. The lambda passes on what SHOTS_ModalShot returns.
SHOT _StepEditorShot(const char* sName, const char* sCheck, PROJ_STEP Step) {
  return {sName, sCheck, [Step](QImage* pImage, QSize* pExpected, std::string* pError) {
            if (!SHOTS_StartParvi(pError)) {
              return false;
            }
            // The dialog gets a pointer to the step, so the step needs storage that outlives this
            // call. Both editor shots share this one static, and it is assigned anew at each run
            // because an initialiser here would take effect only once.
            static PROJ_STEP s;
            s = Step;
            return SHOTS_ModalShot([] { (new EditCPUCustStepDlg(nullptr, "Edit custom CPU step", &s))->exec(); }, pImage,
                                   nullptr, pExpected, pError);
          }};
}

}  // namespace

// Posts the shutdown job with an event as its parameter and waits for that event for at most 10 s,
// so the process does not go on exiting while the worker is still busy.
void SHOTS_StopParvi(void) {
  SYS_HANDLE hEnd = SYS_EVENT_Create(1, 0);
  WORKER_JOB Job = {};
  Job.Id = APP_JOB_SHUTDOWN;
  Job.pPara = hEnd;
  // Waits only for an accepted job: after a refused one the event would stay unsignalled and the
  // exit would idle for the full 10 s.
  if (WORKER_PostJob(&Job) == WORKER_POST_OK) {
    SYS_EVENT_Wait(hEnd, 10000);
  }
  SYS_CloseHandle(hEnd);
}

// The first call does the whole set-up and later calls answer from s_State, so each shot can call
// this without caring whether another ran before it. On false, pError holds the reason.
bool SHOTS_StartParvi(std::string* pError) {
  static int s_State = 0;  /* 0 not yet, 1 running, -1 failed */
  if (s_State != 0) {
    if (s_State < 0) {
      *pError = "Parvi could not be started";
    }
    return s_State > 0;
  }
  // Marked as failed before any work starts, so each early return below leaves -1 behind and the
  // next shot gets an error at once instead of a second, partly repeated start-up.
  s_State = -1;
  _pDir = new TestTempFolder("parvi_shots_");
  APP_UseParvi();
  APP_ResetReporting();
  if (SETUP_Init() != 0) {
    *pError = "SETUP_Init failed";
    return false;
  }
  // Static because the worker goes on using the simulated library after this function has
  // returned. The state folder is put into Config before Start().
  static TestSimProbe* pSim = new TestSimProbe(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json");
  pSim->Config["library"]["state_dir"] = _pDir->Dir();
  pSim->Start();
  if (WORKER_SetJobTable(APP_GetJobTable(), APP_NUM_JOBS) != 0) {
    *pError = "the job table was refused";
    return false;
  }
  // Registered only once the job table is accepted, so the two failures above leave no shutdown to
  // run at exit, while a failure further down still ends the worker.
  std::atexit(SHOTS_StopParvi);
  std::string sFlash = std::string(ZELVO_SOURCE_DIR) + "/parvi/gui/tests/data/Flash.csv";
  std::string sProject = _pDir->Path("sim-cm4f.parvi");
  // Parvi opens a copy, so nothing it may save reaches the fixture in the source tree.
  TestCopyFile(std::string(ZELVO_SOURCE_DIR) + "/app/tests/data/sim-cm4f.parvi", sProject);
  int r = -1;
  // Runs on the worker. r is captured by reference and read right after the call, so this relies
  // on workerRun returning only when the callable is done.
  guitest::workerRun([&] {
    char acErr[256];
    // r is 0 only if both databases load. If MCUDB_Init() fails, the flash list is not read, r
    // becomes -1 and the project is not opened either.
    r = MCUDB_Init() == 0 && FLASHDEV_ReadFile(sFlash.c_str(), acErr, sizeof(acErr)) == 0 ? 0 : -1;
    APP_CreateMCUListMutex();
    PROJ_Init();
    r = r == 0 ? PROJ_Open(sProject.c_str()) : r;
    // Comes after PROJ_Open. The write-register shot depends on the names selected here to show
    // register 15 as PC(R15).
    INITSTEP_SelectRegisterNames();
  });
  if (r != 0) {
    *pError = "the databases or the project could not be opened";
    return false;
  }
  s_State = 1;
  return true;
}

// Only collects the shots; no dialog opens and no worker starts until one is run. Each begins with
// SHOTS_StartParvi, so a shot also works on its own.
std::vector<SHOT> SHOTS_ParviDialogsGroup(void) {
  std::vector<SHOT> aShot;
  aShot.push_back(
      {"new-project", "device \"SimChip SIM-DUAL\"; endianness disabled; \"SWD\" of JTAG, SWD, CJTAG; speed 4000 kHz; "
                      "two bank rows: 0x00000000 \"Code Flash\" and 0x10000000 \"Data Flash\", each with a check box "
                      "and a loader box showing \"Default\"; OK enabled",
       [](QImage* pImage, QSize* pExpected, std::string* pError) {
         if (!SHOTS_StartParvi(pError)) {
           return false;
         }
         NewProjectDialog* pDlg = new NewProjectDialog(nullptr);
         guitest::workerBarrier();
         // Must exist before the click that opens the selection dialog, since a modal dialog would
         // otherwise wait with nobody to answer it.
         guitest::ModalAnswerer Answer(
             [](QWidget* w) {
               CDeviceSelectionDialog* d = qobject_cast<CDeviceSelectionDialog*>(w);
               QAbstractItemModel* m = d->GetTableView()->model();
               for (int r = 0; r < m->rowCount(); r++) {
                 // Finds the device by name, so its position in the list does not matter.
                 if (m->data(m->index(r, DEVSEL_COL_DEVICE)).toString() == QLatin1String("SIM-DUAL")) {
                   d->GetTableView()->setCurrentIndex(m->index(r, DEVSEL_COL_DEVICE));
                 }
               }
               QTest::mouseClick(d->GetOKButton(), Qt::LeftButton);
             },
             guitest::ModalAnswerer::ByClass("CDeviceSelectionDialog"));
         QTest::mouseClick(pDlg->GetSelectButton(), Qt::LeftButton);
         guitest::tryUntil([&] { return Answer.answered(); });
         // One finished request can lead to another, so a single barrier may not be enough. Ten
         // rounds bound the wait, and the row count below decides whether the banks came.
         for (int i = 0; i < 10 && pDlg->GetNumOutstanding() != 0; i++) {
           guitest::workerBarrier();
         }
         if (pDlg->GetBankTable()->rowCount() != 2) {
           *pError = "the two banks did not arrive";
           return false;
         }
         return SHOTS_ShowAndGrab(pDlg, pImage, pExpected);
       }});
  aShot.push_back(_StepEditorShot("step-write-register",
                                  "action \"Write Register\"; \"Register\" list showing PC(R15) (the Cortex-M names); "
                                  "\"Value\" 08000000 with unit \"Hex\"; comment \"entry point\"",
                                  PARVIGUI_Step("Write Register", 15, 0x08000000, "entry point")));
  aShot.push_back(_StepEditorShot("step-delay",
                                  "action \"Delay\"; no first parameter; \"Delay\" 100 in a field without arrows, "
                                  "unit \"ms\"",
                                  PARVIGUI_Step("Delay", 0, 100, "let the PLL settle")));
  aShot.push_back({"steps-table",
                   "rows 0..3: Reset / Write 32bit 0x40021000 0x00000001 / Delay (empty Value0) 100 ms / "
                   "<invalid action> with empty value cells; the button row below",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     if (!SHOTS_StartParvi(pError)) {
                       return false;
                     }
                     // The table works on this array and counter through pointers, so both must
                     // outlive the lambda. Clearing the array first makes a repeated run start
                     // from the same contents.
                     static PROJ_STEP aSteps[PROJ_MAX_STEPS];
                     static uint32_t NumSteps;
                     memset(aSteps, 0, sizeof(aSteps));
                     aSteps[0] = PARVIGUI_Step("Reset", 0, 0, "Reset and halt target");
                     aSteps[1] = PARVIGUI_Step("Write 32bit", 0x40021000, 1, "clock on");
                     aSteps[2] = PARVIGUI_Step("Delay", 0, 100, "let the PLL settle");
                     aSteps[3] = PARVIGUI_Step("Halt", 0, 0, "from another program");
                     // Starts from a valid step and replaces just the action number, so the row
                     // keeps its comment while its action has no name to show.
                     aSteps[3].Action = 99;
                     NumSteps = 4;
                     QWidget* pWindow = new QWidget();
                     pWindow->setWindowTitle(QStringLiteral("Init. steps"));
                     QVBoxLayout* pLayout = new QVBoxLayout(pWindow);
                     CustStepsTbl* pTable = new CustStepsTbl(pWindow, aSteps, &NumSteps);
                     pLayout->addWidget(pTable);
                     pTable->SelectRow(1);
                     pWindow->resize(640, 260);
                     return SHOTS_ShowAndGrab(pWindow, pImage, pExpected);
                   }});
  aShot.push_back({"flash-device-dialog",
                   "title \"Parvi V9.64 - Select flash device\"; the Size column right-aligned: 2048 KB, 16 MB, 1 KB, "
                   "3 Bytes, 80 KB; IDs centred in upper case without leading zeros (DA/22DA, AB/AB)",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     if (!SHOTS_StartParvi(pError)) {
                       return false;
                     }
                     // The dialog gets a raw pointer into this vector, which therefore has to stay
                     // alive after the lambda returns.
                     static std::vector<FLASHDEV_INFO> aDev;
                     aDev.assign((size_t)FLASHDEV_GetNumDevices(), FLASHDEV_INFO());
                     for (size_t i = 0; i < aDev.size(); i++) {
                       // Entry i describes database device i, so the dialog's list has the order
                       // of Flash.csv as loaded.
                       FLASHDEV_GetDeviceInfo((int)i, &aDev[i]);
                     }
                     FlashDeviceSelectionDialog* pDlg =
                         new FlashDeviceSelectionDialog(nullptr, aDev.data(), (uint32_t)aDev.size());
                     pDlg->GetTable()->setCurrentCell(1, 0);
                     return SHOTS_ShowAndGrab(pDlg, pImage, pExpected);
                   }});
  return aShot;
}
