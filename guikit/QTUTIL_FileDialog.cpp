/*
 * QTUTIL: the three file dialogs with their results in C buffers.
 *
 * Filters: on this platform the pattern "*.*" hides names without a dot, so
 * the dialog gets "*" in its place, and the caller gets its own filter text
 * back as the selected filter. A chosen path that does not fit the caller's
 * buffer is refused like a cancel (a cut path could name another file).
 */
#include <string.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "QTUTIL.h"
#include "SYS.h"
#include "UTIL.h"

static QTUTIL_FILE_DIALOG_HOOK* _pfHook;

void QTUTIL_TEST_SetFileDialogHook(QTUTIL_FILE_DIALOG_HOOK* pfHook) {
  _pfHook = pfHook;
}

static QString _ToDialogFilter(const QString& Filter) {
  QString Text = Filter;
  return Text.replace(QStringLiteral("*.*"), QStringLiteral("*"));
}

/* The caller's own entry of the filter list that the dialog's entry came from. */
static QString _FromDialogFilter(const QString& Filter, const QString& Chosen) {
  for (const QString& Entry : Filter.split(QStringLiteral(";;"))) {
    if (_ToDialogFilter(Entry) == Chosen) {
      return Entry;
    }
  }
  return Chosen;
}

static QString _Run(int Kind, QWidget* pParent, const QString& Caption, const QString& Start, const QString& Filter,
                    QString* pSelected) {
  QFileDialog::Options Options;
  if (Kind == QTUTIL_FILE_DIALOG_DIR) {
    Options = QFileDialog::ShowDirsOnly;
  }
  if (_pfHook != nullptr) {
    return _pfHook(Kind, pParent, Caption, Start, Filter, pSelected, Options);
  }
  switch (Kind) {
  case QTUTIL_FILE_DIALOG_OPEN: return QFileDialog::getOpenFileName(pParent, Caption, Start, Filter, pSelected, Options);
  case QTUTIL_FILE_DIALOG_SAVE: return QFileDialog::getSaveFileName(pParent, Caption, Start, Filter, pSelected, Options);
  default:                      return QFileDialog::getExistingDirectory(pParent, Caption, Start, Options);
  }
}

/* Stores the chosen path: 0, or -1 (empty buffer) when cancelled or too long. */
static int _StorePath(const QString& Path, char* sBuffer, int BufferSize) {
  if (sBuffer == nullptr || BufferSize <= 0) {
    return -1;
  }
  sBuffer[0] = 0;
  if (Path.isEmpty()) {
    return -1;
  }
  QByteArray Bytes = QFile::encodeName(QDir::toNativeSeparators(Path));
  if (Bytes.size() >= BufferSize) {
    return -1;
  }
  memcpy(sBuffer, Bytes.constData(), (size_t)Bytes.size() + 1);
  return 0;
}

/* The extension of the filter's last pattern (".hex" of "Intel Hex (*.hex)"),
 * or empty when it has none or it is a wildcard. */
static QByteArray _FilterExtension(const QByteArray& Filter) {
  int Dot = Filter.lastIndexOf('.');
  if (Dot < 0) {
    return QByteArray();
  }
  int End = Filter.indexOf(')', Dot);
  QByteArray Ext = Filter.mid(Dot, (End < 0 ? Filter.size() : End) - Dot).left(255);
  if (Ext.contains('*') || Ext.contains('?') || Ext.size() < 2) {
    return QByteArray();
  }
  return Ext;
}

static int _FileDialog(int Kind, QWidget* pParent, char* sBuffer, int BufferSize, const char* sCaption, const char* sStart,
                       const char* sFilter, char* sSelectedFilter, int SelectedFilterSize) {
  QString Filter = QString::fromLatin1(sFilter);
  QString Selected = _ToDialogFilter(QString::fromLatin1(sSelectedFilter));
  QString Path = _Run(Kind, pParent, QString::fromLatin1(sCaption), QFile::decodeName(sStart), _ToDialogFilter(Filter),
                      &Selected);
  int r = _StorePath(Path, sBuffer, BufferSize);
  if (Selected.isEmpty()) {  /* the dialog showed the first filter */
    Selected = _ToDialogFilter(Filter.section(QStringLiteral(";;"), 0, 0));
  }
  QByteArray CallerFilter = _FromDialogFilter(Filter, Selected).toLatin1();
  if (r == 0 && sSelectedFilter != nullptr && SelectedFilterSize > 0) {
    UTIL_CopyString(sSelectedFilter, CallerFilter.constData(), (uint32_t)SelectedFilterSize);
  }
  if (r == 0 && Kind == QTUTIL_FILE_DIALOG_SAVE) {
    char acExt[SYS_MAX_PATH];
    SYS_SplitPath(sBuffer, nullptr, 0, nullptr, 0, nullptr, 0, acExt, sizeof(acExt));
    QByteArray Ext = strlen(acExt) < 2 ? _FilterExtension(CallerFilter) : QByteArray();
    if (!Ext.isEmpty()) {
      if (strlen(sBuffer) + (size_t)Ext.size() >= (size_t)BufferSize) {
        sBuffer[0] = 0;
        return -1;
      }
      strcat(sBuffer, Ext.constData());
    }
  }
  return r;
}

int QTUTIL_GetExistingDirectory(QWidget* pParent, char* sBuffer, int BufferSize, const char* sCaption, const char* sStartDir) {
  return _FileDialog(QTUTIL_FILE_DIALOG_DIR, pParent, sBuffer, BufferSize, sCaption, sStartDir, nullptr, nullptr, 0);
}

int QTUTIL_GetOpenFileName(QWidget* pParent, char* sBuffer, int BufferSize, const char* sCaption, const char* sStart,
                           const char* sFilter, char* sSelectedFilter, int SelectedFilterSize) {
  return _FileDialog(QTUTIL_FILE_DIALOG_OPEN, pParent, sBuffer, BufferSize, sCaption, sStart, sFilter, sSelectedFilter,
                     SelectedFilterSize);
}

int QTUTIL_GetSaveFileName(QWidget* pParent, char* sBuffer, int BufferSize, const char* sCaption, const char* sStart,
                           const char* sFilter, char* sSelectedFilter, int SelectedFilterSize) {
  return _FileDialog(QTUTIL_FILE_DIALOG_SAVE, pParent, sBuffer, BufferSize, sCaption, sStart, sFilter, sSelectedFilter,
                     SelectedFilterSize);
}
