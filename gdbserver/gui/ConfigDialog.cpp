/*
 * ConfigDialog: the widgets of the configuration dialog over the working
 * record CFGDLG_GetData. Every slot changes the record and then refreshes
 * the views that show what changed, and the preview; each view update is
 * guarded against re-entry (setting a widget emits the signals that call
 * the slots again).
 */
#include "ConfigDialog.h"

#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalMapper>
#include <QSpinBox>
#include <QStyle>
#include <QTableWidget>
#include <QTextEdit>

#include "CFGDLG.h"
#include "CustComboBox.h"
#include "CustLineEdit.h"
#include "DIALOG_CustMsgBox.h"
#include "GDBSRV.h"
#include "GUI_WIDGETS.h"
#include "IPInfoDialog.h"
#include "PROBEDLL.h"
#include "OUT.h"
#include "QTUTIL.h"
#include "UTIL.h"

namespace {

constexpr uint32_t kLoaderNameLen = 323;  /* the loader combos keep names this long */
constexpr int kScreenMargin = 19;         /* the dialog stays this far inside the screen */
// A cap in pixels: a device with many banks scrolls inside the table instead of making the dialog
// taller.
constexpr int kBankTableMaxHeight = 100;

/* Runs the view update once: a nested call (through the widgets' signals)
 * returns at once. */
class BUSY {
public:
  // Only the call that finds the flag clear takes it. An outer update sets the flag; a nested one
  // finds it true, keeps a null pointer and so reports Nested().
  explicit BUSY(bool* pFlag) : m_pFlag(*pFlag ? nullptr : pFlag) {
    if (m_pFlag != nullptr) {
      *m_pFlag = true;
    }
  }
  // Runs on every return path of an update. A nested object holds no flag and changes nothing
  // here, so the flag stays set until the outer update has finished.
  ~BUSY() {
    if (m_pFlag != nullptr) {
      *m_pFlag = false;
    }
  }
  bool Nested() const { return m_pFlag == nullptr; }

private:
  // Null in a nested call, otherwise the flag this object has to clear.
  bool* m_pFlag;
};

// p0 takes the spare width and p1 keeps its own. The height is frozen while both children still
// count as visible: UpdateConnection later hides the children and not the row, so the grid keeps
// its line height. The layout makes the row the parent of both widgets.
QWidget* _Row(QWidget* pParent, QWidget* p0, QWidget* p1) {
  QWidget* pRow = new QWidget(pParent);
  QHBoxLayout* pLayout = new QHBoxLayout(pRow);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(p0, 1);
  pLayout->addWidget(p1, 0);
  pRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  pRow->setFixedHeight(pRow->minimumSizeHint().height());
  return pRow;
}

// Equal text is not written again, because setText would drop the selection and the undo history.
// The cursor goes to the start so that a long path or name shows its beginning.
void _SetText(QLineEdit* pEdit, const char* sText) {
  QString s = QTUTIL_Local8BitToQString(sText);
  if (pEdit->text() != s) {
    pEdit->setText(s);
  }
  pEdit->setCursorPosition(0);
}

// Writing only on a difference avoids needless signals into the slots. In a group of radio
// buttons, call it with true for the one wanted; Qt clears the others.
void _SetCheck(QAbstractButton* p, bool On) {
  if (p->isChecked() != On) {
    p->setChecked(On);
  }
}

// Row -1 shows no entry, as Qt defines it for a combo box.
void _SetRow(QComboBox* p, int Row) {
  if (p->currentIndex() != Row) {
    p->setCurrentIndex(Row);
  }
}

/* The warning of the dialog itself (the window's bridge is for the server
 * threads): "O.K." only. */
void _Warn(QWidget* pParent, const char* sText) {
  char acTitle[64];
  UTIL_Snprintf(acTitle, sizeof(acTitle), "%s Warning", PROGINFO_GetFullName());
  CUSTMSGBOX_PARA Para = {};
  Para.sTitle = acTitle;
  Para.sText = sText;
  Para.sBtn0 = "O.K.";
  Para.Icon = GDBSRV_ICON_WARNING;
  DIALOG_CustMsgBox* pBox = new DIALOG_CustMsgBox(pParent, &Para);  /* deletes itself when it closes */
  // exec blocks until the box is closed, so the local title buffer and Para live as long as the
  // box can use them.
  pBox->exec();
}

/* The documentation of the server's options: the GDB server's README. */
void _AddDocLink(QLabel* pLabel, const char* sText) {
  // "GDB port" becomes the text "GDB port" followed by a "?" that links to the README. The caption
  // goes into rich text as it stands, so it must not contain characters such as "<" or "&".
  char ac[256];
  UTIL_Snprintf(ac, sizeof(ac), "%s <a href=\"file://%s#command-line\">?</a>", sText, GDBGUI_SERVER_README_PATH);
  pLabel->setText(QString::fromLatin1(ac));
  QTUTIL_SetLabelRichText(pLabel, 1, 1);
}

}  // namespace

