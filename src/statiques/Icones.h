#pragma once

#include <QImage>

// The splash screen's two images, embedded PNG files: the app's logo and its
// title. Decoding needs the GUI application object, so each is made on first
// use and kept for the run.
class Icones {
  public:
    static const QImage& logo();
    static const QImage& titre();
};
