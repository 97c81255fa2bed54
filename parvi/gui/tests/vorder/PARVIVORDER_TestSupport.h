/*
 * What the Vorder file dialog tests share: Parvi's main window on the
 * simulated programmers (ParviWindowTest), each programmer's file system in
 * a folder of the test (the witness of every change), a small tree in it,
 * the dialog opened on the window with Parvi's submit callback, and helpers
 * that read the table and synthesise drags.
 *
 *   TEST_F(VorderDialogTest, X) { Tree(); Open(); EXPECT_EQ(Names(), ...); }
 */
#ifndef PARVIVORDER_TESTSUPPORT_H
#define PARVIVORDER_TESTSUPPORT_H

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include "CustLineEdit.h"
#include "DIALOG_CustMsgBox.h"
#include "GUI_VORDERFILES.h"
#include "QTUTIL.h"
#include "PARVIWIN_TestSupport.h"
#include "VorderFileDialog.h"
#include "VorderFileTbl.h"

constexpr uint32_t kNamed = 100010;   /* configuration name "Line 7" */
constexpr uint32_t kGang = 270027;    /* no name: S/N */
constexpr uint32_t kNoFiles = 280028; /* no file access */
constexpr int kWaitMs = 30000;        /* bounded waits, generous for a loaded machine */

class VorderDialogTest : public ParviWindowTest {
protected:
  QPointer<VorderFileDialog> pDlg;

  void SetUp() override {
    ParviWindowTest::SetUp();
    for (auto& p : pSim->Config["probes"]) {
      p["fs_root"] = Fs("", p["serial"].get<uint32_t>());
    }
  }
  void TearDown() override {
    if (pDlg) {
      pDlg->close();
      EXPECT_TRUE(guitest::workerBarrier(kWaitMs));
      EXPECT_TRUE(guitest::tryUntil([&] { return pDlg.isNull(); }, kWaitMs));
    }
    ParviWindowTest::TearDown();
  }
  nlohmann::json& Probe(uint32_t Serial) {
    for (auto& p : pSim->Config["probes"]) {
      if (p["serial"] == Serial) {
        return p;
      }
    }
    throw std::runtime_error("no probe");
  }
  std::string Fs(const std::string& sRel = "", uint32_t Serial = kNamed) const {
    return P("fs_" + std::to_string(Serial)) + (sRel.empty() ? "" : "/" + sRel);
  }
  void Put(const std::string& sRel, const std::string& sText, uint32_t Serial = kNamed) const {
    std::string s = Fs(sRel, Serial);
    std::string sDir = s.substr(0, s.find_last_of('/'));
    std::system(("mkdir -p '" + sDir + "'").c_str());
    TestWriteFile(s, sText);
  }
  void Dir(const std::string& sRel, uint32_t Serial = kNamed) const {
    std::system(("mkdir -p '" + Fs(sRel, Serial) + "'").c_str());
  }
  bool IsDir(const std::string& sRel) const {
    struct stat St;
    return stat(Fs(sRel).c_str(), &St) == 0 && S_ISDIR(St.st_mode);
  }
  bool Exists(const std::string& sRel) const {
    struct stat St;
    return stat(Fs(sRel).c_str(), &St) == 0;
  }
  /* Folders of n files each, named f00.. */
  void Many(const std::string& sFolder, int n) const {
    Dir(sFolder);
    for (int i = 0; i < n; ++i) {
      char ac[16];
      std::snprintf(ac, sizeof(ac), "f%04d", i);
      TestWriteFile(Fs(sFolder + "/" + ac), "x");
    }
  }
  /* The tree most cases use. */
  void Tree() const {
    Dir("LOG/2024");
    Put("hold/tmp.txt", "precious");
    Put("a.PEX", std::string(1000, 'p'));
    Put("x.bin", "x");
    Put("README", std::string(10, 'r'));
    Put("A.TXT", "text");
    Put("big.dat", std::string(1536, 'd'));
  }
  /* Points the project at the programmer and starts the window. */
  void StartWith(uint32_t Serial = kNamed) {
    std::string s = TestReadFile(Project());
    auto Set = [&](const std::string& sKey, const std::string& sValue) {
      size_t p = s.find(sKey + " = ");
      ASSERT_NE(p, std::string::npos) << sKey;
      size_t e = s.find_first_of("\r\n", p);
      s.replace(p, e - p, sKey + " = " + sValue);
    };
    char acSerial[16];
    std::snprintf(acSerial, sizeof(acSerial), "0x%08X", Serial);
    Set("ConnectMode", "1");
    Set("USBSerialNo", acSerial);
    TestWriteFile(Project(), s);
    Start({"-openprj", Project()});
  }
  /* The dialog on the window, shown (not modal), its first requests done. */
  void Open(uint32_t Serial = kNamed, VORDERFILE_SUBMIT_FUNC* pfSubmit = GUI_OnVorderFileAction) {
    StartWith(Serial);
    pDlg = new VorderFileDialog(pWin, pfSubmit);
    pDlg->show();
    pDlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pDlg, 20000));  /* its shortcuts act in the active window */
    Tbl()->setFocus();
    ASSERT_TRUE(Settle());
  }
  /* Every request posted so far done, also a listing that a completion
   * handed on again behind the first barrier. */
  static bool Settle() { return guitest::workerBarrier(kWaitMs) && guitest::workerBarrier(kWaitMs); }
  VorderFileTbl* Tbl() const { return pDlg->GetTable(); }
  std::vector<std::string> Names() const { return Column(0); }
  std::vector<std::string> Column(int c) const {
    std::vector<std::string> v;
    for (int r = 0; r < Tbl()->rowCount(); ++r) {
      QTableWidgetItem* p = Tbl()->item(r, c);
      v.push_back(p != nullptr ? p->text().toStdString() : std::string("<none>"));
    }
    return v;
  }
  int RowOf(const std::string& sName) const {
    std::vector<std::string> v = Names();
    for (size_t i = 0; i < v.size(); ++i) {
      if (v[i] == sName) {
        return (int)i;
      }
    }
    return -1;
  }
  void Select(const std::vector<std::string>& aName) const {
    Tbl()->clearSelection();
    for (const std::string& s : aName) {
      int r = RowOf(s);
      EXPECT_GE(r, 0) << s;
      Tbl()->selectionModel()->select(Tbl()->model()->index(r, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  std::vector<std::string> Selected() const {
    std::vector<std::string> v;
    for (int r = 0; r < Tbl()->rowCount(); ++r) {
      if (Tbl()->selectionModel()->isRowSelected(r, QModelIndex())) {
        v.push_back(Tbl()->item(r, 0)->text().toStdString());
      }
    }
    return v;
  }
  /* The dialog active again (a closed box leaves no active window on the
   * offscreen platform): its shortcuts act only then. */
  void Activate() {
    if (QApplication::activeWindow() != pDlg) {
      pDlg->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(pDlg, 20000));
    }
  }
  /* A key on the dialog's window, then the worker's requests done. */
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier, QWidget* pTo = nullptr) {
    Activate();
    QTest::keyClick(pTo != nullptr ? pTo : static_cast<QWidget*>(Tbl()), (Qt::Key)K, M);
    ASSERT_TRUE(Settle());
  }
  void TypePathNoWait(const std::string& s) {
    Activate();
    pDlg->GetPathEdit()->setText("");
    pDlg->GetPathEdit()->setFocus();
    if (!s.empty()) {
      guitest::typeInto(pDlg->GetPathEdit(), QString::fromStdString(s));
    }
    QTest::keyClick(pDlg->GetPathEdit(), Qt::Key_Return);
  }
  void TypePath(const std::string& s) {
    TypePathNoWait(s);
    ASSERT_TRUE(Settle());
  }
  /* The centre of a row in viewport coordinates. */
  QPoint RowPoint(int Row) const { return Tbl()->visualRect(Tbl()->model()->index(Row, 0)).center(); }
  /* Synthesised drag of a file manager (no source): enter, move, then drop
   * (or leave). Returns the drop action the table set on the drop. */
  Qt::DropAction DropUrls(const QList<QUrl>& Urls, QPoint At, Qt::KeyboardModifiers M = Qt::NoModifier,
                          Qt::DropAction* pProposed = nullptr) {
    QMimeData Mime;
    Mime.setUrls(Urls);
    return Drop(&Mime, At, M, pProposed);
  }
  Qt::DropAction Drop(QMimeData* pMime, QPoint At, Qt::KeyboardModifiers M = Qt::NoModifier,
                      Qt::DropAction* pProposed = nullptr, bool* pEntered = nullptr) {
    QWidget* pView = Tbl()->viewport();
    Qt::DropActions A = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent Enter(At, A, pMime, Qt::LeftButton, M);
    QCoreApplication::sendEvent(pView, &Enter);
    if (pProposed != nullptr) {
      *pProposed = Enter.proposedAction();
    }
    if (pEntered != nullptr) {
      *pEntered = Enter.isAccepted();
    }
    if (!Enter.isAccepted()) {
      return Qt::IgnoreAction;
    }
    EXPECT_EQ(Enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent Move(At, A, pMime, Qt::LeftButton, M);
    QCoreApplication::sendEvent(pView, &Move);
    EXPECT_EQ(Move.dropAction(), Qt::CopyAction);
    QDropEvent DropEv(QPointF(At), A, pMime, Qt::LeftButton, M);
    QCoreApplication::sendEvent(pView, &DropEv);
    EXPECT_TRUE(Settle());
    return DropEv.dropAction();
  }
};

/* The plain text of a message box (its label holds rich text). */
inline std::string BoxText(QWidget* pBox) {
  DIALOG_CustMsgBox* p = qobject_cast<DIALOG_CustMsgBox*>(pBox);
  if (p == nullptr) {
    return std::string();
  }
  QTextDocument Doc;
  Doc.setHtml(p->GetTextLabel()->text());
  return Doc.toPlainText().toStdString();
}

/* Answers the name dialog with a text and OK. */
inline guitest::ModalAnswerer* NameAnswer(const QString& Title, const QString& Text) {
  return new guitest::ModalAnswerer(
      [Text](QWidget* w) {
        QLineEdit* p = w->findChild<QLineEdit*>();
        p->setText(Text);
        guitest::clickButtonByText(w, "OK");
      },
      guitest::ModalAnswerer::ByTitle(Title));
}

/* Closes every message box the jobs show while it lives (a failure can
 * show more than one) and keeps their texts. */
class BoxCloser {
public:
  BoxCloser() {
    m_Timer.setInterval(0);
    QObject::connect(&m_Timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      if (qobject_cast<DIALOG_CustMsgBox*>(w) != nullptr && w->isVisible()) {
        Texts.push_back(BoxText(w));
        w->close();
      }
    });
    m_Timer.start();
  }
  std::vector<std::string> Texts;
  bool Saw(const std::string& s) const {
    for (const std::string& t : Texts) {
      if (t.find(s) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

private:
  QTimer m_Timer;
};

#endif
