/*
 * SHOTS: the "projsettings" group of parvi_shots: the project settings
 * dialog over Parvi's window on the sample project, each of its pages, the
 * Flash page with an internal, an auto-detecting and an external bank with
 * a chosen chip, the rename dialog, the notice of the banks the work-RAM
 * override disables, the warnings OK gives for a JTAG device without IRLen
 * and for a VTref window whose minimum is above its maximum, and, last,
 * the box of a dialog opened without a project. The dialog edits only its
 * copy: the window's project stays as it is for the later shots.
 */
#include <cstdio>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "FLASHDEV.h"
#include "FlashBankWidget.h"
#include "FlashDeviceSelectionDialog.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "PROJ.h"
#include "ProjSettingsDialog.h"
#include "SHOTS.h"
#include "SHOTS_PARVI.h"

namespace {

// Declared ahead of its definition because _OpenDlg already needs it.
bool _Settle(ProjSettingsDialog* p);

/* The dialog on a page, loaded, shown and with every request done; null after the error. */
ProjSettingsDialog* _OpenDlg(uint32_t Page, std::string* pError) {
  MainWindow* pWin = SHOTS_ParviWindow(pError);
  if (pWin == nullptr) {
    return nullptr;
  }
  ProjSettingsDialog* p = new ProjSettingsDialog(pWin, Page, 0);
  // Uses show() and not exec(), so control comes back with the dialog open and the callers can go
  // on operating it.
  p->show();
  // The barrier lets the worker finish the queued jobs, IsLoaded() tells that the results have
  // reached the dialog, and _Settle follows the requests that loading itself caused. The first
  // failure skips the remaining waits.
  if (!guitest::workerBarrier() || !guitest::tryUntil([p] { return p->IsLoaded(); }) ||
      !_Settle(p)) {
    *pError = "the dialog's jobs did not complete";
    // The caller gets null and has nothing to release, so the dialog is given up here.
    p->Release();
    return nullptr;
  }
  return p;
}

// Repeats a worker barrier and a look at the request counter until it is 0, or gives up with false
// after 20 s. One barrier would not do: if the answer to request A starts request B, the first
// round still counts B and only a later one reads 0.
bool _Settle(ProjSettingsDialog* p) {
  return guitest::tryUntil(
      [p] {
        guitest::workerBarrier();
        return p->GetPendingRequests() == 0;
      },
      20000);
}

/* The dialog on a page after Prepare (false: no shot); deleted after the shot. */
bool _PageShot(uint32_t Page, QImage* pImage, QSize* pExpected, std::string* pError,
               const std::function<bool(ProjSettingsDialog*)>& Prepare = nullptr) {
  ProjSettingsDialog* p = _OpenDlg(Page, pError);
  if (p == nullptr) {
    return false;
  }
  // Settles again after Prepare, so the page is not grabbed while its requests are still open. An
  // empty Prepare means the page is pictured as loaded.
  bool r = (!Prepare || Prepare(p)) && _Settle(p) && SHOTS_ShowAndGrab(p, pImage, pExpected);
  // A step that knows its reason has already set pError, which must not be overwritten. The
  // general text covers a plain false, such as _AddBank not finding its button.
  if (!r && pError->empty()) {
    *pError = "the page could not be prepared";
  }
  // Done on success and on failure alike: the edits are dropped and the window is free for the
  // next shot.
  p->reject();
  p->Release();
  return r;
}

/* The modal box or dialog that Act opens over the prepared dialog. */
bool _BoxShot(uint32_t Page, const std::function<void(ProjSettingsDialog*)>& Prepare,
              const std::function<void(ProjSettingsDialog*)>& Act, QImage* pImage, QSize* pExpected,
              std::string* pError) {
  ProjSettingsDialog* p = _OpenDlg(Page, pError);
  if (p == nullptr) {
    return false;
  }
  if (Prepare) {
    Prepare(p);
  }
  // Act runs inside SHOTS_ModalShot because opening a modal box blocks until it is closed.
  // Settling first completes the effects of Prepare, so that the box pictured is the one Act
  // opens.
  bool r = _Settle(p) && SHOTS_ModalShot([&] { Act(p); }, pImage, nullptr, pExpected, pError);
  // The result is ignored since the picture is already decided; this only lets requests started by
  // Act finish before the dialog is released.
  _Settle(p);
  p->reject();
  p->Release();
  return r;
}

/* " + " on the Flash page: a new external bank, detecting its chip. */
bool _AddBank(ProjSettingsDialog* p) {
  // Buttons are looked up by object name, so renaming one in the dialog makes this return false
  // and the shot fail.
  QPushButton* b = p->findChild<QPushButton*>(QStringLiteral("FLASH.Add"));
  if (b == nullptr) {
    return false;
  }
  b->click();
  return _Settle(p);
}

/* The new bank with the simulated NOR chosen through the flash device dialog. */
bool _ChooseChip(ProjSettingsDialog* p) {
  int Chip = -1;
  // The lookup runs on the worker, and Chip is set when the call returns.
  guitest::workerRun([&] { Chip = FLASHDEV_FindDevice("SIM-NOR16-1M"); });
  // Index 0 is refused just like a negative result. The chip is tested first, so no bank is added
  // when it is unknown. The sample project has one bank, number 0, which makes the added one
  // number 1.
  if (Chip <= 0 || !_AddBank(p) || p->GetBankWidget(1) == nullptr) {
    return false;
  }
  FlashBankWidget* w = p->GetBankWidget(1);
  // A new bank starts with detection on, as the flash-autodetect shot shows, so one click switches
  // it off. A chip is chosen by hand only after that change has settled.
  w->findChild<QCheckBox*>(QStringLiteral("BANK.AutoDetect"))->click();
  if (!_Settle(p)) {
    return false;
  }
  guitest::ModalAnswerer Answer(
      [Chip](QWidget* d) {
        FlashDeviceSelectionDialog* f = qobject_cast<FlashDeviceSelectionDialog*>(d);
        // Uses the database index as the row number, which holds as long as the dialog lists the
        // devices in database order.
        f->GetTable()->setCurrentCell(Chip, 0);
        f->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      },
      guitest::ModalAnswerer::ByClass("FlashDeviceSelectionDialog"));
  w->findChild<QPushButton*>(QStringLiteral("BANK.SelDevice"))->click();
  // Answer is destroyed on return, so the function stays until the dialog has been answered and
  // the chip's data has arrived.
  return guitest::tryUntil([&] { return Answer.answered(); }) && _Settle(p);
}

}  // namespace

