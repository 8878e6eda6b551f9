// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace platform {

// The INI text of a settings file as Qt's QSettings reads it on Unix, where
// a key is "section/key", and its names and values are escaped as QSettings
// escapes them. A key here always has its section: the general one is not
// written.

// What a reading of sKey in the INI text data gives.
struct IniValue
{
    // The value as QSettings would give it; invalid when the key is absent.
    QVariant value;
    // False when a line that QSettings cannot read (it calls them format
    // errors) comes after the key's last line, or, without the key, lies
    // anywhere: such a line may have hidden a later line of the key. One
    // before the key's last line cannot have, and counts for nothing here,
    // though QSettings reports it.
    bool bReadInFull = true;
};
IniValue ReadIniValue(QByteArrayView data, const QString &sKey);

// The INI text data with the text sValue stored under sKey, as a user
// editing it by hand would: the value of each line of the key replaced;
// where there is none, or a line that cannot be read follows, a line added
// after the last one of its section, or else the section added at the end
// of the file: the first of these that reads back as sValue, in full.
// Every other byte is kept: comments, order, blank lines, lines that
// cannot be read, line ends. A text that could not be written so, or that
// is no text (UTF-16, NUL bytes), is refused.
struct IniWrite
{
    // The new text; empty when refused.
    QByteArray text;
    // Why it was refused, as a reason for a message; empty when it was not.
    QString sRefusal;
};
IniWrite WithIniValue(QByteArrayView data, const QString &sKey, const QString &sValue);

} // namespace platform
