// SPDX-License-Identifier: MIT
// A tip window showing one tip of 10 MB, with spaces or without, or one of
// the odd tips (a letter under 100,000 combining accents, 3.5 million
// zero-width joiners, 10 MB of zero-width spaces): a draw of it (the click
// on "Successivo", the decoding of the tip and its showing, then the
// window's repaint), dragging the scroll bar to its end and back, and a page
// down. Runs on the offscreen platform unless another is chosen.
// Usage: bench_tipview [benchmark options] FOLDER, where FOLDER holds
// long-words.clv, long-word.clv, marks.clv, joiners.clv and zero-width.clv
// (bench/run.py makes them).
#include "window/frmtip.h"
#include "window/tipview.h"
#include "windowbench.h"

#include <QPushButton>
#include <QScrollBar>

namespace {

enum class Action { Draw, ScrollToEnd, PageDown };

void BM_LongTip(benchmark::State &state, const QString &file, Action action)
{
    frmTip form;
    if (!ShowTipWindow(state, form, file))
        return;
    auto *next = form.findChild<QPushButton *>(QStringLiteral("cmdNextTip"));
    auto *tip = form.findChild<TipView *>(QStringLiteral("lblTipText"));
    QScrollBar *bar = tip->verticalScrollBar();
    bool bAtEnd = false;
    for (auto _ : state) {
        switch (action) {
        case Action::Draw:
            next->click();
            break;
        case Action::ScrollToEnd:
            // To the end and, every other time, back to the start: each is a
            // drag that lands far from where the view was.
            bar->setValue(bAtEnd ? 0 : bar->maximum());
            bAtEnd = !bAtEnd;
            break;
        case Action::PageDown:
            if (bar->value() >= bar->maximum())
                bar->setValue(0);
            tip->scrollPages(1);
            break;
        }
        form.repaint();
    }
    state.counters["chars"] = double(tip->text().size());
}

} // namespace

int main(int argc, char **argv)
{
    return RunWindowBenchmarks(argc, argv, [](const QDir &folder) {
        for (const char *name : {"long-words", "long-word", "marks", "joiners", "zero-width"}) {
            const QString file
                = folder.filePath(QString::fromLatin1(name) + QStringLiteral(".clv"));
            const std::string base = name;
            benchmark::RegisterBenchmark(("BM_Draw/" + base).c_str(), BM_LongTip, file,
                                         Action::Draw)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_ScrollToEnd/" + base).c_str(), BM_LongTip, file,
                                         Action::ScrollToEnd)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_PageDown/" + base).c_str(), BM_LongTip, file,
                                         Action::PageDown)
                ->Unit(benchmark::kMillisecond);
        }
    });
}
