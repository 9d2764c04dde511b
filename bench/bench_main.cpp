/*
 * Runs the benchmark library after normalizing min-time flags; unknown arguments end it with
 * status 1.
 */
#include <benchmark/benchmark.h>

#include "bench_args.h"

int main(int argc, char** argv)
{
    normalizeBenchmarkArgs(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
