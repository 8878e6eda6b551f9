// SPDX-License-Identifier: MIT
// A click on "Successivo" in a shown tip window, with a 3-tip and a
// 1,000,000-tip file: the draw, the decoding of the drawn tip and its setting
// into the label; and the same followed by the window's repaint, so the new
// tip is on screen. Then a click on the check box, which rewrites a settings
// file of 10 MB (and, to compare, of 100 KB): its time, and the peak memory
// that the click takes above what the window held before it.
// Runs on the offscreen platform unless another is chosen.
// Usage: bench_click [benchmark options] FOLDER, where FOLDER holds
// tips-3.clv and tips-1000000.clv (bench/run.py makes them); the settings
// files are made in a temporary folder of their own.
#include "tests/storefixture.h"
#include "window/frmtip.h"
#include "windowbench.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

void BM_Click(benchmark::State &state, const QString &file, bool bRepaint)
{
    frmTip form;
    if (!ShowTipWindow(state, form, file))
        return;
    auto *next = form.findChild<QPushButton *>(QStringLiteral("cmdNextTip"));
    for (auto _ : state) {
        next->click();
        if (bRepaint)
            form.repaint();
    }
    state.counters["tips"] = double(form.Tips().Count());
}

// A settings file of about size bytes as QSettings writes them: sections of
// twenty keys, one value in ten with accents, the others plain ASCII, and no
// section of the check box's, which the first click adds at the end.
QByteArray SettingsFile(qint64 size)
{
    QByteArray bytes;
    bytes.reserve(size + 4096);
    for (int section = 0; bytes.size() < size; ++section) {
        if (section != 0)
            bytes += '\n';
        bytes += "[Sezione" + QByteArray::number(100000 + section) + "]\n";
        for (int key = 10; key < 30; ++key) {
            bytes += "chiave" + QByteArray::number(key) + '=';
            bytes += key % 10 == 0 ? "perch\xC3\xA9 cos\xC3\xAC citt\xC3\xA0 pi\xC3\xB9 "
                                     "caff\xC3\xA8 gi\xC3\xA0 "
                                   : "una frase qualunque di una quarantina di lettere ";
            bytes += QByteArray::number(section * 100 + key) + '\n';
        }
    }
    return bytes;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
qint64 StatusKiB(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stoll(line.substr(field.size() + 1));
    }
    return -1;
}

// Resets the peak resident size to the present one (Linux 4.0 and later).
bool ResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

void BM_SettingClick(benchmark::State &state, const QString &tips, qint64 size)
{
    const TemporarySettingsStore config;
    const QString sFile = config.fileFor(QStringLiteral("bench_click"));
    QFile store(sFile);
    const QByteArray contents = SettingsFile(size);
    if (!QDir().mkpath(QFileInfo(sFile).absolutePath()) || !store.open(QIODevice::WriteOnly)
        || store.write(contents) != contents.size()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    store.close();
    frmTip form;
    if (!ShowTipWindow(state, form, tips))
        return;
    auto *box = form.findChild<QCheckBox *>(QStringLiteral("chkLoadTipsAtStartup"));
    qint64 peakAbove = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the last click freed goes back to the system, so that the
        // peak is this click's own.
        malloc_trim(0);
        if (!ResetPeak()) {
            // A peak of nothing would read as the best result there is.
            state.SkipWithError("cannot reset the peak (/proc/self/clear_refs)");
            return;
        }
        const qint64 before = StatusKiB("VmRSS");
        state.ResumeTiming();
        box->click();
        state.PauseTiming();
        peakAbove = std::max(peakAbove, StatusKiB("VmHWM") - before);
        state.ResumeTiming();
    }
    state.counters["store_bytes"] = double(QFileInfo(store.fileName()).size());
    state.counters["peak_above_per_byte"] = double(peakAbove) * 1024.0 / double(contents.size());
}

} // namespace

int main(int argc, char **argv)
{
    return RunWindowBenchmarks(argc, argv, [](const QDir &folder) {
        for (int tips : {3, 1000000}) {
            const QString file = folder.filePath(QStringLiteral("tips-%1.clv").arg(tips));
            const std::string name = std::to_string(tips);
            benchmark::RegisterBenchmark(("BM_Click/" + name).c_str(), BM_Click, file, false)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_ClickAndRepaint/" + name).c_str(), BM_Click, file,
                                         true)
                ->Unit(benchmark::kMicrosecond);
        }
        const QString tips = folder.filePath(QStringLiteral("tips-3.clv"));
        for (const qint64 size : {qint64(100) * 1024, qint64(10) * 1024 * 1024}) {
            benchmark::RegisterBenchmark(("BM_SettingClick/" + std::to_string(size)).c_str(),
                                         BM_SettingClick, tips, size)
                ->Unit(benchmark::kMillisecond);
        }
    });
}
