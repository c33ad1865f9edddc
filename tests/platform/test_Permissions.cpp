/*
 * Checks permission states and requests that are answered from the deployment settings instead of
 * a real prompt. A test sets the two storage answers, then asks through short-lived Permissions
 * objects; a grant is remembered outside them, so later objects see it. Requests are answered
 * through the Qt event loop, never inside the call, so the tests must let the loop run before they
 * look.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/Deployment.h"
#include "platform/Permissions.h"
#include "support/QtTestApp.h"

namespace {

class PermissionsTest : public ::testing::Test {
  protected:
    // A remembered grant would turn every later storage state into 0, so it is cleared on both
    // sides of a test.
    void SetUp() override { Permissions::resetForTests(); }
    void TearDown() override {
        Deployment::set(Deployment::defaults());
        Permissions::resetForTests();
    }
    static void answer(const std::string& storageState, const std::string& storageRequest) {
        DeploymentSettings settings = Deployment::defaults();
        settings.permission_storage_state = storageState;
        settings.permission_storage_request = storageRequest;
        Deployment::set(settings);
    }
    // The answer of one storage request, once the event loop delivered it.
    static std::optional<int> request(QObject* context) {
        // The callback shares ownership of the result, so an answer that came after this function
        // returned would still write to live memory.
        auto heard = std::make_shared<std::optional<int>>();
        Permissions().requestPermission(Permissions::STORAGE, context,
                                        [heard](int state) { *heard = state; });
        EXPECT_FALSE(heard->has_value()) << "answered during the request";
        // The wait runs the event loop. If no answer comes in that time the result stays empty,
        // which equals no number and fails the caller's comparison.
        QTest::qWait(20);
        return *heard;
    }
};

TEST_F(PermissionsTest, TheDesktopGrantsBothSources) {
    for (const std::string& source : {Permissions::STORAGE, Permissions::CAMERA})
        EXPECT_EQ(Permissions().permissionState(source), 0) << source;
    QObject context;
    EXPECT_EQ(request(&context), Permissions::GRANTED);
}

TEST_F(PermissionsTest, TheStateIsTheSettingsNumberForItsSourceOnly) {
    for (const char* state : {"0", "1", "2", "3"}) {
        answer(state, "1");
        EXPECT_EQ(Permissions().permissionState(Permissions::STORAGE), std::stoi(state));
        EXPECT_EQ(Permissions().permissionState(Permissions::CAMERA), 0);
    }
}

TEST_F(PermissionsTest, AnUnknownSourceOrAnAnswerThatIsNotANumberFails) {
    EXPECT_THROW(Permissions().permissionState("onMicrophonePermissionState"),
                 std::invalid_argument);
    EXPECT_THROW(Permissions().requestPermission("", nullptr, [](int) {}), std::invalid_argument);
    // The whole text must be a number: "2x" is refused, although std::stoi alone would read it as
    // 2.
    for (const char* state : {"", "denied", "2x"}) {
        answer(state, "1");
        EXPECT_THROW(Permissions().permissionState(Permissions::STORAGE), std::invalid_argument)
            << state;
    }
}

TEST_F(PermissionsTest, AGrantedRequestHoldsForTheRestOfTheRunARefusalDoesNot) {
    QObject context;
    answer("2", "0");
    EXPECT_EQ(request(&context), 0);
    EXPECT_EQ(Permissions().permissionState(Permissions::STORAGE), 2);
    // A request answer that is not a number counts as a refusal and gives 0, whereas such a state
    // throws.
    answer("2", "denied");
    EXPECT_EQ(request(&context), 0);
    answer("2", "1");
    EXPECT_EQ(request(&context), Permissions::GRANTED);
    // The settings still say 2, but the grant just given takes precedence.
    EXPECT_EQ(Permissions().permissionState(Permissions::STORAGE), 0);
    EXPECT_EQ(Permissions().permissionState(Permissions::CAMERA), 0);
}

TEST_F(PermissionsTest, AnAskerGoneBeforeTheAnswerHearsNothingButTheGrantStays) {
    answer("3", "1");
    auto context = std::make_unique<QObject>();
    bool heard = false;
    Permissions().requestPermission(Permissions::STORAGE, context.get(),
                                    [&heard](int) { heard = true; });
    // The asker goes before the event loop has run, so the answer is still pending. The state then
    // falls from 3 to 0, which shows that the grant is recorded without a listener.
    context.reset();
    QTest::qWait(20);
    EXPECT_FALSE(heard);
    EXPECT_EQ(Permissions().permissionState(Permissions::STORAGE), 0);
}

}  // namespace
