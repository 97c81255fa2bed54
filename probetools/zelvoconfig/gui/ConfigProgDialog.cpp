/*
 * ConfigProgDialog: label and busy bar; closes only when the program asks.
 */
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ConfigProgDialog.h"
#include "CustProgBar.h"
#include "QTUTIL.h"

ConfigProgDialog::ConfigProgDialog(QWidget* pParent) : QDialog(pParent) {
  setWindowTitle("Zelvo Configurator - Applying configuration");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  QVBoxLayout* pLayout = new QVBoxLayout(this);
  pLayout->addWidget(QTUTIL_CreateLabel(this, "Applying configuration..."));
  CustProgBar* pBar = QTUTIL_CreateProgressBar(this);
  pBar->setRange(0, 0);  /* busy */
  pLayout->addWidget(pBar);
  setModal(true);
  show();
}

/* The user's close requests arrive as spontaneous events; the program's do not. */
void ConfigProgDialog::closeEvent(QCloseEvent* pEvent) {
  if (pEvent->spontaneous()) {
    pEvent->ignore();
  } else {
    pEvent->accept();
  }
}

void ConfigProgDialog::keyPressEvent(QKeyEvent* pEvent) {
  if (pEvent->key() == Qt::Key_Escape) {
    pEvent->accept();  /* swallowed: QDialog would reject */
    return;
  }
  QDialog::keyPressEvent(pEvent);
}
