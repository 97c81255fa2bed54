/*
 * The choosers beside plain Qt: a keystroke in the Device filter of the
 * device chooser over 65536 rows (typing one character, then settling)
 * against a QSortFilterProxyModel with a case-insensitive
 * setFilterFixedString on column 1 of a QStandardItemModel holding the same
 * rows in a QTableView of the same size; building and showing the chooser
 * against filling that model and showing its view; and the flash device
 * dialog with 4096 rows against a QTableWidget filled with
 * QTableWidgetItems of the same texts. Every benchmark runs repeated; the
 * aggregates give min and median.
 *
 *   build-bench/bin/bench_choosers --benchmark_filter=Keystroke
 *
 * Goals (checked by hand): a keystroke at most 1.5 x the Qt peer (and below
 * the 50 ms of GUI-thread time the main window allows itself); building
 * and showing at most 1.5 x the peer; the flash device dialog at most 2 x
 * its peer.
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "APP.h"
#include "APP_PARVI.h"
#include "APP_PROJECT.h"
#include "BENCH_Qt.h"
#include "CDeviceSelectionDialog.h"
#include "FLASHDEV.h"
#include "FlashDeviceSelectionDialog.h"
#include "GUITEST.h"
#include "QTUTIL.h"
#include "UTIL.h"
#include "UtilFilterHeader.h"

namespace {

const int _NumDevices = 65536;

const int _NumChips = 4096;

const std::vector<DEVSEL_DEVICE>& _Devices(void) {
  static std::vector<DEVSEL_DEVICE> a;
  if (a.empty()) {
    static const char* const asManu[] = {"SimChip", "Acme", "AcmeSemi", "Unspecified", "Zeta"};
    static const uint32_t aCore[] = {0x060000FF, 0x030000FF, 0x0E0000FF, 0x0E0100FF, 0x070000FF};
    a.resize(_NumDevices);
    for (int i = 0; i < _NumDevices; i++) {
      DEVSEL_DEVICE& d = a[(size_t)i];
      memset(&d, 0, sizeof(d));
      snprintf(d.acDevice, sizeof(d.acDevice), "DEV%05d-M%dF", i, i % 8);
      snprintf(d.acManufacturer, sizeof(d.acManufacturer), "%s", asManu[i % 5]);
      d.FlashSize = (uint32_t)(i % 64 + 1) * 16384u;
      snprintf(d.acFlashSize, sizeof(d.acFlashSize), "%u KB", d.FlashSize / 1024u);
      d.CoreId = aCore[(i / 7) % 5];
      d.DeviceId = i;
    }
  }
  return a;
}

/* The peer: the same five columns as standard items. */
QStandardItemModel* _PeerModel(void) {
  const std::vector<DEVSEL_DEVICE>& a = _Devices();
  QStandardItemModel* p = new QStandardItemModel(_NumDevices, 5);
  for (int i = 0; i < _NumDevices; i++) {
    const DEVSEL_DEVICE& d = a[(size_t)i];
    char acCore[129];
    UTIL_GetCoreName(d.CoreId, acCore, sizeof(acCore));
    p->setItem(i, 0, new QStandardItem(QString::fromLatin1(d.acManufacturer)));
    p->setItem(i, 1, new QStandardItem(QString::fromLatin1(d.acDevice)));
    p->setItem(i, 2, new QStandardItem(QString::fromLatin1(acCore)));
    p->setItem(i, 3, new QStandardItem(QStringLiteral("1")));
    p->setItem(i, 4, new QStandardItem(QString::fromLatin1(d.acFlashSize)));
  }
  return p;
}

struct PEER {
  QStandardItemModel*    pModel;
  QSortFilterProxyModel* pProxy;
  QTableView*            pView;
};

PEER _Peer(QSize Size) {
  PEER p;
  p.pModel = _PeerModel();
  p.pProxy = new QSortFilterProxyModel();
  p.pProxy->setSourceModel(p.pModel);
  p.pProxy->setFilterKeyColumn(1);
  p.pProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  p.pView = new QTableView();
  p.pView->setModel(p.pProxy);
  p.pView->setSortingEnabled(true);
  p.pView->sortByColumn(0, Qt::AscendingOrder);
  p.pView->resize(Size);
  p.pView->show();
  guitest::settle();
  return p;
}

void _FreePeer(PEER& p) {
  delete p.pView;
  delete p.pProxy;
  delete p.pModel;
}

