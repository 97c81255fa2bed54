/*
 * SHOTS_Frame: what every screenshot program shares: the title strip, the
 * grab of a shown window or of a modal dialog, and the run of one group
 * (pictures written, read back and checked, index.md).
 */
#include <stdio.h>
#include <string.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>

#include "GUITEST.h"
#include "SHOTS.h"

// Turns a group of shots into numbered PNG files with an index. SHOTS_Main picks the group, starts
// the application and, for each shot, calls Take, checks the written file and deletes leftover
// windows. Take functions use SHOTS_ShowAndGrab or SHOTS_ModalShot, which both end in the title
// strip code here; it also reports the composed size that the file is later compared with. A
// failed shot does not stop the run but makes the exit code 1.
QImage SHOTS_WithTitle(QWidget* pWindow, const QImage& Picture, QSize* pExpected) {
  const int Strip = 24;
  QImage Image(Picture.width(), Picture.height() + Strip, QImage::Format_ARGB32);
  Image.fill(QColor(60, 60, 70));
  QPainter Painter(&Image);
  Painter.setPen(Qt::white);
  QFont Font = QApplication::font();
  Font.setPointSize(9);
  Painter.setFont(Font);
  Painter.drawText(QRect(8, 0, Picture.width() - 16, Strip), Qt::AlignLeft | Qt::AlignVCenter, pWindow->windowTitle());
  Painter.drawImage(0, Strip, Picture);
  *pExpected = Image.size();
  return Image;
}

bool SHOTS_ModalShot(const std::function<void()>& Run, QImage* pImage, QImage* pScreen, QSize* pExpected,
                     std::string* pError, bool Popup) {
  QImage Dialog;
  QString Title;
  // Must exist before Run(), which blocks in exec() until the handler has closed the dialog.
  guitest::ModalAnswerer Answer(
      [&](QWidget* w) {
        // Copied first, because GrabAndReject closes the dialog and the strip is drawn after Run()
        // has returned.
        Title = w->windowTitle();
        guitest::ModalAnswerer::GrabAndReject(&Dialog, pScreen)(w);
      },
      guitest::ModalAnswerer::Any(), Popup);
  Answer.onFail = [pError](const std::string& Text) { *pError = Text; };
  Run();
  if (!Answer.answered() || Dialog.isNull()) {
    if (pError->empty()) {
      *pError = "no modal dialog was grabbed";
    }
    return false;
  }
  QLabel Holder;  /* carries the title for the strip; the dialog is gone */
  Holder.setWindowTitle(Title);
  *pImage = SHOTS_WithTitle(&Holder, Dialog, pExpected);
  return true;
}

bool SHOTS_ShowAndGrab(QWidget* pWidget, QImage* pImage, QSize* pExpected) {
  pWidget->show();
  QImage Picture = guitest::img(pWidget);
  *pImage = SHOTS_WithTitle(pWidget, Picture, pExpected);
  return !Picture.isNull();
}

static bool _IsUniform(const QImage& Image) {
  // Needs an image with at least one pixel; the caller has ruled out a null image before.
  QRgb First = Image.pixel(0, 0);
  for (int y = 0; y < Image.height(); y++) {
    for (int x = 0; x < Image.width(); x++) {
      if (Image.pixel(x, y) != First) {
        return false;
      }
    }
  }
  return true;
}

/* Writes and re-reads one picture: empty, or the reason it failed. */
static std::string _WriteChecked(const QString& Path, const QImage& Image, QSize Expected) {
  if (Image.isNull() || !Image.save(Path, "PNG")) {
    return "cannot write " + Path.toStdString();
  }
  // Reads the file from disk again, so the checks below apply to what was stored and not to the
  // image in memory.
  QImageReader Reader(Path);
  QImage Back = Reader.read();
  if (Back.isNull()) {
    return "cannot decode " + Path.toStdString() + ": " + Reader.errorString().toStdString();
  }
  if (Back.size() != Expected) {
    return Path.toStdString() + ": size " + std::to_string(Back.width()) + "x" + std::to_string(Back.height()) +
           ", expected " + std::to_string(Expected.width()) + "x" + std::to_string(Expected.height());
  }
  if (_IsUniform(Back)) {
    return Path.toStdString() + " is one uniform colour";
  }
  return std::string();
}

