// SPDX-License-Identifier: MIT
// A click on "Successivo" in a shown tip window, with a 3-tip and a
// 1,000,000-tip file: the draw, the decoding of the drawn tip and its setting
// into the label; and the same followed by the window's repaint, so the new
// tip is on screen. Runs on the offscreen platform unless another is chosen.
// Usage: bench_click [benchmark options] FOLDER, where FOLDER holds
// tips-3.clv and tips-1000000.clv (bench/run.py makes them).
#include "window/frmtip.h"
#include "windowbench.h"

#include <QPushButton>

#include <memory>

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
    });
}
