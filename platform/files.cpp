// SPDX-License-Identifier: MIT
#include "files.h"

#include "filenames.h"
#include "parallel.h"
#include "systemreason.h"
#include "unhandlederror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif
#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// The file that sPath leads to when a symbolic link lies on the way (the file
// itself, or a folder above it), else nothing: the administrator must mend
// the file, not the link. Where the whole way cannot be followed (a folder
// on it that may not be searched), the file's own link is read.
std::optional<QString> FileBehindLinks(const QString &sPath)
{
#if defined(Q_OS_UNIX)
    const QString sAbsolute = QDir::cleanPath(QDir::current().absoluteFilePath(sPath));
    if (const QString sTarget = ResolvedPath(sPath); !sTarget.isEmpty()) {
        if (sTarget == sAbsolute)
            return std::nullopt;
        return sTarget;
    }
    const QByteArray target = LinkTarget(ToNativeName(sPath));
    if (target.isEmpty())
        return std::nullopt;
    return QDir::cleanPath(QFileInfo(sAbsolute).dir().absoluteFilePath(FromNativeName(target)));
#else
    const QFileInfo info(sPath);
    if (!info.isSymLink())
        return std::nullopt;
    return info.symLinkTarget();
#endif
}

[[noreturn]] void ThrowFileError(const QString &sWhat, const QString &sPath, const QString &sReason)
{
    QString sFile = QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(DisplayName(sPath)));
    if (const std::optional<QString> sTarget = FileBehindLinks(sPath))
        sFile += QStringLiteral(", collegamento simbolico a \"%1\"")
                     .arg(QDir::toNativeSeparators(DisplayName(*sTarget)));
    throw UnhandledError(QStringLiteral("%1 il file %2: %3.").arg(sWhat, sFile, sReason));
}

// Opens sPath for reading. On Unix the path's own bytes reach the system
// (see filenames.h), since QFile would encode the name as text first.
void OpenForReading(QFile &file, const QString &sPath)
{
#if defined(Q_OS_UNIX)
    const int fd = ::open(ToNativeName(sPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        ThrowFileError(QStringLiteral("Impossibile aprire"), sPath,
                       SystemReason(error, qt_error_string(error)));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ThrowFileError(QStringLiteral("Impossibile aprire"), sPath, file.errorString());
    }
#else
    file.setFileName(sPath);
    // QFile keeps only its own wording of a failure; the failed call's errno
    // is still set when it returns, and gives the reason in Italian.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        const int error = errno;
        ThrowFileError(QStringLiteral("Impossibile aprire"), sPath,
                       SystemReason(error, file.errorString()));
    }
#endif
}

#if defined(Q_OS_UNIX)
// Linux gives a fresh buffer its memory one 4 KiB page at a time, as the
// read first writes to it; for a file of tens of megabytes those tens of
// thousands of page faults cost several times the copy itself. Huge pages,
// where the system allows them on request, take a few dozen faults instead.
void AdviseHugePages(char *data, qint64 size)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr quintptr kHugePage = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(data) + kHugePage - 1) & ~(kHugePage - 1);
    const quintptr end = (quintptr(data) + quintptr(size)) & ~(kHugePage - 1);
    if (end > begin) // only advice: a refusal leaves the ordinary pages
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}
#endif

// Reads all size bytes of a large file into bytes with several threads at
// once, each a share of the file at its own offset: one thread alone copies at
// well under the speed of memory, and the system clears each fresh page on the
// thread that first writes to it, so both are shared out. False when any share
// came up short or failed; bytes then holds nothing that counts, and the
// caller reads the file from its start as for a small file.
bool ReadAllInParallel(QFile &file, QByteArray &bytes, qint64 size)
{
#if defined(Q_OS_UNIX)
    constexpr qint64 kMinShare = qint64(1) << 20;
    constexpr qint64 kMaxShares = 8;
    const int shares = int(std::min(kMaxShares, size / kMinShare));
    const int fd = file.handle();
    if (shares < 2 || fd < 0 || qint64(off_t(size)) != size)
        return false;
    bytes.resize(size);
    AdviseHugePages(bytes.data(), size);
    char *const data = bytes.data();
    std::vector<char> complete(size_t(shares), 0);
    const auto readShare = [&](int k) {
        qint64 from = size / shares * k;
        const qint64 to = k + 1 == shares ? size : size / shares * (k + 1);
        while (from < to) {
            const ssize_t got = ::pread(fd, data + from, size_t(to - from), off_t(from));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;
            from += got;
        }
        complete[size_t(k)] = 1;
    };
    RunPieces(shares, readShare);
    return std::all_of(complete.begin(), complete.end(), [](char b) { return b != 0; });
#else
    Q_UNUSED(file);
    Q_UNUSED(bytes);
    Q_UNUSED(size);
    return false;
#endif
}

} // namespace

