// SPDX-License-Identifier: MIT
// dovetta-reads-as-greek: the measure of convert/greek_measure.h over sets of
// files whose language is known, to tell how often it errs.
//   dovetta-reads-as-greek [-v] --greek DIR... --plain DIR...
// Every regular file under a --greek folder (or given itself) should read as SPIonic Greek,
// every one under a --plain folder (prose, notes, markup) should not. Prints
// for each folder how many files erred, in all and of those with more than 50
// words, and with -v each file that erred with its counts. Exit status 1
// where a file of more than 50 words erred.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/greek_measure.h"

namespace fs = std::filesystem;
using dovetta::convert::GreekMeasure;

namespace {

std::string head(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(dovetta::convert::kGreekMeasureBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
  bool verbose = false, greek = true;
  std::vector<std::pair<std::string, bool>> folders;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-v")) verbose = true;
    else if (!std::strcmp(argv[i], "--greek")) greek = true;
    else if (!std::strcmp(argv[i], "--plain")) greek = false;
    else folders.emplace_back(argv[i], greek);
  }
  if (folders.empty()) {
    std::fputs("usage: dovetta-reads-as-greek [-v] --greek DIR... --plain DIR...\n", stderr);
    return 2;
  }
  bool longWrong = false;
  for (const auto& [folder, wanted] : folders) {
    std::size_t files = 0, wrong = 0, longFiles = 0, longWrongHere = 0, empty = 0;
    // The share of marked words nearest the other side, and of unlike ones,
    // over the files of more than 50 words: how far from erring they are.
    double nearestMarked = wanted ? 1 : 0, nearestUnlike = wanted ? 0 : 1;
    std::vector<fs::path> paths;
    if (fs::is_regular_file(folder)) paths.push_back(folder);
    else
      for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
      const GreekMeasure m = dovetta::convert::measureGreek(head(p));
      if (m.words == 0) {
        ++empty;
        continue;
      }
      ++files;
      const bool isLong = m.words > 50;
      longFiles += isLong;
      if (isLong) {
        const double marked = double(m.marked) / double(m.words), unlike = double(m.unlike) / double(m.words);
        nearestMarked = wanted ? std::min(nearestMarked, marked) : std::max(nearestMarked, marked);
        nearestUnlike = wanted ? std::max(nearestUnlike, unlike) : std::min(nearestUnlike, unlike);
      }
      if (m.readsAsGreek() == wanted) continue;
      ++wrong;
      longWrongHere += isLong;
      if (verbose)
        std::printf("  %s: %zu words, %zu marked, %zu unlike Greek: read as %s\n", p.c_str(), m.words, m.marked, m.unlike,
                    m.readsAsGreek() ? "Greek" : "plain text");
    }
    longWrong = longWrong || longWrongHere > 0;
    std::printf("%s (%s): %zu files, %zu read as %s; of %zu with more than 50 words, %zu; %zu without words\n", folder.c_str(),
                wanted ? "Greek" : "plain", files, wrong, wanted ? "plain text" : "Greek", longFiles, longWrongHere, empty);
    std::printf("  over 50 words, marked %s %.2f, unlike Greek %s %.2f\n", wanted ? "at least" : "at most", nearestMarked,
                wanted ? "at most" : "at least", nearestUnlike);
  }
  return longWrong ? 1 : 0;
}
