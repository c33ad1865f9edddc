#include <gtest/gtest.h>

#include <thread>

#include "file/Trace.h"
#include "platform/Deployment.h"
#include "support/TestSupport.h"

namespace {

// The log's state is per thread and fixed at first use, so each case runs its
// body on a fresh thread after pointing the log at its own file.
class TraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto settings = Deployment::current();
        settings.trace_file = (dir / "sub" / "trace.log").string();
        Deployment::set(settings);
    }
    template <class F>
    void inFreshContext(F body) {
        std::thread(body).join();
    }
    std::string log() const { return readText(dir / "sub" / "trace.log"); }
    TempDir dir;
};

TEST_F(TraceTest, OutWritesOneJsonLinePerCall) {
    inFreshContext([] {
        Trace::out("abc");
        Trace::out(42);
        Trace::out(nlohmann::json{{"k", "tab\there"}});
    });
    EXPECT_EQ(log(), "\"abc\"\n42\n{\"k\":\"tab\\there\"}\n");
}

TEST_F(TraceTest, TickNamesTheOperationOrUndefined) {
    inFreshContext([] {
        Trace::tick();
        Trace::tick("");
        Trace::tick("Filtre Canny");
    });
    std::string text = log();
    EXPECT_NE(text.find("\"T\\tundefined\\t"), std::string::npos);
    EXPECT_EQ(text.find("\"T\\tundefined\\t"), 0u);
    EXPECT_NE(text.find("\"T\\tFiltre Canny\\t"), std::string::npos);
    // Consecutive ticks with nothing between them report (close to) zero.
    auto last = text.rfind("\\t");
    EXPECT_LT(std::stoi(text.substr(last + 2)), 50);
}

TEST_F(TraceTest, ResetLeavesAnEmptyFileAndMakesItsFolder) {
    inFreshContext([] {
        Trace::out("before");
        Trace::reset();
    });
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "trace.log"));
    EXPECT_EQ(log(), "");
}

TEST_F(TraceTest, AnUnwritableLogNeverFailsTheCaller) {
    auto settings = Deployment::current();
    settings.trace_file = "/proc/orlavine/none/trace.log";
    Deployment::set(settings);
    inFreshContext([] {
        EXPECT_NO_THROW(Trace::reset());
        EXPECT_NO_THROW(Trace::out("lost"));
        EXPECT_NO_THROW(Trace::tick("lost"));
    });
}

}  // namespace