ConfigDialog::ConfigDialog(QWidget* pParent) : QDialog(pParent) {
  // The record is filled before any widget is built: _BuildInterface already reads the speed
  // table, whose custom entry depends on the settings, and the updates below show the record.
  CFGDLG_LoadFromSettings(CFGDLG_GetData(), GDBSRV_GetSettings());
  // One mapper serves the loader combos of all banks and passes on the table row as the integer.
  // It must exist before UpdateFlashBanks, which registers each combo with it.
  m_pLoaderMapper = new QSignalMapper(this);
  QTUTIL_Connect(m_pLoaderMapper, SIGNAL(mappedInt(int)), this, SLOT(_SlotOnLoaderComBox(int)));

  QWidget* pContent = new QWidget(this);
  QGridLayout* pGrid = new QGridLayout(pContent);
  // The content keeps to its size hint and follows it when an update shows or hides widgets; the
  // scroll area around it takes up the difference to the window.
  pGrid->setSizeConstraint(QLayout::SetFixedSize);
  int Row = 0;
  pGrid->addWidget(_BuildConnection(), Row++, 0);
  pGrid->addWidget(_BuildTargetDevice(), Row++, 0);
  pGrid->addWidget(_BuildFlashBanks(), Row++, 0);
  pGrid->addWidget(_BuildInterface(), Row++, 0);
  pGrid->addWidget(_BuildScriptFile(), Row++, 0);
  pGrid->addWidget(_BuildServerSettings(), Row++, 0);
  pGrid->addWidget(_BuildCommandLine(), Row++, 0);
  QHBoxLayout* pButtons = new QHBoxLayout();
  pButtons->addStretch(1);
  QPushButton* pOK = QTUTIL_CreatePushButton(pContent, "&OK", this, SLOT(_OnPBtnOK()));
  pOK->setDefault(true);
  pButtons->addWidget(pOK);
  pButtons->addWidget(QTUTIL_CreatePushButton(pContent, "&Cancel", this, SLOT(_OnPBtnCancel())));
  pGrid->addLayout(pButtons, Row++, 0);

  QScrollArea* pScroll = new QScrollArea(this);
  pScroll->setFrameShape(QFrame::NoFrame);
  pScroll->setWidgetResizable(true);
  pScroll->setWidget(pContent);
  QVBoxLayout* pMain = new QVBoxLayout(this);
  pMain->setContentsMargins(0, 0, 0, 0);
  pMain->setSpacing(0);
  pMain->addWidget(pScroll);

  char acTitle[128];
  UTIL_Snprintf(acTitle, sizeof(acTitle), "%s Config", PROGINFO_GetFullName());
  setWindowTitle(QString::fromLatin1(acTitle));
  // The customize hint lets the single title bar buttons be chosen: title and close stay, while
  // minimize, maximize and context help are removed.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) &
                 ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));

  // The first fill of the views. UpdateFlashBanks has to precede UpdateLoaders, which can only
  // select in combos that already exist.
  UpdateFlashBanks();
  UpdateConnection();
  UpdateTargetDevice();
  UpdateSpeed();
  UpdateScriptFile();
  UpdateServerSettings();
  UpdateCommandLine();
  UpdateLoaders();
  setModal(true);
  // Last, because the size hint depends on which widgets the updates have hidden.
  _FitToScreen(pContent, pScroll);
}

// The widgets go with the dialog through Qt's parent ownership. Nothing is stored here; the
// settings are written in _OnPBtnOK alone.
ConfigDialog::~ConfigDialog() = default;

/*********************************************************************
 * Building
 */
QWidget* ConfigDialog::_BuildConnection(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Connection to Zelvo", pGrid);
  // Entries 0 and 1 of the table are tied to the USB and TCP/IP slots by position. Reordering the
  // table would change the captions but not what the buttons do.
  m_pRBtnUSB = QTUTIL_CreateRadioButton(pGroup, CFGDLG_aConnection[0].sText, 0, this, SLOT(_OnRBtnUSB(bool)));
  m_pRBtnTCPIP = QTUTIL_CreateRadioButton(pGroup, CFGDLG_aConnection[1].sText, 0, this, SLOT(_OnRBtnTCPIP(bool)));
  m_pChkSN = QTUTIL_CreateCheckBox(pGroup, "&SN / Nickname", SIGNAL(stateChanged(int)), this,
                                   SLOT(_OnChkBoxSN_NickName(int)));
  m_pEditSN = QTUTIL_CreateLineEdit(pGroup, "", 0);
  m_pEditSN->setMaxLength(32);
  // editingFinished comes on Enter or when the focus leaves, so a half-typed number is not parsed
  // after each key.
  QTUTIL_Connect(m_pEditSN, SIGNAL(editingFinished()), this, SLOT(_OnLineEditSN_NickName()));
  m_pRowSN = _Row(pGroup, m_pChkSN, m_pEditSN);
  // _Row gives the spare width to its first widget, here the check box. The two stretches are
  // swapped so that the edit field grows instead.
  static_cast<QHBoxLayout*>(m_pRowSN->layout())->setStretch(0, 0);
  static_cast<QHBoxLayout*>(m_pRowSN->layout())->setStretch(1, 1);
  m_pEditIP = QTUTIL_CreateLineEdit(pGroup, "", 0);
  m_pEditIP->setMaxLength(63);
  QTUTIL_Connect(m_pEditIP, SIGNAL(editingFinished()), this, SLOT(_OnLineEditIP()));
  m_pBtnIPInfo = QTUTIL_CreateFixedButton(pGroup, "Info", this, SLOT(_OnPBtnIPInfo()));
  m_pRowIP = _Row(pGroup, m_pEditIP, m_pBtnIPInfo);
  // Both rows stay in the grid for good; UpdateConnection shows the content of one and hides that
  // of the other.
  pGrid->addWidget(m_pRBtnUSB, 0, 0);
  pGrid->addWidget(m_pRowSN, 0, 1);
  pGrid->addWidget(m_pRBtnTCPIP, 1, 0);
  pGrid->addWidget(m_pRowIP, 1, 1);
  pGrid->setColumnStretch(1, 1);
  return pGroup;
}

