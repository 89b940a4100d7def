#pragma once
// Waiting on a condition while the event loop runs, as a GoogleTest
// assertion. QtTest's QTRY macros cannot stand in: on a timeout they only
// return from the enclosing function, which GoogleTest never counts as a
// failure.

#include <gtest/gtest.h>

#include <QTest>

template <typename Condition>
::testing::AssertionResult Eventually(Condition condition, int timeoutMs = 5000) {
  if (QTest::qWaitFor(condition, timeoutMs)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "still not so after " << timeoutMs << " ms";
}
