#include "platform/FrameClock.h"

#include <QTimer>

FrameClock& FrameClock::instance() {
    static FrameClock* clock = new FrameClock;  // lives as long as the event loop it serves
    return *clock;
}

FrameClock::FrameClock() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000 / 60);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::tick);
    timer_.start();
}
