// SPDX-License-Identifier: MIT
// Sample tip text for the tip view's and its line model's tests.
#pragma once

#include <QString>

// Italian words, spaces between them, accents among them, cut to size
// characters; the same words every time.
inline QString Words(qsizetype size)
{
    static const char *const words[] = {"il",  "suggerimento", "di",      "oggi",
                                        "è",   "questo:",      "premere", "Successivo",
                                        "per", "un",           "altro."};
    QString sText;
    for (unsigned i = 1; sText.size() < size; i = i * 1103515245u + 12345u)
        sText += QString::fromUtf8(words[(i >> 16) % 11]) + QLatin1Char(' ');
    sText.truncate(size);
    return sText;
}
