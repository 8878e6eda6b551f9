// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

namespace platform {

// The INI text of a settings file as Qt's QSettings reads and writes it on
// Unix: keys are "section/key", a file is written with its sections and their
// keys in the order of their names, each section after a blank line, and
// values and names escaped as QSettings escapes them. Every file that
// QSettings wrote, or that a user edited and QSettings would read, is read and
// rewritten byte for byte as QSettings would.

// What a reading of sKey in the INI text data gives.
struct IniValue
{
    // The value as QSettings would give it; invalid when the key is absent.
    QVariant value;
    // False when some line of the text could not be read: QSettings calls
    // that a format error, and the value may then not be the one written.
    bool bReadInFull = true;
};
IniValue ReadIniValue(QByteArrayView data, const QString &sKey);

// The INI text data with the text sValue stored under sKey, as QSettings
// would write it after setting that one value: what it could read of data,
// normalised as it normalises it.
QByteArray WithIniValue(QByteArrayView data, const QString &sKey, const QString &sValue);

} // namespace platform
