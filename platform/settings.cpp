// SPDX-License-Identifier: MIT
#include "settings.h"

#include "settingsstore.h"
#include "systemreason.h"
#include "unhandlederror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cerrno>

namespace platform {

namespace {

// QSettings reports only that a write failed; ask the file system why, with
// the same kind of atomic write that QSettings attempts.
QString WhyNotWritable(const QSettings &settings)
{
    const QString sFile = settings.fileName();
    if (settings.format() == QSettings::NativeFormat && !QFileInfo(sFile).isAbsolute())
        return QStringLiteral("accesso negato all'archivio delle impostazioni");
    const QString sFolder = QFileInfo(sFile).absolutePath();
    if (!QDir().mkpath(sFolder))
        return QStringLiteral("impossibile creare la cartella \"%1\"")
            .arg(QDir::toNativeSeparators(sFolder));
    // QSaveFile refuses a folder without a failed call, so errno would say
    // nothing, and its own wording is English.
    if (QFileInfo(sFile).isDir())
        return SystemReason(EISDIR, QStringLiteral("è una cartella"));
    QSaveFile probe(sFile);
    errno = 0;
    if (!probe.open(QIODevice::WriteOnly)) {
        const int error = errno;
        return SystemReason(error, probe.errorString());
    }
    probe.cancelWriting();
    return settings.status() == QSettings::FormatError
        ? QStringLiteral("il file delle impostazioni non è valido")
        : QStringLiteral("accesso negato");
}

// Whether the user's own settings file holds sValue under sKey of sSection
// now. QSettings keeps what it has read of a file, and what it failed to
// write there, for every QSettings on that file in the process; so a copy
// is read, which it has never seen.
bool FileHolds(const QSettings &settings, const QString &sSection, const QString &sKey,
               const QString &sValue)
{
    const QString sFile = settings.fileName();
    if (!QFileInfo(sFile).isFile())
        return false;
    const QTemporaryDir dir;
    const QString sCopy = dir.filePath(QFileInfo(sFile).fileName());
    if (!dir.isValid() || !QFile::copy(sFile, sCopy))
        return false;
    const QVariant value
        = QSettings(sCopy, settings.format()).value(sSection + QLatin1Char('/') + sKey);
    return value.isValid() && value.toString() == sValue;
}

} // namespace

void WriteSetting(const QString &sApp, const QString &sSection, const QString &sKey,
                  const QString &sValue)
{
    const std::unique_ptr<QSettings> store = OpenSettingsStore(sApp);
    QSettings &settings = *store;
    settings.beginGroup(sSection);
    settings.setValue(sKey, sValue);
    settings.endGroup();
    settings.sync();
    // A FormatError says only that some file could not be parsed in full:
    // a fallback read as the store was opened, or the user's own file, which
    // sync() then rewrites with what it could read and the new value. Since
    // the first error sticks, it may also hide a write that failed; so the
    // file, read again, decides.
    const QSettings::Status status = settings.status();
    if (status == QSettings::NoError
        || (status == QSettings::FormatError && FileHolds(settings, sSection, sKey, sValue)))
        return;
    throw UnhandledError(QStringLiteral("Impossibile salvare l'impostazione \"%1\" "
                                        "della sezione \"%2\" in \"%3\": %4.")
                             .arg(sKey, sSection, QDir::toNativeSeparators(settings.fileName()),
                                  WhyNotWritable(settings)));
}

} // namespace platform
