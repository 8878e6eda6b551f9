// SPDX-License-Identifier: MIT
// The program's threads where none can be had: each child here runs under
// an address-space limit just above what it has mapped, so that no thread's
// stack fits, and the work is done all the same, on the calling thread.
// And the room a start asks for, under such a limit and without one.
#include "platform/limits.h"
#include "platform/parallel.h"
#include "platform/thread.h"
#include "tips/tipsfile.h"
#include "writefile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// The address space mapped now, in bytes.
std::size_t Mapped()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/statm");
    return std::size_t(statm.readAll().split(' ').value(0).toULongLong())
        * std::size_t(sysconf(_SC_PAGESIZE));
}

// Runs check in a child whose address space may grow by `room` bytes at
// most; the child's status is check's answer.
bool InChildWithRoom(std::size_t room, const std::function<bool()> &check)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{Mapped() + room, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

// Less than one thread's stack, enough for the work's own allocations.
constexpr std::size_t kNoThreadRoom = platform::kThreadStack / 2;
#endif

} // namespace

class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noThreadIsStarted();
    void piecesAreAllDone();
    void tipsFileIsReadAll();
    void roomIsMeasured();

private:
    QTemporaryDir m_dir;
};

void TestLimits::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("the children's address space is measured in /proc, which only Linux has");
#endif
    if (qEnvironmentVariableIsSet("ASAN_OPTIONS") || qEnvironmentVariableIsSet("LSAN_OPTIONS"))
        QSKIP("AddressSanitizer's shadow memory cannot live under an address-space limit");
    QVERIFY(m_dir.isValid());
}

void TestLimits::noThreadIsStarted()
{
#ifdef Q_OS_LINUX
    // With the room, a thread starts and runs; without it, Start says so
    // and runs nothing.
    for (const std::size_t room : {std::size_t(64) << 20, kNoThreadRoom}) {
        const bool bThreads = room > kNoThreadRoom;
        QVERIFY(InChildWithRoom(room, [bThreads] {
            std::atomic<bool> bRan{false};
            platform::Thread thread;
            const bool bStarted = thread.Start([&bRan] { bRan = true; });
            thread.Join();
            return bStarted == bThreads && bRan == bThreads && !thread.Joinable();
        }));
    }
#endif
}

void TestLimits::piecesAreAllDone()
{
#ifdef Q_OS_LINUX
    QVERIFY(InChildWithRoom(kNoThreadRoom, [] {
        constexpr int kPieces = 64;
        std::atomic<int> done[kPieces] = {};
        platform::RunPieces(kPieces, [&done](int k) { ++done[k]; });
        for (const std::atomic<int> &count : done)
            if (count != 1)
                return false;
        return true;
    }));
#endif
}

void TestLimits::tipsFileIsReadAll()
{
#ifdef Q_OS_LINUX
    const QString sPath = WriteTestFile(m_dir.filePath(QStringLiteral("verza.clv")),
                                        "Uno.\r\nDue.\r\nTre, perché sì.\r\n");
    QVERIFY(InChildWithRoom(kNoThreadRoom, [&sPath] {
        tips::TipsFileAhead ahead(sPath);
        const std::optional<tips::TipsText> text = ahead.take();
        return text && text->count() == 3 && text->line(2) == QStringLiteral("Tre, perché sì.");
    }));
#endif
}

void TestLimits::roomIsMeasured()
{
#ifdef Q_OS_LINUX
    QVERIFY(platform::RoomForMore(std::size_t(1) << 30));
    QVERIFY(InChildWithRoom(std::size_t(16) << 20, [] {
        return platform::RoomForMore(std::size_t(8) << 20)
            && !platform::RoomForMore(std::size_t(32) << 20);
    }));
#endif
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
