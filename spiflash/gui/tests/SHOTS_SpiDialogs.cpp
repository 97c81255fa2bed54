/*
 * SHOTS: the new-project dialog and the flash selection dialog of
 * parvispi_shots (the "mainwindow" group, over its window): the selection
 * dialog for SPI NOR flash with a manufacturer filter and with a "*"
 * device filter sorted by size; the new-project dialog for auto detection,
 * the list without and with a pick, manual setup and SPI EEPROM.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "FlashSelectionDialog.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "NewProjectDialog.h"
#include "SHOTS.h"
#include "SPI_FLASH.h"
#include "UtilFilterHeader.h"

namespace {

using WINDOW_FUNC = MainWindow* (*)(std::string* pError);

// Opens the NOR selection dialog over the shared window, narrows its list in one of two ways and
// grabs it: ByMaker picks an entry of the manufacturer box, otherwise a device pattern is typed
// and the list sorted by size. Without a window it returns false before a dialog is made.
bool _SelectionShot(WINDOW_FUNC pfWindow, bool ByMaker, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* pWin = pfWindow(pError);
  if (pWin == nullptr) {
    return false;
  }
  CFlashSelectionDialog* d = new CFlashSelectionDialog(pWin, SPI_FLASH_TYPE_NOR);
  d->show();
  guitest::settle();
  UtilFilterHeader* h = d->GetFilterHeader();
  if (ByMaker) {
    QComboBox* pMaker = h->GetFilterComboBox(FLASHSEL_COL_VENDOR);
    // The shot's check text expects "Simulated" here, so that maker has to stay the last entry of
    // the box.
    pMaker->setCurrentIndex(pMaker->count() - 1);
  } else {
    QLineEdit* pName = qobject_cast<QLineEdit*>(h->GetFilterEditor(FLASHSEL_COL_DEVICE));
    pName->setText(QStringLiteral("SIM25*"));
    // QLineEdit does not emit this signal for setText(), only when a user finishes the input, so
    // it is sent by hand.
    emit pName->editingFinished();
    d->GetTableView()->sortByColumn(FLASHSEL_COL_SIZE, Qt::AscendingOrder);
  }
  // Row 0 is taken after filtering and sorting, so it is the first row of the list as shown.
  QAbstractItemModel* m = d->GetTableView()->model();
  d->GetTableView()->setCurrentIndex(m->index(0, 0));
  guitest::settle();
  bool Ok = SHOTS_ShowAndGrab(d, pImage, pExpected);
  // The parent window outlives the shot and would otherwise keep the dialog.
  delete d;
  return Ok;
}

// NP_LIST and NP_LIST_PICKED both click the list button; the second also picks a device.
enum { NP_AUTO, NP_LIST, NP_LIST_PICKED, NP_MANUAL, NP_EEPROM };

bool _NewProjectShot(WINDOW_FUNC pfWindow, int State, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* pWin = pfWindow(pError);
  if (pWin == nullptr) {
    return false;
  }
  NewProjectDialog* d = new NewProjectDialog(pWin);  /* shown by its constructor */
  guitest::settle();
  if (State == NP_EEPROM) {
    // Index 2 has to be the "SPI EEPROM" entry, which the check text of newproj-eeprom names.
    d->GetTypeBox()->setCurrentIndex(2);
  } else if (State == NP_MANUAL) {
    d->GetManualButton()->click();
  } else if (State != NP_AUTO) {
    d->GetListButton()->click();
  }
  if (State == NP_LIST_PICKED) {
    // Set up before the click below, because the selection dialog is modal: it has to be answered
    // while click() is still running.
    guitest::ModalAnswerer Pick(
        [](QWidget* w) {
          CFlashSelectionDialog* s = qobject_cast<CFlashSelectionDialog*>(w);
          s->GetTableView()->setCurrentIndex(s->GetTableView()->model()->index(0, 0));
          s->accept();
        },
        guitest::ModalAnswerer::ByClass("CFlashSelectionDialog"));
    Pick.onFail = [pError](const std::string& Text) { *pError = Text; };
    d->GetSelectButton()->click();
    // Without an answered dialog there is no picked device to show, so the shot fails instead of
    // grabbing the wrong state.
    if (!Pick.answered()) {
      delete d;
      return false;
    }
  }
  guitest::settle();
  bool Ok = SHOTS_ShowAndGrab(d, pImage, pExpected);
  delete d;
  return Ok;
}

}  // namespace

// Appends seven shots, two of the selection dialog and five of the new-project dialog. pfWindow is
// called only when a shot runs, so building the list opens no window.
void SHOTS_AddSpiDialogShots(std::vector<SHOT>* pv, WINDOW_FUNC pfWindow) {
  pv->push_back({"flashsel-maker", "\"Select device\": Manufacturer, Device and Size; the Manufacturer filter set to "
                                   "\"Simulated\", its NOR devices only (no SIMFRAM256), the first row selected",
                 [pfWindow](QImage* pImage, QSize* pExpected, std::string* pError) {
                   return _SelectionShot(pfWindow, true, pImage, pExpected, pError);
                 }});
  pv->push_back({"flashsel-device-star-size", "the Device filter \"SIM25*\": names beginning with SIM25 only, sorted "
                                              "by Size ascending: the 64 MB devices first, then 32 MB, 16 MB, 8 MB, "
                                              "2 MB",
                 [pfWindow](QImage* pImage, QSize* pExpected, std::string* pError) {
                   return _SelectionShot(pfWindow, false, pImage, pExpected, pError);
                 }});
  const struct {
    const char* sName;
    const char* sCheck;
    int         State;
  } aNew[] = {
      {"newproj-auto", "\"Create New Project\": \"SPI NOR flash\", speed 50000 kHz, \"Auto detection\" checked, no "
                       "\"Select device\" group, OK enabled",
       NP_AUTO},
      {"newproj-list", "\"Select from list\" checked: the \"Select device\" group with an empty field and \"...\", OK "
                       "greyed",
       NP_LIST},
      {"newproj-list-picked", "the same with a device picked: its name in the field, OK enabled", NP_LIST_PICKED},
      {"newproj-manual", "\"Manual setup\" checked: no \"Select device\" group, OK enabled", NP_MANUAL},
      {"newproj-eeprom", "\"SPI EEPROM\": no \"Auto detection\" button, \"Select from list\" checked, the group "
                         "shown, OK greyed",
       NP_EEPROM},
  };
  for (const auto& n : aNew) {
    // Copied for the lambda, which runs after this function has returned and aNew is gone.
    int State = n.State;
    pv->push_back({n.sName, n.sCheck, [pfWindow, State](QImage* pImage, QSize* pExpected, std::string* pError) {
                     return _NewProjectShot(pfWindow, State, pImage, pExpected, pError);
                   }});
  }
}
