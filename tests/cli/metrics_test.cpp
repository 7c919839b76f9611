// The metrics file's label values: what the text format asks escaped, what
// it takes raw, and bytes of no UTF-8, which its readers refuse.
#include <gtest/gtest.h>

#include <string>

#include "cli/metrics.h"

namespace {

struct Case {
  const char* name;
  std::string bytes, label;
  bool lossy;
};

TEST(MetricsLabel, EachKindOfByte) {
  const Case cases[] = {
      {"plain", "/usr/bin/make", "\"/usr/bin/make\"", false},
      {"backslash", "C:\\bin\\x.exe", "\"C:\\\\bin\\\\x.exe\"", false},
      {"quote", "/a\"b", "\"/a\\\"b\"", false},
      {"newline", "/a\nb", "\"/a\\nb\"", false},
      {"tab and CR stay raw", "/a\tb\rc", "\"/a\tb\rc\"", false},
      {"backslash before n is not a newline", "/a\\n", "\"/a\\\\n\"", false},
      {"two-byte letter", "/caf\xc3\xa9", "\"/caf\xc3\xa9\"", false},
      {"four-byte character", "/\xf0\x9f\x98\x80", "\"/\xf0\x9f\x98\x80\"", false},
      {"lone continuation byte", "/a\x80z", "\"/a\xef\xbf\xbdz\"", true},
      {"Latin-1 byte", "/caf\xe9", "\"/caf\xef\xbf\xbd\"", true},
      {"cut sequence", "/\xe2\x82", "\"/\xef\xbf\xbd\xef\xbf\xbd\"", true},
      {"overlong slash", "/\xc0\xaf", "\"/\xef\xbf\xbd\xef\xbf\xbd\"", true},
      {"surrogate", "/\xed\xa0\x80", "\"/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", true},
      {"empty", "", "\"\"", false},
  };
  for (const Case& c : cases) {
    bool lossy = !c.lossy;
    EXPECT_EQ(MetricsLabel(c.bytes, &lossy), c.label) << c.name;
    EXPECT_EQ(lossy, c.lossy) << c.name;
  }
}

// Two rules whose paths differ only in bytes of no UTF-8 stay two series.
TEST(MetricsText, LossyPathsKeepTheirBytes) {
  RuleStatus a, b;
  a.path = "/opt/\xe9";
  b.path = "/opt/\xe8";
  InstanceStatus other;
  other.state = InstanceState::kOtherUser;
  a.instances = {other, InstanceStatus()};
  a.held = 1;
  const std::string text = MetricsText({a, b}, PassFacts());
  EXPECT_NE(text.find("quorvane_rule_instances{rule=\"/opt/\xef\xbf\xbd\",rule_hex=\"2f6f70742fe9\"} 2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("quorvane_rule_instances{rule=\"/opt/\xef\xbf\xbd\",rule_hex=\"2f6f70742fe8\"} 0\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find(
          "quorvane_rule_not_held{rule=\"/opt/\xef\xbf\xbd\",rule_hex=\"2f6f70742fe9\",state=\"other-user\"} 1\n"),
      std::string::npos)
      << text;
}

}  // namespace

namespace {

// A rule of rules.d and one of data.txt for the same path stay two series.
TEST(MetricsText, RulesOfRulesDKeepTheirFile) {
  RuleStatus mine, fleet;
  mine.path = fleet.path = "/opt/app";
  fleet.from = "rules.d/10-fleet.txt";
  fleet.overridden = true;
  mine.instances = {InstanceStatus()};
  mine.held = 1;
  const std::string text = MetricsText({mine, fleet}, PassFacts());
  EXPECT_NE(text.find("quorvane_rule_instances{rule=\"/opt/app\"} 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("quorvane_rule_instances{rule=\"/opt/app\",from=\"rules.d/10-fleet.txt\"} 0\n"),
            std::string::npos)
      << text;
}

}  // namespace