QWidget* ConfigDialog::_BuildTargetDevice(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Target device", pGrid);
  // No signal is connected to this field: the device name changes through the "..." button and
  // _OnPBtnSelTarget.
  m_pEditDevice = QTUTIL_CreateLineEdit(pGroup, "", 1);
  pGrid->addWidget(m_pEditDevice, 0, 0);
  pGrid->addWidget(QTUTIL_CreateFixedButton(pGroup, "...", this, SLOT(_OnPBtnSelTarget())), 0, 1);
  m_pComboEndian = new QComboBox(pGroup);
  // The row number is the stored value: _OnComboBoxEndian writes it to EndianIndex unchanged, so
  // the table order must match the meaning of that index.
  for (const CFGDLG_ROW& r : CFGDLG_aEndian) {
    m_pComboEndian->addItem(QString::fromLatin1(r.sText));
  }
  // Must follow the filling, since the size hint is taken from the entries present.
  m_pComboEndian->setFixedSize(m_pComboEndian->sizeHint());
  // Connected after the filling: the first addItem moves the current row from -1 to 0, and the
  // slot would then overwrite the loaded EndianIndex with 0.
  QTUTIL_Connect(m_pComboEndian, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxEndian(int)));
  pGrid->addWidget(m_pComboEndian, 1, 0, 1, 2, Qt::AlignLeft);
  return pGroup;
}

QWidget* ConfigDialog::_BuildFlashBanks(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Flash banks", pGrid);
  // The column numbers are used directly elsewhere: UpdateFlashBanks fills 0 to 2, and
  // GetLoaderCombo expects the combo in column 2.
  static const QTUTIL_COLUMN aColumn[] = {{"BaseAddr", 0}, {"Name", 0}, {"Loader", 0}};
  m_pBankTable = QTUTIL_CreateTableWidget(pGroup, aColumn, 3, 0);
  m_pBankTable->horizontalHeader()->setStretchLastSection(true);
  m_pBankTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_pBankTable->setMaximumHeight(kBankTableMaxHeight);
  // Stays disabled until UpdateFlashBanks has found banks for the device.
  m_pBankTable->setEnabled(false);
  pGrid->addWidget(m_pBankTable, 0, 0);
  return pGroup;
}

QWidget* ConfigDialog::_BuildInterface(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Target interface", pGrid);
  m_pComboTIF = new QComboBox(pGroup);
  // As with the endianness, the row is stored directly as InterfaceIndex, and the signal is
  // connected only after the filling so that the loaded value survives.
  for (const CFGDLG_ROW& r : CFGDLG_aInterface) {
    m_pComboTIF->addItem(QString::fromLatin1(r.sText));
  }
  QTUTIL_Connect(m_pComboTIF, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxTIF(int)));
  pGrid->addWidget(m_pComboTIF, 0, 0, Qt::AlignLeft | Qt::AlignTop);

  QGridLayout* pSpeed = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pSpeedGroup = QTUTIL_CreateGroupBox(pGroup, "Speed", pSpeed);
  m_pRBtnAuto = QTUTIL_CreateRadioButton(pSpeedGroup, CFGDLG_aSpeedMode[CFGDLG_SPEED_AUTO].sText, 0, this,
                                         SLOT(_OnRBtnAutoSel(bool)));
  m_pRBtnAdaptive = QTUTIL_CreateRadioButton(pSpeedGroup, CFGDLG_aSpeedMode[CFGDLG_SPEED_ADAPTIVE].sText, 0, this,
                                             SLOT(_OnRBtnAdaptiveClock(bool)));
  m_pRBtnFixed = QTUTIL_CreateRadioButton(pSpeedGroup, CFGDLG_aSpeedMode[CFGDLG_SPEED_FIXED].sText, 0, this,
                                          SLOT(_OnRBtnFrequency(bool)));
  m_pComboSpeed = new QComboBox(pSpeedGroup);
  // Entries without text are skipped, so a combo row need not equal the table index. That is why
  // the slot and UpdateSpeed convert with CFGDLG_SpeedIndexOfRow and CFGDLG_RowOfSpeedIndex
  // instead of using the row itself.
  for (uint32_t i = 0; i < CFGDLG_NUM_SPEEDS; ++i) {
    const CFGDLG_SPEED* p = CFGDLG_GetSpeed(i);
    if (p->acText[0] != '\0') {  /* the custom entry only when the settings gave it a speed */
      m_pComboSpeed->addItem(QString::fromLatin1(p->acText));
    }
  }
  QTUTIL_Connect(m_pComboSpeed, SIGNAL(currentIndexChanged(int)), this, SLOT(_OnComboBoxFrequency(int)));
  m_pLabelKHz = QTUTIL_CreateFixedLabel(pSpeedGroup, "kHz");
  pSpeed->addWidget(m_pRBtnAuto, 0, 0, 1, 3);
  pSpeed->addWidget(m_pRBtnAdaptive, 1, 0, 1, 3);
  pSpeed->addWidget(m_pRBtnFixed, 2, 0);
  pSpeed->addWidget(m_pComboSpeed, 2, 1);
  pSpeed->addWidget(m_pLabelKHz, 2, 2);
  pGrid->addWidget(pSpeedGroup, 0, 1);
  pGrid->setColumnStretch(1, 1);
  return pGroup;
}

