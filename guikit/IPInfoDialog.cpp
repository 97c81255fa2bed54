/*
 * IPInfoDialog: construction of both forms; closing. The texts are fixed;
 * the tunnel form shows only its one line above the button.
 */
#include "IPInfoDialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

#include "QTUTIL.h"

namespace {

/* Row layout of the plain form: column 0 text (or null), column 1 text. */
const struct {
  const char* sLeft;
  const char* sRight;
} _aRow[] = {
    {"Blank:", "Manually select from a list of available emulators."},
    {"Name:", "Select by name. May also be a nickname assigned to emulator."},
    {nullptr, "Example: Localhost, OfficeZelvo."},
    {"Serial number:", "Select by serial number of emulator."},
    {nullptr, "Example: 28100001"},
    {"IP address:", "Select by numerical IP address."},
    {nullptr, "Example: 192.168.2.3"},
};

const char* const _sIntro = "You may specify one of the following: ";
const char* const _sTunnel = "Please specify the serial number of the emulator you wish to connect via TCP/IP tunnel.";

}  // namespace

IPInfoDialog::IPInfoDialog(QWidget* pParent, int Tunnel) : QDialog(pParent) {
  hide();
  setWindowTitle(QStringLiteral("IP information"));
  m_pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  QGridLayout* pLayout = QTUTIL_CreateGridLayout(this);
  QLabel* pTunnel = QTUTIL_CreateLabel(this, _sTunnel);
  if (Tunnel) {
    pLayout->addWidget(pTunnel, 0, 0);
    pLayout->addWidget(m_pButtons, 1, 0);
  } else {
    pTunnel->hide();
    pLayout->addWidget(QTUTIL_CreateLabel(this, _sIntro), 0, 0, 1, 2);
    int Row = 1;
    for (const auto& r : _aRow) {
      if (r.sLeft != nullptr) {
        pLayout->addWidget(QTUTIL_CreateLabel(this, r.sLeft), Row, 0);
      }
      pLayout->addWidget(QTUTIL_CreateLabel(this, r.sRight), Row, 1);
      Row++;
    }
    pLayout->addWidget(m_pButtons, Row, 0, 1, 2);
  }
  setWindowFlags((windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) |
                 Qt::FramelessWindowHint);
  // A parent without the signal (any other window) simply does not close it.
  if (pParent != nullptr && pParent->metaObject()->indexOfSignal("closing()") >= 0) {
    QTUTIL_Connect(pParent, SIGNAL(closing()), this, SLOT(OnClose()));
  }
  QTUTIL_Connect(m_pButtons, SIGNAL(accepted()), this, SLOT(OnClose()));
}

IPInfoDialog::~IPInfoDialog() {}

void IPInfoDialog::OnClose(void) {
  close();
}

void IPInfoDialog::closeEvent(QCloseEvent* pEvent) {
  pEvent->accept();
}
