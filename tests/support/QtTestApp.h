#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

// One Qt application object for the whole test program, made before the first
// case and gone after the last: timers, sockets and queued calls need its
// event loop. A case spins the loop with QTest::qWaitFor or its own helper.
template <class App>
class TestApplication : public ::testing::Environment {
  public:
    void SetUp() override { app_ = std::make_unique<App>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "orlavine-test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<App> app_;
};

#ifndef ORLAVINE_WIDGET_TEST_APP
// Including this header is enough for a program without widgets.
inline const auto* const QT_TEST_APP =
    ::testing::AddGlobalTestEnvironment(new TestApplication<QCoreApplication>);
#endif
