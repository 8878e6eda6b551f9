#include "settings.h"

#include "systemreason.h"
#include "unhandlederror.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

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

} // namespace

void WriteSetting(const QString &sApp, const QString &sSection, const QString &sKey,
                  const QString &sValue)
{
    // The application name is the organization too, so that every program
    // name gets a place of its own in the store.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, sApp, sApp);
    settings.beginGroup(sSection);
    settings.setValue(sKey, sValue);
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw UnhandledError(QStringLiteral("Impossibile salvare l'impostazione \"%1\" "
                                            "della sezione \"%2\" in \"%3\": %4.")
                                 .arg(sKey, sSection, QDir::toNativeSeparators(settings.fileName()),
                                      WhyNotWritable(settings)));
    }
}

} // namespace platform
