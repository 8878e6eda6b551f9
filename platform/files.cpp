#include "files.h"

#include "unhandlederror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

[[noreturn]] void ThrowFileError(const QString &sWhat, const QString &sPath, const QString &sReason)
{
    throw UnhandledError(QStringLiteral("%1 il file \"%2\": %3.")
                             .arg(sWhat, QDir::toNativeSeparators(sPath), sReason));
}

} // namespace

bool FileExists(const QString &sPath)
{
    // QFileInfo follows links and reports only S_ISREG as a file.
    return QFileInfo(sPath).isFile();
}

QByteArray ReadWholeFile(const QString &sPath)
{
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly))
        ThrowFileError(QStringLiteral("Impossibile aprire"), sPath, file.errorString());

    // QIODevice::readAll() may grow its buffer past the file's size while it
    // probes for more data; reading into an exact buffer keeps one copy.
    QByteArray bytes;
    qint64 expected = file.size();
    qint64 done = 0;
    for (;;) {
        if (expected <= done)
            expected = done + 64 * 1024; // the file grew while we read it
        bytes.resize(expected);
        const qint64 got = file.read(bytes.data() + done, expected - done);
        if (got < 0)
            ThrowFileError(QStringLiteral("Impossibile leggere"), sPath, file.errorString());
        if (got == 0)
            break;
        done += got;
        if (done == expected && file.atEnd())
            break;
    }
    bytes.resize(done);
    return bytes;
}

} // namespace platform
