#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/Device.h"
#include "support/TestSupport.h"

namespace {

struct LocaleCase {
    const char* lc_all;
    const char* expected;
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    *out << c.lc_all;
}

class DeviceLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(DeviceLanguage, ComesFromTheLocale) {
    ::setenv("LC_ALL", GetParam().lc_all, 1);
    EXPECT_EQ(Device::language(), GetParam().expected);
    ::unsetenv("LC_ALL");
}

INSTANTIATE_TEST_SUITE_P(Locales, DeviceLanguage,
                         ::testing::Values(LocaleCase{"fr_FR.UTF-8", "fr"},
                                           LocaleCase{"de_DE@euro", "de"},
                                           LocaleCase{"zh_TW.UTF-8", "zh-TW"},
                                           LocaleCase{"zh_CN", "zh-CN"}, LocaleCase{"pt", "pt"},
                                           LocaleCase{"C", "en"}, LocaleCase{"POSIX", "en"}),
                         PrintedName());

TEST(Device, IsADesktopToTheLogAndTheBrowser) {
    const std::string maker = Device::manufacturer();
    EXPECT_EQ(maker.find("Android"), std::string::npos);
    EXPECT_EQ(maker.find("iOS"), std::string::npos);
}

TEST(Device, ClockCountsFromTheStartAndNeverGoesBack) {
    const int32_t first = Device::millis();
    const int32_t second = Device::millis();
    EXPECT_GE(first, 0);
    EXPECT_GE(second, first);
}

}  // namespace
