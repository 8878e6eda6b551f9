// SPDX-License-Identifier: MIT
#include "settings.h"

#include "filenames.h"
#include "settingsstore.h"
#include "systemreason.h"
#include "unhandlederror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>

#if !defined(Q_OS_WIN)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// What a write that failed says, for sKey of sSection in sWhere.
class WriteFailure
{
public:
    WriteFailure(const QString &sSection, const QString &sKey, const QString &sWhere)
        : m_section(sSection)
        , m_key(sKey)
        , m_where(sWhere)
    { }

    [[noreturn]] void operator()(const QString &sReason) const
    {
        throw UnhandledError(
            QStringLiteral("Impossibile salvare l'impostazione \"%1\" "
                           "della sezione \"%2\" in \"%3\": %4.")
                .arg(m_key, m_section, QDir::toNativeSeparators(DisplayName(m_where)), sReason));
    }

private:
    QString m_section;
    QString m_key;
    QString m_where;
};

#if !defined(Q_OS_WIN)
// The reason for a failed call from its errno, in Italian; Qt's wording,
// which would be English, never stands in for it.
QString Reason(int error)
{
    return SystemReason(error, QStringLiteral("scrittura non riuscita"));
}

// The file where the store of sApp lies, found without opening that store:
// QSettings reads its file as it is made, and opening a named pipe would
// wait for a writer. A store of a fresh random name, which no one has,
// shows where the stores lie and how their files are named.
QString StoreFile(const QString &sApp)
{
    const QString sProbe = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString sProbeFile = OpenSettingsStore(sProbe)->fileName();
    const QString sProbePart = QLatin1Char('/') + sProbe + QLatin1Char('/') + sProbe;
    const qsizetype at = sProbeFile.lastIndexOf(sProbePart);
    if (at < 0)
        return {};
    return sProbeFile.left(at) + QLatin1Char('/') + sApp + QLatin1Char('/') + sApp
        + sProbeFile.mid(at + sProbePart.size());
}

enum class Target { Absent, RegularFile, CharacterDevice, Refused };

// What lies at sFile, through any link: a regular file or nothing is
// written as a whole or not at all; a character device (a link to
// /dev/null, say, which throws the settings away) is written through, as its
// owner meant; anything else is refused in sReason, since the write would
// replace it with a regular file. A path that cannot be looked at counts as
// absent, and the write then says why it fails.
Target Examine(const QString &sFile, QString &sReason)
{
    const QByteArray path = QFile::encodeName(sFile);
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return Target::Absent;
    if (S_ISREG(info.st_mode))
        return Target::RegularFile;
    if (S_ISCHR(info.st_mode))
        return Target::CharacterDevice;
    QString sWhat;
    if (S_ISDIR(info.st_mode))
        sWhat = SystemReason(EISDIR, QString());
    else if (S_ISFIFO(info.st_mode))
        sWhat = QStringLiteral("è una pipe con nome, non un file");
    else if (S_ISSOCK(info.st_mode))
        sWhat = QStringLiteral("è un socket, non un file");
    else if (S_ISBLK(info.st_mode))
        sWhat = QStringLiteral("è un dispositivo a blocchi, non un file");
    else
        sWhat = QStringLiteral("non è un file");
    // Through a link, what is refused is named as well.
    const QFileInfo link(sFile);
    sReason = link.isSymLink()
        ? QStringLiteral("\"%1\" %2").arg(QDir::toNativeSeparators(link.canonicalFilePath()), sWhat)
        : sWhat;
    return Target::Refused;
}

// The store's file as it will be: what could be read of bytes, the store's
// earlier file (a file that is not valid INI text gives what QSettings could
// parse of it), with sValue under sKey of sSection. QSettings reads the old
// file and writes the new one, each a copy of its own: a write that started
// from no file has only its own outcome in its status.
QByteArray WithValue(const QByteArray &bytes, QSettings::Format format, const QString &sSection,
                     const QString &sKey, const QString &sValue, const WriteFailure &fail)
{
    errno = 0;
    const QTemporaryDir dir;
    if (!dir.isValid())
        fail(QStringLiteral("impossibile creare una cartella temporanea: %1").arg(Reason(errno)));
    const QString sOld = dir.filePath(QStringLiteral("prima.conf"));
    const QString sNew = dir.filePath(QStringLiteral("dopo.conf"));
    QFile old(sOld);
    errno = 0;
    if (!old.open(QIODevice::WriteOnly) || old.write(bytes) != bytes.size() || !old.flush())
        fail(QStringLiteral("impossibile scrivere il file temporaneo \"%1\": %2")
                 .arg(QDir::toNativeSeparators(sOld), Reason(errno)));
    old.close();
    {
        const QSettings before(sOld, format);
        QSettings after(sNew, format);
        for (const QString &sName : before.allKeys())
            after.setValue(sName, before.value(sName));
        after.beginGroup(sSection);
        after.setValue(sKey, sValue);
        after.endGroup();
        after.sync();
        if (after.status() != QSettings::NoError)
            fail(QStringLiteral("impossibile scrivere il file temporaneo \"%1\"")
                     .arg(QDir::toNativeSeparators(sNew)));
    }
    QFile written(sNew);
    errno = 0;
    if (!written.open(QIODevice::ReadOnly))
        fail(QStringLiteral("impossibile leggere il file temporaneo \"%1\": %2")
                 .arg(QDir::toNativeSeparators(sNew), Reason(errno)));
    return written.readAll();
}

