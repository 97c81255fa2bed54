/* The log view under a flood of lines: 100,000 log lines of 60-80
 * characters (an ANSI colour sequence in every tenth) into a mode-1,
 * scheme-0 view shown at 40 visible lines.
 *   (a) AddText_Gui:     AddText on the GUI thread, AutoUpdate on, then settle
 *   (b) AddTextAsync:    AddTextAsync from a second thread until the last line
 *                        is shown, with the number of display runs it took
 *   (c) StoreOnly:       AutoUpdate off, AddText per line
 *   (d) PlainTextEdit:   the same lines through QPlainTextEdit::appendPlainText,
 *                        at most 10000 blocks
 * plus the resident memory after 10,000 and after 100,000 lines, and a full
 * repaint of the viewport with 100 and with 10,000 stored lines.
 * Goals: (b) within 2x of (c); (a) at least 10x faster than (d); memory
 * within 1 MiB; the two repaints within 10 %.
 *
 * It has its own main (a QApplication first, offscreen unless a platform
 * is set), so the benchmark library's main is not taken:
 *   build-bench/bin/bench_textview --benchmark_filter=... */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "BENCH_Qt.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "QTUTIL.h"

namespace {

const int kNumLines = 100000;

const std::vector<std::string>& Lines() {
  static std::vector<std::string> a;
  if (a.empty()) {
    uint32_t x = 12345;
    for (int i = 0; i < kNumLines; i++) {
      x = x * 1103515245u + 12345u;
      int Len = 60 + (int)((x >> 16) % 21);
      std::string s = "[" + std::to_string(i) + "] ";
      if (i % 10 == 0) {
        s += "\x1b[3" + std::to_string(1 + i / 10 % 6) + "mWARNING\x1b[0m ";
      }
      while ((int)s.size() < Len) {
        s += (char)('a' + (x >> (s.size() % 24)) % 26);
      }
      a.push_back(s + "\n");
    }
  }
  return a;
}

/* A mode-1, scheme-0 view shown at 40 visible lines. */
CustTextView* NewView() {
  CUSTTEXTVIEW_CONFIG Config = {"Log", CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, 100, 0};
  CustTextView* pView = new CustTextView(nullptr, &Config);
  int Frame = pView->height() - pView->viewport()->height();
  pView->resize(700, (int)(40 * pView->GetArea()->GetLineHeight() + 10) + Frame + 20);
  pView->show();
  guitest::settle();
  return pView;
}

long ResidentKiB() {
  long Pages = 0;
  long Resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f != nullptr) {
    if (fscanf(f, "%ld %ld", &Pages, &Resident) != 2) {
      Resident = 0;
    }
    fclose(f);
  }
  return Resident * sysconf(_SC_PAGESIZE) / 1024;
}

void AddText_Gui(benchmark::State& State) {
  const auto& a = Lines();
  for (auto _ : State) {
    State.PauseTiming();
    CustTextView* pView = NewView();
    State.ResumeTiming();
    for (const std::string& s : a) {
      pView->AddText(s.c_str());
    }
    guitest::settle();
    State.PauseTiming();
    delete pView;
    State.ResumeTiming();
  }
}

void AddTextAsync_Thread(benchmark::State& State) {
  const auto& a = Lines();
  int Runs = 0;
  uint32_t WorkerMs = 0;
  for (auto _ : State) {
    State.PauseTiming();
    CustTextView* pView = NewView();
    State.ResumeTiming();
    guitest::TestThread Worker([&] {
      struct timespec t0;
      struct timespec t1;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
      for (const std::string& s : a) {
        CustTextView::AddTextAsync(pView, s.c_str());
      }
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
      WorkerMs = (uint32_t)((t1.tv_sec - t0.tv_sec) * 1000 + (t1.tv_nsec - t0.tv_nsec) / 1000000);
    });
    Worker.Join(600000);
    guitest::settle();
    State.PauseTiming();
    Runs = pView->GetUpdateRunCount();
    std::string Last;
    pView->GetArea()->GetLineForTest(9999, &Last, nullptr);
    QScrollBar* pBar = pView->verticalScrollBar();
    if (Last + "\n" != a.back() || pBar->value() != pBar->maximum()) {
      State.SkipWithError("the last line is not shown");
    }
    delete pView;
    State.ResumeTiming();
  }
  State.counters["display_runs"] = Runs;
  State.counters["worker_cpu_ms"] = WorkerMs;
}

void StoreOnly(benchmark::State& State) {
  const auto& a = Lines();
  for (auto _ : State) {
    State.PauseTiming();
    CustTextView* pView = NewView();
    pView->SetAutoUpdate(0);
    State.ResumeTiming();
    for (const std::string& s : a) {
      pView->AddText(s.c_str());
    }
    State.PauseTiming();
    delete pView;
    State.ResumeTiming();
  }
}

void PlainTextEdit(benchmark::State& State) {
  const auto& a = Lines();
  for (auto _ : State) {
    State.PauseTiming();
    QPlainTextEdit* pEdit = new QPlainTextEdit();
    pEdit->setReadOnly(true);
    pEdit->setMaximumBlockCount(10000);
    pEdit->resize(700, 560);
    pEdit->show();
    guitest::settle();
    State.ResumeTiming();
    for (const std::string& s : a) {
      pEdit->appendPlainText(QString::fromLatin1(s.c_str(), (int)s.size() - 1));
    }
    guitest::settle();
    State.PauseTiming();
    delete pEdit;
    State.ResumeTiming();
  }
}

/* Resident memory after 10,000 and after 100,000 lines in one view. */
void Memory(benchmark::State& State) {
  const auto& a = Lines();
  long At10k = 0;
  long At100k = 0;
  for (auto _ : State) {
    CustTextView* pView = NewView();
    pView->SetAutoUpdate(0);
    for (int i = 0; i < kNumLines; i++) {
      pView->AddText(a[i].c_str());
      if (i + 1 == 10000) {
        At10k = ResidentKiB();
      }
    }
    At100k = ResidentKiB();
    delete pView;
  }
  State.counters["rss_10k_KiB"] = (double)At10k;
  State.counters["rss_100k_KiB"] = (double)At100k;
  State.counters["growth_KiB"] = (double)(At100k - At10k);
}

/* One full repaint of the viewport with Range(0) lines stored. */
void Repaint(benchmark::State& State) {
  const auto& a = Lines();
  CustTextView* pView = NewView();
  for (int i = 0; i < State.range(0); i++) {
    pView->AddText(a[i].c_str());
  }
  guitest::settle();
  QImage Image(pView->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : State) {
    pView->viewport()->render(&Image);
  }
  delete pView;
}

void MinAndMedian(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", BENCH_Min);
}

BENCHMARK(AddText_Gui)->Apply(MinAndMedian);
BENCHMARK(AddTextAsync_Thread)->Apply(MinAndMedian);
BENCHMARK(StoreOnly)->Apply(MinAndMedian);
BENCHMARK(PlainTextEdit)->Apply(MinAndMedian)->Repetitions(3);
BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Repaint)->Arg(100)->Arg(10000)->Repetitions(5)->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", BENCH_Min);

}  // namespace

int main(int argc, char** argv) {
  return BENCH_RunWidgets(argc, argv, [] {});
}
