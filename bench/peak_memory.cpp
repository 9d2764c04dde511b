/*
 * Scans /proc/self/status key by key for VmHWM, skipping the rest of every other line, and turns
 * its KiB into MiB; gives 0 if the key never appears.
 */
#include "peak_memory.h"

#include <fstream>
#include <string>

double peakMemoryMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        std::string rest;
        std::getline(status, rest);
    }
    return 0;
}

void reportPeakMemory(benchmark::State& state)
{
    state.counters["peak_MiB"] = peakMemoryMiB();
}
