// SPDX-License-Identifier: MIT
// What the tip view's lines are held to.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <memory>
#include <vector>

class QPaintDevice;

// One QTextLayout of a whole paragraph wrapped at width, as any wrapped text
// in Qt lays it out: its direction is its first strong character's, and a
// right-to-left paragraph is aligned to the right, as a label aligns it. device,
// where given, is the one the text is drawn on, whose resolution the font's
// metrics follow.
inline std::unique_ptr<QTextLayout> OneLayoutOf(const QString &sParagraph, const QFont &font,
                                                qreal width, QPaintDevice *device = nullptr)
{
    auto layout = std::make_unique<QTextLayout>(sParagraph, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(sParagraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(sParagraph.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
        line.setLineWidth(width);
    layout->endLayout();
    return layout;
}

// Where one layout of each whole paragraph starts its lines at width.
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
        const auto layout = OneLayoutOf(sText.mid(start, i - start), font, width, device);
        for (int k = 0; k < layout->lineCount(); ++k)
            starts.push_back(start + layout->lineAt(k).textStart());
        if (!bEnd && sText.at(i) == QLatin1Char('\r') && i + 1 < sText.size()
            && sText.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    return starts;
}