int SHOTS_Main(int argc, char** argv, const char* sProgram, const SHOTS_GROUP* paGroup, int NumGroups) {
  const char* sGroup = NumGroups > 0 ? paGroup[0].sName : "";
  const char* sOut = nullptr;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--only") == 0) {
      sGroup = argv[i + 1];
    } else if (strcmp(argv[i], "--out") == 0) {
      sOut = argv[i + 1];
    } else {
      fprintf(stderr, "usage: %s [--only <group>] [--out <dir>]\n", sProgram);
      return 2;
    }
  }
  std::vector<SHOT> (*pfGroup)(void) = nullptr;
  std::string sNames;
  // Runs on after a match, because sNames collects the group names for the error message.
  for (int i = 0; i < NumGroups; i++) {
    if (strcmp(sGroup, paGroup[i].sName) == 0) {
      pfGroup = paGroup[i].pfGroup;
    }
    sNames += std::string(i > 0 ? ", " : "") + paGroup[i].sName;
  }
  if (pfGroup == nullptr) {
    fprintf(stderr, "%s: unknown group \"%s\" (groups: %s)\n", sProgram, sGroup, sNames.c_str());
    return 2;
  }
  // Declared outside the if, because sOut may point into this string until the end of the
  // function.
  std::string sDefaultOut = std::string("screenshots/") + sGroup;
  if (sOut == nullptr) {
    sOut = sDefaultOut.c_str();
  }
  // Constructed before the application object and so destroyed after it. The group's shots are
  // created further down, once widgets can exist.
  guitest::TestEnvironment Environment;
  QApplication App(argc, argv);
  guitest::setUpApplication();
  QDir Out(QString::fromLocal8Bit(sOut));
  // Creates the folder with any missing parents and also succeeds when it is already there.
  if (!Out.mkpath(QStringLiteral("."))) {
    fprintf(stderr, "%s: cannot make %s\n", sProgram, sOut);
    return 1;
  }
  QString Index = QStringLiteral("# Screenshots: %1\n\n| picture | what to look for |\n|---|---|\n")
                      .arg(QString::fromLatin1(sGroup));
  int NumFailed = 0;
  int n = 0;
  for (const SHOT& Shot : pfGroup()) {
    // The number goes up before the picture is taken, so a failed shot keeps its place: the third
    // is "03-" even if the second failed.
    QString File = QStringLiteral("%1-%2.png").arg(++n, 2, 10, QLatin1Char('0')).arg(QString::fromStdString(Shot.Name));
    QImage Image;
    QSize Expected;
    std::string Error;
    if (!Shot.Take(&Image, &Expected, &Error)) {
      Error = Shot.Name + ": " + (Error.empty() ? std::string("not taken") : Error);
    } else {
      Error = _WriteChecked(Out.filePath(File), Image, Expected);
    }
    guitest::settle();
    // Looks at parentless widgets, as children go with their parents. deleteLater() keeps the
    // pointers in this list valid during the loop; the settle() after it gives the deletions a
    // chance to run before the next shot.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->parentWidget() == nullptr && !w->property(SHOTS_KEEP_PROPERTY).toBool()) {
        w->deleteLater();
      }
    }
    guitest::settle();
    if (!Error.empty()) {
      fprintf(stderr, "%s: %s\n", sProgram, Error.c_str());
      NumFailed++;
      continue;
    }
    printf("%s\n", Out.filePath(File).toLocal8Bit().constData());
    // Reached for checked pictures, so the index does not list failed ones. Passing both texts to
    // a single arg() call keeps a "%1" inside them from being replaced.
    Index += QStringLiteral("| %1 | %2 |\n").arg(File, QString::fromStdString(Shot.Check));
  }
  QFile IndexFile(Out.filePath(QStringLiteral("index.md")));
  // The index is written even after failed shots, and a failure here counts towards the exit code
  // as well.
  if (!IndexFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || IndexFile.write(Index.toUtf8()) < 0) {
    fprintf(stderr, "%s: cannot write index.md\n", sProgram);
    NumFailed++;
  }
  return NumFailed == 0 ? 0 : 1;
}
