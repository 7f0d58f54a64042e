// SPDX-License-Identifier: MIT
#include "batch/run.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "io/output_file.h"

namespace dovetta::batch {

int defaultJobs() {
#if defined(__linux__)
  // The set may be larger than CPU_SETSIZE on a machine of many CPUs.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int got = ::sched_getaffinity(0, size, set);
    const int count = got == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got == 0) return std::max(1, count);
    if (errno != EINVAL) break;
  }
#endif
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Counts run(const Walk& walk, const QString& outputDir, const Settings& given, int jobs, Listener& listener) {
#if defined(__GLIBC__)
  // Each thread's arena would hand the top of its heap back to the system
  // after every file above 128 KiB, and each such madvise stops every
  // other thread's CPU to flush its TLB: with many jobs, more CPU went on
  // that than on some conversions. Freed memory stays for the next file,
  // up to 16 MiB an arena.
  if (jobs > 1) mallopt(M_TRIM_THRESHOLD, 16 << 20);
#endif
  const std::vector<Output> outputs = decideOutputs(walk.inputs, outputDir, given.keepExisting);
  Inputs inputs;
  for (const Input& i : walk.inputs)
    if (const auto id = io::regularFileId(i.path)) inputs.ids.push_back(*id);

  // One LibreOffice for all the older formats, told of them in the order
  // the workers take them, so that it reads them in one go; not of those
  // whose output may not be written.
  Settings settings = given;
  std::optional<documents::LibreOfficeBatch> office;
  for (std::size_t i = 0; i < walk.inputs.size(); ++i) {
    if (walk.inputs[i].kind != DocumentKind::olderFormat || !outputs[i].refusal.isEmpty() || refusal(outputs[i].path, inputs, settings))
      continue;
    if (!office) {
      const auto found = documents::libreOffice();
      if (!found) break;
      office.emplace(*found, documents::olderFormatTarget(settings.to));
      settings.office = &*office;
    }
    office->add(walk.inputs[i].path, walk.inputs[i].id);
  }

  std::mutex lock;  // over the counts, the next file and the listener
  std::size_t next = 0;
  Counts counts;
  counts.skipped = walk.skipped;
  counts.failed = walk.problems.size();

  const auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        const std::lock_guard<std::mutex> hold(lock);
        while (next < walk.inputs.size() && listener.dropped(walk.inputs[next].path)) ++next;
        if (next >= walk.inputs.size() || listener.cancelled()) return;
        i = next++;
        listener.started(walk.inputs[i].path);
      }
      const Input& input = walk.inputs[i];
      FileReport report(input.path);
      const FileResult r = convertInFolder(input, outputs[i], inputs, settings, report);

      const std::lock_guard<std::mutex> hold(lock);
      counts.converted += r.result == Result::converted;
      counts.skipped += r.result == Result::skipped;
      counts.failed += r.result == Result::failed;
      counts.withWarnings += r.warnings > 0;
      counts.notes += r.notes;
      listener.finished({input.path, outputs[i].path, r.result, r.warnings, r.notes, report.lines()});
    }
  };
  std::vector<std::thread> threads;
  const std::size_t count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), 1, std::max<std::size_t>(1, walk.inputs.size()));
  for (std::size_t t = 1; t < count; ++t) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  return counts;
}

}  // namespace dovetta::batch
