// Error numbers: 0 success, a system errno value, or one of the program's own codes from 20001
// upward; the last-error location that failing operations record; and the capture that lets a
// worker thread run file operations without touching the main thread's record or the log.
#pragma once
#include <sstream>
#include <string>

enum : int {
  err_zip_open = 20001,
  err_zip_read = 20002,
  err_zip_create = 20003,
  err_zip_write = 20004,
  err_zip_fork_size = 20005,
  err_open_for_read = 20006,
  err_net_reconnect = 20007,
  err_net_bad_state = 20008,
  err_net_alloc = 20009,
  err_net_write_file = 20010,
  err_net_no_host = 20011,
  err_zip_fork_header = 20012,
  // Codes of our own beyond the table above are added here, each with its own text.
  err_archive_outside = 20013,  // an archive entry would land outside its output folder
  err_archive_damaged = 20014,  // an archive entry's data failed its check or could not be decoded
  err_release_mismatch = 20015,  // an installed file's signature differs from the release's
};

// The sentence shown in alerts for an error number. Main thread only (unknown codes are
// formatted into one shared buffer).
std::string error_text(int code);

// Where the latest failure was recorded: overwritten by each failure, never cleared. On a thread
// with a DiagnosticsCapture this is the capture's own record.
struct LastError {
  const char* file = "";
  int line = 0;
};
LastError& last_error();
void note_failure(const char* file, int line);

// What file operations run away from the main thread leave behind: their last-error record and
// the diagnostic lines they would have written to the log. The main thread takes both over with
// adopt_diagnostics once the work is done, so parallel jobs never overwrite each other's.
struct FileDiagnostics {
  LastError where;
  bool failed = false;  // a failure was noted while capturing
  std::ostringstream lines;
};

// While alive, failures noted and diagnostic lines written (file_log) on the constructing thread
// go into `record` instead of the process-wide record and the log. Not nestable.
class DiagnosticsCapture {
 public:
  explicit DiagnosticsCapture(FileDiagnostics& record);
  ~DiagnosticsCapture();
  DiagnosticsCapture(const DiagnosticsCapture&) = delete;
  DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;
};

// Main thread: writes the collected lines to the log and, when a failure was noted, makes its
// location the process-wide last-error record.
void adopt_diagnostics(const FileDiagnostics& record);

// Where the file layer writes its diagnostic lines: the capture of this thread, or the log.
std::ostream& file_log();