/* Typing the character: from "DEV1" to "DEV12", then back outside the timing. */
void BM_ChooserKeystroke(benchmark::State& State) {
  QWidget Parent;
  Parent.resize(900, 700);
  Parent.show();
  std::unique_ptr<CDeviceSelectionDialog> pDlg(
      new CDeviceSelectionDialog(&Parent, _Devices().data(), _NumDevices, 30000));
  pDlg->show();
  guitest::settle();
  QLineEdit* pEdit = qobject_cast<QLineEdit*>(pDlg->GetFilterHeader()->GetFilterEditor(DEVSEL_COL_DEVICE));
  pEdit->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(pEdit, QStringLiteral("DEV1"));
  guitest::settle();
  for (auto _ : State) {
    QTest::keyClick(pEdit, Qt::Key_2);
    guitest::settle();
    State.PauseTiming();
    QTest::keyClick(pEdit, Qt::Key_Backspace);
    guitest::settle();
    State.ResumeTiming();
  }
  State.counters["rows"] = pDlg->GetTableView()->model()->rowCount();
}
BENCHMARK(BM_ChooserKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(10)
    ->ComputeStatistics("min", BENCH_Min);

void BM_PeerKeystroke(benchmark::State& State) {
  PEER p = _Peer(QSize(700, 600));
  p.pProxy->setFilterFixedString(QStringLiteral("DEV1"));
  guitest::settle();
  for (auto _ : State) {
    p.pProxy->setFilterFixedString(QStringLiteral("DEV12"));
    guitest::settle();
    State.PauseTiming();
    p.pProxy->setFilterFixedString(QStringLiteral("DEV1"));
    guitest::settle();
    State.ResumeTiming();
  }
  State.counters["rows"] = p.pProxy->rowCount();
  _FreePeer(p);
}
BENCHMARK(BM_PeerKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(10)
    ->ComputeStatistics("min", BENCH_Min);

void BM_ChooserBuildAndShow(benchmark::State& State) {
  QWidget Parent;
  Parent.resize(900, 700);
  Parent.show();
  _Devices();
  for (auto _ : State) {
    CDeviceSelectionDialog* pDlg = new CDeviceSelectionDialog(&Parent, _Devices().data(), _NumDevices, 30000);
    pDlg->show();
    guitest::settle();
    State.PauseTiming();
    delete pDlg;
    guitest::settle();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_ChooserBuildAndShow)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(3)
    ->ComputeStatistics("min", BENCH_Min);

void BM_PeerBuildAndShow(benchmark::State& State) {
  _Devices();
  for (auto _ : State) {
    PEER p = _Peer(QSize(700, 600));
    State.PauseTiming();
    _FreePeer(p);
    guitest::settle();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_PeerBuildAndShow)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(3)
    ->ComputeStatistics("min", BENCH_Min);

/* 4096 chips in a flash device list of the bench's own. */
const std::vector<FLASHDEV_INFO>& _Chips(void) {
  static std::vector<FLASHDEV_INFO> a;
  if (a.empty()) {
    std::string sPath = std::string(P_tmpdir) + "/bench_choosers_Flash.csv";
    FILE* f = fopen(sPath.c_str(), "w");
    fprintf(f, "Manufacturer;Device;ID16;ID8;Skip;AlgoCode;AlgoVariant;DataWidth;FlagB;FlagC;FlagA;FlagD;"
               "Res13;Res14;Res15;Res16;Res17;Res18;Res19;Res20;Res21;SectorLayout\n");
    for (int i = 0; i < _NumChips; i++) {
      fprintf(f, "Maker%d;CHIP-%05d;%X;%X;0;1;0;%d;0;0;0;0;;;;;;;;;;\"%X[%d];\"\n", i % 37, i, 0x2200 + i % 256,
              i % 256, i % 2 == 0 ? 16 : 8, 0x1000 << (i % 5), 8 + i % 120);
    }
    fclose(f);
    char acErr[256];
    if (FLASHDEV_ReadFile(sPath.c_str(), acErr, sizeof(acErr)) != 0) {
      fprintf(stderr, "bench_choosers: %s\n", acErr);
      exit(1);
    }
    remove(sPath.c_str());
    a.resize((size_t)FLASHDEV_GetNumDevices());
    for (size_t i = 0; i < a.size(); i++) {
      FLASHDEV_GetDeviceInfo((int)i, &a[i]);
    }
  }
  return a;
}

void BM_FlashDialog(benchmark::State& State) {
  const std::vector<FLASHDEV_INFO>& a = _Chips();
  for (auto _ : State) {
    FlashDeviceSelectionDialog* p = new FlashDeviceSelectionDialog(nullptr, a.data(), (uint32_t)a.size());
    guitest::settle();
    State.PauseTiming();
    delete p;
    guitest::settle();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_FlashDialog)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(2)
    ->ComputeStatistics("min", BENCH_Min);

void BM_PeerFlashTable(benchmark::State& State) {
  const std::vector<FLASHDEV_INFO>& a = _Chips();
  for (auto _ : State) {
    QTableWidget* p = new QTableWidget((int)a.size(), 7);
    for (int i = 0; i < (int)a.size(); i++) {
      char aac[7][32];
      APP_FormatSize(aac[2], sizeof(aac[2]), FLASHDEV_GetFlashSize(i, 1, 0));
      snprintf(aac[3], sizeof(aac[3]), "%u", FLASHDEV_GetNumSectors(i));
      snprintf(aac[4], sizeof(aac[4]), "%X", a[(size_t)i].Id8);
      snprintf(aac[5], sizeof(aac[5]), "%X", a[(size_t)i].Id16);
      snprintf(aac[6], sizeof(aac[6]), "%u", (unsigned)a[(size_t)i].DataWidth);
      const char* as[7] = {a[(size_t)i].sManu, a[(size_t)i].sName, aac[2], aac[3], aac[4], aac[5], aac[6]};
      for (int c = 0; c < 7; c++) {
        p->setItem(i, c, new QTableWidgetItem(QString::fromLatin1(as[c])));
      }
    }
    p->resizeColumnsToContents();
    p->show();
    guitest::settle();
    State.PauseTiming();
    delete p;
    guitest::settle();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_PeerFlashTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(2)
    ->ComputeStatistics("min", BENCH_Min);

}  // namespace

int main(int argc, char** argv) {
  return BENCH_RunWidgets(argc, argv, [] { APP_UseParvi(); /* the product texts of the dialog titles */ });
}
