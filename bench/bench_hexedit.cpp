/*
 * The hex-editor data window on a 64 MiB image beside a 1 MiB one: opening,
 * a scroll step at the start, middle and end, a wheel notch, Page Down,
 * Ctrl+End, a full repaint and a refresh tick that found one changed byte,
 * each with the synchronous repaint it causes; and the resident memory a
 * window adds on each image. Both images are one range taken over from a
 * malloc'd buffer, so neither is copied; the window is shown offscreen at
 * 80 columns and 48 lines. Every benchmark runs repeated; the aggregates
 * give min and median.
 *
 *   build-bench/bin/bench_hexedit --benchmark_filter=Scroll
 *
 * Goals (checked by hand): open and scroll times within 1.1 of each other
 * for both images and all positions; a one-line scroll step at most 1.2 x
 * a full repaint; a one-byte tick at most 0.25 x a full repaint; memory
 * overhead per MiB of image below 4 KiB.
 *
 * The range commands on the whole 64 MiB image, each beside the plain
 * foundation operation on the same bytes: a fill (one MEMAREA_WriteData of
 * a prepared block), a load of a 64 MiB file (SYS_FILE_Read of the file and
 * one MEMAREA_WriteData) and a save to .hex (MEMAREA_SaveHexFile of the
 * image). Goals: fill and load within 2 x, save within 1.3 x; peak memory
 * growth (VmHWM, reset before each case) of fill and load at most 4 MiB,
 * of the save at most the range's size + 4 MiB.
 *
 *   build-bench/bin/bench_hexedit --benchmark_filter='Fill|Load|Save'
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include "CHexEditor.h"
#include "CustScrollBar.h"
#include "HEXEDIT.h"
#include "MEMAREA.h"
#include "MEMAREA_WRITE.h"
#include "QTUTIL.h"
#include "SYS.h"

namespace {

const uint64_t _Base = 0x08000000;
const int      _NumLines = 48;

struct IMAGE {
  const char* sName;
  uint64_t    Size;
  MEMAREA*    pImg;
};
IMAGE _aImage[] = {{"1MiB", 1ull << 20, nullptr}, {"64MiB", 64ull << 20, nullptr}};

MEMAREA* _MakeImage(uint64_t Size) {
  uint8_t* p = (uint8_t*)malloc(Size);
  for (uint64_t i = 0; i < Size; i++) {
    p[i] = (uint8_t)(i * 7 + (i >> 12));  /* every page touched: resident before measuring */
  }
  MEMAREA* pImg = MEMAREA_Create();
  MEMAREA_AddBuffer(pImg, _Base, Size, p);
  MEMAREA_SetChangeCnt(pImg, 0);
  return pImg;
}

/* A window shown at 80 columns and 48 lines, laid out. */
CHexEditor* _OpenWindow(MEMAREA* pImg) {
  CHexEditor* pEdit = new CHexEditor(nullptr);
  HEXEDIT_SetMemArea(pEdit, pImg);
  int Width = 80 * pEdit->GetCharWidth() + 2 * pEdit->GetTextArea()->frameWidth() +
              pEdit->GetScrollBar()->sizeHint().width();
  pEdit->resize(Width, _NumLines * pEdit->GetLineHeight() + 1);
  pEdit->show();
  for (int i = 0; i < 5; i++) {
    QCoreApplication::processEvents();
  }
  /* the tool bar takes its height from the window: give it back to the text area */
  QSize Text(pEdit->GetTextArea()->width(), _NumLines * pEdit->GetLineHeight() + 1);  /* the last line one pixel short */
  pEdit->resize(pEdit->size() + (Text - pEdit->GetTextArea()->size()));
  for (int i = 0; i < 5; i++) {
    QCoreApplication::processEvents();
  }
  pEdit->GetResizeTimer()->stop();
  pEdit->OnResizeTimerTimeout();
  pEdit->GoToAddress(_Base, true, false);
  QCoreApplication::processEvents();
  if (pEdit->GetBytesPerLine() != 16 || pEdit->GetVisibleLines() != _NumLines) {
    fprintf(stderr, "bench_hexedit: window is %u bytes x %d lines, not 16 x %d\n", pEdit->GetBytesPerLine(),
            pEdit->GetVisibleLines(), _NumLines);
    exit(1);
  }
  return pEdit;
}

/* One window per image, made on first use. */
CHexEditor* _Window(int Image) {
  static CHexEditor* apEdit[2];
  if (apEdit[Image] == nullptr) {
    apEdit[Image] = _OpenWindow(_aImage[Image].pImg);
  }
  return apEdit[Image];
}

void _Repaint(CHexEditor* pEdit) {
  pEdit->GetTextArea()->viewport()->repaint();
}

