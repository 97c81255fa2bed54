/*
 * Compiles only with ALPHA's internal folder on the include path; the macro needs nothing linked
 * from ALPHA.
 */
#include <gtest/gtest.h>

#include "ALPHA_Internal.h"

TEST(BETA, ReachesIntoAlpha) { EXPECT_EQ(7, ALPHA_SECRET); }
