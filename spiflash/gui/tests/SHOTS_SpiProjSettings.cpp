/*
 * SHOTS: the "projsettings" group of parvispi_shots: the project settings
 * dialog on the NOR fixture project, every page, the init-step table with
 * a step of each action kind, the step editor for three actions and both
 * byte-stream error boxes. The window of the "mainwindow" group is reused.
 */
#include <cstring>
#include <memory>
#include <string>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "APP_JOBS_SPI.h"
#include "EditCustStepDlg.h"
#include "GUITEST.h"
#include "MainWindow.h"
#include "PROJ_SPI.h"
#include "ProjSettingsDialog.h"
#include "SHOTS.h"
#include "SPIDLG_TestStep.h"

// Builds the shots of the project settings dialog, its step editor and the editor's error box. The
// list holds lambdas that do their work when they are run, each over the shared window that
// SHOTS_SpiWindow returns. A page shot first has the worker store a fixed list of steps in the
// project, then opens the dialog and waits for its settings before the grab. An editor shot needs
// no project data: it edits a local copy of a step and, for the error boxes, types a byte stream
// that cannot be parsed.
MainWindow* SHOTS_SpiWindow(std::string* pError);

namespace {

/* The init steps of the shots: one step of each action row, and one that
 * another program left (action 20). */
void _StoreSteps(void) {
  std::unique_ptr<SPI_PROJ_CPU> p(new SPI_PROJ_CPU());
  // The current settings are read first and written back whole, so the ones other than the init
  // steps keep their values.
  PROJ_GetCpuSettings(p.get());
  // The table numbers rows from 0 and the branch steps name such a row as their second value: Var
  // BNE with 4 points at the Delay step, Var BEQ with 12 at the Var Write Data step. Adding or
  // removing a step shifts these targets.
  SPI_STEP a[] = {SPIDLG_TestStep(SPI_STEP_COMMENT, 0, 0, "Reset the chip, then wait for it"),
                  SPIDLG_TestStep(SPI_STEP_ACTIVATE_CS, 0, 0, ""),
                  SPIDLG_TestStep(SPI_STEP_WRITE_DATA, 2, 0, "Reset enable, reset"),
                  SPIDLG_TestStep(SPI_STEP_DEACTIVATE_CS, 0, 0, ""),
                  SPIDLG_TestStep(SPI_STEP_DELAY, 10, 0, "Wait for the reset"),
                  SPIDLG_TestStep(SPI_STEP_VAR_READ_DATA, 0, 1, "Status into the buffer"),
                  SPIDLG_TestStep(SPI_STEP_VAR_VERIFY_BYTE, 0, 0x00, "Not busy"),
                  SPIDLG_TestStep(SPI_STEP_VAR_AND, 0, 0x3C, "Protection bits"),
                  SPIDLG_TestStep(SPI_STEP_VAR_OR, 0, 0x02, ""),
                  SPIDLG_TestStep(SPI_STEP_VAR_XOR, 0, 0xFF, ""),
                  SPIDLG_TestStep(SPI_STEP_VAR_BEQ, 0, 12, ""),
                  SPIDLG_TestStep(SPI_STEP_VAR_BNE, 0, 4, "Again until ready"),
                  SPIDLG_TestStep(SPI_STEP_VAR_WRITE_DATA, 0, 1, "Status back"),
                  SPIDLG_TestStep(20, 7, 9, "Pasted from another program")};
  // Index 2 is the Write Data step, whose first value 2 is its number of bytes; the table shows
  // them as "0x66,0x99".
  a[2].abData[0] = 0x66;
  a[2].abData[1] = 0x99;
  // Gives 14, the number of rows that the check text of page-init-steps names.
  p->NumInitSteps = (uint32_t)(sizeof(a) / sizeof(a[0]));
  // InitSteps must have room for the whole list. Entries behind it keep their old content but lie
  // outside NumInitSteps.
  std::memcpy(p->InitSteps, a, sizeof(a));
  PROJ_SetCpuSettings(p.get());
  // Comes after the settings are stored, so that the project counts as unmodified although its
  // steps were changed.
  PROJ_SetModified(0);
}

/* The dialog on a page once job 3's copy is shown, grabbed as it runs. */
bool _PageShot(int Page, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* pWin = SHOTS_SpiWindow(pError);
  // The window comes first, since its start-up opens the project that _StoreSteps changes; without
  // a window nothing is stored.
  if (pWin == nullptr || !guitest::workerRun(_StoreSteps)) {
    return false;
  }
  ProjSettingsDialog* d = new ProjSettingsDialog(pWin, Page, 0);
  // The settings reach the dialog from the worker some time after it is made. Grabbing before that
  // would show a page without the stored steps.
  if (!guitest::tryUntil([d] { return d->HasSettings(); }, 20000)) {
    *pError = "job 3 did not answer";
    delete d;
    return false;
  }
  // A fixed size keeps the pictures of all pages alike.
  d->resize(760, 560);
  guitest::settle();
  // exec() returns only when the dialog is closed, so it is passed in and the picture is taken
  // while it runs.
  bool Ok = SHOTS_ModalShot([d] { d->exec(); }, pImage, nullptr, pExpected, pError);
  delete d;
  return Ok;
}

// With sBytes null the editor itself is grabbed; otherwise the text is put into its byte-stream
// field and the error box that follows is grabbed.
bool _EditorShot(const SPI_STEP& Step, const char* sBytes, QImage* pImage, QSize* pExpected, std::string* pError) {
  MainWindow* pWin = SHOTS_SpiWindow(pError);
  if (pWin == nullptr) {
    return false;
  }
  // The editor needs a step it can write to, while Step is const. The copy has to live as long as
  // the editor, which is deleted before the return.
  SPI_STEP s = Step;
  EditCustStepDlg* e = new EditCustStepDlg(pWin, "Edit custom CPU step", &s);
  guitest::settle();
  bool Ok = false;
  if (sBytes == nullptr) {
    Ok = SHOTS_ModalShot([e] { e->exec(); }, pImage, nullptr, pExpected, pError);
  } else {
    /* the error box OK opens over the editor */
    e->GetByteStreamEdit(1)->setText(QString::fromLatin1(sBytes));
    // The click takes the place of exec(): it returns only after the error box has been closed.
    Ok = SHOTS_ModalShot([e] { guitest::clickButtonByText(e, QStringLiteral("OK")); }, pImage, nullptr, pExpected,
                         pError);
  }
  delete e;
  return Ok;
}

}  // namespace

