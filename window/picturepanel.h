// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// The white panel that shows the bulb and holds the heading and the tip. A
// class of its own so that screen readers meet it as what it is, a panel
// that lays out what it holds, and not as a picture with no name
// (tipaccessible.h).
class PicturePanel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};
