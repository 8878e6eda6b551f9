// SPDX-License-Identifier: MIT
#pragma once

#include "window/frmtip.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>
#include <cstdio>

// Loads the tips file into form and shows it, all laid out and painted;
// false, with the benchmark skipped, when there is no such file.
inline bool ShowTipWindow(benchmark::State &state, frmTip &form, const QString &file)
{
    if (!form.LoadTips(file)) {
        state.SkipWithError("tips file missing");
        return false;
    }
    form.show();
    QCoreApplication::processEvents();
    return true;
}

// The main() of a benchmark that shows the tip window: takes Google
// Benchmark's options and the folder of tips files that bench/run.py makes,
// starts the application (offscreen unless another platform is chosen),
// lets registerAll(folder) register the benchmarks, and runs them.
template <typename Register>
int RunWindowBenchmarks(int argc, char **argv, Register registerAll)
{
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [benchmark options] FOLDER-WITH-TIPS-FILES\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QApplication app(appArgc, argv);
    registerAll(QDir(QString::fromLocal8Bit(argv[1])));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
