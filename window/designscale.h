// SPDX-License-Identifier: MIT
#pragma once

#include "window/controls.h"

#include <QRect>
#include <QSize>

#include <array>

// The tip window's design table, and its scaling to the font the window is
// shown with. The table is in device-independent pixels for the font it was
// drawn with, DejaVu Sans 9 pt at 96 DPI. A larger font multiplies every
// rectangle and the client size by one factor, so that the proportions stay
// as drawn; the arithmetic lives here, apart from any widget, and the window
// brings what it measured.
namespace design {

// The design font: the height and line spacing of DejaVu Sans 9 pt, 96 DPI.
constexpr int kFontHeight = 14;
constexpr int kLineSpacing = 14;
// The bulb is a square picture of this many pixels in Picture1's corner.
constexpr int kBulbPixels = 32;
// The factor moves in steps of 1/32, so the bulb grows by whole pixels.
constexpr int kFactorSteps = kBulbPixels;

// The window's client size and each control's rectangle in its parent
// (controls.h).
QSize ClientSize();
QRect Rect(Control control);

// What the window measured at its current font.
struct Measures
{
    // The height of the window's font (QFontMetrics::height()).
    int fontHeight = kFontHeight;
    // The size each caption needs (the control's sizeHint); empty where the
    // control has none.
    std::array<QSize, ControlCount> need{};
    // The tip view's line spacing, and its height less its contents' height
    // (frame and margins), which does not grow with the factor.
    int tipLineSpacing = kLineSpacing;
    int tipChrome = 0;
    // The room the window's client area has on its screen: the screen's
    // available area less the window's frame. Empty where it is not known.
    QSize room;
};

struct Layout
{
    double factor = 1;
    QSize client;
    std::array<QRect, ControlCount> rect{};
    // The bulb's square, in Picture1.
    QRect bulb;
    // Whether the room made the factor smaller than the font's: another
    // room may then give another layout, where otherwise any room that
    // holds the client gives this one.
    bool roomLimited = false;
};

// A rectangle of the design at a factor. Its edges are scaled and rounded,
// not its size, so that edges that meet in the design still meet.
QRect Scaled(const QRect &rect, double factor);

// The least factor, in steps of 1/kFactorSteps, that is at least 1 and at
// least the font's height over the design font's, and at which, edges
// rounded,
//  - every caption fits its rectangle; a control that widens (the check
//    box) only in height, as it may widen to the right, up to the
//    buttons' right edge;
//  - the tip view shows as many whole lines as it does at the design font;
// and the table at that factor. A control that widens is as wide as its
// caption needs where its rectangle is narrower: that part of the window is
// empty.
//
// The window fits its room before all else. Where it would not at that
// factor, the factor is the largest at which it does and every caption
// still fits, the tip then showing fewer lines; where no such factor is
// left, the largest at which the window fits, so that every control is on
// the screen though a caption is cut.
Layout LayOut(const Measures &measures);
// The table at a given factor.
Layout LayOutAt(const Measures &measures, double factor);

// Nearest-neighbour scaling of a picture's row or column of `source` pixels
// to `target` pixels: the source pixel that pixel i of the target shows.
// The two halves mirror each other, so that a symmetric picture stays
// symmetric at sizes that are not a whole multiple.
int SourcePixel(int i, int target, int source);

} // namespace design
