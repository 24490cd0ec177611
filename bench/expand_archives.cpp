// Expansion benchmark, against the standard command-line tools on the same archives in the same
// run: 200 zip payloads of 1 to 10 MB against `unzip -o -q`, and one 7z payload of 100 MB
// against `7zz x -y`; then the peak memory of a fresh process expanding one zip entry of 1 GB,
// and of one running four 7z expansions at once on the worker pool (goal at most 100 MB)
// against one expansion alone. Last, the executor's steps during an install of 40 of the zip
// payloads and the 7z payload from a local nginx: the longest step with the expansions on the
// workers (goal at most 20 ms) against the same install with every expansion inside its step.
// Prints wall times, their ratios (ours / tool's; the goal is at most 1.0) and the peak
// resident sizes (goal at most 64 MB for one entry). Archives are generated once and kept in the
// work folder.
//
// Usage: bench_expand_archives [work folder] [--quick]
//   (default /tmp/velmora_expand_bench/; --quick uses 20 payloads, 20 MB and 100 MB;
//   --steps measures only the executor's steps)
//   bench_expand_archives --expand-one zip|7z <archive> <out folder>   (used by the bench)
//   bench_expand_archives --expand-four <archive> <out folder>   (used by the bench)
//   bench_expand_archives --peak <command...>   (used by the bench)
//
// [SECTION] payload data and archives
// [SECTION] timing
// [SECTION] executor steps
// [SECTION] main
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "../tests/support/nginx.h"
#include "app/clock.h"
#include "app/threads.h"
#include "files/sevenzip.h"
#include "files/zip.h"
#include "installer/manifest.h"
#include "installer/session.h"
#include "installer/streams.h"
#include "net/http.h"

