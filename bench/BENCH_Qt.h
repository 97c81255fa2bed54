/*
 * The main of a widget benchmark: offscreen unless QT_QPA_PLATFORM says
 * otherwise, the kit's application set-up, then the registered benchmarks.
 *
 *   int main(int argc, char** argv) { return BENCH_RunWidgets(argc, argv, [] { APP_UseParvi(); }); }
 */
#ifndef BENCH_QT_H
#define BENCH_QT_H

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include <QApplication>

#include "QTUTIL.h"

/* The "min" statistic of repeated runs. */
inline double BENCH_Min(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

/* Runs the benchmarks after pfSetUp (what the program needs once the
 * application is there); 1 on an argument the library does not know. */
template <typename SETUP>
int BENCH_RunWidgets(int argc, char** argv, SETUP&& pfSetUp) {
  if (getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication App(argc, argv);
  QTUTIL_InitApplication();
  pfSetUp();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#endif
