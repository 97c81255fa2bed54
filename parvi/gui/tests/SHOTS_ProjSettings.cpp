/*
 * SHOTS: the "projsettings" group of parvi_shots: the project settings
 * dialog over Parvi's window on the sample project, each of its pages, the
 * warning OK gives for a VTref window whose minimum is above its maximum,
 * and, last, the box of a dialog opened without a project.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "GUITEST.h"
#include "MainWindow.h"
#include "PROJ.h"
#include "ProjSettingsDialog.h"
#include "SHOTS.h"
#include "SHOTS_PARVI.h"

namespace {

/* The dialog on a page, loaded and shown; deleted after the shot. */
bool _PageShot(uint32_t Page, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* pWin = SHOTS_ParviWindow(pError);
  if (pWin == nullptr) {
    return false;
  }
  ProjSettingsDialog* p = new ProjSettingsDialog(pWin, Page, 0);
  p->show();
  if (!guitest::workerBarrier() || !guitest::tryUntil([p] { return p->IsLoaded(); })) {
    *pError = "job 4 did not complete";
    p->Release();
    return false;
  }
  bool r = SHOTS_ShowAndGrab(p, pImage, pExpected);
  p->reject();
  p->Release();
  return r;
}

}  // namespace

std::vector<SHOT> SHOTS_ParviProjSettingsGroup(void) {
  std::vector<SHOT> v;
  const struct {
    const char* sName;
    const char* sCheck;
  } aPage[PROJDLG_NUM_PAGES] = {
      {"general", "title \"sim-cm4f - Project settings\"; the tree with General current and MCU expanded; "
                  "\"Connection type\" with \"&USB\" and the device list, the module selection box, "
                  "\"User interface mode\"; OK greyed"},
      {"target-interface", "\"Selected target interface:\" SWD; the group titles read SWD speed before/after init "
                           "steps; no \"Adaptive clocking\" and no JTAG chain"},
      {"mcu", "\"Target device\" with the device, core and a greyed endianness list; \"Check core ID\", "
              "\"Target work RAM override\" with Address and Size, no [!] shown"},
      {"init-steps", "the init steps table with its buttons under the explanation with a bold \"before\""},
      {"exit-steps", "the exit steps table under the explanation with a bold \"after\""},
      {"flash", "the bank overview: Bank 0 (Internal Flash) at its base, Internal, Enabled"},
      {"production", "\"Target Power Supply\", \"Reference voltage settings\", \"Program serial number\", the "
                     "actions (no \"Secure chip\" for this device), \"Override timeouts\""},
      {"performance", "the four groups: two blank checks, \"Skip blank data\", \"Perform verify\" with its list"},
  };
  for (uint32_t i = 0; i < PROJDLG_NUM_PAGES; ++i) {
    v.push_back({aPage[i].sName, aPage[i].sCheck, [i](QImage* pImage, QSize* pExpected, std::string* pError) {
                   return _PageShot(i, pImage, pExpected, pError);
                 }});
  }
  v.push_back({"vtref-warning", "warning box \"Invalid VTref monitor range: the minimum (3600 mV) is above the "
                                "maximum (3000 mV).\" with \"O.K.\" over the dialog",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* pWin = SHOTS_ParviWindow(pError);
                 if (pWin == nullptr) {
                   return false;
                 }
                 ProjSettingsDialog* p = new ProjSettingsDialog(pWin, PROJDLG_PAGE_PRODUCTION, 0);
                 p->show();
                 guitest::workerBarrier();
                 guitest::tryUntil([p] { return p->IsLoaded(); });
                 QCheckBox* pMon = p->findChild<QCheckBox*>(QStringLiteral("PROD.VTrefMon"));
                 if (pMon != nullptr && !pMon->isChecked()) {
                   pMon->click();
                 }
                 p->findChild<QSpinBox*>(QStringLiteral("PROD.VTrefMin"))->setValue(3600);
                 p->findChild<QSpinBox*>(QStringLiteral("PROD.VTrefMax"))->setValue(3000);
                 bool r = SHOTS_ModalShot([p] { p->GetOKButton()->click(); }, pImage, nullptr, pExpected, pError);
                 p->reject();
                 p->Release();
                 return r;
               }});
  v.push_back({"no-project", "box titled \"Kovren Parvi V9.64\" with \"No project is opened.\" and \"O.K.\" (the "
                             "project was closed first)",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 MainWindow* pWin = SHOTS_ParviWindow(pError);
                 if (pWin == nullptr) {
                   return false;
                 }
                 guitest::workerRun([] {
                   PROJ_SetModified(0);
                   PROJ_Close();
                 });
                 return SHOTS_ModalShot(
                     [pWin] {
                       ProjSettingsDialog* p = new ProjSettingsDialog(pWin, 0, 0);
                       p->exec();
                       p->Release();
                     },
                     pImage, nullptr, pExpected, pError);
               }});
  return v;
}
