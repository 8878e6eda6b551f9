// SPDX-License-Identifier: MIT
#include "designscale.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace design {

namespace {

// Beyond these the inputs are nonsense; the window then takes the bound.
constexpr int kMaxSteps = 32 * kFactorSteps;
constexpr int kMinSteps = kFactorSteps / 4;

double FactorOf(int steps)
{
    return double(steps) / kFactorSteps;
}

// The check box may widen up to where the buttons end.
int WideningLimit(double factor)
{
    const QRect ok = Scaled(Rect(cmdOK), factor);
    return ok.x() + ok.width();
}

int TipLines(int height, int chrome, int lineSpacing)
{
    return lineSpacing > 0 ? (height - chrome) / lineSpacing : 0;
}

// Whether, at the factor, every caption fits its rectangle and the check
// box stays within the buttons' right edge.
bool CaptionsFit(const Measures &m, double factor)
{
    for (int c = 0; c < ControlCount; ++c) {
        const QSize need = m.need[c];
        if (need.isEmpty())
            continue;
        const QRect r = Scaled(Rect(Control(c)), factor);
        if (r.height() < need.height())
            return false;
        if (kControls[c].widens) {
            if (r.x() + std::max(r.width(), need.width()) > WideningLimit(factor))
                return false;
        } else if (r.width() < need.width()) {
            return false;
        }
    }
    return true;
}

// Whether, besides, the tip shows the design's lines.
bool Fits(const Measures &m, double factor)
{
    if (!CaptionsFit(m, factor))
        return false;
    const int designLines = TipLines(Rect(lblTipText).height(), m.tipChrome, kLineSpacing);
    const int lines
        = TipLines(Scaled(Rect(lblTipText), factor).height(), m.tipChrome, m.tipLineSpacing);
    return lines >= designLines;
}

} // namespace

QSize ClientSize()
{
    return {361, 219};
}

QRect Rect(Control control)
{
    return control >= 0 && control < ControlCount ? kControls[control].rect : QRect();
}

QRect Scaled(const QRect &rect, double factor)
{
    const auto edge = [factor](int x) { return int(std::lround(x * factor)); };
    const int left = edge(rect.x());
    const int top = edge(rect.y());
    return {left, top, edge(rect.x() + rect.width()) - left, edge(rect.y() + rect.height()) - top};
}

Layout LayOut(const Measures &measures)
{
    // From the font's height up to a whole step (a factor of exactly 1 stays
    // exactly 1), then up step by step until everything fits as rounded.
    double least = 1;
    if (measures.fontHeight > 0)
        least = std::max(least, double(measures.fontHeight) / kFontHeight);
    const int leastSteps = int(std::ceil(least * kFactorSteps - 1e-9));
    int steps = leastSteps;
    while (steps < kMaxSteps && !Fits(measures, FactorOf(steps)))
        ++steps;

    // Then down, where the window would pass its room.
    const QSize room = measures.room;
    if (room.isEmpty())
        return LayOutAt(measures, FactorOf(steps));
    const auto inRoom = [&room](int s) {
        const QSize client = Scaled(QRect(QPoint(0, 0), ClientSize()), FactorOf(s)).size();
        return client.width() <= room.width() && client.height() <= room.height();
    };
    int fitting = steps;
    while (fitting > kMinSteps && !inRoom(fitting))
        --fitting;
    if (fitting == steps)
        return LayOutAt(measures, FactorOf(steps));
    const auto limited = [&measures](int s) {
        Layout layout = LayOutAt(measures, FactorOf(s));
        layout.roomLimited = true;
        return layout;
    };
    for (int s = fitting; s >= leastSteps; --s)
        if (CaptionsFit(measures, FactorOf(s)))
            return limited(s);
    return limited(fitting);
}

Layout LayOutAt(const Measures &measures, double factor)
{
    Layout layout;
    layout.factor = factor;
    layout.client = Scaled(QRect(QPoint(0, 0), ClientSize()), factor).size();
    for (int c = 0; c < ControlCount; ++c) {
        QRect &r = layout.rect[c];
        r = Scaled(Rect(Control(c)), factor);
        // Never past the buttons' right edge, where the window is too small
        // for the caption.
        if (kControls[c].widens)
            r.setWidth(std::max(r.width(),
                                std::min(measures.need[c].width(), WideningLimit(factor) - r.x())));
    }
    layout.bulb = Scaled(QRect(0, 0, kBulbPixels, kBulbPixels), factor);
    return layout;
}

int SourcePixel(int i, int target, int source)
{
    if (target <= 0 || source <= 0)
        return 0;
    i = qBound(0, i, target - 1);
    if (2 * i >= target)
        return source - 1 - SourcePixel(target - 1 - i, target, source);
    // The source pixel under the target pixel's centre: (i + 1/2) * source / target.
    return int((qint64(2 * i + 1) * source) / (qint64(2) * target));
}

} // namespace design
