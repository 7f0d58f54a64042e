// SPDX-License-Identifier: MIT
// Dovetta Converter over a batch of 2,000 small text files: how long the
// batch takes, and the longest the window's event loop is held up (a timer
// ticks every 5 ms; the longest gap between ticks). The window should
// repaint within 50 ms all through.
#include <benchmark/benchmark.h>

#include <algorithm>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include "convert_app/converter_window.h"

namespace {

void BM_ConverterWindowStaysResponsive(benchmark::State& state) {
  QTemporaryDir dir;
  for (int i = 0; i < 2000; ++i) {
    QFile f(dir.filePath(QStringLiteral("in/n%1.txt").arg(i)));
    if (i == 0) QDir().mkpath(dir.filePath(QStringLiteral("in")));
    f.open(QIODevice::WriteOnly);
    f.write("lo/goj kai\\ a)lh/qeia " + QByteArray::number(i) + "\n");
  }
  QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  qint64 worstGap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 2000; ++i) QFile::remove(dir.filePath(QStringLiteral("in/n%1-unicode.txt").arg(i)));
    dovetta::convert_app::ConverterWindow window(settings);
    window.show();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      worst = std::max(worst, clock.elapsed() - last);
      last = clock.elapsed();
    });
    QEventLoop loop;
    QObject::connect(&window, &dovetta::convert_app::ConverterWindow::batchFinished, &loop, &QEventLoop::quit);
    tick.start();
    state.ResumeTiming();
    window.convert({dir.filePath(QStringLiteral("in"))});
    loop.exec();
    worstGap = std::max(worstGap, worst);
  }
  state.counters["longest_gap_ms"] = static_cast<double>(worstGap);
}
BENCHMARK(BM_ConverterWindowStaysResponsive)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
