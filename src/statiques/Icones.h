#pragma once

#include <QImage>

// The splash screen's two images, made on first use and kept for the run.
class Icones {
  public:
    static const QImage& logo();
    static const QImage& titre();
};