QByteArray ReadOld(const QString &sFile, const WriteFailure &fail)
{
    QFile file(sFile);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        fail(Reason(errno));
    errno = 0;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(Reason(errno));
    return bytes;
}

// Writes contents into the device at sFile, through the link that leads
// there; nothing is created or replaced.
void WriteThrough(const QString &sFile, const QByteArray &contents, const WriteFailure &fail)
{
    const int fd = ::open(QFile::encodeName(sFile).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        fail(Reason(errno));
    for (qsizetype done = 0; done < contents.size();) {
        const ssize_t got
            = ::write(fd, contents.constData() + done, size_t(contents.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            ::close(fd);
            fail(Reason(error));
        }
        done += got;
    }
    if (::close(fd) != 0 && errno != EINTR)
        fail(Reason(errno));
}

// Replaces the file at sFile (the file a link leads to) with contents as a
// whole, or leaves it as it was.
void WriteAtomically(const QString &sFile, const QByteArray &contents, const WriteFailure &fail)
{
    const QString sFolder = QFileInfo(sFile).absolutePath();
    if (!QDir().mkpath(sFolder))
        fail(QStringLiteral("impossibile creare la cartella \"%1\"")
                 .arg(QDir::toNativeSeparators(DisplayName(sFolder))));
    // QSaveFile would refuse a file it may not write without a failed call,
    // so errno would not say why.
    if (QFileInfo::exists(sFile) && ::access(QFile::encodeName(sFile).constData(), W_OK) != 0)
        fail(Reason(errno));
    // As QSettings does, so that two programs never write at once.
    QLockFile lock(sFile + QStringLiteral(".lock"));
    if (!lock.tryLock(10000)) {
        if (lock.error() == QLockFile::LockFailedError)
            fail(QStringLiteral("il file è bloccato da un altro programma"));
        fail(lock.error() == QLockFile::PermissionError
                 ? Reason(EACCES)
                 : QStringLiteral("impossibile creare il file di blocco \"%1\"")
                       .arg(QDir::toNativeSeparators(DisplayName(lock.fileName()))));
    }
    QSaveFile file(sFile);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        fail(Reason(errno));
    file.write(contents);
    errno = 0;
    if (!file.commit())
        fail(Reason(errno));
}
#endif

} // namespace

void WriteSetting(const QString &sApp, const QString &sSection, const QString &sKey,
                  const QString &sValue)
{
    if (sApp.isEmpty())
        throw UnhandledError(QStringLiteral("Impossibile salvare l'impostazione \"%1\" "
                                            "della sezione \"%2\": manca il nome del programma.")
                                 .arg(sKey, sSection));
#if defined(Q_OS_WIN)
    // The registry: QSettings' status is the write's own outcome.
    const std::unique_ptr<QSettings> store = OpenSettingsStore(sApp);
    store->beginGroup(sSection);
    store->setValue(sKey, sValue);
    store->endGroup();
    store->sync();
    if (store->status() != QSettings::NoError)
        WriteFailure(sSection, sKey, store->fileName())(
            QStringLiteral("accesso negato all'archivio delle impostazioni"));
#else
    // The inputs first: where the store's file lies, and what lies there.
    const QString sFile = StoreFile(sApp);
    const WriteFailure fail(sSection, sKey, sFile);
    if (sFile.isEmpty())
        fail(QStringLiteral("l'archivio delle impostazioni non è un file"));
    QString sRefused;
    const Target target = Examine(sFile, sRefused);
    if (target == Target::Refused)
        fail(sRefused);
    // Only now may the store be opened, which reads its file.
    const std::unique_ptr<QSettings> store = OpenSettingsStore(sApp);
    if (store->fileName() != sFile)
        fail(QStringLiteral("l'archivio delle impostazioni non è un file"));

    // Then the write, whose every step says why it failed. A device gives
    // nothing to keep: reading it might never end.
    const QByteArray old = target == Target::RegularFile ? ReadOld(sFile, fail) : QByteArray();
    const QByteArray contents = WithValue(old, store->format(), sSection, sKey, sValue, fail);
    if (target == Target::CharacterDevice)
        WriteThrough(sFile, contents, fail);
    else
        WriteAtomically(sFile, contents, fail);
#endif
}

} // namespace platform