QWidget* ConfigDialog::_BuildScriptFile(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Script file (optional)", pGrid);
  m_pEditScript = QTUTIL_CreateLineEdit(pGroup, "", 0);
  m_pEditScript->setMaxLength(259);
  QTUTIL_Connect(m_pEditScript, SIGNAL(editingFinished()), this, SLOT(_OnLineEditScriptFile()));
  pGrid->addWidget(m_pEditScript, 0, 0);
  pGrid->addWidget(QTUTIL_CreateFixedButton(pGroup, "...", this, SLOT(_OnBtnSelScriptFile())), 0, 1);
  return pGroup;
}

// Adds one line with a linked caption and a spin box for 0 to 65535, and returns the box through
// ppSpin for UpdateServerSettings. sSlot is a SLOT() string of this dialog whose slot takes an
// int.
void ConfigDialog::_AddPortRow(QWidget* pParent, QGridLayout* pGrid, int Row, const char* sLabel, QSpinBox** ppSpin,
                               const char* sSlot) {
  QLabel* pLabel = QTUTIL_CreateLabel(pParent, "");
  _AddDocLink(pLabel, sLabel);
  QSpinBox* pSpin = QTUTIL_CreateSpinBox(pParent, 0, 65535, this, sSlot);
  // Half as wide again as the hint: a hint of 60 pixels gives 90.
  pSpin->setFixedWidth(pSpin->sizeHint().width() * 3 / 2);
  pGrid->addWidget(pLabel, Row, 0);
  // Spans columns 1 and 2, because the logfile line above uses three columns.
  pGrid->addWidget(pSpin, Row, 1, 1, 2, Qt::AlignLeft);
  *ppSpin = pSpin;
}

QWidget* ConfigDialog::_BuildServerSettings(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Server settings", pGrid);
  m_pChkInitRegs = QTUTIL_CreateCheckBox(pGroup, "Init registers", SIGNAL(stateChanged(int)), this,
                                         SLOT(_OnChkBoxInitRegs(int)));
  m_pChkLocalhost = QTUTIL_CreateCheckBox(pGroup, "Localhost only", SIGNAL(stateChanged(int)), this,
                                          SLOT(_OnChkBoxLocalhost(int)));
  m_pChkLogfile = QTUTIL_CreateCheckBox(pGroup, "Generate logfile", SIGNAL(stateChanged(int)), this,
                                        SLOT(_OnChkBoxLogfile(int)));
  // Like the device name, this path has no edit signal; it changes through _OnBtnLogfile.
  m_pEditLogPath = QTUTIL_CreateLineEdit(pGroup, "", 1);
  m_pBtnLogPath = QTUTIL_CreateFixedButton(pGroup, "...", this, SLOT(_OnBtnLogfile()));
  pGrid->addWidget(m_pChkInitRegs, 0, 0, 1, 3);
  pGrid->addWidget(m_pChkLocalhost, 1, 0, 1, 3);
  pGrid->addWidget(m_pChkLogfile, 2, 0);
  pGrid->addWidget(m_pEditLogPath, 2, 1);
  pGrid->addWidget(m_pBtnLogPath, 2, 2);
  _AddPortRow(pGroup, pGrid, 3, "GDB port", &m_pSpinGDB, SLOT(_OnSpinBoxGDBPort(int)));
  _AddPortRow(pGroup, pGrid, 4, "SWO port", &m_pSpinSWO, SLOT(_OnSpinBoxSWOPort(int)));
  _AddPortRow(pGroup, pGrid, 5, "Telnet port", &m_pSpinTelnet, SLOT(_OnSpinBoxTelnetPort(int)));
  pGrid->setColumnStretch(1, 1);
  return pGroup;
}

QWidget* ConfigDialog::_BuildCommandLine(void) {
  QGridLayout* pGrid = QTUTIL_CreateGridLayout(nullptr);
  QGroupBox* pGroup = QTUTIL_CreateGroupBox(this, "Command line option", pGrid);
  m_pCmdLine = GUI_CreateTextEdit(pGroup, 1);
  // The height is 3.5 times that of a line edit: 24 pixels give 84. It is measured on m_pEditSN,
  // so _BuildConnection must have run before this method.
  m_pCmdLine->setFixedHeight(m_pEditSN->sizeHint().height() * 7 / 2);
  pGrid->addWidget(m_pCmdLine, 0, 0);
  return pGroup;
}

