/*
 * QTUTIL: the checked string-form connect that every factory of the kit
 * uses. A string-form connection with a wrong signature connects nothing,
 * and the programs' silent message handler swallows Qt's warning, so a
 * failure here is made loud: Debug builds abort, release builds write the
 * line to stderr.
 */
#include <stdio.h>
#include <stdlib.h>

#include <QObject>

#include "QTUTIL.h"

/* Signal and slot texts start with the code digit of SIGNAL()/SLOT(). */
static const char* _Member(const char* s) {
  return (s[0] >= '0' && s[0] <= '9') ? s + 1 : s;
}

static QByteArray _Describe(const QObject* p) {
  if (p == nullptr) {
    return "(null)";
  }
  QByteArray Text = p->metaObject()->className();
  if (!p->objectName().isEmpty()) {
    Text += " \"" + p->objectName().toLatin1() + "\"";
  }
  return Text;
}

bool QTUTIL_Connect(const QObject* pSender, const char* sSignal, const QObject* pReceiver, const char* sSlot,
                    Qt::ConnectionType Type) {
  if (pSender != nullptr && pReceiver != nullptr && sSignal != nullptr && sSlot != nullptr &&
      QObject::connect(pSender, sSignal, pReceiver, sSlot, Type)) {
    return true;
  }
  fprintf(stderr, "QTUTIL: connection failed: %s signal %s -> %s slot %s\n", _Describe(pSender).constData(),
          sSignal ? _Member(sSignal) : "(null)", _Describe(pReceiver).constData(), sSlot ? _Member(sSlot) : "(null)");
  fflush(stderr);
#ifndef NDEBUG
  abort();
#endif
  return false;
}
