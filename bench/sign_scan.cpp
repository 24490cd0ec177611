// Signing benchmark: the scan's examine pass over a generated tree of about 1.1 GB in 1,000
// files (page cache warm), against md5sum over the same files in the same run. Prints the
// wall-time ratios of the in-order pass and of the pass on the worker pool, and checks that both
// give the same signatures and the same progress-panel calls. Then compares the ways a file's
// bytes can be brought in for signing on the pool: a plain mapping, a mapping filled at once
// (MAP_POPULATE), a mapping with read-ahead advice (MADV_SEQUENTIAL and MADV_WILLNEED), and
// reads in blocks of 1 MB into a buffer of each worker (what the scan does).
// The whole program against md5sum is measured by bench/update_dry_run.sh.
//
// Usage: bench_sign_scan [tree folder]   (default /tmp/velmora_sign_bench/; kept between runs)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <future>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/threads.h"
#include "files/signature.h"
#include "installer/frontend.h"
#include "installer/manifest.h"
#include "installer/scan.h"
#include "installer/session.h"

namespace {

namespace fs = std::filesystem;

constexpr int file_count = 1000;
constexpr int rounds = 3;

struct PanelCall {
  float position, end;
  std::string line3;
  bool operator==(const PanelCall& other) const {
    return std::tie(position, end, line3) == std::tie(other.position, other.end, other.line3);
  }
};

class RecordingFrontend final : public Frontend {
 public:
  std::vector<PanelCall> calls;
  void progress_panel(float, float position, float end, PanelState, const std::string&,
                      const std::string& line3) override {
    calls.push_back({position, end, line3});
  }
  ModifiedAnswer ask_modified(const std::string&, bool) override { return answer_cancel; }
  bool show_terms() override { return false; }
  bool choose_folder(std::string&) override { return false; }
  void open_web_page(const std::string&) override {}
};

std::string relative_name(int i) {
  return "Folder " + std::to_string(i % 20) + "/file_" + std::to_string(i) + ".dat";
}

size_t file_size(int i) { return (static_cast<size_t>(i) * 7919 % 2000 + 100) * 1000; }

// Writes the tree once; a marker file says it is complete.
uint64_t make_tree(const fs::path& root) {
  uint64_t total = 0;
  for (int i = 0; i < file_count; ++i) total += file_size(i);
  if (fs::exists(root / "complete")) return total;
  fs::remove_all(root);
  std::vector<uint64_t> block(2000 * 1000 / 8 + 1);
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < file_count; ++i) {
    for (uint64_t& word : block) {
      state ^= state << 13, state ^= state >> 7, state ^= state << 17;
      word = state;
    }
    const fs::path file = root / relative_name(i);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(block.data()),
                                                static_cast<std::streamsize>(file_size(i)));
  }
  std::ofstream(root / "complete") << "ok\n";
  return total;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds (user and system) of this process so far, over all its threads.
double process_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double time_md5sum(const fs::path& list) {
  const std::string command = "xargs -0 md5sum -- < '" + list.string() + "' > /dev/null";
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "md5sum failed\n");
    std::exit(1);
  }
  return seconds_since(start);
}

void fill_manifest() {
  manifest().groups.clear();
  for (int i = 0; i < file_count; ++i) {
    ManifestEntry entry;
    entry.path = "Velmora 9/" + relative_name(i);
    entry.sig_want = "00000000000000000000000000000000";
    entry.download_kb = entry.install_kb = static_cast<float>(file_size(i)) / 1000;
    manifest().groups.push_back(PathGroup{{entry}});
  }
}

struct PassResult {
  double seconds = 0;
  double cpu_seconds = 0;
  std::vector<std::string> signatures;
  std::vector<PanelCall> calls;
};

PassResult time_examine(Signing signing) {
  RecordingFrontend front;
  register_frontend(&front, nullptr);
  fill_manifest();
  const double cpu_start = process_cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  examine_destination("Scanning", signing);
  PassResult result;
  result.seconds = seconds_since(start);
  result.cpu_seconds = process_cpu_seconds() - cpu_start;
  register_frontend(nullptr, nullptr);
  for (const PathGroup& group : manifest().groups) result.signatures.push_back(group.current().sig_have);
  result.calls = std::move(front.calls);
  return result;
}

// ---- Ways of bringing a file's bytes in for signing ------------------------------------------

enum class Fetch { mapping, populated_mapping, advised_mapping, block_reads };
const std::array<Fetch, 4> fetches = {Fetch::mapping, Fetch::populated_mapping,
                                      Fetch::advised_mapping, Fetch::block_reads};

const char* fetch_name(Fetch how) {
  switch (how) {
    case Fetch::mapping: return "mapping";
    case Fetch::populated_mapping: return "mapping, MAP_POPULATE";
    case Fetch::advised_mapping: return "mapping, MADV_SEQUENTIAL+WILLNEED";
    case Fetch::block_reads: return "reads of 1 MB blocks";
  }
  return "";
}

// One file in flight, as the scan keeps it: opened (and mapped) on the main thread, signed on a
// worker, settled in order.
struct FetchJob {
  int fd = -1;
  const char* data = nullptr;
  size_t size = 0;
  std::string digest;
  std::future<void> done;
};

