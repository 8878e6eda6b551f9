// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Qt scales every window by factors that the environment may give:
// QT_SCALE_FACTOR for all screens, QT_SCREEN_SCALE_FACTORS for each, and
// QT_FONT_DPI, whose dots per inch over 96 scale the window as a whole on
// X11. Qt takes them as they are: at 0, at a factor too small to give a
// pixel, at one that is not finite, it makes a window it never maps and the
// program waits for ever; at -1 a window of 65376 pixels a side; at 100 one
// far larger than any screen, its controls off the screen. Such values are
// set aside before Qt reads them, and the window opens as without them.
//
// The screen is not known before Qt starts, so the bound is the window's
// own: its screen-fit logic makes it no smaller than a quarter of its
// design, and so a factor, or the product of all three, below a quarter
// is refused; above, a factor of 8 makes the window, even at that quarter,
// 722 x 438 pixels, which a screen of 800 x 600 still holds, and gives an 8K screen
// (7680 x 4320) a desktop of 960 x 540, the least on which a desktop is
// still of use. A factor of a value that Qt would read, and that is not
// within those bounds, is set aside; so is one that is not a number, which
// Qt would ignore.
namespace design {

constexpr double kLeastEnvironmentFactor = 0.25;
constexpr double kGreatestEnvironmentFactor = 8;

// The variables, in the order they are judged.
constexpr const char *kScaleVariables[]
    = {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"};

// Given the variables' values (null where unset, in the order above), the
// names of those to set aside. Each is judged with those kept before it:
// one is kept only where the product of its factors and theirs stays within
// the bounds. An empty value is as none, as Qt takes it.
QByteArrayList UnfitScaleVariables(const QByteArrayList &values);

// The one line that says which were set aside, without its end of line.
QByteArray SetAsideLine(const QByteArrayList &names, const QByteArrayList &values);

// Reads the variables from the environment, unsets those to set aside and
// prints the line on stderr; before the application object is made and
// before any other thread starts. Returns whether it set any aside.
bool SetAsideUnfitScales();

} // namespace design
