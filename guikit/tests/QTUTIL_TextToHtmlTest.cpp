#include "GUITEST.h"
#include "QTUTIL.h"
TEST(QTUTIL_TextToHtml, Smoke) { char ac[64]; EXPECT_EQ(0, QTUTIL_TextToHtml("a<b", ac, sizeof(ac))); EXPECT_STREQ("a&lt;b", ac); }
#include <QGuiApplication>
#include <QScreen>
TEST(Bench, Screens) { EXPECT_STREQ("C.UTF-8", getenv("LANG")); auto s = QGuiApplication::screens(); ASSERT_EQ(2, s.size()); EXPECT_EQ(QRect(0,0,1600,1200), s[0]->geometry()); EXPECT_EQ(QRect(1600,0,1280,1024), s[1]->geometry()); EXPECT_EQ(96, s[1]->logicalDotsPerInch()); EXPECT_EQ(1.0, s[1]->devicePixelRatio());}
