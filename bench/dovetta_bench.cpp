// SPDX-License-Identifier: MIT
// Speed of the core and of whole events. Run with ./dev bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include "app/about.h"
#include "app/form1.h"
#include "app/picture_widget.h"
#include "convert/spionic.h"
#include "render/painter.h"
#include "keyboard/keyboard.h"
#include "picture/descriptions.h"
#include "picture/layers.h"

namespace dovetta {
namespace {

constexpr Point kOnQ{45, 35};
constexpr Point kOnQToo{47, 38};
constexpr Point kOnLeftShift{20, 72};
constexpr Point kOnCaps{20, 55};
constexpr Point kOnA{50, 54};
constexpr int kPicturePixels = kPictureArea.width * kPictureArea.height;

PointerEvent move(Point p) { return {PointerEvent::Type::move, p, MouseButton::left}; }
PointerEvent release(Point p) { return {PointerEvent::Type::release, p, MouseButton::left}; }
PointerEvent press(Point p) { return {PointerEvent::Type::press, p, MouseButton::left}; }

Keyboard created() {
  Keyboard k;
  k.initialise();
  k.picture.clearDirty();
  return k;
}

// The pixels the marked boxes cover, counted once.
int markedArea(const Picture& p) {
  std::vector<bool> covered(kPicturePixels);
  int n = 0;
  for (const Rect& r : p.dirty())
    for (int y = r.top; y < r.bottom(); ++y)
      for (int x = r.left; x < r.right(); ++x)
        if (!covered[static_cast<std::size_t>(y * kPictureArea.width + x)]) {
          covered[static_cast<std::size_t>(y * kPictureArea.width + x)] = true;
          ++n;
        }
  return n;
}

// ---- The core ---------------------------------------------------------

// A layer operation, switching its flag on every call, so that everything
// it owns changes each time.
void BM_Layer(benchmark::State& state, void (*operation)(Picture&, bool)) {
  Keyboard k = created();
  bool flag = false;
  for (auto _ : state) {
    flag = !flag;
    operation(k.picture, flag);
    k.picture.clearDirty();
  }
}
BENCHMARK_CAPTURE(BM_Layer, SetLetterCase, &SetLetterCase);
BENCHMARK_CAPTURE(BM_Layer, SetSymbolLayer, &SetSymbolLayer);

void BM_HitTestEveryPoint(benchmark::State& state) {
  const Keyboard k = created();
  for (auto _ : state) {
    for (int y = 0; y < kPictureArea.height; ++y)
      for (int x = 0; x < kPictureArea.width; ++x) benchmark::DoNotOptimize(k.picture.hitTest({x, y}));
  }
  state.counters["per_point"] =
      benchmark::Counter(kPicturePixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HitTestEveryPoint);

void BM_StatusText(benchmark::State& state) {
  const Keyboard k = created();
  const Point points[] = {kOnQ, {30, 15}, kOnCaps, {20, 35}, {54, 30}, {100, 150}};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(k.statusText(points[i]));
    i = (i + 1) % std::size(points);
  }
}
BENCHMARK(BM_StatusText);

// One row of the transition table. Rows that draw nothing repeat as they
// are; the others start each time from the state the row needs.
struct RowSetup {
  int row;
  HoverZoneKind zone;
  bool shift, caps;
  void (Modifiers::*event)(Picture&);
};
const RowSetup kRows[] = {
    {1, hzNone, false, false, &Modifiers::LabelRightShiftMouseMove},
    {2, hzNone, true, false, &Modifiers::LabelRightShiftMouseMove},
    {3, hzCaps, false, false, &Modifiers::LabelRightShiftMouseMove},
    {4, hzCaps, true, false, &Modifiers::LabelRightShiftMouseMove},
    {5, hzShift, false, false, &Modifiers::LabelRightShiftMouseMove},
    {6, hzNone, false, false, &Modifiers::LabelRightShiftMouseUp},
    {7, hzNone, false, false, &Modifiers::LabelCapsMouseMove},
    {8, hzNone, false, true, &Modifiers::LabelCapsMouseMove},
    {9, hzShift, false, false, &Modifiers::LabelCapsMouseMove},
    {10, hzShift, false, true, &Modifiers::LabelCapsMouseMove},
    {11, hzCaps, false, false, &Modifiers::LabelCapsMouseMove},
    {12, hzNone, false, false, &Modifiers::LabelCapsMouseUp},
    {13, hzShift, false, false, &Modifiers::FormMouseMove},
    {14, hzCaps, false, false, &Modifiers::FormMouseMove},
    {15, hzNone, false, false, &Modifiers::FormMouseMove},
};

void BM_Transition(benchmark::State& state) {
  const RowSetup& r = kRows[state.range(0) - 1];
  // Each row runs on a fresh copy of its start state; copies are made a
  // batch at a time, outside the timing, so the pause costs little per row.
  constexpr int kBatch = 256;
  Keyboard start = created();
  start.modifiers.FShiftOn = r.shift;
  start.modifiers.FCapsOn = r.caps;
  std::vector<Keyboard> batch(kBatch, start);
  // Rows that change nothing need no fresh copies.
  Keyboard probe = start;
  probe.modifiers.HoverZone = r.zone;
  (probe.modifiers.*r.event)(probe.picture);
  const bool changes = !probe.picture.dirty().empty() || probe.modifiers.FShiftOn != r.shift ||
                       probe.modifiers.FCapsOn != r.caps;
  for (auto _ : state) {
    for (Keyboard& k : batch) {
      k.modifiers.HoverZone = r.zone;
      (k.modifiers.*r.event)(k.picture);
      k.picture.clearDirty();
    }
    if (!changes) continue;
    state.PauseTiming();
    for (Keyboard& k : batch) {
      k.picture = start.picture;
      k.modifiers.FShiftOn = r.shift;
      k.modifiers.FCapsOn = r.caps;
    }
    state.ResumeTiming();
  }
  state.counters["per_row"] =
      benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel("row " + std::to_string(r.row));
}
BENCHMARK(BM_Transition)->DenseRange(1, 15);

// A move within one key: routed, handled, status text, nothing marked.
void BM_CoreMoveWithinAKey(benchmark::State& state) {
  Keyboard k = created();
  k.handle(move(kOnQ));
  bool other = false;
  int marked = 0;
  for (auto _ : state) {
    other = !other;
    const Point p = other ? kOnQToo : kOnQ;
    k.handle(move(p));
    benchmark::DoNotOptimize(k.statusText(p));
    marked += static_cast<int>(k.picture.dirty().size());
  }
  state.counters["marked_boxes"] = marked;
}
BENCHMARK(BM_CoreMoveWithinAKey);

// ---- Whole events, painted into an offscreen image ---------------------

struct Window {
  Keyboard k = created();
  PicturePainter painter;
  // A pixmap paints as a window's backing store does, marks from their cache.
  QPixmap image{kPictureArea.width, kPictureArea.height};
  QPalette palette;

