// What a caller may ask of an archive expansion besides the files themselves: the signature of
// every file as it was written, and a last look at each file before it replaces its target.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One regular file that an expansion produced.
struct ExpandedFile {
  std::string path;       // output folder + entry name
  std::string signature;  // MD5 of the bytes written, 32 lowercase hex digits (see file_signature)
};

// The most any one file of an archive with no announced sizes may take (the manifest archive):
// far beyond any real manifest, and a stop for an archive that inflates without end.
constexpr uint64_t unannounced_file_limit = 256ull * 1000 * 1000;

struct ExpandOptions {
  // The most bytes any one regular file may hold. An entry that passes it is stopped at once and
  // fails as damaged (err_archive_damaged), leaving nothing of itself behind, so a small archive
  // that inflates to a huge file never fills the disk. Callers that know a file's size set it.
  uint64_t max_file_bytes = unannounced_file_limit;

  // When set, the MD5 of every regular file is computed while it is written (no second read),
  // and each file is appended here once it has been put in place.
  std::vector<ExpandedFile>* written = nullptr;

  // When set, called for every regular file once its content is complete and checked, just
  // before it replaces its target; the MD5 is computed for it. Returning non-zero refuses the
  // file: the old target stays as it was, nothing temporary is left, and the expansion stops
  // with that number (the executor uses this to refuse a file that does not match the release).
  std::function<int(const ExpandedFile& file)> accept;

  // When set and true, the expansion stops at its next chunk with ECANCELED: a caller on another
  // thread asks a running expansion to end early. A stopped file leaves nothing behind.
  const std::atomic<bool>* stop = nullptr;
};