/* Repaints only the lines the last change made dirty, as an update would. */
void _RepaintDirty(CHexEditor* pEdit) {
  QRegion Region;
  for (int k : pEdit->GetDirtyLinesForTest()) {
    Region += QRect(0, k * pEdit->GetLineHeight(), pEdit->GetTextArea()->viewport()->width(), pEdit->GetLineHeight());
  }
  pEdit->GetTextArea()->viewport()->repaint(Region);
}

void _Key(CHexEditor* pEdit, Qt::Key Key, Qt::KeyboardModifiers Modifiers) {
  QKeyEvent Press(QEvent::KeyPress, Key, Modifiers);
  QKeyEvent Release(QEvent::KeyRelease, Key, Modifiers);
  QApplication::sendEvent(pEdit->GetTextArea(), &Press);
  QApplication::sendEvent(pEdit->GetTextArea(), &Release);
}

double _Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

/*********************************************************************
 * Benchmarks; range(0) is the image (0: 1 MiB, 1: 64 MiB)
 */
void BM_Open(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  MEMAREA* pImg = _aImage[State.range(0)].pImg;
  for (auto _ : State) {
    HEXEDIT_SetMemArea(pEdit, pImg);
    pEdit->Refresh();
    _Repaint(pEdit);
  }
}

/* range(1): 0 start, 1 middle, 2 end of the image. */
void BM_ScrollStep(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  uint64_t Size = _aImage[State.range(0)].Size;
  const uint64_t Room = 256 * 16;  /* lines to scroll before starting over */
  uint64_t Start = _Base + (State.range(1) == 0 ? 0 : (State.range(1) == 1 ? Size / 2 : Size - Room - _NumLines * 16));
  pEdit->GoToAddress(Start, true, false);
  for (auto _ : State) {
    if (pEdit->GetTopForTest() >= Start + Room) {
      State.PauseTiming();
      pEdit->GoToAddress(Start, true, false);
      _Repaint(pEdit);
      State.ResumeTiming();
    }
    pEdit->ScrollLines(-1);
    _Repaint(pEdit);
  }
}

/* The same step without painting: what reading and merging cost. */
void BM_ScrollStepNoPaint(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  uint64_t Start = _Base + _aImage[State.range(0)].Size / 2;
  pEdit->GoToAddress(Start, true, false);
  for (auto _ : State) {
    if (pEdit->GetTopForTest() >= Start + 256 * 16) {
      State.PauseTiming();
      pEdit->GoToAddress(Start, true, false);
      State.ResumeTiming();
    }
    pEdit->ScrollLines(-1);
  }
}

void BM_WheelNotch(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  uint64_t Start = _Base + _aImage[State.range(0)].Size / 2;
  pEdit->GoToAddress(Start, true, false);
  QWidget* pViewport = pEdit->GetTextArea()->viewport();
  QPointF Pos = pViewport->rect().center();
  for (auto _ : State) {
    if (pEdit->GetTopForTest() >= Start + 3 * 256 * 16) {
      State.PauseTiming();
      pEdit->GoToAddress(Start, true, false);
      State.ResumeTiming();
    }
    QWheelEvent Event(Pos, pViewport->mapToGlobal(Pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pViewport, &Event);
    _Repaint(pEdit);
  }
}

void BM_PageDown(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  uint64_t Start = _Base + _aImage[State.range(0)].Size / 2;
  pEdit->GoToAddress(Start, true, false);
  for (auto _ : State) {
    if (pEdit->GetTopForTest() >= Start + 0x40000) {
      State.PauseTiming();
      pEdit->GoToAddress(Start, true, false);
      State.ResumeTiming();
    }
    _Key(pEdit, Qt::Key_PageDown, Qt::NoModifier);
    _Repaint(pEdit);
  }
}

void BM_CtrlEnd(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    pEdit->GoToAddress(_Base, true, false);
    State.ResumeTiming();
    _Key(pEdit, Qt::Key_End, Qt::ControlModifier);
    _Repaint(pEdit);
  }
}

void BM_FullRepaint(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  pEdit->GoToAddress(_Base + _aImage[State.range(0)].Size / 2, true, false);
  for (auto _ : State) {
    pEdit->Redraw();
    _Repaint(pEdit);
  }
}

void BM_TickOneChange(benchmark::State& State) {
  CHexEditor* pEdit = _Window((int)State.range(0));
  MEMAREA* pImg = _aImage[State.range(0)].pImg;
  uint64_t Top = _Base + _aImage[State.range(0)].Size / 2;
  pEdit->GoToAddress(Top, true, false);
  _Repaint(pEdit);
  uint8_t Value = 0;
  for (auto _ : State) {
    Value++;
    MEMAREA_WriteData(pImg, Top + 0x125, 1, &Value);
    pEdit->OnAutoUpdateTimerTimeout();
    _RepaintDirty(pEdit);
  }
  State.counters["lines_painted"] = pEdit->GetPaintedLinesForTest();
}