namespace {

namespace fs = std::filesystem;

constexpr int rounds = 3;

// [SECTION] payload data and archives -----------------------------------------------------------

// Something like release data: runs of words (compress well) between runs of noise (do not).
// Written in pieces, so that generating a large payload does not make this process large.
void write_payload(const fs::path& path, size_t size, unsigned seed) {
  static const char* words[] = {"terrain ", "runway ", "mesh ", "0.25000 ", "taxiway ", "-12.5 ",
                                "OBJECT ", "texture ", "\n", "vertex 3 ", "light ", "beacon "};
  std::ofstream file(path, std::ios::binary);
  std::string data;
  size_t written = 0;
  while (written < size) {
    seed = seed * 1103515245u + 12345u;
    size_t run = 2000 + (seed >> 16) % 30000;
    if ((seed >> 8) % 3 == 0) {
      for (size_t i = 0; i < run; ++i) {
        seed = seed * 1103515245u + 12345u;
        data += static_cast<char>(seed >> 24);
      }
    } else {
      while (run > 0) {
        seed = seed * 1103515245u + 12345u;
        const char* word = words[(seed >> 16) % 12];
        data += word;
        run -= std::min(run, std::strlen(word));
      }
    }
    const size_t piece = std::min(data.size(), size - written);
    file.write(data.data(), static_cast<std::streamsize>(piece));
    written += piece;
    data.clear();
  }
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
}

std::string shell_word(const fs::path& path) { return "'" + path.string() + "'"; }

struct Workload {
  std::vector<fs::path> zips;
  fs::path sevenzip;
  fs::path large_zip;
  uint64_t zip_bytes = 0;
};

// Makes the archives once; a marker file records that they are complete.
Workload make_workload(const fs::path& root, int payload_count, size_t sevenzip_size,
                       size_t large_size) {
  Workload work;
  const fs::path source = root / "source";
  const fs::path marker = root / "complete";
  const bool ready = fs::exists(marker);
  if (!ready) {
    std::printf("generating archives in %s ...\n", root.c_str());
    std::fflush(stdout);
    fs::remove_all(root);
    fs::create_directories(source);
    fs::create_directories(root / "zips");
  }
  for (int i = 0; i < payload_count; ++i) {
    const size_t size = (1 + static_cast<size_t>(i) * 7919 % 10) * 1000 * 1000 - i * 1000;
    const std::string name = "payload_" + std::to_string(i) + ".dat";
    work.zips.push_back(root / "zips" / (name + ".zip"));
    work.zip_bytes += size;
    if (ready) continue;
    write_payload(source / name, size, static_cast<unsigned>(i + 1));
    run("cd " + shell_word(source) + " && zip -q -X " + shell_word(work.zips.back()) + " " + name);
    fs::remove(source / name);
  }
  work.sevenzip = root / "scenery.dsf.7z";
  work.large_zip = root / "large.zip";
  if (!ready) {
    write_payload(source / "scenery.dsf", sevenzip_size, 99);
    // LZMA, the method the release payloads use.
    run("cd " + shell_word(source) + " && 7zz a -bd -bso0 -bsp0 -m0=LZMA " + shell_word(work.sevenzip) +
        " scenery.dsf");
    fs::remove(source / "scenery.dsf");
    write_payload(source / "large.bin", large_size, 1234);
    run("cd " + shell_word(source) + " && zip -q -X -1 " + shell_word(work.large_zip) + " large.bin");
    fs::remove(source / "large.bin");
    std::ofstream(marker) << "ok\n";
  }
  return work;
}

// [SECTION] timing ------------------------------------------------------------------------------

double seconds_of(const std::function<void()>& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fresh output folder for each timed run, with earlier writes flushed, so every run starts
// from the same state.
void fresh_folder(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  sync();
}

// Runs `argv` as a child and prints its peak resident size in kilobytes. Started afresh through
// exec, this process is small, so the child's peak is the child's own (a child's peak includes
// the size of the process it was started from).
int print_peak(char** argv) {
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  struct rusage usage{};
  wait4(child, &status, 0, &usage);
  std::printf("%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The peak resident size in MB of `command` (a shell command line), measured by print_peak.
double peak_megabytes(const std::string& self, const std::string& command) {
  FILE* pipe = popen((shell_word(self) + " --peak " + command).c_str(), "r");
  long kilobytes = -1;
  if (pipe == nullptr || std::fscanf(pipe, "%ld", &kilobytes) != 1 || pclose(pipe) != 0) {
    std::fprintf(stderr, "failed to measure: %s\n", command.c_str());
    std::exit(1);
  }
  return static_cast<double>(kilobytes) / 1024.0;
}

int expand_one(const std::string& kind, const std::string& archive, const std::string& out) {
  int result = kind == "zip" ? zip_to_file(archive, out) : sevenzip_to_folder(archive, out);
  if (result != 0) std::fprintf(stderr, "expansion failed with %d\n", result);
  return result == 0 ? 0 : 1;
}

// Four expansions of `archive` at once on a pool of four workers, each into its own folder,
// with signatures as the installer computes them.
int expand_four(const std::string& archive, const std::string& out) {
  std::ofstream(out + "cpuinfo") << "model name\t: a\nmodel name\t: b\nmodel name\t: c\nmodel name\t: d\n";
  start_workers(out + "cpuinfo");
  int results[4] = {};
  std::future<void> jobs[4];
  for (int i = 0; i < 4; ++i) {
    const std::string folder = out + std::to_string(i) + "/";
    fs::create_directories(folder);
    jobs[i] = submit_job([&results, i, archive, folder] {
      std::vector<ExpandedFile> written;
      ExpandOptions options;
      options.written = &written;
      results[i] = sevenzip_to_folder(archive, folder, options);
    });
  }
  for (std::future<void>& job : jobs) wait_job(job);
  stop_workers();
  for (int result : results)
    if (result != 0) std::fprintf(stderr, "expansion failed with %d\n", result);
  return std::all_of(results, results + 4, [](int r) { return r == 0; }) ? 0 : 1;
}

// [SECTION] executor steps ----------------------------------------------------------------------

// CPU time of the calling thread: on a loaded machine a step's wall time also holds the time
// others ran while it waited for a processor.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct StepFigures {
  double longest_ms = 0;      // wall time
  double longest_cpu_ms = 0;  // the step's own processor time
  double wall_s = 0;
  int steps = 0;
};

// One fresh install of the current manifest into `dest` from the session's server, stepped the
// way the frame's time slice steps it; the duration of every executor_step is measured.
StepFigures install_once(const fs::path& dest) {
  fs::remove_all(dest);
  for (const PathGroup& group : manifest().groups)
    fs::create_directories(dest / fs::path(group.current().path).parent_path().lexically_relative("Velmora 9"));
  sync();
  InstallerSession& s = session();
  s.dest_dir_path = dest.string() + "/";
  s.install_error = 0;
  s.stream_state.install_complete = 0;
  for (PathGroup& group : manifest().groups) group.current().same = false;
  clock_tick();
  reset_streams();
  StepFigures figures;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    clock_tick();
    const auto before = std::chrono::steady_clock::now();
    const double cpu_before = thread_cpu_ms();
    const int over = executor_step();
    const double cpu_ms = thread_cpu_ms() - cpu_before;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    figures.longest_ms = std::max(figures.longest_ms, ms);
    figures.longest_cpu_ms = std::max(figures.longest_cpu_ms, cpu_ms);
    ++figures.steps;
    if (over) break;
    if (!executor_step_finished_item()) executor_wait(10);
  }
  figures.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (s.install_error || !s.stream_state.install_complete) {
    std::fprintf(stderr, "the benchmark's install failed\n");
    std::exit(1);
  }
  reset_streams();
  return figures;
}

// Serves `payload_count` zip payloads and the 7z payload as a release from nginx and installs it
// twice: without workers (every expansion inside its step) and with the pool.
void executor_steps(const Workload& work, const fs::path& root, size_t payload_count) {
  const fs::path release = root / "www/updates/R/Velmora 9";
  fs::remove_all(root / "www");
  fs::create_directories(release / "Data");
  fs::create_directories(release / "Global Scenery");
  manifest().groups.clear();
  const fs::path scratch = root / "signatures";
  auto add = [&](const fs::path& archive, const std::string& inside, bool is_7z) {
    fresh_folder(scratch);
    std::vector<ExpandedFile> written;
    ExpandOptions options;
    options.written = &written;
    const std::string folder = scratch.string() + "/";
    if ((is_7z ? sevenzip_to_folder(archive, folder, options) : zip_to_file(archive, folder, options)) != 0 ||
        written.size() != 1)
      std::exit(1);
    ManifestEntry entry;
    entry.path = "Velmora 9/" + inside;
    entry.sig_want = written[0].signature;
    entry.fetch = true;
    entry.download_kb = std::ceil(fs::file_size(archive) / 1000.0);
    entry.install_kb = std::ceil(fs::file_size(written[0].path) / 1000.0);
    const fs::path served = release / (inside + (is_7z ? ".7z" : ".zip"));
    fs::create_hard_link(archive, served);
    manifest().groups.push_back(PathGroup{{entry}});
  };
  for (size_t i = 0; i < payload_count && i < work.zips.size(); ++i)
    add(work.zips[i], "Data/" + work.zips[i].stem().string(), false);
  add(work.sevenzip, "Global Scenery/" + work.sevenzip.stem().string(), true);
  fs::remove_all(scratch);

  test_support::Nginx nginx((root / "www").string());
  if (!nginx.running()) {
    std::fprintf(stderr, "could not start nginx\n");
    std::exit(1);
  }
  InstallerSession& s = session();
  s.server_count = 1;
  s.server_index = 0;
  s.server_hosts[0] = "dl1.velmora.example";
  s.server_paths[0] = "/updates/R/";
  http_set_proxy("127.0.0.1", nginx.port());
  s.temp_dir = (root / "tmp").string() + "/";
  fs::create_directories(root / "tmp");

  const StepFigures inline_steps = install_once(root / "dest");
  start_workers();
  const int workers = worker_count();
  const StepFigures pooled = install_once(root / "dest");
  stop_workers();
  fs::remove_all(root / "dest");
  fs::remove_all(root / "www");
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  std::printf("executor steps, install of %zu zip payloads and a 7z payload of %.0f MB (%.0f MB "
              "expanded) from nginx (load average %.1f):\n"
              "  expansion on %d workers: longest step %.1f ms (goal at most 20), its own CPU "
              "time at most %.1f ms, install %.2f s in %d steps\n"
              "  baseline, expansion inside the step: longest step %.1f ms, its own CPU time at "
              "most %.1f ms, install %.2f s in %d steps\n"
              "  ratio of the longest steps %.3f\n",
              manifest().groups.size() - 1, fs::file_size(work.sevenzip) / 1e6,
              manifest().groups.back().current().install_kb / 1e3, load, workers,
              pooled.longest_ms, pooled.longest_cpu_ms, pooled.wall_s, pooled.steps,
              inline_steps.longest_ms, inline_steps.longest_cpu_ms, inline_steps.wall_s,
              inline_steps.steps, pooled.longest_ms / inline_steps.longest_ms);
  manifest().groups.clear();
}

}  // namespace

// [SECTION] main --------------------------------------------------------------------------------

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--expand-one") return expand_one(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::string(argv[1]) == "--expand-four") return expand_four(argv[2], argv[3]);
  if (argc > 2 && std::string(argv[1]) == "--peak") return print_peak(argv + 2);
  const std::string self = fs::read_symlink("/proc/self/exe");

