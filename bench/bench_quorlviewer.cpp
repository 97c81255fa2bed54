/* The Quorl viewer's read path over the kit's real views: 16 MiB of
 * terminal text with a terminal switch (0xFF and a hex digit) every 80
 * bytes, handed over in reads of the read job's size (64 KiB) from a second
 * thread, as the worker does.
 *   (a) Demux_17Views:  each read split into the 16 terminal views by the
 *                       read job's demultiplexer, and the whole read added
 *                       to the "All Terminals" view (the job's completion)
 *   (b) AllView_Alone:  the same reads added to "All Terminals" alone, the
 *                       view's own storage cost
 * Both end when the last line is stored and the views have settled. The
 * views are configured as the viewer's window makes them; "All Terminals"
 * is the shown one. The window requests come from the viewer's own
 * implementation (no window is open: the read path makes none unless memory
 * runs out). Goal: (a) at most 2.0 times (b).
 *
 * It has its own main (a QApplication first, offscreen unless a platform
 * is set):
 *   build-bench/bin/bench_quorlviewer --benchmark_filter=... */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "BENCH_Qt.h"
#include "CUSTTEXTVIEW.h"
#include "CustTextArea.h"
#include "CustTextView.h"
#include "GUITEST.h"
#include "QVIEW_JOBS.h"

namespace {

const size_t kTotal = 16u << 20;
const int kEvery = 80;  /* a switch every 80 bytes: "\xff" "X", 77 characters, LF */

const std::string& Text() {
  static std::string s;
  if (s.empty()) {
    s.reserve(kTotal);
    static const char acHex[] = "0123456789ABCDEF";
    uint32_t x = 4711;
    for (int Seg = 0; s.size() < kTotal; ++Seg) {
      s += '\xff';
      s += acHex[Seg % 16];
      for (int i = 0; i < kEvery - 3; ++i) {
        x = x * 1103515245u + 12345u;
        s += (char)(' ' + (x >> 16) % 95);
      }
      s += '\n';
    }
    s.resize(kTotal);
  }
  return s;
}

struct VIEWS {
  std::vector<std::unique_ptr<CustTextView>> apTerminal;
  std::unique_ptr<CustTextView> pAll;
};

/* The window's views: 16 ANSI terminal views (not shown, as tabs behind the
 * current one) and the shown "All Terminals" view in terminal mode. */
void MakeViews(VIEWS* p, bool WithTerminals) {
  if (WithTerminals) {
    for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
      char acName[16];
      snprintf(acName, sizeof(acName), "Terminal %d", i);
      CUSTTEXTVIEW_CONFIG Config = {acName, CUSTTEXTVIEW_MODE_ANSI, CUSTTEXTVIEW_SCHEME_WHITE, 1000, 0};
      p->apTerminal.emplace_back(new CustTextView(nullptr, &Config));
      QVIEW_State.apView[i] = p->apTerminal.back().get();
    }
  }
  CUSTTEXTVIEW_CONFIG AllConfig = {"All Terminals", CUSTTEXTVIEW_MODE_TERMINAL, CUSTTEXTVIEW_SCHEME_WHITE, 1000, 0};
  p->pAll.reset(new CustTextView(nullptr, &AllConfig));
  p->pAll->resize(700, 560);
  p->pAll->show();
  QVIEW_State.CurrentTerminal = 0;
  QVIEW_State.PendingSwitch = 0;
  guitest::settle();
}

void FreeViews(VIEWS* p) {
  for (int i = 0; i < QVIEW_NUM_TERMINALS; ++i) {
    QVIEW_State.apView[i] = nullptr;
  }
  p->apTerminal.clear();
  p->pAll.reset();
}

/* The reads from a second thread: into the read job's buffer, then the
 * demultiplexer (when asked) and the "All Terminals" view. */
bool Feed(VIEWS* p, bool Demux) {
  const std::string& s = Text();
  guitest::TestThread Worker([&] {
    for (size_t At = 0; At < s.size(); At += QVIEW_READ_SIZE) {
      uint32_t n = (uint32_t)std::min<size_t>(QVIEW_READ_SIZE, s.size() - At);
      memcpy(QVIEW_State.abReceive, s.data() + At, n);
      QVIEW_State.abReceive[n] = 0;
      if (Demux) {
        QVIEW_SplitTerminals(QVIEW_State.abReceive, n);
      }
      CUSTTEXTVIEW_AddTextAsyncLen(p->pAll.get(), reinterpret_cast<const char*>(QVIEW_State.abReceive), n);
    }
  }, "WorkerThread");
  bool Ended = Worker.Join(600000);
  guitest::settle();
  return Ended;
}

/* The view holds the last complete line of what it got (the line in
 * progress behind it may be counted or not). */
bool EndsRight(CustTextView* pView, const std::string& sLast) {
  uint32_t n = pView->GetArea()->GetLineCount();
  for (uint32_t Back = 1; Back <= 2 && Back <= n; ++Back) {
    std::string s;
    if (pView->GetArea()->GetLineForTest(n - Back, &s, nullptr) && s.find(sLast) != std::string::npos) {
      return true;
    }
  }
  std::string s;
  pView->GetArea()->GetLineForTest(n - 1, &s, nullptr);
  fprintf(stderr, "%u lines, the last one \"%s\", expected \"%s\"\n", n, s.c_str(), sLast.c_str());
  return false;
}

int HexDigit(char c) {
  return c >= 'A' ? c - 'A' + 10 : c - '0';
}

void Run(benchmark::State& State, bool Demux) {
  const std::string& s = Text();
  size_t LastLf = s.rfind('\n');
  size_t PrevLf = s.rfind('\n', LastLf - 1);
  std::string sLast = s.substr(PrevLf + 3, LastLf - PrevLf - 3);  /* behind its switch */
  int Term = HexDigit(s[PrevLf + 2]);
  for (auto _ : State) {
    State.PauseTiming();
    VIEWS V;
    MakeViews(&V, Demux);
    State.ResumeTiming();
    bool Ended = Feed(&V, Demux);
    State.PauseTiming();
    bool Stored = Ended && EndsRight(V.pAll.get(), sLast) && (!Demux || EndsRight(V.apTerminal[(size_t)Term].get(), sLast));
    FreeViews(&V);
    if (!Stored) {
      State.SkipWithError(Ended ? "the last line is not stored" : "the reads did not end");
      break;
    }
    State.ResumeTiming();
  }
  State.SetBytesProcessed((int64_t)State.iterations() * (int64_t)s.size());
}

void Demux_17Views(benchmark::State& State) {
  Run(State, true);
}

void AllView_Alone(benchmark::State& State) {
  Run(State, false);
}

void MinAndMedian(benchmark::internal::Benchmark* b) {
  b->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", BENCH_Min);
}

BENCHMARK(Demux_17Views)->Apply(MinAndMedian);
BENCHMARK(AllView_Alone)->Apply(MinAndMedian);

}  // namespace

int main(int argc, char** argv) {
  return BENCH_RunWidgets(argc, argv, [] {});
}
