// SPDX-License-Identifier: MIT
// A second folder run over a flat folder of N text files whose outputs are
// there beside them: the walk (which passes over the earlier outputs) and
// the naming of every output. Each folder is listed once, so the time
// should grow as N does; the counter gives microseconds per file.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "batch/batch.h"

namespace {

void BM_SecondRunOverAFlatFolder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("in")));
  for (int i = 0; i < n; ++i)
    for (const QString& name : {QStringLiteral("in/n%1.txt"), QStringLiteral("in/n%1-unicode.txt")}) {
      QFile f(dir.filePath(name.arg(i)));
      f.open(QIODevice::WriteOnly);
      f.write("lo/goj kai\\ a)lh/qeia\n");
    }
  for (auto _ : state) {
    const dovetta::batch::Walk walk = dovetta::batch::walk({dir.filePath(QStringLiteral("in"))}, {}, QStringLiteral("docx"), false, 1);
    benchmark::DoNotOptimize(dovetta::batch::decideOutputs(walk.inputs, {}));
  }
  // Seconds per file, as Google Benchmark prints an inverted rate.
  state.counters["time_per_file"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SecondRunOverAFlatFolder)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
