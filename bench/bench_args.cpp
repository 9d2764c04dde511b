/*
 * Strips a trailing 's' from --benchmark_min_time values, so =0.2s becomes =0.2.
 */
#include "bench_args.h"

#include <cstring>
#include <deque>
#include <string>

void normalizeBenchmarkArgs(int argc, char** argv)
{
    // A deque keeps its elements in place on push_back, so earlier argv pointers stay valid.
    static std::deque<std::string> rewritten;   // argv keeps pointing into these
    const char* flag = "--benchmark_min_time=";
    const size_t n = std::strlen(flag);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.compare(0, n, flag) != 0 || arg.size() <= n + 1 || arg.back() != 's')
            continue;
        arg.pop_back();
        rewritten.push_back(arg);
        argv[i] = rewritten.back().data();
    }
}
