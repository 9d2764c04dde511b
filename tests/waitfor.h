#pragma once
// Waiting for a condition inside a GoogleTest test. Qt's QTRY_* macros
// report through QTest's own log, which a GoogleTest run never reads: on a
// timeout they return from the test without a word and the test passes.
// These fail it, and show both values.

#include <QTest>

#include <gtest/gtest.h>

// Fails the test (and returns from the function) unless condition becomes
// true within timeoutMs, events being processed meanwhile.
#define VEMO_TRY_VERIFY(condition, timeoutMs)                                   \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, timeoutMs))   \
        << "waited " << (timeoutMs) << " ms for " #condition

// The same for actual == expected.
#define VEMO_TRY_COMPARE(actual, expected, timeoutMs)                           \
    do {                                                                        \
        if (!QTest::qWaitFor([&] { return (actual) == (expected); }, timeoutMs)) \
            ASSERT_EQ(actual, expected) << "after waiting " << (timeoutMs) << " ms"; \
    } while (0)