void open_for(Fetch how, const std::string& path, FetchJob& job) {
  job.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status;
  if (job.fd < 0 || ::fstat(job.fd, &status) != 0) return;
  job.size = static_cast<size_t>(status.st_size);
  if (how == Fetch::block_reads || job.size == 0) return;
  const int flags = MAP_PRIVATE | (how == Fetch::populated_mapping ? MAP_POPULATE : 0);
  void* mapping = ::mmap(nullptr, job.size, PROT_READ, flags, job.fd, 0);
  if (mapping == MAP_FAILED) return;
  if (how == Fetch::advised_mapping) {
    ::madvise(mapping, job.size, MADV_SEQUENTIAL);
    ::madvise(mapping, job.size, MADV_WILLNEED);
  }
  job.data = static_cast<const char*>(mapping);
}

void settle(FetchJob& job, std::vector<std::string>& signatures) {
  wait_job(job.done);
  signatures.push_back(job.digest);
  if (job.data) ::munmap(const_cast<char*>(job.data), job.size);
  if (job.fd >= 0) ::close(job.fd);
}

// Signs every file of the tree on the pool, bringing the bytes in the way asked for.
PassResult time_fetch(Fetch how, const std::vector<std::string>& paths) {
  const size_t in_flight_limit = 2 * static_cast<size_t>(std::max(1, worker_count())) + 2;
  std::deque<std::unique_ptr<FetchJob>> in_flight;
  PassResult result;
  const double cpu_start = process_cpu_seconds();
  auto start = std::chrono::steady_clock::now();
  for (const std::string& path : paths) {
    auto job = std::make_unique<FetchJob>();
    open_for(how, path, *job);
    FetchJob* raw = job.get();
    if (how == Fetch::block_reads)
      raw->done = submit_job([raw] { raw->digest = signature_of_descriptor(raw->fd); });
    else
      raw->done = submit_job([raw] { raw->digest = signature_of_bytes(raw->data, raw->size); });
    in_flight.push_back(std::move(job));
    while (in_flight.size() >= in_flight_limit) {
      settle(*in_flight.front(), result.signatures);
      in_flight.pop_front();
    }
  }
  while (!in_flight.empty()) {
    settle(*in_flight.front(), result.signatures);
    in_flight.pop_front();
  }
  result.seconds = seconds_since(start);
  result.cpu_seconds = process_cpu_seconds() - cpu_start;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/velmora_sign_bench");
  const uint64_t total = make_tree(root);
  session().dest_dir_path = root.string() + "/";

  const fs::path list = root / "files.list";
  {
    std::ofstream out(list, std::ios::binary);
    for (int i = 0; i < file_count; ++i) out << (root / relative_name(i)).string() << '\0';
  }

  init_thread_system();
  start_workers();
  std::printf("tree: %d files, %.2f GB; workers: %d\n", file_count, total / 1e9, worker_count());

  time_md5sum(list);  // warms the page cache
  double md5sum_best = 1e9, in_order_best = 1e9, workers_best = 1e9;
  bool identical = true;
  for (int round = 0; round < rounds; ++round) {
    const double md5sum_seconds = time_md5sum(list);
    const PassResult in_order = time_examine(Signing::in_order);
    const PassResult workers = time_examine(Signing::on_workers);
    identical = identical && in_order.signatures == workers.signatures &&
                in_order.calls == workers.calls;
    std::printf("round %d: md5sum %.3f s, in order %.3f s (cpu %.3f s), on workers %.3f s (cpu %.3f s)\n",
                round + 1, md5sum_seconds, in_order.seconds, in_order.cpu_seconds, workers.seconds,
                workers.cpu_seconds);
    md5sum_best = std::min(md5sum_best, md5sum_seconds);
    in_order_best = std::min(in_order_best, in_order.seconds);
    workers_best = std::min(workers_best, workers.seconds);
  }

  std::vector<std::string> paths;
  for (int i = 0; i < file_count; ++i) paths.push_back((root / relative_name(i)).string());
  std::array<double, fetches.size()> fetch_best, fetch_worst, fetch_cpu;
  fetch_best.fill(1e9);
  fetch_worst.fill(0);
  fetch_cpu.fill(1e9);
  std::vector<std::string> expected;
  for (const PathGroup& group : manifest().groups) expected.push_back(group.current().sig_have);
  for (int round = 0; round < rounds; ++round) {
    const double md5sum_seconds = time_md5sum(list);
    md5sum_best = std::min(md5sum_best, md5sum_seconds);
    for (size_t f = 0; f < fetches.size(); ++f) {
      const PassResult pass = time_fetch(fetches[f], paths);
      identical = identical && pass.signatures == expected;
      fetch_best[f] = std::min(fetch_best[f], pass.seconds / md5sum_seconds);
      fetch_worst[f] = std::max(fetch_worst[f], pass.seconds / md5sum_seconds);
      fetch_cpu[f] = std::min(fetch_cpu[f], pass.cpu_seconds);
    }
  }
  stop_workers();

  std::printf("best of %d: md5sum %.3f s (%.0f MB/s)\n", rounds, md5sum_best,
              total / 1e6 / md5sum_best);
  std::printf("examine in order / md5sum:   %.3f (goal at most 1.05)\n", in_order_best / md5sum_best);
  std::printf("examine on workers / md5sum: %.3f (goal at most 0.65 on 2 cores)\n",
              workers_best / md5sum_best);
  std::printf("bringing the bytes in, on workers / md5sum of the same round (best .. worst), "
              "least CPU:\n");
  for (size_t f = 0; f < fetches.size(); ++f)
    std::printf("  %-36s %.3f .. %.3f, cpu %.3f s\n", fetch_name(fetches[f]), fetch_best[f],
                fetch_worst[f], fetch_cpu[f]);
  std::printf("signatures and panel calls identical: %s\n", identical ? "yes" : "NO");
  return identical ? 0 : 1;
}