// Builds one shot for each page from a table, then the special cases. Each shot opens a dialog of
// its own, so edits made in one do not show up in another.
std::vector<SHOT> SHOTS_ParviProjSettingsGroup(void) {
  std::vector<SHOT> v;
  // The position in this table is the page number passed to the dialog, so the entries must follow
  // the page order: entry 0, "general", pictures page 0. A new page needs its entry at the
  // matching place.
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
      {"flash", "\"Flash bank:\" Bank 0 (Internal Flash), Rename, the green \" + \" and no \" x \"; the internal bank: "
                "read-only base, \"Loader\" list, \"Info\" Internal flash bank 0, Manufacturer SimChip, Size, "
                "Sectors, the sectorization text, the sector table with All/None/Invert and its summary"},
      {"production", "\"Target Power Supply\", \"Reference voltage settings\", \"Program serial number\", the "
                     "actions (no \"Secure chip\" for this device), \"Override timeouts\""},
      {"performance", "the four groups: two blank checks, \"Skip blank data\", \"Perform verify\" with its list"},
  };
  for (uint32_t i = 0; i < PROJDLG_NUM_PAGES; ++i) {
    // i is captured by value because the loop is over when the shot runs. The texts are string
    // literals and so outlive this local table.
    v.push_back({aPage[i].sName, aPage[i].sCheck, [i](QImage* pImage, QSize* pExpected, std::string* pError) {
                   return _PageShot(i, pImage, pExpected, pError);
                 }});
  }
  v.push_back({"flash-autodetect", "Bank 1 current with \" x \"; \"Organization\" 16 Bits x 1 Chip, \"Automatically "
                                   "detect flash memory\" checked; no device facts, ID checks or sector selection",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _PageShot(PROJDLG_PAGE_FLASH, pImage, pExpected, pError, _AddBank);
               }});
  v.push_back({"flash-external", "Bank 1 with the chip SIM-NOR16-1M: editable base, \"Select flash device\", "
                                 "Manufacturer, Device, Size, Sectors, Buswidth 16, Id, both ID checks checked, "
                                 "bus widths 8 and 16 Bits, the chip's sector table",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _PageShot(PROJDLG_PAGE_FLASH, pImage, pExpected, pError, _ChooseChip);
               }});
  v.push_back({"rename", "dialog \"Rename flash bank\": \"Name\" with the bank's name, OK and Cancel",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // The click is the act and not the preparation, because it opens the modal dialog
                 // that is to be pictured.
                 return _BoxShot(
                     PROJDLG_PAGE_FLASH, nullptr,
                     [](ProjSettingsDialog* p) { p->findChild<QPushButton*>(QStringLiteral("FLASH.Rename"))->click(); },
                     pImage, pExpected, pError);
               }});
  v.push_back({"disabled-banks", "notice box over the window listing \"    Bank 0 (Internal Flash) disabled\" (its "
                                 "loader needs the device's default work RAM) after a smaller RAM size was chosen",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _BoxShot(
                     PROJDLG_PAGE_MCU, nullptr,
                     [](ProjSettingsDialog* p) {
                       QComboBox* c = p->findChild<QComboBox*>(QStringLiteral("MCU.RAMSize"));
                       // Setting the index from code still emits the combo box's change signal,
                       // and that change is what leads to the notice. The entry is found by its
                       // text, so added sizes do not shift the choice.
                       c->setCurrentIndex(c->findText(QStringLiteral("8 KB")));
                     },
                     pImage, pExpected, pError);
               }});
  v.push_back({"irlen-warning", "warning box \"Invalid JTAG scan chain configuration. IRLen needs to be specified for "
                                "all devices.\" with \"O.K.\" over the dialog",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _BoxShot(
                     PROJDLG_PAGE_TIF,
                     [](ProjSettingsDialog* p) {
                       // A reference into the dialog's own edit copy: the chain is changed there
                       // without touching the window's project.
                       JTAGCHAIN_CONFIG& c = p->EditInfo().Project.Jtag.Chain;
                       p->EditInfo().Project.Jtag.TargetIF = 0;
                       c.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
                       c.NumDevices = 3;
                       for (uint32_t i = 0; i < 3; ++i) {
                         std::snprintf(c.aDevices[i].Name, sizeof(c.aDevices[i].Name), "TAP%u", i);
                         // Gives 0x10000001, 0x10000003 and 0x10000005: three different IDs, each
                         // with bit 0 set as JTAG requires of an IDCODE.
                         c.aDevices[i].ID = 0x10000001u + 2 * i;
                         // The lengths become 4, 4 and 0, so the last device alone causes the
                         // warning.
                         c.aDevices[i].IRLen = i == 2 ? 0 : 4;
                       }
                       // The settings were changed behind the controls, so these are refreshed
                       // from them before OK is clicked.
                       p->ShowSettings();
                       p->UpdateDependentControls();
                     },
                     [](ProjSettingsDialog* p) { p->GetOKButton()->click(); }, pImage, pExpected, pError);
               }});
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
                 // A click toggles the box, so it is made only when monitoring is off; otherwise
                 // it would switch off the very check this shot needs.
                 if (pMon != nullptr && !pMon->isChecked()) {
                   pMon->click();
                 }
                 // 3600 above 3000 is the contradiction that OK has to report. A spin box clamps
                 // to its range, so both numbers must lie within the limits of their fields.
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
                   // Cleared first, so that closing finds no unsaved changes.
                   PROJ_SetModified(0);
                   // This closes the project of the window that the shots share, so shots needing
                   // an open project have to run before this one.
                   PROJ_Close();
                 });
                 return SHOTS_ModalShot(
                     [pWin] {
                       // The dialog is created inside the callable, so the box is caught whether
                       // the constructor or exec() raises it.
                       ProjSettingsDialog* p = new ProjSettingsDialog(pWin, 0, 0);
                       p->exec();
                       p->Release();
                     },
                     pImage, nullptr, pExpected, pError);
               }});
  return v;
}
