// SPDX-License-Identifier: MIT
#include "scalevariables.h"

#include "buildfacts.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace design {

namespace {

// The least and greatest factor a value gives; nullopt where one of its
// factors is not a number, or not a finite one above 0.
using Range = std::pair<double, double>;

bool Usable(double factor)
{
    return std::isfinite(factor) && factor > 0;
}

// A factor as Qt reads QT_SCALE_FACTOR: a number, blanks around it allowed.
std::optional<Range> GlobalFactor(const QByteArray &value)
{
    bool bOk = false;
    const double factor = value.toDouble(&bOk);
    if (!bOk || !Usable(factor))
        return std::nullopt;
    return Range{factor, factor};
}

// Factors as Qt reads QT_SCREEN_SCALE_FACTORS: "1.5;2", or by the screens'
// names, "DP-1=1.5;HDMI-1=2". An empty entry names nothing.
std::optional<Range> ScreenFactors(const QByteArray &value)
{
    std::optional<Range> range;
    const QStringList entries = QString::fromLocal8Bit(value).split(QLatin1Char(';'));
    for (const QString &entry : entries) {
        if (entry.trimmed().isEmpty())
            continue;
        bool bOk = false;
        const double factor
            = QStringView(entry).mid(entry.lastIndexOf(QLatin1Char('=')) + 1).toDouble(&bOk);
        if (!bOk || !Usable(factor))
            return std::nullopt;
        range = range ? Range{std::min(range->first, factor), std::max(range->second, factor)}
                      : Range{factor, factor};
    }
    return range ? range : Range{1, 1};
}

// The factor of QT_FONT_DPI, read as Qt reads it: a whole number, in C's
// notation (0x60, 0140).
std::optional<Range> FontDpiFactor(const QByteArray &value)
{
    bool bOk = false;
    const int dpi = value.toInt(&bOk, 0);
    if (!bOk || dpi <= 0)
        return std::nullopt;
    return Range{dpi / 96.0, dpi / 96.0};
}

// What the line shows of a value: it is outside input, perhaps long or
// holding control characters.
QString Shown(const QByteArray &value)
{
    constexpr int kLongest = 40;
    QString sShown = QString::fromLocal8Bit(value.left(4 * kLongest));
    for (QChar &c : sShown)
        if (!c.isPrint())
            c = QLatin1Char('?');
    if (sShown.size() > kLongest)
        sShown = sShown.left(kLongest) + QStringLiteral("…");
    return sShown;
}

} // namespace

QByteArrayList UnfitScaleVariables(const QByteArrayList &values)
{
    using Reader = std::optional<Range> (*)(const QByteArray &);
    constexpr Reader kReaders[] = {GlobalFactor, ScreenFactors, FontDpiFactor};
    QByteArrayList unfit;
    Range kept{1, 1};
    for (int i = 0; i < int(std::size(kReaders)) && i < values.size(); ++i) {
        if (values[i].trimmed().isEmpty())
            continue;
        const std::optional<Range> range = kReaders[i](values[i]);
        const Range product
            = range ? Range{kept.first * range->first, kept.second * range->second} : Range{0, 0};
        if (!range || product.first < kLeastEnvironmentFactor
            || product.second > kGreatestEnvironmentFactor) {
            unfit << kScaleVariables[i];
            continue;
        }
        kept = product;
    }
    return unfit;
}

QByteArray SetAsideLine(const QByteArrayList &names, const QByteArrayList &values)
{
    QStringList shown;
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        shown << QString::fromLatin1(names[i]) + QLatin1Char('=') + Shown(values[i]);
    if (shown.isEmpty())
        return {};
    const bool bOne = shown.size() == 1;
    const QString sLast = shown.takeLast();
    const QString sWhich = shown.isEmpty()
        ? sLast
        : shown.join(QStringLiteral(", ")) + QStringLiteral(" e ") + sLast;
    return (QStringLiteral(SUGGERIMENTO_PROGRAM ": ") + sWhich
            + (bOne ? QStringLiteral(" non dà una finestra sullo schermo; "
                                     "la finestra si apre senza questo valore.")
                    : QStringLiteral(" non danno una finestra sullo schermo; "
                                     "la finestra si apre senza questi valori.")))
        .toLocal8Bit();
}

bool SetAsideUnfitScales()
{
    QByteArrayList values;
    for (const char *name : kScaleVariables)
        values << qgetenv(name);
    const QByteArrayList unfit = UnfitScaleVariables(values);
    if (unfit.isEmpty())
        return false;
    QByteArrayList unfitValues;
    for (const QByteArray &name : unfit) {
        unfitValues << qgetenv(name.constData());
        qunsetenv(name.constData());
    }
    const QByteArray line = SetAsideLine(unfit, unfitValues) + '\n';
    std::fputs(line.constData(), stderr);
    return true;
}

} // namespace design