  // Set-up between timed events: the state changes, nothing is painted.
  void prepare(const PointerEvent& e) {
    k.handle(e);
    k.picture.clearDirty();
  }

  // Route, handler, status text, then the repaint of what was marked.
  void event(const PointerEvent& e) {
    k.handle(e);
    benchmark::DoNotOptimize(k.statusText(e.pos));
    if (k.picture.dirty().empty()) return;
    const QRegion region = painter.markedRegion(k.picture);
    k.picture.clearDirty();
    QPainter p(&image);
    painter.paint(p, k.picture, region, palette);
  }
};

void BM_EventMoveWithinAKey(benchmark::State& state) {
  Window w;
  w.event(move(kOnQ));
  bool other = false;
  for (auto _ : state) {
    other = !other;
    w.event(move(other ? kOnQToo : kOnQ));
  }
}
BENCHMARK(BM_EventMoveWithinAKey);

void BM_EventShiftPreviewStart(benchmark::State& state) {
  Window w;
  w.prepare(move(kOnQ));
  w.k.handle(move(kOnLeftShift));
  state.counters["area_fraction"] = static_cast<double>(markedArea(w.k.picture)) / kPicturePixels;
  w.prepare(move(kOnQ));
  for (auto _ : state) {
    w.event(move(kOnLeftShift));
    state.PauseTiming();
    w.prepare(move(kOnQ));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EventShiftPreviewStart);

void BM_EventShiftPreviewEnd(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    state.PauseTiming();
    w.prepare(move(kOnLeftShift));
    state.ResumeTiming();
    w.event(move(kOnA));
  }
}
BENCHMARK(BM_EventShiftPreviewEnd);

// A click on a Shift or Caps key whose preview shows: the latched picture
// is the preview, so nothing is repainted.
void BM_EventLatch(benchmark::State& state, Point key) {
  Window w;
  w.prepare(move(key));
  for (auto _ : state) {
    w.event(press(key));
    w.event(release(key));
    state.PauseTiming();
    w.prepare(press(key));
    w.prepare(release(key));  // unlatched again
    w.prepare(move(kOnA));
    w.prepare(move(key));  // and previewing
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_EventLatch, Shift, kOnLeftShift);
BENCHMARK_CAPTURE(BM_EventLatch, Caps, kOnCaps);

// A click on the latched key: the picture without that latch, at once.
void BM_EventUnlatch(benchmark::State& state, Point key) {
  Window w;
  w.prepare(move(key));
  for (auto _ : state) {
    state.PauseTiming();
    w.prepare(press(key));
    w.prepare(release(key));  // latched
    state.ResumeTiming();
    w.event(press(key));
    w.event(release(key));
  }
}
BENCHMARK_CAPTURE(BM_EventUnlatch, Shift, kOnLeftShift);
BENCHMARK_CAPTURE(BM_EventUnlatch, Caps, kOnCaps);

void BM_FullWindowPaint(benchmark::State& state) {
  Window w;
  const QRegion all(0, 0, kPictureArea.width, kPictureArea.height);
  for (auto _ : state) {
    QPainter p(&w.image);
    w.painter.paint(p, w.k.picture, all, w.palette);
  }
}
BENCHMARK(BM_FullWindowPaint);

// The same into an image, as for a PNG: the marks drawn as outlines.
void BM_FullImagePaint(benchmark::State& state) {
  Window w;
  QImage image(kPictureArea.width, kPictureArea.height, QImage::Format_RGB32);
  const QRegion all(0, 0, kPictureArea.width, kPictureArea.height);
  for (auto _ : state) {
    QPainter p(&image);
    w.painter.paint(p, w.k.picture, all, w.palette);
  }
}
BENCHMARK(BM_FullImagePaint);

// Painting alone, for the region a Shift preview marks.
void BM_PaintShiftPreviewRegion(benchmark::State& state) {
  Window w;
  w.k.handle(move(kOnQ));
  w.k.handle(move(kOnLeftShift));
  const QRegion region = w.painter.markedRegion(w.k.picture);
  w.k.picture.clearDirty();
  for (auto _ : state) {
    QPainter p(&w.image);
    w.painter.paint(p, w.k.picture, region, w.palette);
  }
  state.counters["rects"] = region.rectCount();
}
BENCHMARK(BM_PaintShiftPreviewRegion);

// The region to repaint, from the boxes a Shift preview marks.
void BM_MarkedRegionShiftPreview(benchmark::State& state) {
  Window w;
  w.k.handle(move(kOnQ));
  w.k.handle(move(kOnLeftShift));
  for (auto _ : state) benchmark::DoNotOptimize(w.painter.markedRegion(w.k.picture));
  state.counters["boxes"] = static_cast<double>(w.k.picture.dirty().size());
}
BENCHMARK(BM_MarkedRegionShiftPreview);

// ---- The converter ----------------------------------------------------

// A megabyte of SPIonic text, lines of real Greek, converted to Unicode.
void BM_ConvertText(benchmark::State& state) {
  std::string text;
  while (text.size() < (1 << 20)) text += "0En a)rxh=| h)=n o( lo/goj, kai\\ o( lo/goj h)=n pro\\j to\\n qeo/n.\n";
  for (auto _ : state) benchmark::DoNotOptimize(convert::fromSpionicBytes(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConvertText)->Unit(benchmark::kMillisecond);

// Prose as a scholar types it: several authors, capitals with breathings,
// iota subscripts, the carrier, punctuation, a dot below, and a few lines
// in Latin letters that pass through.
std::string spionicProse() {
  static const char* const kLines[] = {
      "0En a)rxh=| h)=n o( lo/goj, kai\\ o( lo/goj h)=n pro\\j to\\n qeo/n, kai\\ qeo\\j h)=n o( lo/goj.\n",
      "mh=nin a)/eide qea\\ Phlhi+a/dew 0Axilh=oj ou)lome/nhn, h(\\ muri/' 0Axaioi=j a)/lge' e)/qhke,\n",
      "polla\\j d' i)fqi/mouj yuxa\\j 7(/Ai+di proi/+ayen h(rw/wn, au)tou\\j de\\ e(lw/ria teu=xe ku/nessin\n",
      "kate/bhn xqe\\j ei)j Peiraia= meta\\ Glau/kwnoj tou= 0Ari/stwnoj proseuco/meno/j te th=| qew=|;\n",
      "TW=| DHMW=| TW=N 0AQHNAIWN E)DOCE TH=| BOULH=|: A?B?G? QS8 KS8 IS8 XS8\n",
      "w{n ou)k e)/stin a)riqmo/j, o(/ti h(mei=j e)sme\\n oi( lo/gou a)/cioi, w)= a)/ndrej 0Aqhnai=oi.\n",
  };
  std::string text;
  while (text.size() < (1 << 20))
    for (const char* line : kLines) text += line;
  return text;
}

void BM_ConvertProse(benchmark::State& state) {
  const std::string text = spionicProse();
  for (auto _ : state) benchmark::DoNotOptimize(convert::fromSpionicBytes(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConvertProse)->Unit(benchmark::kMillisecond);

// The same into one result reused from call to call, as a stream converts
// chunk after chunk.
void BM_ConvertProseReused(benchmark::State& state) {
  const std::string text = spionicProse();
  convert::Converted out;
  for (auto _ : state) {
    convert::fromSpionicBytes(text, out);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConvertProseReused)->Unit(benchmark::kMillisecond);

// Both windows built, FormCreate run, and the first complete paint.
void BM_StartUp(benchmark::State& state) {
  QImage image(kClientArea.width, kClientArea.height, QImage::Format_RGB32);
  for (auto _ : state) {
    TForm1 form1;
    TAboutForm about;
    form1.setAboutForm(&about);
    form1.render(&image);
    about.build();
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMicrosecond);

// ---- Start-up against a bare window ----------------------------------
//
// Each start is a process of its own, as a user's is: `dovetta_bench
// --start-up bare|dovetta` builds the windows as the program does, shows
// them, and prints the milliseconds from entering main to the window being
// exposed ("mapped") and to its first paint being done, and its resident
// memory then. The bare window is a QWidget of the same size holding a
// status bar with a message.

using Clock = std::chrono::steady_clock;

// Sees a window exposed: the window system's word that it is on screen,
// before the widgets in it paint.
class FirstExpose : public QObject {
 public:
  explicit FirstExpose(QCoreApplication& app) { app.installEventFilter(this); }
  bool seen = false;
  Clock::time_point at;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!seen && e->type() == QEvent::Expose && o->isWindowType() && static_cast<QWindow*>(o)->isExposed()) {
      at = Clock::now();
      seen = true;
    }
    return false;
  }
};

// Sees the first paint of a widget through: an event posted as it starts
// arrives once the whole window has been painted and flushed, before what
// the paint itself posted.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QWidget* w) { w->installEventFilter(this); }
  bool seen = false;
  Clock::time_point done;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !posted_) {
      posted_ = true;
      QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }
    return false;
  }
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    done = Clock::now();
    seen = true;
    return true;
  }

 private:
  bool posted_ = false;
};

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

int startUpChild(int argc, char* argv[], Clock::time_point entered, bool bare) {
  QApplication app(argc, argv);
  std::unique_ptr<QWidget> window;
  std::unique_ptr<TAboutForm> about;
  QWidget* painted = nullptr;
  if (bare) {
    window = std::make_unique<QWidget>();
    window->setFixedSize(kClientArea.width, kClientArea.height);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    auto* bar = new QStatusBar(window.get());
    bar->showMessage(QStringLiteral(" Q Key"));
    layout->addWidget(bar);
    painted = bar;
  } else {
    auto form = std::make_unique<TForm1>();
    about = std::make_unique<TAboutForm>(form.get());
    form->setAboutForm(about.get());
    painted = form->pictureWidget();
    window = std::move(form);
  }
  FirstExpose exposed(app);
  FirstPaint paint(painted);
  window->show();
  while (!paint.seen) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  auto ms = [&](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - entered).count(); };
  const double mapped = ms(exposed.at), done = ms(paint.done);
  // What follows the first paint (the status bar's fitted font and its
  // text) belongs to the resident size all the same.
  QCoreApplication::processEvents();
  std::printf("%.3f %.3f %ld\n", mapped, done, residentKiB());
  return 0;
}

struct Start {
  double mapped = 0, painted = 0, rssKiB = 0;
};

Start runStart(const char* kind) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start-up"), QString::fromLatin1(kind)});
  p.waitForFinished(30000);
  Start s;
  std::sscanf(p.readAllStandardOutput().constData(), "%lf %lf %lf", &s.mapped, &s.painted, &s.rssKiB);
  return s;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

double median(const std::vector<double>& v) { return quantile(v, 0.5); }

// Pairs of starts, the bare window first in one pair and second in the
// next. A machine's pace drifts from one moment to the next by more than
// the difference measured, so each pair gives its own ratios, Dovetta's
// over the bare window's, and the counters are their medians (with the
// quartiles of the two times' ratios) and the medians of the figures.
void BM_StartUpAgainstABareWindow(benchmark::State& state) {
  std::vector<double> mapped[2], painted[2], rss[2], mappedRatio, paintedRatio, rssRatio;
  int pair = 0;
  for (auto _ : state) {
    Start starts[2];  // bare, Dovetta
    for (int i = 0; i < 2; ++i) {
      const bool bare = (i == 0) == (pair % 2 == 0);
      starts[bare ? 0 : 1] = runStart(bare ? "bare" : "dovetta");
    }
    for (int k = 0; k < 2; ++k) {
      mapped[k].push_back(starts[k].mapped);
      painted[k].push_back(starts[k].painted);
      rss[k].push_back(starts[k].rssKiB);
    }
    mappedRatio.push_back(starts[1].mapped / starts[0].mapped);
    paintedRatio.push_back(starts[1].painted / starts[0].painted);
    rssRatio.push_back(starts[1].rssKiB / starts[0].rssKiB);
    ++pair;
  }
  state.counters["bare_mapped_ms"] = median(mapped[0]);
  state.counters["bare_painted_ms"] = median(painted[0]);
  state.counters["bare_rss_MiB"] = median(rss[0]) / 1024;
  state.counters["mapped_ms"] = median(mapped[1]);
  state.counters["painted_ms"] = median(painted[1]);
  state.counters["rss_MiB"] = median(rss[1]) / 1024;
  state.counters["mapped_ratio"] = median(mappedRatio);
  state.counters["mapped_ratio_q1"] = quantile(mappedRatio, 0.25);
  state.counters["mapped_ratio_q3"] = quantile(mappedRatio, 0.75);
  state.counters["painted_ratio"] = median(paintedRatio);
  state.counters["painted_ratio_q1"] = quantile(paintedRatio, 0.25);
  state.counters["painted_ratio_q3"] = quantile(paintedRatio, 0.75);
  state.counters["rss_ratio"] = median(rssRatio);
}
BENCHMARK(BM_StartUpAgainstABareWindow)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovetta

int main(int argc, char* argv[]) {
  const auto entered = dovetta::Clock::now();
  // The starts can be measured on a real display too, where mapping and
  // painting are separate steps: DOVETTA_BENCH_START_UP_PLATFORM=xcb.
  const QByteArray startUpPlatform = qgetenv("DOVETTA_BENCH_START_UP_PLATFORM");
  qputenv("QT_QPA_PLATFORM", startUpPlatform.isEmpty() || argc != 3 ? "offscreen" : startUpPlatform);
  if (argc == 3 && std::strcmp(argv[1], "--start-up") == 0) {
    int one = 1;
    return dovetta::startUpChild(one, argv, entered, std::strcmp(argv[2], "bare") == 0);
  }
  QTemporaryDir config;  // keep the user's settings out of it
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
