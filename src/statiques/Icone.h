#pragma once

#include <QImage>
#include <QString>

// A glyph icon: a font name and one character, stored as its bare code point
// (no normalisation, which would remap the CJK compatibility glyphs).
class Icone {
  public:
    Icone(QString font_name, char32_t symbol) : font_name_(std::move(font_name)), symbol_(symbol) {}

    const QString& font_name() const { return font_name_; }
    char32_t symbol() const { return symbol_; }

    // A new transparent square of `taille` pixels with the glyph drawn in it:
    // `color` 0xRRGGBB (-1: the dark text colour), glyph size `taille_icone`
    // (0: 66 % of the side), centred across and moved down by half the room left.
    QImage texture(int color = -1, int taille = 100, int taille_icone = 0) const;

  private:
    QString font_name_;
    char32_t symbol_;
};