/*********************************************************************
 * The range commands on the whole 64 MiB image, beside the foundation
 */
const uint64_t _RangeSize = 64ull << 20;

/* A scratch folder with a 64 MiB file to load; removed at exit. */
std::string _Scratch(const char* sName) {
  static std::string Dir;
  if (Dir.empty()) {
    char ac[] = "/tmp/bench_hexedit_XXXXXX";
    if (mkdtemp(ac) == nullptr) {
      perror("bench_hexedit: mkdtemp");
      exit(1);
    }
    Dir = ac;
    std::vector<uint8_t> Data(_RangeSize);
    for (uint64_t i = 0; i < _RangeSize; i++) {
      Data[i] = (uint8_t)(i * 11 + (i >> 13));
    }
    FILE* f = fopen((Dir + "/load.bin").c_str(), "wb");
    if (f == nullptr || fwrite(Data.data(), 1, Data.size(), f) != Data.size() || fclose(f) != 0) {
      fprintf(stderr, "bench_hexedit: cannot write %s/load.bin\n", Dir.c_str());
      exit(1);
    }
    atexit([] {
      for (const char* s : {"/load.bin", "/save.hex", "/save_plain.hex"}) {
        unlink((Dir + s).c_str());
      }
      rmdir(Dir.c_str());
    });
  }
  return Dir + "/" + sName;
}

void _PlainFill(MEMAREA* pImg, uint8_t Value) {
  std::vector<uint8_t> Block(_RangeSize, Value);  /* BM_FillPlain prepares it outside the timing */
  MEMAREA_WriteData(pImg, _Base, _RangeSize, Block.data());
}

void _PlainLoad(MEMAREA* pImg, const std::string& Path) {
  std::vector<uint8_t> Data(_RangeSize);
  SYS_HANDLE h = SYS_FILE_Open(Path.c_str(), SYS_FILE_FLAG_READ);
  int n = SYS_FILE_Read(h, Data.data(), (uint32_t)_RangeSize);
  SYS_FILE_Close(h);
  if (n != (int)_RangeSize) {
    fprintf(stderr, "bench_hexedit: read %d bytes of %s\n", n, Path.c_str());
    exit(1);
  }
  MEMAREA_WriteData(pImg, _Base, _RangeSize, Data.data());
}

void _PlainSave(MEMAREA* pImg, const std::string& Path) {
  char acError[256] = {0};
  if (MEMAREA_SaveHexFile(pImg, Path.c_str(), acError, sizeof(acError)) != 0) {
    fprintf(stderr, "bench_hexedit: %s\n", acError);
    exit(1);
  }
}

void BM_Fill(benchmark::State& State) {
  CHexEditor* pEdit = _Window(1);
  uint8_t Value = 0;
  for (auto _ : State) {
    pEdit->FillRange(_Base, _RangeSize, ++Value);
  }
}

void BM_FillPlain(benchmark::State& State) {
  MEMAREA* pImg = _aImage[1].pImg;
  std::vector<uint8_t> Block(_RangeSize, 0x5A);
  for (auto _ : State) {
    MEMAREA_WriteData(pImg, _Base, _RangeSize, Block.data());
  }
}

void BM_Load(benchmark::State& State) {
  CHexEditor* pEdit = _Window(1);
  std::string Path = _Scratch("load.bin");
  for (auto _ : State) {
    pEdit->LoadFileToMemory(Path.c_str(), _Base, _RangeSize);
  }
}

void BM_LoadPlain(benchmark::State& State) {
  std::string Path = _Scratch("load.bin");
  for (auto _ : State) {
    _PlainLoad(_aImage[1].pImg, Path);
  }
}

void BM_Save(benchmark::State& State) {
  CHexEditor* pEdit = _Window(1);
  std::string Path = _Scratch("save.hex");
  for (auto _ : State) {
    pEdit->SaveRangeToFile(Path.c_str(), _Base, _RangeSize);
  }
}

void BM_SavePlain(benchmark::State& State) {
  std::string Path = _Scratch("save_plain.hex");
  for (auto _ : State) {
    _PlainSave(_aImage[1].pImg, Path);
  }
}

void _Args(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return _Min(v); });
}

BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Apply(_Args);
BENCHMARK(BM_ScrollStep)->ArgsProduct({{0, 1}, {0, 1, 2}})->Apply(_Args);
BENCHMARK(BM_ScrollStepNoPaint)->Arg(0)->Arg(1)->Apply(_Args);
BENCHMARK(BM_WheelNotch)->Arg(0)->Arg(1)->Apply(_Args);
BENCHMARK(BM_PageDown)->Arg(0)->Arg(1)->Apply(_Args);
BENCHMARK(BM_CtrlEnd)->Arg(0)->Arg(1)->Apply(_Args);
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Apply(_Args);
BENCHMARK(BM_TickOneChange)->Arg(0)->Arg(1)->Apply(_Args);
BENCHMARK(BM_Fill)->Apply(_Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillPlain)->Apply(_Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Apply(_Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlain)->Apply(_Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Apply(_Args)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlain)->Apply(_Args)->Unit(benchmark::kMillisecond);

/*********************************************************************
 * Memory: resident growth of creating and opening a window
 */
long _ResidentBytes(void) {
  long Pages = 0;
  long Resident = 0;
  FILE* f = fopen("/proc/self/statm", "r");
  if (f != nullptr) {
    if (fscanf(f, "%ld %ld", &Pages, &Resident) != 2) {
      Resident = 0;
    }
    fclose(f);
  }
  return Resident * sysconf(_SC_PAGESIZE);
}

/* The windows stay alive, so that the second does not reuse the first's
 * memory; a first window, not counted, loads fonts and styles. */
void _ReportMemory(void) {
  _Repaint(_OpenWindow(_aImage[0].pImg));
  long aGrowth[2];
  for (int i = 0; i < 2; i++) {
    long Before = _ResidentBytes();
    CHexEditor* pEdit = _OpenWindow(_aImage[i].pImg);
    _Repaint(pEdit);
    aGrowth[i] = _ResidentBytes() - Before;
  }
  printf("resident growth of a window: %ld KiB on 1 MiB, %ld KiB on 64 MiB; overhead per MiB of image: %.2f KiB\n",
         aGrowth[0] / 1024, aGrowth[1] / 1024, (double)(aGrowth[1] - aGrowth[0]) / 63.0 / 1024.0);
}

/* Peak resident memory (VmHWM) in bytes; writing 5 to clear_refs resets it
 * to the current resident size. */
long _PeakBytes(void) {
  long Kib = 0;
  FILE* f = fopen("/proc/self/status", "r");
  char acLine[256];
  while (f != nullptr && fgets(acLine, sizeof(acLine), f) != nullptr) {
    if (strncmp(acLine, "VmHWM:", 6) == 0) {
      Kib = atol(acLine + 6);
    }
  }
  if (f != nullptr) {
    fclose(f);
  }
  return Kib * 1024;
}

void _ResetPeak(void) {
  FILE* f = fopen("/proc/self/clear_refs", "w");
  if (f == nullptr || fputs("5", f) < 0 || fclose(f) != 0) {
    fprintf(stderr, "bench_hexedit: cannot reset VmHWM through /proc/self/clear_refs\n");
  }
}

/* The peak growth of one run of each range command and its foundation
 * counterpart, the scratch file made beforehand. */
void _ReportRangePeaks(void) {
  CHexEditor* pEdit = _Window(1);
  MEMAREA* pImg = _aImage[1].pImg;
  std::string Load = _Scratch("load.bin");
  std::string Save = _Scratch("save.hex");
  std::string SavePlain = _Scratch("save_plain.hex");
  const struct {
    const char*           sName;
    std::function<void()> Run;
  } aCase[] = {
      {"fill", [&] { pEdit->FillRange(_Base, _RangeSize, 0xA5); }},
      {"fill (foundation)", [&] { _PlainFill(pImg, 0xA5); }},
      {"load", [&] { pEdit->LoadFileToMemory(Load.c_str(), _Base, _RangeSize); }},
      {"load (foundation)", [&] { _PlainLoad(pImg, Load); }},
      {"save .hex", [&] { pEdit->SaveRangeToFile(Save.c_str(), _Base, _RangeSize); }},
      {"save .hex (foundation)", [&] { _PlainSave(pImg, SavePlain); }},
  };
  for (const auto& c : aCase) {
    c.Run();  /* once before measuring: first-use allocations of the path */
    _ResetPeak();
    long Before = _PeakBytes();
    c.Run();
    printf("peak growth of %-24s %8ld KiB\n", c.sName, (_PeakBytes() - Before) / 1024);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication App(argc, argv);
  QTUTIL_InitApplication();
  for (IMAGE& Image : _aImage) {
    Image.pImg = _MakeImage(Image.Size);
  }
  _ReportMemory();
  _ReportRangePeaks();
  for (int i = 0; i < 200; i++) {  /* warm both windows up (glyph caches, backing stores) before timing */
    for (int Image = 0; Image < 2; Image++) {
      _Window(Image)->Refresh();
      _Repaint(_Window(Image));
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
