/*
 * QTUTIL: the one call every GUI program makes right after creating its
 * QApplication: a silent Qt message handler, the kit's 8-point font and the
 * kit's embedded pictures (a static library's resources are dropped by the
 * linker unless registered).
 */
#include <QApplication>
#include <QFont>

#include "QTUTIL.h"

static void _SilentMessageHandler(QtMsgType, const QMessageLogContext&, const QString&) {
}

static void _InitResources(void) {
  Q_INIT_RESOURCE(guikit);
}

void QTUTIL_InitApplication(void) {
  _InitResources();
  qInstallMessageHandler(_SilentMessageHandler);
  QFont Font = QApplication::font();
  Font.setPointSize((int)QTUTIL_GetDefaultFontSize());
  /* Qt 6 no longer hands the "QWidget" class font to every widget, so the
   * default font gets the size too (first: setting it clears class fonts). */
  QApplication::setFont(Font);
  QApplication::setFont(Font, "QWidget");
}
