/* Every case of these tests runs as Parvi: its program and option tables
 * are installed before the first case (a fixture may install another). */
#include <gtest/gtest.h>

#include "APP_PARVI.h"

namespace {

class ParviEnvironment : public ::testing::Environment {
public:
  void SetUp() override { APP_UseParvi(); }
};

::testing::Environment* const _pParvi = ::testing::AddGlobalTestEnvironment(new ParviEnvironment);

}  // namespace
