/*
 * QTUTIL: the one call every GUI program makes right after creating its
 * QApplication: a silent Qt message handler, the kit's 8-point font and the
 * kit's embedded pictures (a static library's resources are dropped by the
 * linker unless registered); and, when the application goes, the end of the
 * threads Qt started on its own.
 */
#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include <QApplication>
#include <QFont>
#include <QThreadPool>

#include "QTUTIL.h"

static void _SilentMessageHandler(QtMsgType, const QMessageLogContext&, const QString&) {
}

static void _InitResources(void) {
  Q_INIT_RESOURCE(guikit);
}

/* The name the pool gives its threads (Linux keeps 15 characters of it). */
static const char _sPooledName[] = "Thread (pooled)";

static int _CountPooledThreads(void) {
  int n = 0;
  DIR* pDir = opendir("/proc/self/task");
  if (pDir == nullptr) {
    return 0;
  }
  while (const struct dirent* pEntry = readdir(pDir)) {
    std::string Name;
    std::getline(std::ifstream(std::string("/proc/self/task/") + pEntry->d_name + "/comm"), Name);
    n += Name == _sPooledName;
  }
  closedir(pDir);
  return n;
}

/* Qt's raster engine fills large areas on the global pool's threads, which
 * are detached: the pool's own end at exit waits for them to finish their
 * work, not for the threads to be gone, so one can still be ending while the
 * process exits (and the leak check then finds its thread data lost). Here
 * the pool is emptied and the threads are awaited, for at most 2 s. */
int QTUTIL_EndPooledThreads(void) {
  QThreadPool::globalInstance()->waitForDone();
  int n = _CountPooledThreads();
  for (int i = 0; i < 2000 && n > 0; ++i) {
    usleep(1000);
    n = _CountPooledThreads();
  }
  return n;
}

static void _OnApplicationEnd(void) {
  (void)QTUTIL_EndPooledThreads();
}

void QTUTIL_InitApplication(void) {
  _InitResources();
  qAddPostRoutine(_OnApplicationEnd);
  qInstallMessageHandler(_SilentMessageHandler);
  QFont Font = QApplication::font();
  Font.setPointSize((int)QTUTIL_GetDefaultFontSize());
  /* Qt 6 no longer hands the "QWidget" class font to every widget, so the
   * default font gets the size too (first: setting it clears class fonts). */
  QApplication::setFont(Font);
  QApplication::setFont(Font, "QWidget");
}
