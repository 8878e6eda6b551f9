// SPDX-License-Identifier: MIT
#include "settings.h"

#include "filenames.h"
#include "files.h"
#include "inifile.h"
#include "systemreason.h"
#include "unhandlederror.h"

#include <QDir>
#include <QSettings>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#endif
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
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
        const QString sWhere = m_where.isEmpty()
            ? QString()
            : QStringLiteral(" in \"%1\"").arg(QDir::toNativeSeparators(DisplayName(m_where)));
        throw UnhandledError(QStringLiteral("Impossibile salvare l'impostazione \"%1\" "
                                            "della sezione \"%2\"%3: %4.")
                                 .arg(m_key, m_section, sWhere, sReason));
    }

private:
    QString m_section;
    QString m_key;
    QString m_where;
};

QString KeyPath(const QString &sSection, const QString &sKey)
{
    return sSection + QLatin1Char('/') + sKey;
}

#if defined(Q_OS_UNIX)
QString Shown(const QByteArray &path)
{
    return DisplayName(FromNativeName(path));
}

QByteArray FolderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
}

// The file that the path leads to through its links, which are followed
// only when the running user owns them: the kernel's rule for links in
// shared folders (fs.protected_symlinks), for every folder and for root too,
// so that no one else's link can lead a write, or a reading, elsewhere.
// True with what lies there in info, or with the errno of why nothing can
// in error; false with the reason in sRefusal when a link may not be
// followed.
bool FollowOwnLinks(QByteArray &path, struct stat &info, int &error, QString &sRefusal)
{
    for (int hops = 0; hops < 40; ++hops) {
        error = ::lstat(path.constData(), &info) == 0 ? 0 : errno;
        if (error != 0 || !S_ISLNK(info.st_mode))
            return true;
        if (info.st_uid != ::geteuid()) {
            sRefusal = QStringLiteral("il collegamento \"%1\" appartiene a un altro utente")
                           .arg(Shown(path));
            return false;
        }
        QByteArray target = LinkTarget(path);
        if (target.isEmpty()) {
            sRefusal = SystemReason(errno);
            return false;
        }
        path = target.startsWith('/') ? target : FolderOf(path) + '/' + target;
    }
    sRefusal = SystemReason(ELOOP);
    return false;
}

// What the kind of file at info is, for a refusal to use it as settings.
QString NotAFile(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return SystemReason(EISDIR, QString());
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("è una pipe con nome, non un file");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("è un socket, non un file");
    if (S_ISBLK(info.st_mode))
        return QStringLiteral("è un dispositivo a blocchi, non un file");
    return QStringLiteral("non è un file");
}

// Reads the regular file at path, which lstat() gave as info, to its end.
// It is opened without waiting and without following a link, and must be
// the very file that was looked at: nothing swapped in meanwhile (a pipe, a
// link) is read. False with errno set when it could not be read.
bool ReadRegularFile(const QByteArray &path, const struct stat &info, QByteArray &bytes)
{
    const int fd
        = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != info.st_dev
        || opened.st_ino != info.st_ino) {
        ::close(fd);
        errno = ESTALE;
        return false;
    }
    bytes.resize(qsizetype(opened.st_size));
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(done + 64 * 1024); // it grew meanwhile
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    ::close(fd);
    return true;
}

// Writes all of bytes to fd; false with errno set when a write failed.
bool WriteAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t got = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += got;
    }
    return true;
}

// Makes folder and the folders it lies in, each that is missing with mode
// 0700 as the XDG rules ask; false with errno set when one cannot be made.
bool MakeFolders(const QByteArray &folder)
{
    struct stat info;
    if (::stat(folder.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const QByteArray parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(parent))
        return false;
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST;
}

// Writes contents into the character device at path (a link's target, as
// /dev/null is): nothing is created or replaced.
void WriteThrough(const QByteArray &path, const QByteArray &contents, const WriteFailure &fail)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fail(SystemReason(errno));
    if (!WriteAll(fd, contents)) {
        const int error = errno;
        ::close(fd);
        fail(SystemReason(error));
    }
    if (::close(fd) != 0)
        fail(SystemReason(errno));
}

