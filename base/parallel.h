#pragma once
// A bounded pool for independent pieces of work (pictures to encode or
// decode, pieces of one picture): at most one thread per core, each taking
// the next index until none is left.

#include <functional>

namespace parallel {

// Threads worth running at once on this machine (at least 1).
int workers();

// Runs work(i) for i in 0 … count − 1 on up to workers() threads, the
// calling one included. False when memory ran out in any of them (the
// remaining indices are then skipped).
bool forEach(int count, const std::function<void(int)>& work, int maxWorkers = 0);

} // namespace parallel
