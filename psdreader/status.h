#pragma once

#include "psdreader/lamelo.h"

namespace lamelo {

// Thrown inside the decoder and turned into a status at the C boundary.
struct Failure {
    int status;
};

[[noreturn]] inline void fail(int status)
{
    throw Failure{status};
}

} // namespace lamelo