void ConfigDialog::_FitToScreen(QWidget* pContent, QScrollArea* pScroll) {
  (void)pScroll;
  // Taken from the content and not from the dialog, whose own hint goes through the scroll area
  // and may be smaller than the content.
  QSize Want = pContent->sizeHint();
  QScreen* pScreen = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (pScreen == nullptr) {
    resize(Want);
    return;
  }
  QRect Avail = pScreen->geometry();
  int MaxW = Avail.width() - kScreenMargin;
  int MaxH = Avail.height() - kScreenMargin;
  int Extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int w = Want.width();
  int h = Want.height();
  // On a screen of 1920 x 1080 the limits are 1901 x 1061. Content of 500 x 1200 with a scroll bar
  // of 16 becomes 516 x 1061: the height is cut, and the bar gets its own width instead of
  // covering the widgets.
  if (h > MaxH) {
    h = MaxH;
    w += Extent;  /* room for the vertical scroll bar */
  }
  // Checked after the height, because the vertical bar may have pushed the width over the limit.
  // The horizontal bar then needs extra height, which qMin keeps within the screen limit.
  if (w > MaxW) {
    w = MaxW;
    h = qMin(h + Extent, MaxH);
  }
  resize(w, h);
}

// Null for a row past the end and for a cell without a loader combo; callers have to check.
CustComboBox* ConfigDialog::GetLoaderCombo(int Row) const {
  return Row < m_pBankTable->rowCount() ? qobject_cast<CustComboBox*>(m_pBankTable->cellWidget(Row, 2)) : nullptr;
}

// OK and Cancel also arrive here through close(), so closing() tells that the dialog goes away,
// not which button was used.
void ConfigDialog::closeEvent(QCloseEvent* pEvent) {
  emit closing();
  pEvent->accept();
}

/*********************************************************************
 * Slots
 */
void ConfigDialog::_OnRBtnUSB(bool On) {
  if (On) {
    CFGDLG_GetData()->ConnectionIndex = CFGDLG_CONNECTION_USB;
    UpdateConnection();
    UpdateCommandLine();
  }
}

void ConfigDialog::_OnRBtnTCPIP(bool On) {
  if (On) {
    CFGDLG_GetData()->ConnectionIndex = CFGDLG_CONNECTION_TCPIP;
    UpdateConnection();
    UpdateCommandLine();
  }
}

// UpdateConnection ticks this box itself when a nickname is stored, which calls this slot again.
// Ticking therefore picks the serial number only if nothing was selected before; otherwise the
// nickname choice would be lost. Unticking leaves the stored number alone, so ticking again brings
// it back.
void ConfigDialog::_OnChkBoxSN_NickName(int State) {
  CFGDLG_DATA* p = CFGDLG_GetData();
  if (State == Qt::Unchecked) {
    p->USBSelectType = CFGDLG_USB_FIRST;
  } else if (p->USBSelectType == CFGDLG_USB_FIRST) {
    p->USBSelectType = CFGDLG_USB_SERIAL;
  }
  UpdateConnection();
  UpdateCommandLine();
}

void ConfigDialog::_OnLineEditSN_NickName(void) {
  CFGDLG_DATA* p = CFGDLG_GetData();
  QByteArray Text = m_pEditSN->text().toLocal8Bit();
  uint32_t Serial = 0;
  // The result decides which field is written: a number goes to SerialNumber, other text to
  // acNickname, and USBSelectType follows. For a number such as 4294967296, one above the limit,
  // neither the value nor the type changes.
  int r = CFGDLG_ParseSerialNumber(Text.constData(), &Serial);
  if (r == CFGDLG_SN_NUMBER) {
    p->SerialNumber = Serial;
    p->USBSelectType = CFGDLG_USB_SERIAL;
  } else if (r == CFGDLG_SN_TEXT) {
    UTIL_CopyString(p->acNickname, Text.constData(), sizeof(p->acNickname));
    p->USBSelectType = CFGDLG_USB_NICKNAME;
  } else {
    /* never cut to another probe's number: the field shows the stored value again */
    char ac[160];
    UTIL_Snprintf(ac, sizeof(ac), "Serial number %s is out of range (at most 4294967295).", Text.constData());
    // The field is restored before the box opens. The box takes the focus, which can emit
    // editingFinished again, and by then the field must no longer hold the refused number.
    UpdateConnection();
    _Warn(this, ac);
  }
  UpdateConnection();
  UpdateCommandLine();
}

void ConfigDialog::_OnLineEditIP(void) {
  QTUTIL_QStringToBuffer(CFGDLG_GetData()->acHost, m_pEditIP->text(), sizeof(CFGDLG_GetData()->acHost));
  UpdateConnection();
  UpdateCommandLine();
}

void ConfigDialog::_OnPBtnIPInfo(void) {
  IPInfoDialog* pDlg = new IPInfoDialog(this, 0);
  pDlg->exec();
  delete pDlg;
}

