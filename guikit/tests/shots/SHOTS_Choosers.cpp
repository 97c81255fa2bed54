/*
 * SHOTS: the "choosers" group: the device chooser with a manufacturer
 * chosen and a device filter, its header menu, the table widget with its
 * labels and context menu, the JTAG widget and its device editor.
 */
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include "CDeviceSelectionDialog.h"
#include "CustTableWidget.h"
#include "GUITEST.h"
#include "JTAGWidget.h"
#include "SHOTS.h"
#include "UtilFilterHeader.h"

namespace {

// Builds the shots as lambdas that fill a widget with fixed data, bring it into the state
// described in the check text and hand over its picture. Plain windows go through
// SHOTS_ShowAndGrab and the modal editor through SHOTS_ModalShot. Menus go through
// _WindowWithPopup, which cuts window and menu out of a screen grab, as a menu is a window of its
// own. The data handed over by pointer is static, because the frame deletes the windows after the
// lambda has returned.
std::vector<DEVSEL_DEVICE> _Devices(void) {
  static const struct {
    const char* sName;
    const char* sManufacturer;
    uint32_t    Core;
    uint32_t    FlashKB;
    const char* sFlash;
  } _aRow[] = {
      {"Cortex-M0", "Unspecified", 0x060000FF, 0, "-"},
      {"Cortex-M4", "Unspecified", 0x0E0000FF, 0, "-"},
      {"SIM-CM4F", "SimChip", 0x0E0100FF, 384, "256 KB + 128 KB"},
      {"SIM-DUAL", "SimChip", 0x0E0000FF, 288, "256 KB + 32 KB"},
      {"ACM-M0L", "Acme", 0x060000FF, 64, "64 KB"},
      {"ACM-M4F", "Acme", 0x0E0100FF, 1024, "1024 KB"},
      {"ACM-M4F-LP", "Acme", 0x0E0100FF, 512, "512 KB"},
      {"ACM-M3", "Acme", 0x030000FF, 256, "256 KB"},
      {"ACM-H74F", "Acme", 0x0E0100FF, 2048, "2048 KB"},
      {"AS-M4F", "AcmeSemi", 0x0E0100FF, 768, "512 KB + 256 KB"},
      {"AS-M7", "AcmeSemi", 0x0E0000FF, 4096, "4 MB"},
  };
  std::vector<DEVSEL_DEVICE> a;
  int Id = 0;
  for (const auto& r : _aRow) {
    DEVSEL_DEVICE d;
    // Gives the fields that are not set below a defined value of 0.
    memset(&d, 0, sizeof(d));
    snprintf(d.acDevice, sizeof(d.acDevice), "%s", r.sName);
    snprintf(d.acManufacturer, sizeof(d.acManufacturer), "%s", r.sManufacturer);
    snprintf(d.acFlashSize, sizeof(d.acFlashSize), "%s", r.sFlash);
    d.CoreId = r.Core;
    // Bytes, from the sum of the parts named in the text: "256 KB + 128 KB" goes with 384, which
    // gives 393216.
    d.FlashSize = r.FlashKB * 1024u;
    // Ids follow the table order from 0, so 5 is ACM-M4F.
    d.DeviceId = Id++;
    a.push_back(d);
  }
  return a;
}

/* The screen around the window and the popup that Run opens, once both
 * are painted on it. */
bool _WindowWithPopup(QWidget* pWindow, const std::function<void()>& Run, QImage* pImage, QSize* pExpected,
                      std::string* pError) {
  pWindow->show();
  // The window has to be painted before the popup opens, or the screen grab could miss it.
  guitest::waitUntilOnScreen(pWindow);
  QImage Screen;
  QRect Area;
  // Set up before Run(), because Run() does not return while the popup is open. The handler is
  // called during that time, takes the picture and closes the popup.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        guitest::settle();
        guitest::waitUntilOnScreen(w);
        // The popup may reach beyond the window, so the area spans both frames plus a margin of 6
        // pixels. It is clipped to the screen before the copy, since QImage::copy() fills parts
        // outside the image with blank pixels.
        Area = pWindow->frameGeometry().united(w->frameGeometry()).adjusted(-6, -6, 6, 6);
        // Window id 0 stands for the whole screen, which is how the window and the popup get into
        // one picture.
        Screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_ARGB32);
        // Ends the popup's own event loop, so that Run() returns.
        w->close();
      },
      guitest::ModalAnswerer::Any(), true);
  Answer.onFail = [pError](const std::string& Text) { *pError = Text; };
  Run();
  // Covers a popup that did not appear and a grab that gave nothing. A reason already reported
  // through onFail is kept; the general text fills in when there is none.
  if (!Answer.answered() || Screen.isNull()) {
    if (pError->empty()) {
      *pError = "no popup was grabbed";
    }
    return false;
  }
  *pImage = SHOTS_WithTitle(pWindow, Screen.copy(Area.intersected(Screen.rect())), pExpected);
  return true;
}

