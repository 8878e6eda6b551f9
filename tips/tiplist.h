// SPDX-License-Identifier: MIT
#pragma once

#include "tipstext.h"

#include <QString>

#include <vector>

namespace tips {

// The window's tip list: an ordered list of tips, positions counted from 1,
// only ever appended to. Each file read appends all its lines at once; the
// lines stay in the file's bytes until one is asked for.
class TipList
{
public:
    // Appends every line of a tips file, in order, behind the tips already here.
    void Append(TipsText lines);

    qint32 Count() const { return m_count; }

    // iPos counts from 1 and must lie between 1 and Count().
    QString Item(qint32 iPos) const;

private:
    std::vector<TipsText> m_files;
    std::vector<qint32> m_firstPos; // position of each file's first tip
    qint32 m_count = 0;
};

} // namespace tips
