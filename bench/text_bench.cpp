// SPDX-License-Identifier: MIT
// The core on varied prose against the tools it is measured by: iconv's
// cp1252 to UTF-8 on the same bytes, and a floor that writes each byte's
// UTF-8 from a 256-entry table and does nothing else. The words of six
// authors are drawn at random, so that no line repeats and branch
// prediction cannot learn the text; the lines are of prose length, one
// long line, or lines of one to three words.
//
// Each iteration times the three on the same text one after the other, in
// turn, and the ratios are taken within the iteration, so that the
// machine's drift between iterations cancels; the counters are their
// medians and quartiles (_q1, _q3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <iconv.h>

#include "convert/spionic.h"

namespace dovetta {
namespace {

constexpr const char* kWords[] = {
    "0En", "a)rxh=|", "h)=n", "o(", "lo/goj,", "kai\\", "pro\\j", "to\\n", "qeo/n,", "qeo\\j", "lo/goj.",
    "mh=nin", "a)/eide", "qea\\", "Phlhi+a/dew", "0Axilh=oj", "ou)lome/nhn,", "h(\\", "muri/'", "0Axaioi=j",
    "a)/lge'", "e)/qhke,", "polla\\j", "d'", "i)fqi/mouj", "yuxa\\j", "7(/Ai+di", "proi/+ayen", "h(rw/wn,",
    "au)tou\\j", "de\\", "e(lw/ria", "teu=xe", "ku/nessin", "kate/bhn", "xqe\\j", "ei)j", "Peiraia=", "meta\\",
    "Glau/kwnoj", "tou=", "0Ari/stwnoj", "proseuco/meno/j", "te", "th=|", "qew=|;", "TW=|", "DHMW=|", "TW=N",
    "0AQHNAIWN", "E)DOCE", "TH=|", "BOULH=|:", "w{n", "ou)k", "e)/stin", "a)riqmo/j,", "o(/ti", "h(mei=j",
    "e)sme\\n", "oi(", "lo/gou", "a)/cioi,", "w)=", "a)/ndrej", "0Aqhnai=oi.", "ou3twj", "ga\\r", "h)ga/phsen",
    "o(", "ko/smon", "w(/ste", "to\\n", "ui(o\\n", "to\\n", "monogenh=", "e)/dwken", "i(/na", "pa=j", "pisteu/wn",
    "ei)j", "au)to\\n", "mh\\", "a)po/lhtai", "a)ll'", "e)/xh|", "zwh\\n", "ai)w/nion.", "Xristo\\j", "a)ne/sth!",
};

enum class Lines { prose, one, short_ };

// About `size` bytes of words drawn at random (seed 1), in lines as asked.
std::string shuffledProse(std::size_t size, Lines lines) {
  std::mt19937 rng(1);
  std::string text;
  text.reserve(size + 64);
  std::size_t line = 0, wordsInLine = 0, lineWords = 1 + rng() % 3;
  while (text.size() < size) {
    const char* word = kWords[rng() % std::size(kWords)];
    if (line > 0) {
      const bool end = lines == Lines::prose ? line > 60 + rng() % 30 : lines == Lines::short_ && wordsInLine >= lineWords;
      text += end ? '\n' : ' ';
      if (end) line = 0, wordsInLine = 0, lineWords = 1 + rng() % 3;
    }
    text += word;
    line += std::strlen(word) + 1;
    ++wordsInLine;
  }
  text += '\n';
  return text;
}

// Each byte's UTF-8 as cp1252 reads it, from a table: what any converter
// that looks at each byte once must at least do.
struct Floor {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
  Floor() {
    for (int c = 0; c < 256; ++c) {
      const char32_t u = static_cast<char32_t>(c);
      if (u < 0x80) {
        bytes[c][0] = static_cast<char>(u);
        length[c] = 1;
      } else {
        bytes[c][0] = static_cast<char>(0xC0 | (u >> 6));
        bytes[c][1] = static_cast<char>(0x80 | (u & 0x3F));
        length[c] = 2;
      }
    }
  }
  std::size_t operator()(const std::string& in, std::string& out) const {
    out.resize(in.size() * 4 + 4);
    char* w = out.data();
    for (const char c : in) {
      const auto b = static_cast<unsigned char>(c);
      std::memcpy(w, bytes[b].data(), 4);
      w += length[b];
    }
    return static_cast<std::size_t>(w - out.data());
  }
};

std::size_t viaIconv(iconv_t cd, const std::string& in, std::string& out) {
  out.resize(in.size() * 3 + 4);
  char* from = const_cast<char*>(in.data());
  std::size_t left = in.size(), room = out.size();
  char* to = out.data();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv(cd, &from, &left, &to, &room);
  return out.size() - room;
}

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void BM_ProseAgainstIconvAndFloor(benchmark::State& state) {
  const auto lines = static_cast<Lines>(state.range(0));
  const std::string text = shuffledProse(std::size_t(8) << 20, lines);
  const iconv_t cd = iconv_open("UTF-8", "CP1252");
  const Floor floor;
  std::string scratch;
  convert::Converted out;
  std::vector<double> overIconv, overFloor, seconds;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    convert::fromSpionicBytes(text, out);
    benchmark::DoNotOptimize(out.text.data());
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(viaIconv(cd, text, scratch));
    const auto t2 = Clock::now();
    benchmark::DoNotOptimize(floor(text, scratch));
    const auto t3 = Clock::now();
    const double core = std::chrono::duration<double>(t1 - t0).count();
    overIconv.push_back(core / std::chrono::duration<double>(t2 - t1).count());
    overFloor.push_back(core / std::chrono::duration<double>(t3 - t2).count());
    seconds.push_back(core);
  }
  iconv_close(cd);
  state.counters["over_iconv"] = quantile(overIconv, 0.5);
  state.counters["over_iconv_q1"] = quantile(overIconv, 0.25);
  state.counters["over_iconv_q3"] = quantile(overIconv, 0.75);
  state.counters["over_floor"] = quantile(overFloor, 0.5);
  state.counters["over_floor_q1"] = quantile(overFloor, 0.25);
  state.counters["over_floor_q3"] = quantile(overFloor, 0.75);
  state.counters["core_MBps"] = static_cast<double>(text.size()) / 1e6 / quantile(seconds, 0.5);
  state.SetLabel(lines == Lines::prose ? "prose lines" : lines == Lines::one ? "one long line" : "lines of 1-3 words");
}
BENCHMARK(BM_ProseAgainstIconvAndFloor)->DenseRange(0, 2)->Iterations(40)->Unit(benchmark::kMillisecond);

// The core alone on shuffled prose, as BM_ConvertProse on its six lines.
void BM_ConvertShuffledProse(benchmark::State& state) {
  const std::string text = shuffledProse(std::size_t(1) << 20, static_cast<Lines>(state.range(0)));
  convert::Converted out;
  for (auto _ : state) {
    convert::fromSpionicBytes(text, out);
    benchmark::DoNotOptimize(out.text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ConvertShuffledProse)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovetta
