/* The Vorder file dialog on Parvi's window: its table fill and header
 * re-sort beside a plain QTableWidget, and the GUI thread while a PC file
 * dropped on the table is downloaded.
 *
 * In process and offscreen: Parvi's real main window on the Qt GUI
 * services, the simulated programmer 100010 of the tests' fixture
 * (flash/tests/data/simparvi.json) with its file system in the
 * benchmark's folder, and the dialog opened with Parvi's submit callback.
 * Side by side in one run, repeated (min and median of each figure):
 *
 *  - the fill of the table for a listing of 4096 entries (the dialog's
 *    table update, sorting included, then settle) against a plain
 *    QTableWidget of the same size filled with the same 4 x 4096 texts and
 *    icons (then settle); goal: at most 1.5 x the plain fill;
 *  - a header click on the current sort column with all 4096 rows
 *    selected (the selection is kept, checked) against the same plain
 *    fill; goal: at most 2 x;
 *  - both as GUI-thread time against the 50 ms the main window allows
 *    itself;
 *  - the longest gap of a 1 ms Qt::PreciseTimer while a 16 MiB PC file
 *    dropped below the last row is downloaded to the programmer (checked
 *    byte-equal afterwards), waiting in a plain event loop; goal: at most
 *    50 ms. The download's own time is given beside it.
 *
 *   bench_vorder_dialog [runs]     (default 10; the drop runs half as often)
 */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "APP.h"
#include "APP_JOBS_PARVI.h"
#include "APP_PARVI.h"
#include "BENCH_Files.h"
#include "BENCH_PARVIWIN.h"
#include "CustLineEdit.h"
#include "GUITEST.h"
#include "GUI_VORDERFILES.h"
#include "MainWindow.h"
#include "PROJ.h"
#include "QTUTIL.h"
#include "SETUP.h"
#include "TESTSUPPORT_WORKER.h"
#include "VorderFileDialog.h"
#include "VorderFileTbl.h"
#include "WORKER.h"

namespace {

const int      kNumEntries = 4096;
const uint32_t kDropSize = 16u << 20;
const uint32_t kSerial = 100010;

double Ms(const QElapsedTimer& t) { return (double)t.nsecsElapsed() / 1e6; }

void PrintRow(const char* sLabel, const std::vector<double>& v, const char* sGoal) {
  printf("%-52s %9.3f / %9.3f   %s\n", sLabel, *std::min_element(v.begin(), v.end()), BENCH_Median(v), sGoal);
}

/* Runs the event loop until Done() holds (polled every 2 ms), at most Ms. */
bool RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QEventLoop Loop;
  QTimer Poll;
  Poll.setInterval(2);
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (Done()) {
      Loop.quit();
    }
  });
  QTimer::singleShot(TimeoutMs, &Loop, &QEventLoop::quit);
  Poll.start();
  Loop.exec();
  return Done();
}

/* Every job posted so far and the queued signals of their completions. */
bool Settle() {
  for (int i = 0; i < 3; ++i) {  /* a grown listing goes on again behind the first barrier */
    if (!guitest::workerBarrier(120000)) {
      return false;
    }
  }
  return true;
}

/* The programmer's tree, the PC file and the simulator's configuration. */
bool MakeFiles(const std::string& sDir) {
  std::string sCmd = "rm -rf '" + sDir + "/fs' '" + sDir + "/state' '" + sDir + "/config' '" + sDir +
                     "/registry' && mkdir -p '" + sDir + "/fs/many' '" + sDir + "/state'";
  if (system(sCmd.c_str()) != 0) {
    return false;
  }
  static const char* const asExt[] = {"txt", "log", "dat", "bin", "cfg", "pex", "adf", "uni"};
  for (int i = 0; i < kNumEntries; ++i) {
    char ac[64];
    snprintf(ac, sizeof(ac), "/fs/many/entry%04d.%s", (i * 2654435761u) % 10000u, asExt[i % 8]);
    std::ofstream(sDir + ac) << std::string((size_t)(i % 97) * 13, 'v');
  }
  std::string sPc = sDir + "/pc/big.bin";
  struct stat St;
  if (stat(sPc.c_str(), &St) != 0 || (uint32_t)St.st_size != kDropSize) {
    BENCH_Make(sDir, "pc/big.bin", "mkdir -p pc && head -c 16777216 /dev/urandom > pc/big.bin");
  }
  nlohmann::json Config =
      nlohmann::json::parse(BENCH_ReadFile(std::string(ZELVO_SOURCE_DIR) + "/flash/tests/data/simparvi.json"));
  Config["library"]["state_dir"] = sDir + "/state";
  Config["targets"]["board1"]["core"] = "cortex-m";
  for (auto& p : Config["probes"]) {
    p["fs_root"] = sDir + "/fs";
  }
  std::ofstream(sDir + "/simprobe.json") << Config.dump(2);
  std::string sPrj = BENCH_ReadFile(std::string(ZELVO_SOURCE_DIR) + "/parvi/samples/sim-cm4f.parvi");
  auto Set = [&](const std::string& sKey, const std::string& sValue) {
    size_t p = sPrj.find(sKey + " = ");
    if (p != std::string::npos) {
      sPrj.replace(p, sPrj.find_first_of("\r\n", p) - p, sKey + " = " + sValue);
    }
  };
  char acSerial[16];
  snprintf(acSerial, sizeof(acSerial), "0x%08X", kSerial);
  Set("ConnectMode", "1");
  Set("USBSerialNo", acSerial);
  std::ofstream(sDir + "/bench.parvi") << sPrj;
  return true;
}

/* The plain peer: the same texts and icons in a QTableWidget of the same
 * size (the folder holds files only: the file icon on every row). */
struct PEER {
  QTableWidget           Tbl;
  std::vector<QString>   aText[4];
  QIcon                  FileIcon;

  explicit PEER(const QTableWidget* pFrom) : Tbl(0, 4) {
    for (int r = 0; r < pFrom->rowCount(); ++r) {
      for (int c = 0; c < 4; ++c) {
        aText[c].push_back(pFrom->item(r, c)->text());
      }
    }
    int h = pFrom->rowHeight(0);
    FileIcon = QIcon(QPixmap(":/Resources/Icons/vorder-file.png").scaledToHeight(h, Qt::SmoothTransformation));
    Tbl.setSelectionBehavior(QAbstractItemView::SelectRows);
    Tbl.verticalHeader()->hide();
    Tbl.resize(pFrom->size());
    Tbl.show();
  }
  void Fill() {
    Tbl.setUpdatesEnabled(false);
    Tbl.setRowCount(0);
    int n = (int)aText[0].size();
    Tbl.setRowCount(n);
    for (int r = 0; r < n; ++r) {
      Tbl.setItem(r, 0, new QTableWidgetItem(FileIcon, aText[0][(size_t)r]));
      for (int c = 1; c < 4; ++c) {
        Tbl.setItem(r, c, new QTableWidgetItem(aText[c][(size_t)r]));
      }
    }
    Tbl.setUpdatesEnabled(true);
  }
};

int Run(int Runs, const std::string& sDir) {
  MainWindow* pWin = BENCH_NewParviWindow({"Parvi", "-openprj", sDir + "/bench.parvi"});
  int r = 1;
  if (!guitest::workerBarrier(120000)) {
    fprintf(stderr, "job 0 did not open the project\n");
    delete pWin;
    return 1;
  }
  pWin->show();
  VorderFileDialog* pDlg = new VorderFileDialog(pWin, GUI_OnVorderFileAction);
  pDlg->resize(700, 600);
  pDlg->show();
  VorderFileTbl* pTbl = pDlg->GetTable();
  pDlg->GetPathEdit()->setText("many");
  QMetaObject::invokeMethod(pDlg, "_SlotOnLEditReturnPressed", Qt::DirectConnection);
  if (!Settle() || pTbl->rowCount() != kNumEntries) {
    fprintf(stderr, "the folder lists %d rows, not %d\n", pTbl->rowCount(), kNumEntries);
  } else {
    guitest::settle();
    PEER Peer(pTbl);
    std::vector<double> vFill, vPeer, vFillRatio, vResort, vResortRatio;
    QHeaderView* pHead = pTbl->horizontalHeader();
    for (int i = 0; i < Runs; ++i) {
      QElapsedTimer t;
      t.start();
      QMetaObject::invokeMethod(pDlg, "_SlotOnTblUpdateReq", Qt::DirectConnection);
      guitest::settle();
      double Fill = Ms(t);
      t.start();
      Peer.Fill();
      guitest::settle();
      double Plain = Ms(t);
      pTbl->selectAll();
      guitest::settle();
      QPoint At(pHead->sectionViewportPosition(pDlg->GetSortKey()) + 5, pHead->height() / 2);
      t.start();
      QTest::mouseClick(pHead->viewport(), Qt::LeftButton, Qt::NoModifier, At);
      guitest::settle();
      double Resort = Ms(t);
      if (pTbl->selectionModel()->selectedRows().size() != kNumEntries) {
        fprintf(stderr, "the re-sort kept %d of %d selected rows\n",
                (int)pTbl->selectionModel()->selectedRows().size(), kNumEntries);
        Runs = -1;
        break;
      }
      pTbl->clearSelection();
      vFill.push_back(Fill);
      vPeer.push_back(Plain);
      vFillRatio.push_back(Fill / Plain);
      vResort.push_back(Resort);
      vResortRatio.push_back(Resort / Plain);
    }
    /* the drop: the root's rows end above the table's bottom */
    pDlg->GetPathEdit()->setText("");
    QMetaObject::invokeMethod(pDlg, "_SlotOnLEditReturnPressed", Qt::DirectConnection);
    std::vector<double> vGap, vDownload;
    const std::string sPc = sDir + "/pc/big.bin";
    const std::string sExpected = BENCH_ReadFile(sPc);
    if (Runs > 0 && Settle()) {
      int NumDrops = std::max(1, Runs / 2);
      for (int i = 0; i < NumDrops; ++i) {
        QPoint Below(20, pTbl->viewport()->height() - 5);
        QMimeData Mime;
        Mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(sPc))});
        BENCH_TimerGap Gap;
        QElapsedTimer t;
        t.start();
        Qt::DropActions A = Qt::CopyAction | Qt::MoveAction;
        QWidget* pView = pTbl->viewport();
        QDragEnterEvent Enter(Below, A, &Mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pView, &Enter);
        QDragMoveEvent Move(Below, A, &Mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pView, &Move);
        QDropEvent Drop(QPointF(Below), A, &Mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pView, &Drop);
        std::shared_ptr<TestWorkerEvent> pDone = TestWorkerRun(std::function<void()>());
        bool Ran = pDone != nullptr && RunUntil([&] { return pDone->IsSet(); }, 300000);
        double Download = Ms(t);
        Gap.Stop();
        guitest::settle();
        if (!Ran || BENCH_ReadFile(sDir + "/fs/big.bin") != sExpected) {
          fprintf(stderr, "the drop did not put the file on the programmer\n");
          Runs = -1;
          break;
        }
        vGap.push_back(Gap.LongestMs());
        vDownload.push_back(Download);
        remove((sDir + "/fs/big.bin").c_str());
      }
    }
    if (Runs > 0 && !vGap.empty()) {
      printf("Vorder file dialog, %d entries, %d runs (%zu drops of 16 MiB): min / median\n", kNumEntries, Runs,
             vGap.size());
      PrintRow("dialog: table fill (ms)", vFill, "(GUI thread; goal: 50 or less)");
      PrintRow("plain QTableWidget fill (ms)", vPeer, "");
      PrintRow("dialog fill / plain fill", vFillRatio, "(goal: 1.5 or less)");
      PrintRow("dialog: header re-sort, all selected (ms)", vResort, "(GUI thread; goal: 50 or less)");
      PrintRow("re-sort / plain fill", vResortRatio, "(goal: 2.0 or less)");
      PrintRow("drop of 16 MiB: longest 1 ms timer gap (ms)", vGap, "(goal: 50 or less)");
      PrintRow("drop of 16 MiB: download and listing (ms)", vDownload, "");
      r = 0;
    }
  }
  pDlg->close();
  Settle();
  guitest::settle();
  BENCH_EndParviWindow(pWin);
  fflush(stdout);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int Runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  const std::string sDir = BENCH_Dir("/tmp/zelvo_bench_vorder_dialog");
  if (!MakeFiles(sDir)) {
    fprintf(stderr, "could not make the files in %s\n", sDir.c_str());
    return 1;
  }
  if (chdir(sDir.c_str()) != 0) {
    perror(sDir.c_str());
    return 1;
  }
  return BENCH_RunParviApp(argc, argv, sDir, [&] { return Run(Runs, sDir); });
}
