// SPDX-License-Identifier: MIT
#include "designscale.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace design {

namespace {

// Beyond this the inputs are nonsense; the window then takes the largest.
constexpr double kMaxFactor = 32;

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

bool Fits(const Measures &m, double factor)
{
    for (int c = 0; c < ControlCount; ++c) {
        const QSize need = m.need[c];
        if (need.isEmpty())
            continue;
        const QRect r = Scaled(Rect(Control(c)), factor);
        if (r.height() < need.height())
            return false;
        if (c == chkLoadTipsAtStartup) {
            if (r.x() + std::max(r.width(), need.width()) > WideningLimit(factor))
                return false;
        } else if (r.width() < need.width()) {
            return false;
        }
    }
    const int designLines = TipLines(Rect(lblTipText).height(), m.tipChrome, kLineSpacing);
    const int lines
        = TipLines(Scaled(Rect(lblTipText), factor).height(), m.tipChrome, m.tipLineSpacing);
    return lines >= designLines;
}

// Where the constraints say the factor must be at least, before rounding.
double LowerBound(const Measures &m)
{
    double factor = 1;
    if (m.fontHeight > 0)
        factor = std::max(factor, double(m.fontHeight) / kFontHeight);
    for (int c = 0; c < ControlCount; ++c) {
        const QSize need = m.need[c];
        if (need.isEmpty())
            continue;
        const QRect r = Rect(Control(c));
        factor = std::max(factor, double(need.height()) / r.height());
        if (c == chkLoadTipsAtStartup)
            factor = std::max(factor, double(need.width()) / (WideningLimit(1) - r.x()));
        else
            factor = std::max(factor, double(need.width()) / r.width());
    }
    const int designLines = TipLines(Rect(lblTipText).height(), m.tipChrome, kLineSpacing);
    factor = std::max(
        factor, double(designLines * m.tipLineSpacing + m.tipChrome) / Rect(lblTipText).height());
    return std::min(factor, kMaxFactor);
}

} // namespace

QSize ClientSize()
{
    return {361, 219};
}

QRect Rect(Control control)
{
    switch (control) {
    case cmdOK:
        return {272, 8, 81, 25};
    case Picture1:
        return {8, 8, 249, 181};
    case cmdNextTip:
        return {272, 40, 81, 25};
    case chkLoadTipsAtStartup:
        return {8, 196, 169, 21};
    case lblTipText:
        return {12, 56, 217, 109};
    case Label1:
        return {36, 12, 177, 17};
    case ControlCount:
        break;
    }
    return {};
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
    // Whole steps from the bound up; the edges' rounding may still leave a
    // cell a pixel short, so the result is tried and, if need be, raised.
    // A factor of exactly 1 stays exactly 1.
    int steps = int(std::ceil(LowerBound(measures) * kFactorSteps - 1e-9));
    const int maxSteps = int(kMaxFactor * kFactorSteps);
    while (steps < maxSteps && !Fits(measures, double(steps) / kFactorSteps))
        ++steps;

    Layout layout;
    layout.factor = double(steps) / kFactorSteps;
    const QSize client = ClientSize();
    layout.client = Scaled(QRect(QPoint(0, 0), client), layout.factor).size();
    for (int c = 0; c < ControlCount; ++c)
        layout.rect[c] = Scaled(Rect(Control(c)), layout.factor);
    QRect &box = layout.rect[chkLoadTipsAtStartup];
    box.setWidth(std::max(box.width(), measures.need[chkLoadTipsAtStartup].width()));
    layout.bulb = Scaled(QRect(0, 0, kBulbPixels, kBulbPixels), layout.factor);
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
