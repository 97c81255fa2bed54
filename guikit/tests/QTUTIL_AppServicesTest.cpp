/*
 * Clipboard formats, the file dialogs (through the dialog hook), opening
 * links, the application set-up, and the bench's own screens.
 */
#include <string.h>

#include <string>

#include <dirent.h>

#include <fstream>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "GUITEST.h"
#include "QTUTIL.h"

namespace {

/* The threads of this process whose name is the global pool's. */
int PooledThreads() {
  int n = 0;
  if (DIR* pDir = opendir("/proc/self/task")) {
    while (const struct dirent* pEntry = readdir(pDir)) {
      std::string Name;
      // The kernel keeps 15 characters of a thread name, and "Thread (pooled)" is exactly that
      // long. If a thread ends before its file is read, Name stays empty and is not counted.
      std::getline(std::ifstream(std::string("/proc/self/task/") + pEntry->d_name + "/comm"), Name);
      n += Name == "Thread (pooled)";
    }
    closedir(pDir);
  }
  return n;
}

class QTUTIL_AppServices : public GuiTest {
protected:
  void TearDown() override {
    // The hook outlives a test, so without this reset later dialogs would get scripted answers.
    QTUTIL_TEST_SetFileDialogHook(nullptr);
    GuiTest::TearDown();
  }
};

TEST_F(QTUTIL_AppServices, ClipboardRoundTripInACustomFormat) {
  const char* sFormat = "application/x-kovren-test";
  // The data holds a zero byte, so the length has to be passed; a string function would stop after
  // two bytes.
  QTUTIL_SetClipboardData("\x01\x02\x00\x04\x05", 5, sFormat);
  char ac[8] = {};
  EXPECT_EQ(5, QTUTIL_GetClipboardData(ac, sizeof(ac), sFormat));
  EXPECT_EQ(0, memcmp(ac, "\x01\x02\x00\x04\x05", 5));
  char ac2[4] = {9, 9, 9, 9};
  // The result is the full size, 5, although only 2 bytes fit; the other bytes of the buffer keep
  // their 9. A null buffer or a size of 0 thus serves to ask for the size.
  EXPECT_EQ(5, QTUTIL_GetClipboardData(ac2, 2, sFormat));
  EXPECT_EQ(0, memcmp(ac2, "\x01\x02\x09\x09", 4));
  EXPECT_EQ(5, QTUTIL_GetClipboardData(nullptr, 8, sFormat));
  EXPECT_EQ(5, QTUTIL_GetClipboardData(ac2, 0, sFormat));
  EXPECT_EQ(-1, QTUTIL_GetClipboardData(ac, sizeof(ac), "application/x-absent"));
  guitest::clearClipboard();
  EXPECT_EQ(-1, QTUTIL_GetClipboardData(ac, sizeof(ac), sFormat));
}

/* What the hook saw and what it answers. */
struct HookScript {
  int     Kind;
  QString Caption, Start, Filter, SelectedIn;
  QString Answer;          /* empty: cancelled */
  QString SelectedAnswer;  /* empty: leave the selected filter alone */
};
// The hook is a plain function without state of its own, so its answers and records live here.
// Each test that installs it assigns a fresh HookScript first.
HookScript _Script;

QString Hook(int Kind, QWidget*, const QString& Caption, const QString& Start, const QString& Filter, QString* pSelected,
             QFileDialog::Options) {
  _Script.Kind = Kind;
  _Script.Caption = Caption;
  _Script.Start = Start;
  _Script.Filter = Filter;
  // pSelected is read without a check, so the caller must pass a string for every kind of dialog,
  // the directory one included.
  _Script.SelectedIn = *pSelected;
  if (!_Script.SelectedAnswer.isEmpty()) {
    *pSelected = _Script.SelectedAnswer;
  }
  return _Script.Answer;
}

// The extension is the last pattern of the selected filter: "*.mot *.srec" gives .srec. A name
// that has an extension keeps it, while a bare trailing dot does not count as one, hence
// "out..srec". The all-files filter adds nothing.
TEST_F(QTUTIL_AppServices, SaveDialogAppendsTheFilterExtension) {
  QTUTIL_TEST_SetFileDialogHook(Hook);
  struct {
    const char* sTyped;
    const char* sFilter;
    const char* sResult;
  } aCase[] = {
    {"/w/out", "Intel Hex file (*.hex)", "/w/out.hex"},
    {"/w/a.bin", "Intel Hex file (*.hex)", "/w/a.bin"},
    {"/w/out.", "Motorola S-record (*.mot *.srec)", "/w/out..srec"},
    {"/w/out", "All files (*.*)", "/w/out"},
  };
  for (const auto& c : aCase) {
    _Script = HookScript();
    _Script.Answer = QString::fromLatin1(c.sTyped);
    char acFilter[64];
    strcpy(acFilter, c.sFilter);
    char acPath[64];
    // The second filter shows that the extension comes from the one selected in acFilter and not
    // from the end of the list.
    std::string Filters = std::string(c.sFilter) + ";;Binary file (*.bin)";
    EXPECT_EQ(0, QTUTIL_GetSaveFileName(nullptr, acPath, sizeof(acPath), "Save", "/w", Filters.c_str(), acFilter,
                                        sizeof(acFilter)));
    EXPECT_STREQ(c.sResult, acPath) << c.sTyped;
    EXPECT_EQ(QTUTIL_FILE_DIALOG_SAVE, _Script.Kind);
  }
}

TEST_F(QTUTIL_AppServices, AllFilesFilterIsAStarForTheDialogOnly) {
  QTUTIL_TEST_SetFileDialogHook(Hook);
  _Script = HookScript();
  _Script.Answer = QStringLiteral("/data/noext");
  _Script.SelectedAnswer = QStringLiteral("All files (*)");
  char acFilter[64] = "Intel Hex file (*.hex)";
  char acPath[64];
  EXPECT_EQ(0, QTUTIL_GetOpenFileName(nullptr, acPath, sizeof(acPath), "Open data file", "/data",
                                      "Intel Hex file (*.hex);;All files (*.*)", acFilter, sizeof(acFilter)));
  EXPECT_EQ(QStringLiteral("Intel Hex file (*.hex);;All files (*)"), _Script.Filter);
  EXPECT_EQ(QStringLiteral("Open data file"), _Script.Caption);
  EXPECT_EQ(QStringLiteral("/data"), _Script.Start);
  EXPECT_EQ(QTUTIL_FILE_DIALOG_OPEN, _Script.Kind);
  // The selected filter is turned back from (*) to the caller's own (*.*), so it can be handed in
  // again as it is. The path stays without an extension, since opening appends none.
  EXPECT_STREQ("All files (*.*)", acFilter);
  EXPECT_STREQ("/data/noext", acPath);
}

TEST_F(QTUTIL_AppServices, CancelAndTooLongPathsGiveAnEmptyText) {
  QTUTIL_TEST_SetFileDialogHook(Hook);
  char acPath[16];
  _Script = HookScript();
  // The old content proves that a failure empties the buffer and does not just leave it alone.
  strcpy(acPath, "old");
  EXPECT_EQ(-1, QTUTIL_GetOpenFileName(nullptr, acPath, sizeof(acPath), "Open", "", "All (*)", nullptr, 0));
  EXPECT_STREQ("", acPath);
  // 26 characters do not fit into 16 bytes; the path is refused, not cut.
  _Script.Answer = QStringLiteral("/a/very/long/path/name.bin");
  strcpy(acPath, "old");
  EXPECT_EQ(-1, QTUTIL_GetOpenFileName(nullptr, acPath, sizeof(acPath), "Open", "", "All (*)", nullptr, 0));
  EXPECT_STREQ("", acPath);
  // 10 characters plus the 8 of ".hexfile" make 18, too many for the buffer.
  _Script.Answer = QStringLiteral("/short/out");  /* fits, but not with the extension */
  EXPECT_EQ(-1, QTUTIL_GetSaveFileName(nullptr, acPath, sizeof(acPath), "Save", "", "Hex (*.hexfile)", nullptr, 0));
  EXPECT_STREQ("", acPath);
}

TEST_F(QTUTIL_AppServices, DirectoryDialogAndLocalNames) {
  QTUTIL_TEST_SetFileDialogHook(Hook);
  _Script = HookScript();
  // The literal is split before the e because a hex escape takes in every hex digit that follows
  // it.
  _Script.Answer = QString::fromUtf8("/tmp/Gr\xc3\xbc\xc3\x9f""e");
  char acPath[64];
  EXPECT_EQ(0, QTUTIL_GetExistingDirectory(nullptr, acPath, sizeof(acPath), "Folder", "/tmp/\xc3\xa4"));
  EXPECT_STREQ("/tmp/Gr\xc3\xbc\xc3\x9f""e", acPath);  /* local 8-bit is UTF-8 here */
  EXPECT_EQ(QString::fromUtf8("/tmp/\xc3\xa4"), _Script.Start);
  EXPECT_EQ(QTUTIL_FILE_DIALOG_DIR, _Script.Kind);
}

TEST_F(QTUTIL_AppServices, OpenUrlReachesTheDesktopHandler) {
  EXPECT_EQ(0, QTUTIL_OpenUrl("https://x.example/"));
  // A plain path is passed on as a file URL, while the empty text is refused and leaves no entry
  // among the opened URLs.
  EXPECT_EQ(0, QTUTIL_OpenUrl("/tmp"));
  EXPECT_EQ(-1, QTUTIL_OpenUrl(""));
  std::vector<QUrl> Urls = guitest::openedUrls();
  ASSERT_EQ(2u, Urls.size());
  EXPECT_EQ(QUrl(QStringLiteral("https://x.example/")), Urls[0]);
  EXPECT_EQ(QUrl::fromLocalFile(QStringLiteral("/tmp")), Urls[1]);
}

TEST_F(QTUTIL_AppServices, ApplicationFontIsEightPoint) {
  EXPECT_EQ(8, QApplication::font("QWidget").pointSize());
  EXPECT_EQ(8u, QTUTIL_GetDefaultFontSize());
  QWidget w;
  EXPECT_EQ(8, w.font().pointSize());
}

TEST_F(QTUTIL_AppServices, FittingPixmap) {
  QPixmap Big(100, 100);
  Big.fill(Qt::red);
  QPixmap Out;
  EXPECT_EQ(0, QTUTIL_GetFittingPixmap(QIcon(Big), &Out, 64, 64));
  EXPECT_LE(Out.width(), 64);
  EXPECT_GE(Out.width(), 8);
  EXPECT_EQ(-1, QTUTIL_GetFittingPixmap(QIcon(), &Out, 64, 64));
  QPixmap Tiny(4, 4);
  Tiny.fill(Qt::red);
  QIcon TinyIcon;
  TinyIcon.addPixmap(Tiny);
  // The icon's single pixmap is 4 by 4, below the 8 pixels expected above, so it is refused just
  // like an empty icon.
  EXPECT_EQ(-1, QTUTIL_GetFittingPixmap(TinyIcon, &Out, 64, 64));
}

TEST(GUITEST_Bench, TwoScreensAndThePrivateEnvironment) {
  QList<QScreen*> Screens = QGuiApplication::screens();
  ASSERT_EQ(2, Screens.size());
  EXPECT_EQ(QRect(0, 0, 1600, 1200), Screens[0]->geometry());
  EXPECT_EQ(QRect(1600, 0, 1280, 1024), Screens[1]->geometry());
  for (QScreen* p : Screens) {
    // A fixed density and a pixel ratio of 1 keep sizes and painted pixels the same from machine
    // to machine.
    EXPECT_EQ(96, p->logicalDotsPerInch());
    EXPECT_EQ(1.0, p->devicePixelRatio());
  }
  std::string Home = getenv("HOME");
  EXPECT_EQ(0u, Home.find("/tmp/guitest_"));
  EXPECT_EQ(Home + "/registry", getenv("KOVREN_REGISTRY_DIR"));
  EXPECT_EQ(QStringLiteral("DejaVu Sans"), QApplication::font("QWidget").family());
}

/* A large fill runs on the pool's threads, which stay after the work; at the
 * application's end they are awaited until gone, and the pool still works. */
TEST_F(QTUTIL_AppServices, PooledThreadsOfAFillAreGoneAfterTheEnd) {
  // The image must be large enough for the fill to be shared out to the pool.
  QImage Image(1200, 1200, QImage::Format_ARGB32_Premultiplied);
  QLinearGradient Gradient(0, 0, 1200, 1200);
  Gradient.setColorAt(0, QColor(0, 0, 0));
  Gradient.setColorAt(1, QColor(0, 0, 255));
  {
    // The painter ends with this block, before the pixels are read.
    QPainter Painter(&Image);
    Painter.fillRect(Image.rect(), Gradient);
  }
  ASSERT_LT(qBlue(Image.pixel(0, 0)), 8);
  ASSERT_GT(qBlue(Image.pixel(1199, 1199)), 247);
  // Without pool threads at this point, the count of 0 after the end would prove nothing.
  ASSERT_GT(PooledThreads(), 0);
  EXPECT_EQ(0, QTUTIL_EndPooledThreads());
  EXPECT_EQ(0, PooledThreads());
  {
    QPainter Painter(&Image);
    Painter.fillRect(Image.rect(), QColor(40, 50, 60));
  }
  EXPECT_EQ(qRgb(40, 50, 60), Image.pixel(0, 0));
  // Ending the pool a second time, after it has been used again, must succeed as well.
  EXPECT_EQ(0, QTUTIL_EndPooledThreads());
}

}  // namespace
