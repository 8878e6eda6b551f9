// SPDX-License-Identifier: MIT
#include "tiplist.h"

#include "platform/unhandlederror.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tips {

void TipList::Append(TipsText lines)
{
    // Subtracting from the limit avoids the overflow that adding the two counts could cause, and
    // makes the narrowing to qint32 below lossless.
    if (lines.count() > std::numeric_limits<qint32>::max() - m_count)
        throw platform::UnhandledError(
            QStringLiteral("L'elenco dei suggerimenti avrebbe più di %1 suggerimenti: sono troppi "
                           "per il programma.")
                .arg(QLocale(QLocale::Italian, QLocale::Italy)
                         .toString(qlonglong(std::numeric_limits<qint32>::max()))));
    // Without an entry for an empty file, m_firstPos stays strictly increasing.
    if (lines.count() == 0)
        return;
    m_firstPos.push_back(m_count + 1);
    m_count += qint32(lines.count());
    m_files.push_back(std::move(lines));
}

QString TipList::Item(qint32 iPos) const
{
    if (iPos < 1 || iPos > m_count)
        throw std::out_of_range("tip position out of range");
    const auto file = std::upper_bound(m_firstPos.begin(), m_firstPos.end(), iPos) - 1;
    const auto index = size_t(file - m_firstPos.begin());
    return m_files[index].line(iPos - *file);
}

} // namespace tips
