// The stop tests of an engine: the time limit in decimal seconds.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/stoptest.h"

using namespace ranvik::detail;

namespace {

// A search started 0.6 s of processor time ago (a start set back, not waited
// for) is past a limit of 0.5 s, not past one of 1 s or 5 s; timeTest raises
// the flag only past the limit.
TEST(StopTest, DecimalTimeLimit) {
  const int bestHeight = 3;
  for (const auto& [limit, past] : {std::pair{0.5, true}, std::pair{0.25, true}, std::pair{0.0, true},
                                     std::pair{1.0, false}, std::pair{5.0, false}}) {
    SCOPED_TRACE(limit);
    int flag = 0;
    const StopTest t(flag, processorClock() - 600000, limit, bestHeight, 5);
    EXPECT_EQ(t.pastTimeLimit(), past);
    EXPECT_EQ(t.elapsedSeconds(), 0);
    t.timeTest();
    EXPECT_EQ(t.stopped(), past);
    EXPECT_TRUE(t.treeExists());
  }
}

}  // namespace