void ConfigDialog::_OnPBtnSelTarget(void) {
  uint32_t aSelection[2] = {8, 0};  /* the selection record: its size first */
  // A negative index means no device was chosen; the record then keeps its device, and the refresh
  // below shows the same one again.
  int Index = VEZOREVI_DEVICE_SelectDialog(nullptr, 0, aSelection);
  if (Index >= 0) {
    ZELVO_DEVICE_INFO Info;
    // Cleared first, so sName is null unless the call sets it. The name is used only if the call
    // returns 0 and sName is set.
    std::memset(&Info, 0, sizeof(Info));
    Info.SizeOfStruct = sizeof(Info);
    if (VEZOREVI_DEVICE_GetInfo(Index, &Info) == 0 && Info.sName != nullptr) {
      CFGDLG_SetDevice(CFGDLG_GetData(), Info.sName);
    }
  }
  // The order matters: the banks are rebuilt for the new name, UpdateLoaders then selects in the
  // new combos and corrects the loader indices, and the command line reads the result last.
  UpdateFlashBanks();
  UpdateTargetDevice();
  UpdateLoaders();
  UpdateCommandLine();
}

void ConfigDialog::_OnComboBoxEndian(int Row) {
  // Qt reports -1 when no row is current. Stored as uint32_t it would become 4294967295, so it is
  // ignored.
  if (Row >= 0) {
    CFGDLG_GetData()->EndianIndex = (uint32_t)Row;
  }
  UpdateTargetDevice();
  UpdateSpeed();
  UpdateCommandLine();
}

// Row is the table row registered with the mapper, not the row in the combo. The loader index
// comes from the value attached to the selected item; without a selection the pointer is null and
// the record stays as it is. The range check protects aLoaderIndex.
void ConfigDialog::_SlotOnLoaderComBox(int Row) {
  CustComboBox* pCombo = GetLoaderCombo(Row);
  const uint64_t* pValue = pCombo != nullptr ? static_cast<const uint64_t*>(pCombo->GetCurrentValue()) : nullptr;
  if (pValue != nullptr && Row >= 0 && Row < CFGDLG_MAX_BANKS) {
    CFGDLG_GetData()->aLoaderIndex[Row] = (int32_t)*pValue;
  }
  UpdateLoaders();
  UpdateCommandLine();
}

void ConfigDialog::_OnComboBoxTIF(int Row) {
  if (Row >= 0) {
    CFGDLG_GetData()->InterfaceIndex = (uint32_t)Row;
  }
  // UpdateSpeed also sets the interface combo, so it is the refresh for this change too.
  UpdateSpeed();
  UpdateCommandLine();
}

void ConfigDialog::_OnRBtnAutoSel(bool On) {
  if (On) {
    CFGDLG_GetData()->SpeedMode = CFGDLG_SPEED_AUTO;
    UpdateSpeed();
    UpdateCommandLine();
  }
}

void ConfigDialog::_OnRBtnAdaptiveClock(bool On) {
  if (On) {
    CFGDLG_GetData()->SpeedMode = CFGDLG_SPEED_ADAPTIVE;
    UpdateSpeed();
    UpdateCommandLine();
  }
}

void ConfigDialog::_OnRBtnFrequency(bool On) {
  if (On) {
    CFGDLG_GetData()->SpeedMode = CFGDLG_SPEED_FIXED;
    UpdateSpeed();
    UpdateCommandLine();
  }
}

void ConfigDialog::_OnComboBoxFrequency(int Row) {
  if (Row >= 0) {
    // Converted because the combo leaves out table entries without text.
    CFGDLG_GetData()->SpeedIndex = CFGDLG_SpeedIndexOfRow(Row);
  }
  UpdateSpeed();
  UpdateCommandLine();
}

void ConfigDialog::_OnLineEditScriptFile(void) {
  QTUTIL_QStringToBuffer(CFGDLG_GetData()->acScriptPath, m_pEditScript->text(),
                         sizeof(CFGDLG_GetData()->acScriptPath));
  UpdateScriptFile();
  UpdateCommandLine();
}

void ConfigDialog::_OnBtnSelScriptFile(void) {
  CFGDLG_DATA* p = CFGDLG_GetData();
  // The choice goes to a buffer of its own, since the stored path is passed as the starting point
  // of the same call. It is copied only on result 0, so a cancelled selection keeps the old path.
  char acPath[sizeof(p->acScriptPath)];
  if (QTUTIL_GetOpenFileName(this, acPath, sizeof(acPath), "Select Zelvo script file", p->acScriptPath,
                             "Zelvo Script files (*.ZelvoScript);;All files (*.*)", nullptr, 0) == 0) {
    UTIL_CopyString(p->acScriptPath, acPath, sizeof(p->acScriptPath));
  }
  UpdateScriptFile();
  UpdateCommandLine();
}

void ConfigDialog::_OnChkBoxInitRegs(int State) {
  CFGDLG_GetData()->InitRegs = State != Qt::Unchecked ? 1 : 0;
  UpdateServerSettings();
  UpdateCommandLine();
}

void ConfigDialog::_OnChkBoxLocalhost(int State) {
  CFGDLG_GetData()->LocalhostOnly = State != Qt::Unchecked ? 1 : 0;
  UpdateServerSettings();
  UpdateCommandLine();
}

void ConfigDialog::_OnChkBoxLogfile(int State) {
  CFGDLG_GetData()->LogToFile = State != Qt::Unchecked ? 1 : 0;
  UpdateServerSettings();
  UpdateCommandLine();
}