  fs::path root = "/tmp/velmora_expand_bench/";
  bool quick = false;
  bool steps_only = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--steps") {
      steps_only = true;
    } else if (std::string(argv[i]) == "--quick") {
      quick = true;
    } else if (argv[i][0] == '-') {
      std::fprintf(stderr, "usage: %s [work folder] [--quick] [--steps]\n", argv[0]);
      return 2;
    } else {
      root = argv[i];
    }
  }
  if (quick) root /= "quick";
  const size_t install_payloads = quick ? 10 : 40;
  if (steps_only) {
    // Only what the install takes: its zip payloads and the 7z payload.
    root /= "steps";
    const Workload work =
        make_workload(root, static_cast<int>(install_payloads), quick ? 20'000'000 : 100'000'000, 1000);
    executor_steps(work, root, install_payloads);
    return 0;
  }
  const Workload work = make_workload(root, quick ? 20 : 200, quick ? 20'000'000 : 100'000'000,
                                      quick ? 100'000'000 : 1'000'000'000);
  const fs::path out = root / "out";
  const std::string out_folder = out.string() + "/";

  // 200 zip payloads.
  double ours = 1e9, ours_signed = 1e9, tool = 1e9;
  for (int round = 0; round < rounds; ++round) {
    fresh_folder(out);
    tool = std::min(tool, seconds_of([&] {
      for (const fs::path& zip : work.zips) run("unzip -o -q " + shell_word(zip) + " -d " + shell_word(out));
    }));
    fresh_folder(out);
    ours = std::min(ours, seconds_of([&] {
      for (const fs::path& zip : work.zips)
        if (zip_to_file(zip.string(), out_folder) != 0) std::exit(1);
    }));
    fresh_folder(out);
    ours_signed = std::min(ours_signed, seconds_of([&] {
      std::vector<ExpandedFile> written;
      ExpandOptions options;
      options.written = &written;
      for (const fs::path& zip : work.zips)
        if (zip_to_file(zip.string(), out_folder, options) != 0) std::exit(1);
    }));
  }
  std::printf("zip: %zu payloads, %.0f MB: unzip -o -q %.3f s, zip_to_file %.3f s (ratio %.2f), "
              "with signatures %.3f s (ratio %.2f)\n",
              work.zips.size(), work.zip_bytes / 1e6, tool, ours, ours / tool, ours_signed,
              ours_signed / tool);

  // One 7z payload.
  ours = ours_signed = tool = 1e9;
  for (int round = 0; round < rounds; ++round) {
    fresh_folder(out);
    tool = std::min(tool, seconds_of([&] {
      run("7zz x -y -bd -bso0 -bsp0 -o" + shell_word(out) + " " + shell_word(work.sevenzip));
    }));
    fresh_folder(out);
    ours = std::min(ours, seconds_of([&] {
      if (sevenzip_to_folder(work.sevenzip.string(), out_folder) != 0) std::exit(1);
    }));
    fresh_folder(out);
    ours_signed = std::min(ours_signed, seconds_of([&] {
      std::vector<ExpandedFile> written;
      ExpandOptions options;
      options.written = &written;
      if (sevenzip_to_folder(work.sevenzip.string(), out_folder, options) != 0) std::exit(1);
    }));
  }
  std::printf("7z: %.0f MB payload: 7zz x -y %.3f s, sevenzip_to_folder %.3f s (ratio %.2f), "
              "with signatures %.3f s (ratio %.2f)\n",
              (quick ? 20e6 : 100e6) / 1e6, tool, ours, ours / tool, ours_signed,
              ours_signed / tool);

  // Peak memory of one large entry, in a fresh process each.
  fresh_folder(out);
  const double peak = peak_megabytes(
      self, shell_word(self) + " --expand-one zip " + shell_word(work.large_zip) + " " + shell_word(out_folder));
  fresh_folder(out);
  const double peak_7z = peak_megabytes(
      self, shell_word(self) + " --expand-one 7z " + shell_word(work.sevenzip) + " " + shell_word(out_folder));
  fresh_folder(out);
  const double peak_unzip =
      peak_megabytes(self, "unzip -o -q " + shell_word(work.large_zip) + " -d " + shell_word(out));
  std::printf("peak memory: zip entry of %.0f MB %.1f MB (goal at most 64; unzip %.1f MB), "
              "7z payload %.1f MB\n",
              (quick ? 100e6 : 1e9) / 1e6, peak, peak_unzip, peak_7z);
  fresh_folder(out);
  const double peak_four = peak_megabytes(
      self, shell_word(self) + " --expand-four " + shell_word(work.sevenzip) + " " + shell_word(out_folder));
  std::printf("peak memory: four 7z payloads expanding at once on four workers %.1f MB (goal at "
              "most 100), one alone %.1f MB (ratio %.2f)\n",
              peak_four, peak_7z, peak_four / peak_7z);
  fs::remove_all(out);
  std::fflush(stdout);  // nginx's start must not repeat what is still buffered

  executor_steps(work, root, install_payloads);
  return 0;
}
