#pragma once
#include <benchmark/benchmark.h>

// Peak resident set size of this process so far, in MiB (VmHWM).
double peakMemoryMiB();
// Records the peak as a counter on the benchmark's report line.
void reportPeakMemory(benchmark::State& state);
