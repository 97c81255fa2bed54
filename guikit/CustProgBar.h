/*
 * CustProgBar: the progress bar of the progress dialog; a QProgressBar
 * that QTUTIL_CreateProgressBar configures.
 */
#ifndef CUSTPROGBAR_H
#define CUSTPROGBAR_H

#include <QProgressBar>

class CustProgBar : public QProgressBar {
  Q_OBJECT
public:
  explicit CustProgBar(QWidget* pParent = nullptr) : QProgressBar(pParent) {}
};

#endif
