#include "util/julian.h"

#include <gtest/gtest.h>
#include <string.h>

#include <limits>
#include <string>

namespace {

TEST(Julian, CivilToJulian) {
  struct Case {
    int d, m, y, h, mi, s;
    double julian;
  } cases[] = {
      {1, 1, 2000, 0, 0, 0, 2451544.5},
      {1, 1, 2000, 12, 0, 0, 2451545.0},
      {1, 13, 2000, 0, 0, 0, 2451910.5},
      {1, 1, 2001, 0, 0, 0, 2451910.5},
      {1, 1, 1900, 0, 0, 0, 2415019.5},
      {31, 12, 1999, 0, 0, 0, 2451543.5},
      {1, 3, 1900, 0, 0, 0, 2415079.5},
      {29, 2, 2000, 0, 0, 0, 2451603.5},
      {31, 12, 1999, 25, 0, 0, 2451544.5 + 1.0 / 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d << "/" << c.m << "/" << c.y << " " << c.h);
    EXPECT_DOUBLE_EQ(c.julian, CivilAJuliano(c.d, c.m, c.y, c.h, c.mi, c.s));
  }
  EXPECT_NEAR(2451544.5 + 90061.0 / 86400, CivilAJuliano(1, 1, 2000, 25, 1, 1), 1e-9);
}

TEST(Julian, JulianToText) {
  struct Case {
    double julian;
    const char* text;
  } cases[] = {
      {2451544.5, "1/1/2000 00:00:00"},  {2451545.0, "1/1/2000 12:00:00"},    {0.0, "1/1/-4712 12:00:00"},
      {2299159.5, "4/10/1582 00:00:00"}, {2299160.5, "15/10/1582 00:00:00"},  {2415078.5, "28/2/1900 00:00:00"},
      {2415079.5, "1/3/1900 00:00:00"},  {2451603.5, "29/2/2000 00:00:00"},   {2299160.4, "4/10/1582 21:35:59"},
      {2488069.5, "1/1/2100 00:00:00"},  {2451910.25, "31/12/2000 18:00:00"},
  };
  for (const Case& c : cases) {
    char buf[64];
    memset(buf, 'G', sizeof buf);
    int n = JulianoACivil(c.julian, buf);
    EXPECT_STREQ(c.text, buf) << c.julian;
    EXPECT_EQ(static_cast<int>(strlen(c.text)), n);
    EXPECT_EQ('G', buf[n + 1]) << "nothing past the NUL";
  }
  char buf[32];
  JulianoACivil(CivilAJuliano(1, 1, 2000, 0, 0, 1), buf);
  EXPECT_STREQ("1/1/2000 00:00:00", buf) << "seconds truncate";
}

TEST(Julian, RoundTripOverTheSupportedRange) {
  // Every noon from 1 March 1900 to 28 February 2100 comes back as itself.
  int checked = 0;
  for (int y = 1900; y <= 2100; ++y)
    for (int m = 1; m <= 12; ++m) {
      static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      int last = days[m - 1] + (m == 2 && y % 4 == 0 && y != 1900 && y != 2100);
      for (int d = 1; d <= last; d += 3) {
        if ((y == 1900 && m < 3) || (y == 2100 && m > 2)) continue;
        char buf[32];
        JulianoACivil(CivilAJuliano(d, m, y, 12, 30, 0), buf);
        std::string want = std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y) + " 12:30:00";
        ASSERT_EQ(want, buf);
        ++checked;
      }
    }
  EXPECT_GT(checked, 20000);
}

TEST(Julian, BoundedForm) {
  char buf[32];
  memset(buf, 'G', sizeof buf);
  EXPECT_EQ(17, JulianoACivilN(2451544.5, buf, 18));
  EXPECT_STREQ("1/1/2000 00:00:00", buf);
  memset(buf, 'G', sizeof buf);
  EXPECT_EQ(17, JulianoACivilN(2451544.5, buf, 5));
  EXPECT_STREQ("1/1/", buf);
  EXPECT_EQ('G', buf[5]);
  EXPECT_EQ(17, JulianoACivilN(2451544.5, buf, 0));
  EXPECT_EQ('1', buf[0]) << "size 0 writes nothing";
}

TEST(Julian, FarOutDatesStayInTheBuffer) {
  double cases[] = {-1e300, 1e300, -0.75, -1e9, 1e12, std::numeric_limits<double>::quiet_NaN(), 4e9};
  for (double j : cases) {
    char buf[80];
    memset(buf, 'G', sizeof buf);
    int n = JulianoACivil(j, buf);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 72);
    EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
  }
}

}  // namespace