// The three entries must match the column count given to CustTableWidget and the width of _asRow.
const QTUTIL_COLUMN _aTableColumn[] = {{"#", Qt::AlignCenter}, {"Devicename", Qt::AlignLeft}, {"ID", Qt::AlignLeft}};

}  // namespace

// The position in this list becomes the number in the picture's file name, so a shot inserted in
// the middle renumbers those after it.
std::vector<SHOT> SHOTS_ChoosersGroup(void) {
  std::vector<SHOT> aShot;
  aShot.push_back({"device-chooser",
                   "manufacturer filter \"Acme\" chosen, device filter \"*4F\": only ACM-M4F and ACM-H74F, not "
                   "ACM-M4F-LP nor the AcmeSemi row; the Flash Size column reads 1024 KB and 2048 KB; OK enabled",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     static std::vector<DEVSEL_DEVICE> aDev = _Devices();
                     // The parent is a top-level window without a parent of its own, so the
                     // frame's clean-up after the shot deletes it along with its children.
                     QWidget* pParent = new QWidget();
                     pParent->setGeometry(100, 100, 900, 600);
                     pParent->show();
                     CDeviceSelectionDialog* pDlg = new CDeviceSelectionDialog(pParent, aDev.data(), (uint32_t)aDev.size(), 5);
                     pDlg->show();
                     pDlg->activateWindow();
                     // Keyboard focus takes effect in the active window, so the setFocus() calls
                     // below depend on this wait.
                     guitest::tryUntil([pDlg] { return pDlg->isActiveWindow(); });
                     UtilFilterHeader* pHeader = pDlg->GetFilterHeader();
                     QComboBox* pBox = pHeader->GetFilterComboBox(DEVSEL_COL_MANUFACTURER);
                     // findText() matches the whole text by default, so "AcmeSemi" is not taken
                     // for "Acme".
                     int i = pBox->findText(QStringLiteral("Acme"));
                     pBox->setFocus(Qt::OtherFocusReason);
                     // Steps with the arrow key as a user would. If "Acme" is missing, i is -1 and
                     // the loop is skipped; the row count below then reports it, since "*4F" alone
                     // matches four devices.
                     while (pBox->currentIndex() < i) {
                       QTest::keyClick(pBox, Qt::Key_Down);
                     }
                     QLineEdit* pEdit = qobject_cast<QLineEdit*>(pHeader->GetFilterEditor(DEVSEL_COL_DEVICE));
                     pEdit->setFocus(Qt::OtherFocusReason);
                     QTest::keyClicks(pEdit, QStringLiteral("*4F"));
                     guitest::settle();
                     // "Acme" leaves five rows. Of these, ACM-M4F and ACM-H74F end in "4F", while
                     // ACM-M4F-LP has more text after it and drops out.
                     if (pDlg->GetTableView()->model()->rowCount() != 2) {
                       *pError = "the filters did not leave two rows";
                       return false;
                     }
                     return SHOTS_ShowAndGrab(pDlg, pImage, pExpected);
                   }});
  aShot.push_back({"device-chooser-header-menu",
                   "the header menu: five ticked column entries (Manufacturer .. Flash Size), a separator, a "
                   "ticked \"Filter\"",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     static std::vector<DEVSEL_DEVICE> aDev = _Devices();
                     QWidget* pParent = new QWidget();
                     pParent->setGeometry(100, 100, 900, 600);
                     CDeviceSelectionDialog* pDlg = new CDeviceSelectionDialog(pParent, aDev.data(), (uint32_t)aDev.size(), 0);
                     return _WindowWithPopup(
                         pDlg,
                         [pDlg] {
                           // Calls the slot by name and, being on the same thread, directly, so
                           // the call lasts until the menu closes. The name and argument type must
                           // match the slot exactly; otherwise nothing opens and the shot fails
                           // with "no popup was grabbed".
                           QMetaObject::invokeMethod(pDlg->GetFilterHeader(), "OnContextMenu", Q_ARG(QPoint, QPoint(40, 6)));
                         },
                         pImage, pExpected, pError);
                   }});
  aShot.push_back({"table-widget",
                   "info labels \"TDO\" beside the first row and \"TDI\" beside the last; buttons \" + \" (green), "
                   "\"Insert\", \" x \" (orange), \"Edit\", a separator, \"Move Up\", \"Move Down\" (disabled on the "
                   "last row); the context menu Edit / Add, Insert, Delete / Move up, Move down",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     QWidget* pWindow = new QWidget();
                     pWindow->setWindowTitle(QStringLiteral("Table widget"));
                     QVBoxLayout* pLayout = new QVBoxLayout(pWindow);
                     CustTableWidget* pTable = new CustTableWidget(pWindow, _aTableColumn, 3);
                     pLayout->addWidget(pTable);
                     static const char* const _asRow[][3] = {
                         {"0", "Cortex-A9", "0x4BA00477"}, {"1", "Boundary scan", "0x0BA00477"}, {"2", "FPGA", "0x13631093"}};
                     pTable->SetRowCount(3);
                     for (int r = 0; r < 3; r++) {
                       for (int c = 0; c < 3; c++) {
                         pTable->SetItemText(r, c, _asRow[r][c]);
                       }
                     }
                     pTable->SetInfoTexts("TDO", "TDI");
                     // Row 2 is the last one, which is what disables "Move Down".
                     pTable->SelectRow(2);
                     pWindow->setGeometry(100, 100, 480, 240);
                     return _WindowWithPopup(
                         pWindow,
                         [pTable] {
                           QTableWidget* p = pTable->GetTable();
                           // visualItemRect() gives viewport coordinates. The point is the middle
                           // of the "Boundary scan" cell, in a different row from the selected
                           // one.
                           QPoint At = p->visualItemRect(p->item(1, 1)).center();
                           QMetaObject::invokeMethod(pTable, "_SlotOnTblMenu", Q_ARG(QPoint, At));
                         },
                         pImage, pExpected, pError);
                   }});
  aShot.push_back({"jtag-widget",
                   "\"Detailed configuration\" selected; rows 0..2 with IDs 0x4BA00477, 0x0BA00477, 0x13631093; row "
                   "2 shows ? in IRLen; TDO at the top, TDI at the bottom; Verify and Detect at the top right",
                   [](QImage* pImage, QSize* pExpected, std::string*) {
                     // Static because the widget receives its address and still exists after the
                     // lambda returns.
                     static JTAGCHAIN_CONFIG Chain;
                     memset(&Chain, 0, sizeof(Chain));
                     static const JTAGCHAIN_DEVICE _aDev[] = {
                         {"Cortex-A9", 0x4BA00477, 4}, {"Boundary scan", 0x0BA00477, 5}, {"FPGA", 0x13631093, 0}};
                     // Fills the first three entries; NumDevices must agree with the number
                     // copied. The third device has a length of 0, which the picture must show as
                     // "?".
                     memcpy(Chain.aDevices, _aDev, sizeof(_aDev));
                     Chain.NumDevices = 3;
                     Chain.MultipleTargets = JTAGCHAIN_MODE_DETAILED;
                     QWidget* pWindow = new QWidget();
                     pWindow->setWindowTitle(QStringLiteral("JTAG scan chain"));
                     QVBoxLayout* pLayout = new QVBoxLayout(pWindow);
                     JTAGWIDGET_OPTIONS Options = {1, 1};
                     JTAGWidget* pWidget = new JTAGWidget(pWindow, &Chain, &Options);
                     pLayout->addWidget(pWidget);
                     pWindow->resize(520, 340);
                     pWidget->GetDeviceTable()->SelectRow(1);
                     return SHOTS_ShowAndGrab(pWindow, pImage, pExpected);
                   }});
  aShot.push_back({"jtag-device-editor",
                   "title \"Edit JTAG Device\"; \"Devicename\" Cortex-A9 across; \"ID\" 4BA00477 and \"IRLen\" 255 "
                   "(a stored 300) side by side; OK and Cancel",
                   [](QImage* pImage, QSize* pExpected, std::string* pError) {
                     // 300 lies above the 255 that the picture must show, so the shot covers a
                     // stored value beyond the field's range.
                     static JTAGCHAIN_DEVICE Device = {"Cortex-A9", 0x4BA00477, 300};
                     // exec() blocks until SHOTS_ModalShot has grabbed and rejected the dialog.
                     // The dialog has no parent, so the frame's clean-up deletes it afterwards.
                     return SHOTS_ModalShot([] { (new EditJTAGDeviceDlg(nullptr, "Edit JTAG Device", &Device))->exec(); }, pImage,
                                            nullptr, pExpected, pError);
                   }});
  return aShot;
}
