#pragma once

// Widgets need a QApplication rather than a QCoreApplication: a program that
// includes this header gets one for all its cases.
#define ORLAVINE_WIDGET_TEST_APP
#include <QApplication>

#include "support/QtTestApp.h"

inline const auto* const WIDGET_TEST_APP =
    ::testing::AddGlobalTestEnvironment(new TestApplication<QApplication>);