void ConfigDialog::_OnBtnLogfile(void) {
  CFGDLG_DATA* p = CFGDLG_GetData();
  // A separate buffer for the same reason as in _OnBtnSelScriptFile: the stored path is an input
  // of the call and survives a cancel.
  char acPath[sizeof(p->acLogPath)];
  if (QTUTIL_GetOpenFileName(this, acPath, sizeof(acPath), "Select log file", p->acLogPath, "All files (*.*)", nullptr,
                             0) == 0) {
    UTIL_CopyString(p->acLogPath, acPath, sizeof(p->acLogPath));
  }
  UpdateServerSettings();
  UpdateCommandLine();
}

// The three port slots each write their own field only. UpdateServerSettings relies on this while
// it sets the boxes one after another.
void ConfigDialog::_OnSpinBoxGDBPort(int Value) {
  CFGDLG_GetData()->GDBPort = (uint32_t)Value;
  UpdateServerSettings();
  UpdateCommandLine();
}

void ConfigDialog::_OnSpinBoxSWOPort(int Value) {
  CFGDLG_GetData()->SWOPort = (uint32_t)Value;
  UpdateServerSettings();
  UpdateCommandLine();
}

void ConfigDialog::_OnSpinBoxTelnetPort(int Value) {
  CFGDLG_GetData()->TelnetPort = (uint32_t)Value;
  UpdateServerSettings();
  UpdateCommandLine();
}

void ConfigDialog::_OnPBtnOK(void) {
  // Stores the record, not the widgets: an entry counts once its slot has run, which for the line
  // edits means after editingFinished.
  CFGDLG_StoreToSettings(CFGDLG_GetData(), GDBSRV_GetSettings());
  close();
}

// The edits stay in the working record and never reach the settings; the next dialog loads the
// record from them again.
void ConfigDialog::_OnPBtnCancel(void) { close(); }

/*********************************************************************
 * View updates
 */
void ConfigDialog::UpdateConnection(void) {
  // Each update has its own flag, so one can still set off another, such as UpdateCommandLine,
  // while a call back into itself stops. The flag is shared by all instances and is a plain bool,
  // which is enough on the GUI thread alone.
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  const CFGDLG_DATA* p = CFGDLG_GetData();
  bool IP = p->ConnectionIndex == CFGDLG_CONNECTION_TCPIP;
  _SetCheck(IP ? m_pRBtnTCPIP : m_pRBtnUSB, true);
  m_pEditIP->setVisible(IP);
  m_pBtnIPInfo->setVisible(IP);
  m_pChkSN->setVisible(!IP);
  m_pEditSN->setVisible(!IP);
  if (IP) {
    _SetText(m_pEditIP, p->acHost);
    return;
  }
  // Enough for the largest serial number: 4294967295 has 10 digits.
  char ac[32];
  if (p->USBSelectType == CFGDLG_USB_SERIAL) {
    UTIL_Snprintf(ac, sizeof(ac), "%u", p->SerialNumber);
    _SetText(m_pEditSN, ac);
  } else if (p->USBSelectType == CFGDLG_USB_NICKNAME) {
    _SetText(m_pEditSN, p->acNickname);
  } else {
    _SetText(m_pEditSN, "");
  }
  m_pEditSN->setEnabled(p->USBSelectType != CFGDLG_USB_FIRST);
  // May call _OnChkBoxSN_NickName, which finds the type already set and leaves it. Its call back
  // into this update returns at once.
  _SetCheck(m_pChkSN, p->USBSelectType != CFGDLG_USB_FIRST);
}

void ConfigDialog::UpdateTargetDevice(void) {
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  const CFGDLG_DATA* p = CFGDLG_GetData();
  _SetText(m_pEditDevice, p->acDeviceName);
  _SetRow(m_pComboEndian, (int)p->EndianIndex);
}

void ConfigDialog::UpdateSpeed(void) {
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  const CFGDLG_DATA* p = CFGDLG_GetData();
  bool Fixed = p->SpeedMode == CFGDLG_SPEED_FIXED;
  m_pComboSpeed->setEnabled(Fixed);
  m_pLabelKHz->setEnabled(Fixed);
  // Indexed by SpeedMode, so the order must follow the CFGDLG_SPEED_ constants. The range check
  // below keeps a larger value from reading past the array.
  QRadioButton* apMode[] = {m_pRBtnAuto, m_pRBtnAdaptive, m_pRBtnFixed};
  _SetCheck(apMode[p->SpeedMode < CFGDLG_NUM_SPEED_MODES ? p->SpeedMode : CFGDLG_SPEED_FIXED], true);
  _SetRow(m_pComboSpeed, CFGDLG_RowOfSpeedIndex(p->SpeedIndex));
  _SetRow(m_pComboTIF, (int)p->InterfaceIndex);
}

void ConfigDialog::UpdateScriptFile(void) {
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  _SetText(m_pEditScript, CFGDLG_GetData()->acScriptPath);
}