// Replaces the file at path with contents as a whole, or leaves it as it
// was: the new file is written beside it, with mode, and put on disk, every
// step checked, before it takes the old one's name. A failed step removes it
// again; only a program killed in the middle leaves it behind.
void ReplaceFile(const QByteArray &path, const QByteArray &contents, mode_t mode,
                 const WriteFailure &fail)
{
    QByteArray temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        fail(SystemReason(errno));
    const auto failed = [&](int error, bool bOpen) {
        if (bOpen)
            ::close(fd);
        ::unlink(temporary.constData());
        fail(SystemReason(error));
    };
    if (!WriteAll(fd, contents) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        failed(errno, true);
    if (::close(fd) != 0)
        failed(errno, false);
    if (::rename(temporary.constData(), path.constData()) != 0)
        failed(errno, false);
    // The new name on disk too; the file is in place whatever this says.
    const int folder = ::open(FolderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The process's umask. umask() can only be read by setting it, and for a
// moment the mask of every thread, so Linux's own record of it is read
// where there is one.
mode_t CurrentUmask()
{
#if defined(Q_OS_LINUX)
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (got > 0) {
            buffer[got] = '\0';
            if (const char *line = std::strstr(buffer, "\nUmask:"))
                return mode_t(std::strtoul(line + 7, nullptr, 8) & 0777);
        }
    }
#endif
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The mode QSettings gives a settings file it creates: the user's umask's,
// readable by all.
mode_t NewFileMode()
{
    return (0666 & ~CurrentUmask()) | 0644;
}

QString HomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/'))
        return FromNativeName(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    struct passwd entry;
    struct passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return FromNativeName(QByteArray(found->pw_dir));
}
#endif

} // namespace

#if defined(Q_OS_UNIX)
QString UserConfigFolder()
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    if (config.startsWith('/'))
        return FromNativeName(config);
    const QString sHome = HomeFolder();
    if (sHome.isEmpty())
        return {};
    return sHome + (sHome.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
        + QStringLiteral(".config");
}
#endif

SettingsStore UserSettingsStore(const QString &sApp)
{
#if defined(Q_OS_UNIX)
    const QString sFolder = UserConfigFolder();
    if (sFolder.isEmpty() || sApp.isEmpty())
        return {sApp, QString()};
    return {sApp,
            sFolder + QLatin1Char('/') + sApp + QLatin1Char('/') + sApp + QStringLiteral(".conf")};
#else
    return {sApp, QSettings(QSettings::NativeFormat, QSettings::UserScope, sApp, sApp).fileName()};
#endif
}

void WriteSetting(const SettingsStore &store, const QString &sSection, const QString &sKey,
                  const QString &sValue)
{
    if (store.sApp.isEmpty())
        throw UnhandledError(QStringLiteral("Impossibile salvare l'impostazione \"%1\" "
                                            "della sezione \"%2\": manca il nome del programma.")
                                 .arg(sKey, sSection));
    const WriteFailure fail(sSection, sKey, store.sFile);
#if !defined(Q_OS_UNIX)
    // The registry: QSettings' status is the write's own outcome.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, store.sApp, store.sApp);
    settings.setFallbacksEnabled(false);
    settings.setValue(KeyPath(sSection, sKey), sValue);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        fail(QStringLiteral("accesso negato all'archivio delle impostazioni"));
#else
    if (store.sFile.isEmpty())
        fail(QStringLiteral("la cartella personale dell'utente non si trova"));
    const QByteArray file = ToNativeName(store.sFile);
    if (!MakeFolders(FolderOf(file))) {
        const int error = errno;
        fail(QStringLiteral("impossibile creare la cartella \"%1\": %2")
                 .arg(QDir::toNativeSeparators(Shown(FolderOf(file))), SystemReason(error)));
    }

    // What lies at the store, through the links that may be followed.
    QByteArray target = file;
    struct stat info;
    int error = 0;
    QString sRefusal;
    if (!FollowOwnLinks(target, info, error, sRefusal))
        fail(sRefusal);
    const bool bLinked = target != file;
    const auto refuse = [&](const QString &sWhat) {
        fail(bLinked ? QStringLiteral("\"%1\" %2").arg(Shown(target), sWhat) : sWhat);
    };
    const QString sKeyPath = KeyPath(sSection, sKey);
    const auto written = [&](QByteArrayView old) {
        IniWrite write = WithIniValue(old, sKeyPath, sValue);
        if (!write.sRefusal.isEmpty())
            refuse(write.sRefusal);
        return write.text;
    };
    if (error != 0) {
        if (error != ENOENT)
            fail(SystemReason(error));
        ReplaceFile(target, written({}), NewFileMode(), fail);
        return;
    }
    if (S_ISCHR(info.st_mode)) {
        // A device gives nothing to keep: reading it might never end.
        WriteThrough(target, written({}), fail);
        return;
    }
    if (!S_ISREG(info.st_mode))
        refuse(NotAFile(info));
    // Replacing another's file would make it the running user's: as root,
    // someone's /etc/passwd; as the user, a file that its owner keeps.
    if (info.st_uid != ::geteuid())
        refuse(QStringLiteral("appartiene a un altro utente"));
    // A file its owner made read-only stays so, though its folder would let
    // it be replaced.
    if (::access(target.constData(), W_OK) != 0)
        fail(SystemReason(errno));
    QByteArray old;
    if (!ReadRegularFile(target, info, old))
        fail(SystemReason(errno));
    ReplaceFile(target, written(old), info.st_mode & 07777, fail);
#endif
}

StoredSetting ReadSetting(const SettingsStore &store, const QString &sSection, const QString &sKey)
{
#if !defined(Q_OS_UNIX)
#if defined(Q_OS_WIN)
    // QSettings opens the application's key to write, and so creates it, to
    // read a value: where there is none, nothing is read.
    const QString sKeyName = QStringLiteral("Software\\%1\\%1").arg(store.sApp);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(sKeyName.utf16()), 0,
                      KEY_READ, &key)
        != ERROR_SUCCESS)
        return {QVariant(), true};
    RegCloseKey(key);
#endif
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, store.sApp, store.sApp);
    settings.setFallbacksEnabled(false);
    const QVariant value = settings.value(KeyPath(sSection, sKey));
    return {value, settings.status() == QSettings::NoError};
#else
    if (store.sFile.isEmpty())
        return {QVariant(), false};
    QByteArray target = ToNativeName(store.sFile);
    struct stat info;
    int error = 0;
    QString sRefusal;
    if (!FollowOwnLinks(target, info, error, sRefusal))
        return {QVariant(), false};
    if (error != 0)
        return {QVariant(), error == ENOENT};
    QByteArray bytes;
    if (!S_ISREG(info.st_mode) || !ReadRegularFile(target, info, bytes))
        return {QVariant(), false};
    const IniValue value = ReadIniValue(bytes, KeyPath(sSection, sKey));
    return {value.value, value.bReadInFull};
#endif
}

} // namespace platform
