// SPDX-License-Identifier: MIT
// Reading tips files of 1,000, 100,000 and 1,000,000 tips, as the window does
// at start, and taking single tips out of them, as each shown tip does.
// Usage: bench_tipstext [benchmark options] FOLDER, where FOLDER holds
// tips-1000.clv, tips-100000.clv and tips-1000000.clv (bench/run.py makes them).
#include "platform/files.h"
#include "tips/tiplist.h"
#include "tips/tipstext.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QString g_folder;

QString TipsFile(qint64 tips)
{
    return QDir(g_folder).filePath(QStringLiteral("tips-%1.clv").arg(tips));
}

// The file alone: open, one exact buffer, read to the end.
void BM_ReadWholeFile(benchmark::State &state)
{
    const QString file = TipsFile(state.range(0));
    for (auto _ : state) {
        QByteArray bytes = platform::ReadWholeFile(file);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
}

// Choosing the encoding and indexing the lines of bytes already read. The
// bytes are shared, not copied, so only the reader's own work is timed.
void BM_IndexBytes(benchmark::State &state)
{
    const QByteArray bytes = platform::ReadWholeFile(TipsFile(state.range(0)));
    for (auto _ : state) {
        tips::TipsText text = tips::TipsText::FromBytes(bytes);
        benchmark::DoNotOptimize(text.count());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// What the window does with its tips file before it shows a tip.
void BM_ReadAndIndex(benchmark::State &state)
{
    const QString file = TipsFile(state.range(0));
    for (auto _ : state) {
        tips::TipList list;
        list.Append(tips::TipsText::FromBytes(platform::ReadWholeFile(file)));
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(file).size());
    state.counters["tips"] = double(state.range(0));
}

// One tip by its position, decoded, as each click on the next-tip button
// asks for; positions jump about the file as random draws do.
void BM_Item(benchmark::State &state)
{
    tips::TipList list;
    list.Append(tips::TipsText::FromBytes(platform::ReadWholeFile(TipsFile(state.range(0)))));
    quint32 seed = 12345;
    for (auto _ : state) {
        seed = seed * 1664525u + 1013904223u;
        const qint32 pos = qint32(seed % quint32(list.Count())) + 1;
        QString tip = list.Item(pos);
        benchmark::DoNotOptimize(tip.data());
    }
}

} // namespace

BENCHMARK(BM_ReadWholeFile)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBytes)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndIndex)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Item)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kNanosecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] FOLDER-WITH-TIPS-FILES\n", argv[0]);
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
