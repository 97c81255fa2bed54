/*
 * guikit_shots: writes screenshots of the kit's widgets for review.
 *   guikit_shots --only kit --out build/screenshots/kit
 *   guikit_shots --only hexedit --out build/screenshots/hexedit
 *   guikit_shots --only textview --out build/screenshots/textview
 *   guikit_shots --only hexcmd --out build/screenshots/hexcmd
 * Each picture goes to <out>/NN-<name>.png, and <out>/index.md lists what
 * to look for in each. Every picture is checked after writing (exists,
 * decodes, has the widget's size, is not one colour); any failure gives
 * exit code 1.
 */
#include <stdio.h>
#include <string.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include "GUITEST.h"
#include "SHOTS.h"

static bool _IsUniform(const QImage& Image) {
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

int main(int argc, char** argv) {
  const char* sGroup = "kit";
  const char* sOut = "screenshots/kit";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--only") == 0) {
      sGroup = argv[i + 1];
    } else if (strcmp(argv[i], "--out") == 0) {
      sOut = argv[i + 1];
    } else {
      fprintf(stderr, "usage: guikit_shots [--only <group>] [--out <dir>]\n");
      return 2;
    }
  }
  static const struct {
    const char* sName;
    std::vector<SHOT> (*pfGroup)(void);
  } _aGroup[] = {{"kit", SHOTS_KitGroup}, {"hexedit", SHOTS_HexeditGroup}, {"textview", SHOTS_TextViewGroup},
                 {"hexcmd", SHOTS_HexcmdGroup}};
  std::vector<SHOT> (*pfGroup)(void) = nullptr;
  for (const auto& g : _aGroup) {
    if (strcmp(sGroup, g.sName) == 0) {
      pfGroup = g.pfGroup;
    }
  }
  if (pfGroup == nullptr) {
    fprintf(stderr, "guikit_shots: unknown group \"%s\" (groups: kit, hexedit, textview, hexcmd)\n", sGroup);
    return 2;
  }
  guitest::TestEnvironment Environment;
  QApplication App(argc, argv);
  guitest::setUpApplication();
  QDir Out(QString::fromLocal8Bit(sOut));
  if (!Out.mkpath(QStringLiteral("."))) {
    fprintf(stderr, "guikit_shots: cannot make %s\n", sOut);
    return 1;
  }
  QString Index = QStringLiteral("# Screenshots: %1\n\n| picture | what to look for |\n|---|---|\n")
                      .arg(QString::fromLatin1(sGroup));
  int NumFailed = 0;
  int n = 0;
  for (const SHOT& Shot : pfGroup()) {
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
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->parentWidget() == nullptr) {
        w->deleteLater();
      }
    }
    guitest::settle();
    if (!Error.empty()) {
      fprintf(stderr, "guikit_shots: %s\n", Error.c_str());
      NumFailed++;
      continue;
    }
    printf("%s\n", Out.filePath(File).toLocal8Bit().constData());
    Index += QStringLiteral("| %1 | %2 |\n").arg(File, QString::fromStdString(Shot.Check));
  }
  QFile IndexFile(Out.filePath(QStringLiteral("index.md")));
  if (!IndexFile.open(QIODevice::WriteOnly | QIODevice::Truncate) || IndexFile.write(Index.toUtf8()) < 0) {
    fprintf(stderr, "guikit_shots: cannot write index.md\n");
    NumFailed++;
  }
  return NumFailed == 0 ? 0 : 1;
}
