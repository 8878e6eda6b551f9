// SPDX-License-Identifier: MIT
// What the tip view's lines are held to.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <vector>

class QPaintDevice;

// Where one QTextLayout of each whole paragraph starts its lines at width:
// what any wrapped text in Qt shows. device, where given, is the one the
// text is drawn on, whose resolution the font's metrics follow.
inline std::vector<qsizetype> OneLayoutLineStarts(const QString &sText, const QFont &font,
                                                  qreal width, QPaintDevice *device = nullptr)
{
    std::vector<qsizetype> starts;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= sText.size(); ++i) {
        const bool bEnd = i == sText.size();
        if (!bEnd && sText.at(i) != QLatin1Char('\r') && sText.at(i) != QLatin1Char('\n')
            && sText.at(i) != QChar(0x2029))
            continue;
        const QString sParagraph = sText.mid(start, i - start);
        QTextLayout layout(sParagraph, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(sParagraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            starts.push_back(start + line.textStart());
        }
        layout.endLayout();
        if (!bEnd && sText.at(i) == QLatin1Char('\r') && i + 1 < sText.size()
            && sText.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return starts;
}
