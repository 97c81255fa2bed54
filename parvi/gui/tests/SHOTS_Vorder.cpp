/*
 * SHOTS: the "vorder" group of parvi_shots: the Vorder file dialog on
 * Parvi's window against the simulated programmer 100010 (its file system
 * in the shots' state folder): the root listing, a folder with a
 * selection, the context menu, the drop overlay over a folder row, the
 * delete question for a folder with a long name, the name dialog and the
 * invalid-name warning. The dialog is kept across the shots.
 */
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>

#include "APP.h"
#include "CustLineEdit.h"
#include "GUITEST.h"
#include "GUI_VORDERFILES.h"
#include "MainWindow.h"
#include "PROJ.h"
#include "SHOTS.h"
#include "SHOTS_PARVI.h"
#include "TESTSUPPORT.h"
#include "VorderFileDialog.h"
#include "VorderFileTbl.h"

namespace {

// Builds the list of shots that the caller runs later, where each entry has a name, a text of what
// the picture should show and a function that makes the picture. The functions share one dialog,
// held in _pDlg and made by _Dialog on first use together with its file tree and connection
// settings. Each function calls _Dialog first, brings the table into the state it needs, and then
// grabs the dialog itself or a box opened from it. Because the dialog carries its folder,
// selection and drag state from shot to shot, a shot that leaves the root folder or starts a drag
// has to undo that. The QPointer turns null if the dialog is destroyed, and the next _Dialog call
// then builds a new one.
QPointer<VorderFileDialog> _pDlg;
// Used both to create the folder and to select its row. The expected text of "delete-long-folder"
// spells the name out again and has to be changed along with it.
const char* const kLongFolder = "Production line 7 calibration records";  /* 37 characters */

// Cuts the full path at its last slash to get the folder to create. For "LOG/2024/day01.log" that
// is sRoot/LOG/2024; for "README" the slash added here is the last one, so the folder is sRoot
// itself.
void _Put(const std::string& sRoot, const std::string& sRel, const std::string& sText) {
  std::string s = sRoot + "/" + sRel;
  QDir().mkpath(QString::fromStdString(s.substr(0, s.find_last_of('/'))));
  TestWriteFile(s, sText);
}

// The second wait is reached only if the first succeeded, and it can cover work that was queued
// while the first was running.
bool _Settle() { return guitest::workerBarrier(20000) && guitest::workerBarrier(20000); }

/* The dialog on the window, on programmer 100010 with a small tree. */
VorderFileDialog* _Dialog(std::string* pError) {
  // Neither the files nor the connection settings are written again for an existing dialog, so it
  // comes back just as the previous shot left it.
  if (_pDlg) {
    return _pDlg;
  }
  MainWindow* pWin = SHOTS_ParviWindow(pError);
  if (pWin == nullptr) {
    return nullptr;
  }
  std::string sState = SHOTS_ParviStateDir();
  // The number in the folder name is the serial number selected below, so the two must change
  // together.
  std::string sFs = sState + "/probe_100010_fs";
  QDir().mkpath(QString::fromStdString(sFs + "/LOG/2024"));
  _Put(sFs, "LOG/2024/day01.log", "d");
  _Put(sFs, "LOG/line7.log", std::string(2400, 'l'));
  _Put(sFs, "LOG/line8.log", std::string(900, 'l'));
  _Put(sFs, "LOG/summary.txt", "s");
  _Put(sFs, std::string(kLongFolder) + "/cal.dat", "c");
  _Put(sFs, "README", std::string(10, 'r'));
  _Put(sFs, "a.PEX", std::string(1000, 'p'));
  _Put(sFs, "x.bin", "x");
  _Put(sFs, "A.TXT", "text");
  // 1536 bytes are 1.5 * 1024, which the root shot expects to read as "1.5 KB".
  _Put(sFs, "Vorder.cfg", std::string(1536, 'c'));
  // Reads the settings, changes two fields and writes them back, so the other general settings
  // keep their values. This has to come before the dialog is created, because its first requests
  // already go to this programmer.
  bool Ok = guitest::workerRun([] {
    PROJ_GENERAL g;
    PROJ_GetGeneralSettings(&g);
    g.ConnectMode = 1;
    g.USBSerialNo = 100010;
    PROJ_SetGeneralSettings(&g);
  });
  if (!Ok) {
    *pError = "the worker did not take the connection";
    return nullptr;
  }
  _pDlg = new VorderFileDialog(pWin, GUI_OnVorderFileAction);
  _pDlg->setProperty(SHOTS_KEEP_PROPERTY, true);
  // A fixed size keeps the pictures independent of the dialog's default size.
  _pDlg->resize(640, 420);
  _pDlg->show();
  // The rows arrive through the worker. Without this wait _Select and _Row could search a table
  // that is still empty.
  if (!_Settle()) {
    *pError = "the dialog's first requests did not complete";
    return nullptr;
  }
  return _pDlg;
}

// Enters a path as a user would and waits for the new listing, so that the caller can select rows
// at once.
void _GoTo(const char* sPath) {
  _pDlg->GetPathEdit()->setText(sPath);
  // The slot is called by its name in a string, so renaming it still compiles and fails only at
  // run time.
  QMetaObject::invokeMethod(_pDlg, "_SlotOnLEditReturnPressed");
  _Settle();
}

// Replaces the selection by the rows whose first column equals one of the names. An empty list
// just clears the selection, and a name that is not in the table is skipped without an error.
void _Select(const std::vector<std::string>& aName) {
  VorderFileTbl* t = _pDlg->GetTable();
  t->clearSelection();
  for (int r = 0; r < t->rowCount(); ++r) {
    for (const std::string& s : aName) {
      if (t->item(r, 0)->text().toStdString() == s) {
        // Without a clear flag each call adds its row, which is how two log files end up selected
        // together.
        t->selectionModel()->select(t->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
    }
  }
}

// Gives the first row with this name, or -1 if the current folder does not list it.
int _Row(const char* sName) {
  VorderFileTbl* t = _pDlg->GetTable();
  for (int r = 0; r < t->rowCount(); ++r) {
    if (t->item(r, 0)->text() == sName) {
      return r;
    }
  }
  return -1;
}

}  // namespace

std::vector<SHOT> SHOTS_ParviVorderGroup(void) {
  std::vector<SHOT> v;
  v.push_back({"root", "title \"Vorder files - 'Line 7'\"; the folders LOG and the long one first, then README, then "
                       "the files by type: a.PEX \"App\", x.bin \"BIN\", Vorder.cfg \"Configuration\" 1.5 KB, A.TXT "
                       "\"Plain text\"; the transfer button reads \"Select file(s) to transfer to PC\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 VorderFileDialog* p = _Dialog(pError);
                 return p != nullptr && SHOTS_ShowAndGrab(p, pImage, pExpected);
               }});
  v.push_back({"folder-selection", "path field \"/LOG/\"; rows 2024, line7.log and line8.log (\"Log\"), summary.txt; "
                                   "the two log files selected; the button reads \"Transfer files to PC\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 if (_Dialog(pError) == nullptr) {
                   return false;
                 }
                 _GoTo("LOG");
                 _Select({"line7.log", "line8.log"});
                 // The result is kept rather than returned at once, so that the way back to "/" is
                 // also taken after a failed grab. The later shots look for rows of the root
                 // folder.
                 bool r = SHOTS_ShowAndGrab(_pDlg, pImage, pExpected);
                 _GoTo("/");
                 return r;
               }});
  v.push_back({"context-menu", "with one row selected: \"Sort by\" (submenu), \"Refresh F5\", \"Delete Del\", "
                               "\"Rename F2\"; no \"New folder\"",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 if (_Dialog(pError) == nullptr) {
                   return false;
                 }
                 // One selected row is what makes the menu show "Delete" and "Rename" without "New
                 // folder".
                 _Select({"x.bin"});
                 return SHOTS_ModalShot(
                     [] { QMetaObject::invokeMethod(_pDlg, "_SlotOnContextMenuRequest", Q_ARG(QPoint, QPoint(60, 60))); },
                     pImage, nullptr, pExpected, pError, true);
               }});
  v.push_back({"drag-overlay", "LOG shows the open-folder icon; right of the cursor a white box with an arrow and the "
                               "blue label \"LOG/\", a file icon left of it",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 if (_Dialog(pError) == nullptr) {
                   return false;
                 }
                 VorderFileTbl* t = _pDlg->GetTable();
                 // Drops the selection that the context menu shot left on x.bin.
                 _Select({});
                 // The drag events keep only a pointer to this object, so it has to live until the
                 // leave event has been sent.
                 QMimeData Mime;
                 Mime.setUrls({QUrl::fromLocalFile("/tmp/pc-file.bin")});
                 // visualRect gives viewport coordinates, which fits because the events go to the
                 // viewport and not to the table.
                 QPoint At = t->visualRect(t->model()->index(_Row("LOG"), 0)).center();
                 QDragEnterEvent Enter(At, Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
                 QCoreApplication::sendEvent(t->viewport(), &Enter);
                 // The move follows an enter at the same point, in the order in which Qt delivers
                 // a real drag.
                 QDragMoveEvent Move(At, Qt::CopyAction, &Mime, Qt::LeftButton, Qt::NoModifier);
                 QCoreApplication::sendEvent(t->viewport(), &Move);
                 bool r = SHOTS_ShowAndGrab(_pDlg, pImage, pExpected);
                 // Ends the drag after the grab; otherwise the shared dialog would go into the
                 // next shots with the drag still active.
                 QDragLeaveEvent Leave;
                 QCoreApplication::sendEvent(t->viewport(), &Leave);
                 return r;
               }});
  v.push_back({"delete-long-folder", "title \"Delete folder\"; the question \"Permanently delete folder 'Production "
                                     "line 7 calibration records' and all of its contents?\" ends in \"and all of its "
                                     "contents?\"; buttons Yes and No",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 if (_Dialog(pError) == nullptr) {
                   return false;
                 }
                 _Select({kLongFolder});
                 return SHOTS_ModalShot([] { _pDlg->GetAction("Delete")->trigger(); }, pImage, nullptr, pExpected,
                                        pError);
               }});
  v.push_back({"name-dialog", "title \"New folder\"; \"Enter new folder name:\" over a field holding \"New folder\" "
                              "(selected); OK and Cancel",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 if (_Dialog(pError) == nullptr) {
                   return false;
                 }
                 // Clears the long folder's selection first, since "New folder" belongs to the
                 // state with no row selected.
                 _Select({});
                 return SHOTS_ModalShot([] { _pDlg->GetAction("New folder")->trigger(); }, pImage, nullptr, pExpected,
                                        pError);
               }});
  v.push_back({"invalid-name", "title \"Warning: Invalid name\"; \"The entered folder name contains one or more "
                               "invalid characters.\" with the warning icon and one button OK",
               [](QImage* pImage, QSize* pExpected, std::string* pError) {
                 if (_Dialog(pError) == nullptr) {
                   return false;
                 }
                 _Select({});
                 QImage Box;
                 // Both answerers are set up before the action is triggered, because trigger()
                 // returns only after the boxes have been dealt with. The first enters "a*b",
                 // whose asterisk is the invalid character, and the second grabs the warning that
                 // follows.
                 guitest::ModalAnswerer Name(
                     [](QWidget* w) {
                       w->findChild<QLineEdit*>()->setText("a*b");
                       guitest::clickButtonByText(w, "OK");
                     },
                     guitest::ModalAnswerer::ByTitle("New folder"));
                 guitest::ModalAnswerer Warn(guitest::ModalAnswerer::GrabAndReject(&Box, nullptr),
                                             guitest::ModalAnswerer::ByTitle("Warning: Invalid name"));
                 // Passes the answerer's own message on; the general text below is used only if
                 // none was set.
                 Warn.onFail = [pError](const std::string& s) { *pError = s; };
                 _pDlg->GetAction("New folder")->trigger();
                 if (Box.isNull()) {
                   if (pError->empty()) {
                     *pError = "no warning was grabbed";
                   }
                   return false;
                 }
                 // The warning box has been rejected by now, so a label that is never shown
                 // supplies the title for the picture.
                 QLabel Holder;
                 Holder.setWindowTitle("Warning: Invalid name");
                 *pImage = SHOTS_WithTitle(&Holder, Box, pExpected);
                 return true;
               }});
  return v;
}