bool FileExists(const QString &sPath)
{
#if defined(Q_OS_UNIX)
    // stat() follows links, as the open will.
    struct stat info;
    return ::stat(ToNativeName(sPath).constData(), &info) == 0 && S_ISREG(info.st_mode);
#else
    // QFileInfo follows links and reports only a regular file as a file.
    return QFileInfo(sPath).isFile();
#endif
}

QByteArray ReadWholeFile(const QString &sPath)
{
    QFile file;
    OpenForReading(file, sPath);

    // QIODevice::readAll() may grow its buffer past the file's size while it
    // probes for more data; reading into an exact buffer keeps one copy.
    QByteArray bytes;
    qint64 expected = file.size();
    qint64 done = 0;
    if (ReadAllInParallel(file, bytes, expected) && file.seek(expected)) {
        if (file.atEnd())
            return bytes;
        done = expected; // the file grew meanwhile: read on as below
    }
    for (;;) {
        if (expected <= done)
            expected = done + 64 * 1024; // the file grew while we read it
        bytes.resize(expected);
        errno = 0;
        const qint64 got = file.read(bytes.data() + done, expected - done);
        if (got < 0) {
            const int error = errno;
            ThrowFileError(QStringLiteral("Impossibile leggere"), sPath,
                           SystemReason(error, file.errorString()));
        }
        if (got == 0)
            break;
        done += got;
        if (done == expected && file.atEnd())
            break;
    }
    bytes.resize(done);
    return bytes;
}

QString ResolvedPath(const QString &sPath)
{
#if defined(Q_OS_UNIX)
    char *resolved = ::realpath(ToNativeName(sPath).constData(), nullptr);
    if (!resolved)
        return {};
    const QString sResolved = FromNativeName(QByteArray(resolved));
    ::free(resolved);
    return sResolved;
#else
    return sPath;
#endif
}

QString MissingLinkTarget(const QString &sPath)
{
#if defined(Q_OS_UNIX)
    QByteArray at = ToNativeName(QDir::current().absoluteFilePath(sPath));
    // The kernel gives up on a way of more links than this, as on a loop.
    constexpr int kMostLinks = 40;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info;
        if (::lstat(at.constData(), &info) != 0) {
            if (links == 0 || errno != ENOENT)
                return {};
            // Named at its folder's real place, where that is there: a
            // relative link's ".." is the system's, not the text's.
            const qsizetype slash = at.lastIndexOf('/');
            const QString sFolder
                = ResolvedPath(FromNativeName(at.left(qMax<qsizetype>(slash, 1))));
            const QString sName = FromNativeName(at.mid(slash + 1));
            if (sFolder.isEmpty())
                return QDir::cleanPath(FromNativeName(at));
            return QDir(sFolder).absoluteFilePath(sName);
        }
        if (!S_ISLNK(info.st_mode))
            return {};
        const QByteArray target = LinkTarget(at);
        if (target.isEmpty())
            return {};
        at = target.startsWith('/') ? target : at.left(at.lastIndexOf('/') + 1) + target;
    }
    return {};
#else
    const QFileInfo info(sPath);
    if (!info.isSymLink() || info.exists())
        return {};
    return QDir::cleanPath(info.symLinkTarget());
#endif
}

#if defined(Q_OS_UNIX)
QByteArray LinkTarget(const QByteArray &link)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::readlink(link.constData(), target.data(), size_t(target.size()));
        if (got < 0)
            return {};
        if (got < target.size()) {
            target.truncate(got);
            return target;
        }
        target.resize(target.size() * 2); // it may not fit: ask again
    }
}
#endif

} // namespace platform
