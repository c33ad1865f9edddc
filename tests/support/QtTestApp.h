#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

// One QCoreApplication for the whole test program, made before the first case
// and gone after the last: timers, sockets and queued calls need its event
// loop. Including this header is enough; a case spins the loop with
// QTest::qWaitFor or its own helper.
class QtTestApp : public ::testing::Environment {
  public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "orlavine-test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

inline const auto* const QT_TEST_APP = ::testing::AddGlobalTestEnvironment(new QtTestApp);
