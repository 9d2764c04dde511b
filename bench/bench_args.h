#pragma once
// Command lines the benchmark library of every supported version accepts:
// newer versions take --benchmark_min_time=0.2s, older ones want 0.2.

// Rewrites a seconds suffix of --benchmark_min_time away, in place.
void normalizeBenchmarkArgs(int argc, char** argv);
