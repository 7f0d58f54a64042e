// SPDX-License-Identifier: MIT
#pragma once
// A run of conversions over the inputs of a walk: every output named first
// (decideOutputs), then the files converted on worker threads, each job's
// start and end told to a listener. The console tool and a converter
// window differ only in their listener.

#include <cstddef>
#include <vector>

#include <QString>

#include "batch/batch.h"
#include "batch/job.h"

namespace dovetta::batch {

struct FinishedJob {
  QString input;
  QString output;  // empty where none could be named
  Result result = Result::converted;
  std::size_t warnings = 0;
  std::size_t notes = 0;
  std::vector<Line> lines;  // what the job said, in order
};

// Called from the worker threads, one call at a time, so that a listener
// needs no lock of its own; a slow listener holds every worker up.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void started(const QString& input) { (void)input; }
  virtual void finished(const FinishedJob& job) { (void)job; }
  // Asked before each file is taken. A file under way is finished: its
  // output is there whole, or not at all.
  virtual bool cancelled() { return false; }
  // Asked before a file is taken: one that the user took off the list is
  // not converted, and in no count.
  virtual bool dropped(const QString& input) {
    (void)input;
    return false;
  }
};

struct Counts {
  std::size_t converted = 0;
  std::size_t skipped = 0;  // with the walk's files of no kind to convert
  std::size_t withWarnings = 0;
  std::size_t failed = 0;  // with the walk's problems
  std::size_t notes = 0;   // of all files: typing habits read as punctuation
};

// How many jobs a run takes when not told: the CPUs this process may run
// on (its affinity, as taskset and container limits set it), at least 1.
int defaultJobs();

// Converts `walk`'s inputs, beside them or under `outputDir`, through `jobs`
// threads at once. Files not taken before a cancel are in no count.
Counts run(const Walk& walk, const QString& outputDir, const Settings& settings, int jobs, Listener& listener);

}  // namespace dovetta::batch