void ConfigDialog::UpdateServerSettings(void) {
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  const CFGDLG_DATA* p = CFGDLG_GetData();
  _SetCheck(m_pChkInitRegs, p->InitRegs != 0);
  _SetCheck(m_pChkLocalhost, p->LocalhostOnly != 0);
  _SetCheck(m_pChkLogfile, p->LogToFile != 0);
  m_pEditLogPath->setVisible(p->LogToFile != 0);
  m_pBtnLogPath->setVisible(p->LogToFile != 0);
  if (p->LogToFile != 0) {
    _SetText(m_pEditLogPath, p->acLogPath);
  }
  // A setValue that changes the box calls the port slot, which writes the same number back. The
  // ports not yet shown keep their record values, because each slot touches its own field only.
  m_pSpinGDB->setValue((int)p->GDBPort);
  m_pSpinSWO->setValue((int)p->SWOPort);
  m_pSpinTelnet->setValue((int)p->TelnetPort);
}

void ConfigDialog::UpdateFlashBanks(void) {
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  CFGDLG_DATA* p = CFGDLG_GetData();
  m_pBankTable->setRowCount(0);  /* deletes the combos of the previous device */
  m_pBankTable->setEnabled(false);
  // Table and count are emptied before the banks are read, so the early return below leaves a
  // consistent state: no rows, disabled, NumBanks 0.
  p->NumBanks = 0;
  // Static and thus shared by all calls. The guard above also keeps a nested call from overwriting
  // it during the loop.
  static CFGDLG_BANK s_aBank[CFGDLG_MAX_BANKS];
  int NumBanks = CFGDLG_ReadBanks(p->acDeviceName, s_aBank);
  if (NumBanks <= 0) {
    return;  /* unknown device, unreadable record, no loader check or a refused loader */
  }
  m_pBankTable->setRowCount(NumBanks);
  int ScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int r = 0; r < NumBanks; ++r) {
    const CFGDLG_BANK& B = s_aBank[r];
    char ac[16];
    // Padded to eight digits: 0x8000000 is shown as 0x08000000.
    UTIL_Snprintf(ac, sizeof(ac), "0x%.8X", B.BaseAddr);
    m_pBankTable->setItem(r, 0, new QTableWidgetItem(QString::fromLatin1(ac)));
    m_pBankTable->setItem(r, 1, new QTableWidgetItem(QTUTIL_Local8BitToQString(B.sName != nullptr ? B.sName : "")));
    CustComboBox* pCombo = new CustComboBox(m_pBankTable, kLoaderNameLen);
    int Widest = 0;
    for (uint32_t i = 0; i < B.NumLoaders; ++i) {
      // The loader's index within the bank is attached as the item's value; _SlotOnLoaderComBox
      // and UpdateLoaders read it back as the number to store.
      pCombo->AddItem(B.asLoader[i], (int)i);
      Widest = qMax(Widest, (int)QTUTIL_GetTextWidth(pCombo, B.asLoader[i]));
    }
    // Makes the opened list wide enough for the longest name beside its scroll bar, even if the
    // column is narrower: a name of 300 pixels and a bar of 16 give 320.
    pCombo->view()->setMinimumWidth(Widest + ScrollBar + 4);
    m_pBankTable->setCellWidget(r, 2, pCombo);
    /* connected once filled: adding the items must not choose for the user */
    m_pLoaderMapper->setMapping(pCombo, r);
    QTUTIL_Connect(pCombo, SIGNAL(currentIndexChanged(int)), m_pLoaderMapper, SLOT(map()));
  }
  p->NumBanks = (uint32_t)NumBanks;
  m_pBankTable->resizeColumnsToContents();
  m_pBankTable->setEnabled(true);
}

void ConfigDialog::UpdateLoaders(void) {
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  CFGDLG_DATA* p = CFGDLG_GetData();
  // Two limits: the rows that exist in the table and the size of aLoaderIndex.
  for (int r = 0; r < m_pBankTable->rowCount() && r < CFGDLG_MAX_BANKS; ++r) {
    CustComboBox* pCombo = GetLoaderCombo(r);
    if (pCombo == nullptr) {
      continue;
    }
    // Widened with its sign: -1 becomes 0xFFFFFFFFFFFFFFFF, which matches no item since they are
    // numbered from 0. It cannot be mistaken for a real loader.
    uint64_t Want = (uint64_t)(int64_t)p->aLoaderIndex[r];
    uint64_t Default = 0;
    pCombo->SelectByValue(&Want, &Default);
    /* what it shows is what OK stores: a stored index this bank lacks
     * would name another loader, or none */
    const uint64_t* pShown = static_cast<const uint64_t*>(pCombo->GetCurrentValue());
    // A combo with nothing selected gives null, and the stored index is then left alone.
    if (pShown != nullptr) {
      p->aLoaderIndex[r] = (int32_t)*pShown;
    }
  }
}

void ConfigDialog::UpdateCommandLine(void) {
  static bool s_Busy;
  BUSY Busy(&s_Busy);
  if (Busy.Nested()) {
    return;
  }
  char ac[CFGDLG_CMDLINE_SIZE];
  // The preview is built from the record and not from the widgets, so a slot must write its field
  // before it calls this update.
  CFGDLG_FormatCommandLine(CFGDLG_GetData(), ac, sizeof(ac));
  QString s = QTUTIL_Local8BitToQString(ac);
  // Unchanged text is not set again, because setPlainText would discard the user's selection and
  // scroll position.
  if (m_pCmdLine->toPlainText() != s) {
    m_pCmdLine->setPlainText(s);
  }
}
