/*
 * Compares the internal constant with what the public function returns, so it needs both headers.
 */
#include <gtest/gtest.h>

#include "ALPHA.h"
#include "ALPHA_Internal.h"

TEST(ALPHA, SeesItsInternals) { EXPECT_EQ(ALPHA_SECRET, ALPHA_Value()); }
