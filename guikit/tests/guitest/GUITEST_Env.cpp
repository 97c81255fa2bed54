/*
 * GUITEST: the process environment of GUI tests, the application set-up,
 * the URL sinks, the clipboard, test threads and the base fixture.
 */
#include "GUITEST.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QStyle>
#include <QStyleFactory>

#include "QTUTIL.h"

namespace guitest {

/*********************************************************************
 * Environment
 */
static const char _sDirVariable[] = "ZELVO_GUITEST_DIR";  /* shared with death-test children */

// Has to run before the QApplication is created, since Qt picks its platform plugin then, and
// before other threads start, since setenv is not thread-safe.
TestEnvironment::TestEnvironment() : m_Owner(false) {
  // The final 0 keeps a value already set, so the tests can also be run on a real window system.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const char* sParent = getenv(_sDirVariable);
  // A variable left over from a folder that no longer exists is ignored, and a fresh folder is
  // made.
  if (sParent != nullptr && std::filesystem::is_directory(sParent)) {
    m_Dir = sParent;
  } else {
    // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
    char acTemplate[] = "/tmp/guitest_XXXXXX";
    if (mkdtemp(acTemplate) == nullptr) {
      fprintf(stderr, "guitest: cannot make a temporary folder\n");
      abort();
    }
    m_Dir = acTemplate;
    // Only the process that made the folder removes it. A death-test child finds the variable set
    // and stays a non-owner, so its end leaves the parent's folder in place.
    m_Owner = true;
    setenv(_sDirVariable, m_Dir.c_str(), 1);
  }
  std::string Runtime = m_Dir + "/runtime";
  std::string Config = m_Dir + "/config";
  std::string Registry = m_Dir + "/registry";
  for (const std::string& Dir : {Runtime, Config, Registry}) {
    mkdir(Dir.c_str(), 0700);
  }
  // mkdir's mode is reduced by the umask and has no effect on a folder that already exists. chmod
  // sets exactly 0700, which a runtime directory is required to have.
  chmod(Runtime.c_str(), 0700);
  setenv("HOME", m_Dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
  setenv("KOVREN_REGISTRY_DIR", Registry.c_str(), 1);
}

TestEnvironment::~TestEnvironment() {
  if (m_Owner) {
    std::error_code Error;
    // The overload with an error code reports a failure there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(m_Dir, Error);
  }
}

/*********************************************************************
 * URL sinks: the desktop services hand every link to us, never to a browser.
 */
namespace {
class UrlSink : public QObject {
  Q_OBJECT
public slots:
  // Qt calls this by its name, so it must remain a slot with a single QUrl argument and match the
  // string given in setUpApplication.
  void openUrl(const QUrl& Url) {
    std::lock_guard<std::mutex> Lock(Mutex);
    Urls.push_back(Url);
  }

public:
  std::mutex        Mutex;
  std::vector<QUrl> Urls;
};
// Null until setUpApplication has run. GuiTest::SetUp reaches it through clearOpenedUrls, so the
// application must be set up before the first case.
UrlSink* _pSink;
}  // namespace

std::vector<QUrl> openedUrls() {
  std::lock_guard<std::mutex> Lock(_pSink->Mutex);
  return _pSink->Urls;
}

void clearOpenedUrls() {
  std::lock_guard<std::mutex> Lock(_pSink->Mutex);
  _pSink->Urls.clear();
}

void setUpApplication() {
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(QApplication::style()->standardPalette());
  QTUTIL_InitApplication();
  // Both fonts are read before either is set, because setting the default drops the class font.
  // Only the family changes; sizes and weights stay as they were.
  QFont Default = QApplication::font();
  QFont Widgets = QApplication::font("QWidget");
  Default.setFamily(QStringLiteral("DejaVu Sans"));
  Widgets.setFamily(QStringLiteral("DejaVu Sans"));
  QApplication::setFont(Default);  /* clears the class fonts, so it goes first */
  QApplication::setFont(Widgets, "QWidget");
  _pSink = new UrlSink();
  _pSink->moveToThread(QCoreApplication::instance()->thread());
  // Qt looks up handlers by scheme, so links of a further scheme need an entry here to reach the
  // sink.
  for (const char* sScheme : {"http", "https", "file"}) {
    QDesktopServices::setUrlHandler(QString::fromLatin1(sScheme), _pSink, "openUrl");
  }
}

/*********************************************************************
 * Clipboard
 */
void clearClipboard() {
  QApplication::clipboard()->clear(QClipboard::Clipboard);
}

QString clipboardText() {
  return QApplication::clipboard()->text(QClipboard::Clipboard);
}

QByteArray clipboardData(const QString& Format) {
  const QMimeData* pMime = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
  return (pMime && pMime->hasFormat(Format)) ? pMime->data(Format) : QByteArray();
}

/*********************************************************************
 * Threads
 */
TestThread::TestThread(std::function<void()> Body, const char* sName) : m_Body(std::move(Body)) {
  // The thread may run before the handle is stored, so _Run uses only m_Body, which is already
  // initialised. On failure the handle stays null, and Join and Wait return false.
  m_hThread = SYS_THREAD_Create(_Run, this, nullptr, sName, 0);
  if (m_hThread == nullptr) {
    ADD_FAILURE() << "cannot start thread " << sName;
  }
}

TestThread::~TestThread() {
  if (m_hThread != nullptr) {
    // The body may still be using this object, so a thread that outlasts 20 s ends the process
    // rather than running on freed memory. No events are processed here: a body that needs the GUI
    // thread has to be joined with Join first.
    if (SYS_EVENT_Wait(m_hThread, 20000) != 0) {
      fprintf(stderr, "guitest: a test thread did not end\n");
      abort();
    }
    SYS_CloseHandle(m_hThread);
  }
}

uint32_t TestThread::_Run(void* p) {
  static_cast<TestThread*>(p)->m_Body();
  return 0;
}

bool TestThread::Join(int Ms) {
  if (m_hThread == nullptr) {
    return false;
  }
  // Each check polls with a zero timeout and events run in between, so a body waiting for the GUI
  // thread can finish. The settle() after it delivers what the thread posted last.
  bool Ended = tryUntil([this] { return SYS_EVENT_Wait(m_hThread, 0) == 0; }, Ms);
  settle();
  return Ended;
}

bool TestThread::Wait(int Ms) {
  return m_hThread != nullptr && SYS_EVENT_Wait(m_hThread, (uint32_t)Ms) == 0;
}

}  // namespace guitest

/*********************************************************************
 * Base fixture
 */
void GuiTest::SetUp() {
  guitest::clearClipboard();
  guitest::clearOpenedUrls();
}

void GuiTest::TearDown() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
      if (b->isDown()) {
        b->setDown(false);
      }
    }
  }
  // The limit keeps a popup that refuses to close, or reopens, from hanging the run.
  for (int i = 0; i < 16 && QApplication::activePopupWidget() != nullptr; i++) {
    QApplication::activePopupWidget()->close();
  }
  // Deleting one window may delete another in the list. The QPointer is then null, and deleting
  // null does nothing.
  QList<QPointer<QWidget>> Windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // A dialog with a parent is a top-level widget too, but it is deleted along with its parent.
    if (w->parentWidget() == nullptr) {
      Windows.append(w);
    }
  }
  for (const QPointer<QWidget>& w : Windows) {
    delete w.data();
  }
  guitest::settle();
}

#include "GUITEST_Env.moc"
