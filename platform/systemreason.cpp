// SPDX-License-Identifier: MIT
#include "systemreason.h"

#include <cerrno>
#include <cstring>

namespace platform {

// Turns an errno into the Italian reason that error messages quote. The two-argument form looks
// the number up in a fixed table and gives back sFallback where there is no entry; the
// one-argument form calls it with the C library's wording as that fallback. The texts start in
// lower case and have no full stop, because callers such as WriteFailure set them after a colon
// and add the stop.
QString SystemReason(int error, const QString &sFallback)
{
#ifdef Q_OS_WIN
    Q_UNUSED(error);
#else
    switch (error) {
    case EPERM:
        return QStringLiteral("operazione non permessa");
    case ENOENT:
        return QStringLiteral("file o directory non esistente");
    case ENOEXEC:
        return QStringLiteral("formato eseguibile non valido");
    case EBADF:
        return QStringLiteral("descrittore di file non valido");
    case EPIPE:
        return QStringLiteral("pipe interrotta");
    case EIO:
        return QStringLiteral("errore di input/output");
    case ENXIO:
        return QStringLiteral("dispositivo o indirizzo non esistente");
    case EACCES:
        return QStringLiteral("permesso negato");
    case EBUSY:
        return QStringLiteral("dispositivo o risorsa occupata");
    case ENODEV:
        return QStringLiteral("dispositivo non esistente");
    case ENOTDIR:
        return QStringLiteral("non è una directory");
    case EISDIR:
        return QStringLiteral("è una directory");
    case EINVAL:
        return QStringLiteral("argomento non valido");
    case ENFILE:
        return QStringLiteral("troppi file aperti nel sistema");
    case EMFILE:
        return QStringLiteral("troppi file aperti");
    case ETXTBSY:
        return QStringLiteral("file di testo occupato");
    case EFBIG:
        return QStringLiteral("file troppo grande");
    case ENOSPC:
        return QStringLiteral("spazio esaurito sul dispositivo");
    case EROFS:
        return QStringLiteral("file system in sola lettura");
    case ENOMEM:
        return QStringLiteral("memoria insufficiente");
    case ENAMETOOLONG:
        return QStringLiteral("nome del file troppo lungo");
    // Also the reason FollowOwnLinks gives after 40 links in a row.
    case ELOOP:
        return QStringLiteral("troppi livelli di collegamenti simbolici");
    case EOVERFLOW:
        return QStringLiteral("valore troppo grande per il tipo di dato");
    case EAGAIN:
        return QStringLiteral("risorsa temporaneamente non disponibile");
    case EINTR:
        return QStringLiteral("chiamata di sistema interrotta");
    // Also set by ReadRegularFile when the file it opened is not the regular one lstat() saw.
    case ESTALE:
        return QStringLiteral("riferimento al file non più valido");
    case EDQUOT:
        return QStringLiteral("quota del disco superata");
    default:
        break;
    }
#endif
    return sFallback;
}

QString SystemReason(int error)
{
    // The fallback is built before the lookup and dropped when the table has the number: EACCES
    // gives "permesso negato" whatever the locale. strerror() may reuse its buffer, so its text is
    // copied into a QString at once.
    return SystemReason(error, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace platform
