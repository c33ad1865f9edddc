#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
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

// The age of this process by the system's own account, in milliseconds.
int64_t processAgeMillis() {
    std::ifstream stat("/proc/self/stat"), uptime("/proc/uptime");
    std::string line;
    std::getline(stat, line);
    // Field 22, the start time in clock ticks after boot, counted past the
    // command name's closing parenthesis (field 2).
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 22; ++i)
        fields >> field;
    long long startTicks = 0;
    fields >> startTicks;
    double upSeconds = 0;
    uptime >> upSeconds;
    return int64_t((upSeconds - double(startTicks) / double(::sysconf(_SC_CLK_TCK))) * 1000);
}

TEST(Device, ClockCountsMillisecondsFromTheProgramsStart) {
    const int32_t first = Device::millis();
    EXPECT_GE(first, 0);
    // Ticks of the system clock and its rounding to whole ticks.
    EXPECT_LE(first, processAgeMillis() + 50);

    // At least 20 ms pass by the steady clock: the count moves by as much,
    // and no read goes back meanwhile.
    const auto from = std::chrono::steady_clock::now();
    int32_t last = Device::millis();
    while (std::chrono::steady_clock::now() - from < std::chrono::milliseconds(20)) {
        const int32_t now = Device::millis();
        ASSERT_GE(now, last);
        last = now;
    }
    EXPECT_GE(Device::millis() - first, 19);
}

}  // namespace
