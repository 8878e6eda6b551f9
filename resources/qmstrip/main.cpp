// SPDX-License-Identifier: MIT
// qmstrip IN OUT: writes the catalogue IN without the source texts it need
// not hold (qmstrip.h).
#include "qmstrip.h"

#include <QDateTime>
#include <QFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fputs("usage: qmstrip IN.qm OUT.qm\n", stderr);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qmstrip: %s: %s\n", argv[1], qPrintable(in.errorString()));
        return 1;
    }
    const auto stripped = StripSourceTexts(in.readAll());
    if (!stripped) {
        std::fprintf(stderr, "qmstrip: %s is not a translation catalogue it knows\n", argv[1]);
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(*stripped) != stripped->size()
        || !out.flush()) {
        std::fprintf(stderr, "qmstrip: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    // The resource compiler stores each file's time in the executable: the
    // catalogue's own, so that the same sources make the same executable.
    const QDateTime modified = in.fileTime(QFileDevice::FileModificationTime);
    if (!out.setFileTime(modified, QFileDevice::FileModificationTime)) {
        std::fprintf(stderr, "qmstrip: %s: %s\n", argv[2], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