// Returns twelve shots: seven pages, three editors and two error boxes.
std::vector<SHOT> SHOTS_SpiProjSettingsGroup(void) {
  std::vector<SHOT> v;
  struct { int Page; const char* sName; const char* sCheck; } const aPage[] = {
      {SPIDLG_PAGE_GENERAL, "page-general",
       "\"Project settings\" on General: the tree with Setup's two children, the picture (probe wired to an "
       "eight-pin chip) beside the description, \"Connection type\" with \"USB S&N\" checked and only the "
       "serial-number field (123456) shown, the unchecked Vorder module selection with 24 boxes in three "
       "columns; OK greyed, Cancel"},
      {SPIDLG_PAGE_SETUP, "page-setup", "Setup: \"Interface speed\" with 4000 and \"kHz\""},
      {SPIDLG_PAGE_INIT_STEPS, "page-init-steps",
       "Init. steps: the text with \"Parvi SPI\" and a bold \"before\"; the table with 14 rows, one per action "
       "(Write Data \"2\" / \"0x66,0x99\", Delay \"10 ms\", Var AND \"0x3C\", Var BNE \"4 #\"), the last "
       "\"<invalid action>\" with empty values; the buttons of the table"},
      {SPIDLG_PAGE_EXIT_STEPS, "page-exit-steps", "Exit steps: the text with a bold \"after\" and an empty table"},
      {SPIDLG_PAGE_FLASH, "page-flash", "Flash: the group \"Quad Mode Settings\" with an empty step table"},
      {SPIDLG_PAGE_PRODUCTION, "page-production",
       "Production: five groups (target power, reference voltage, serial number, the Auto actions, time-outs); "
       "the limit, fixed and erase-type fields shown only when their boxes are checked"},
      {SPIDLG_PAGE_PERFORMANCE, "page-performance", "Performance: \"On \\\"Program\\\" (F5)\" with \"Skip blank data\""},
  };
  for (const auto& p : aPage) {
    // Copied, so that the lambda does not depend on the loop variable.
    int Page = p.Page;
    v.push_back({p.sName, p.sCheck, [Page](QImage* pImage, QSize* pExpected, std::string* pError) {
                   return _PageShot(Page, pImage, pExpected, pError);
                 }});
  }
  // Used by three shots, each with its own copy: the plain editor and both error boxes. The count
  // 3 has to match the bytes set below, shown as "0x01,0x02,0x40".
  SPI_STEP Write = SPIDLG_TestStep(SPI_STEP_WRITE_DATA, 3, 0, "Write status");
  Write.abData[0] = 0x01;
  Write.abData[1] = 0x02;
  Write.abData[2] = 0x40;
  v.push_back({"editor-write-data",
               "\"Edit custom CPU step\" for Write Data: NumByte(s) 3, ByteStream \"0x01,0x02,0x40\" with \"Hex\", "
               "the comment; OK and Cancel",
               [Write](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _EditorShot(Write, nullptr, pImage, pExpected, pError);
               }});
  v.push_back({"editor-delay", "the editor for Delay: one spin box (250) with \"ms\", no second value",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _EditorShot(SPIDLG_TestStep(SPI_STEP_DELAY, 250, 0, "Power up"), nullptr, pImage, pExpected,
                                    pError);
               }});
  v.push_back({"editor-var-bne", "the editor for Var BNE: OffInBuffer 2 and Index 4 with \"#\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 return _EditorShot(SPIDLG_TestStep(SPI_STEP_VAR_BNE, 2, 4, "Until ready"), nullptr, pImage, pExpected,
                                    pError);
               }});
  v.push_back({"bytestream-byte-error",
               "\"Custom step value - Error\" with the warning icon: \"Failed to parse bytestream - Invalid value "
               "for a byte!\" and the syntax line; \"O.K.\"",
               [Write](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // The field is read as hex: 01 is fine, but 100 is 256 and a byte ends at 255.
                 return _EditorShot(Write, "01,100", pImage, pExpected, pError);
               }});
  v.push_back({"bytestream-comma-error",
               "the same box with \"Failed to parse bytestream - Expected a comma ','!\"",
               [Write](QImage* pImage, QSize* pExpected, std::string* pError) {
                 // After 01 comes a space where the comma has to stand, so this gives the other
                 // message.
                 return _EditorShot(Write, "01 02", pImage, pExpected, pError);
               }});
  return v;
}
