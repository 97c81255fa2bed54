/*
 * MainWindow_Status: the status panel from the server's records. The status
 * record's fields are atomics, its client slots are read under the client
 * list's lock, the settings that monitor commands change (device, endian,
 * interface) through their own lock (GDBSRV_GetTargetFields); every field's start stays visible (cursor at 0). The window
 * flag "stay on top" is changed, and the window shown again, only when the
 * switch differs from the window's flag: changing flags hides a window, and
 * this runs for every line of output.
 */
#include <cstring>

#include <QCheckBox>
#include <QLabel>

#include "CustLineEdit.h"
#include "CustTextView.h"
#include "GDB.h"
#include "GDBGUI.h"
#include "GUI_WIDGETS.h"
#include "MainWindow.h"
#include "UTIL.h"
#include "UTIL_NET.h"

namespace {

/* The panel is shown again for every line of output: fields change only
 * when their text does. */
void _SetField(CustLineEdit* pField, const char* sText) {
  QString Text = QString::fromLatin1(sText);
  if (pField->text() != Text) {
    pField->setText(Text);
    pField->setCursorPosition(0);
  }
}

const char* _CPUStateText(uint32_t State) {
  switch (State) {
    case 3:
      return "Halted";
    case 5:
      return "Running";
    case 6:
      return "Executing";
    default:
      return "Unknown state";
  }
}

/* The address of the first occupied client slot, empty when none is. */
void _FirstClientAddress(char* sBuffer, uint32_t BufferSize) {
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  sBuffer[0] = '\0';
  if (GDB_LockClientList() != 0) {
    return;
  }
  for (const GDBSRV_CLIENT_SLOT& Slot : St.aClient) {
    if (!Slot.Used) {
      continue;
    }
    if (Slot.IsIPv6) {
      UTIL_FormatIPv6(Slot.abAddr, sBuffer, BufferSize);
    } else {
      uint32_t Addr;
      std::memcpy(&Addr, Slot.abAddr, sizeof(Addr));
      UTIL_FormatIPv4(Addr, sBuffer, BufferSize);
    }
    break;
  }
  GDB_UnlockClientList();
}

}  // namespace

void MainWindow::UpdateStatus(void) {
  if (m_InUpdate) {
    return;  /* a nested call (a box's event loop) */
  }
  m_InUpdate = true;
  GDBSRV_UpdateStatus();  /* run state and speed as the target layer has them now */
  _UpdateGDBRow();
  _UpdateTargetRows();
  _UpdateSwitches();
  _UpdateStatusBar();
  m_InUpdate = false;
}

void MainWindow::_UpdateGDBRow(void) {
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  char ac[192];
  int32_t State = St.ServerState.load();
  if (State == GDBSRV_STATE_CONNECTED) {
    char acAddr[129];
    _FirstClientAddress(acAddr, sizeof(acAddr));
    uint32_t n = St.NumClients.load();
    UTIL_Snprintf(ac, sizeof(ac), "%s, %d client%s connected", acAddr, (int)n, n == 1 ? "" : "s");
    _SetField(m_apField[MAINWINDOW_FIELD_GDB], ac);
    GUI_SetStatusLight(m_apLight[0], GUI_LIGHT_GOOD);
  } else {
    _SetField(m_apField[MAINWINDOW_FIELD_GDB], State == GDBSRV_STATE_WAITING ? "Waiting for connection" : "Not connected");
    GUI_SetStatusLight(m_apLight[0], GUI_LIGHT_BAD);
  }
}

void MainWindow::_UpdateTargetRows(void) {
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  GDBSRV_TARGET_FIELDS T;  /* monitor commands change them meanwhile */
  GDBSRV_GetTargetFields(&T);
  char ac[192];
  bool Connected = St.TargetState.load() == 2;
  _SetField(m_apField[MAINWINDOW_FIELD_PROBE], Connected ? "Connected" : "Not connected");
  GUI_SetStatusLight(m_apLight[1], Connected ? GUI_LIGHT_GOOD : GUI_LIGHT_BAD);
  const char* sTIF = UTIL_GetTIFName(T.TargetInterface);
  _SetField(m_apField[MAINWINDOW_FIELD_INTERFACE], sTIF != nullptr ? sTIF : "");
  uint32_t Speed = St.ActualSpeed.load();
  if (Speed == 0) {
    UTIL_CopyString(ac, "Auto", sizeof(ac));
  } else if (Speed == 0xFFFF) {
    UTIL_CopyString(ac, "Adaptive", sizeof(ac));
  } else {
    UTIL_Snprintf(ac, sizeof(ac), "%d kHz", (int)Speed);
  }
  _SetField(m_apField[MAINWINDOW_FIELD_SPEED], ac);

  uint32_t CPU = St.CPUState.load();
  if (CPU != 0) {
    UTIL_Snprintf(ac, sizeof(ac), "%s (%s)", T.acDeviceName, _CPUStateText(CPU));
    _SetField(m_apField[MAINWINDOW_FIELD_DEVICE], ac);
    GUI_SetStatusLight(m_apLight[2], GUI_LIGHT_GOOD);
  } else {
    _SetField(m_apField[MAINWINDOW_FIELD_DEVICE], "Not selected");
    GUI_SetStatusLight(m_apLight[2], GUI_LIGHT_BAD);
  }
  UTIL_Snprintf(ac, sizeof(ac), "%s endian", GDBGUI_GetEndianName(T.Endian));
  _SetField(m_apField[MAINWINDOW_FIELD_ENDIAN], ac);
  uint32_t v = St.VTarget.load() + 5;  /* rounded to 10 mV */
  UTIL_Snprintf(ac, sizeof(ac), "%d.%.2dV", (int)(v / 1000), (int)(v / 10 % 100));
  _SetField(m_apField[MAINWINDOW_FIELD_VOLTAGE], ac);
}

void MainWindow::_UpdateSwitches(void) {
  GDBSRV_SETTINGS& S = *GDBSRV_GetSettings();
  bool OnTop = S.StayOnTop != 0;
  m_apCheckBox[0]->setChecked(OnTop);
  if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != OnTop) {
    bool Visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
    if (Visible) {
      show();  /* changing the flags hid the window */
    }
  }
  bool LogWindow = GDBSRV_IsConsoleOn() != 0;
  m_apCheckBox[1]->setChecked(LogWindow);
  m_pLog->setVisible(LogWindow);
  bool LogGiven = S.LogGiven != 0;
  m_apCheckBox[2]->setEnabled(!LogGiven);
  if (LogGiven || S.LogToFile) {
    m_apCheckBox[2]->setChecked(true);
    _SetField(m_apField[MAINWINDOW_FIELD_LOGFILE], LogGiven ? S.acLogFile : S.acDefaultLogPath);
  } else {
    m_apCheckBox[2]->setChecked(false);
    _SetField(m_apField[MAINWINDOW_FIELD_LOGFILE], "(Not enabled)");
  }
  m_apCheckBox[3]->setChecked(GDBSRV_IsVerifyDownloadOn() != 0);
}

void MainWindow::_UpdateStatusBar(void) {
  GDBSRV_STATUS& St = *GDBSRV_GetStatus();
  char ac[64];
  uint64_t b = St.BytesDownloaded.load();
  if (b >= 1024) {
    UTIL_Snprintf(ac, sizeof(ac), "%llu KB downloaded", (unsigned long long)(b / 1024));
  } else {
    UTIL_Snprintf(ac, sizeof(ac), "%llu bytes downloaded", (unsigned long long)b);
  }
  QString Text = QString::fromLatin1(ac);
  if (m_apStatus[0]->text() != Text) {
    m_apStatus[0]->setText(Text);
  }
  Text = QString::fromLatin1(St.TargetState.load() != 0 ? "Connected to target" : "No target connection");
  if (m_apStatus[1]->text() != Text) {
    m_apStatus[1]->setText(Text);
  }
}
