// The shell's process-wide state that the core reads and writes: the quit flag, the path settings,
// start-up of the parts that need no display, and the shutdown with the steps programs register.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

constexpr int random_table_size = 10000;
constexpr int trig_table_size = 361;  // one entry per whole degree, 0 to 360

// Where users are sent for help in messages that mention the maker.
constexpr const char* maker_support_address = "support@corvane.example";

struct ShellState {
  int quit_requested = 0;      // set to end the frame loop
  std::string program_folder;  // folder of the running program, ending in "/"
  float random_table[random_table_size] = {};  // fixed pseudo-random values in [0, 1)
  float sine[trig_table_size] = {};            // sine of each whole degree
  float cosine[trig_table_size] = {};          // cosine of each whole degree
};
ShellState& shell();

// Prefix put before every path handed to the mapped reader and the file operations (empty in this
// program), and the case-sensitive-file-system flag (1 on this platform). Start-up sets both.
std::string& base_folder_prefix();
int& case_sensitive_fs();

// Start-up steps that need no display: SIGPIPE, program folder, log and its header, random
// numbers, trigonometric tables, command line, thread system.
void app_startup_core(int argc, char** argv);
// A step of the full shutdown that a program registers at start-up (the window program saves the
// preferences). Steps run in the order added; adding a step under a name already registered
// replaces that step.
void add_shutdown_step(const std::string& name, std::function<void()> step);
// The shutdown sequence. `full` = 1 for a normal quit: the registered steps (skipped with
// --fps_test, whose runs leave the user's settings alone), then the worker threads stop. `full` = 0
// is the reduced form before ending after a fatal alert, which runs no step and leaves the workers.
// Both forms then run the exit clean-ups and close the log.
void app_shutdown(int full);

// The folder of the running program, ending in "/", from the /proc link of this process; "./"
// (after a warning on standard output) when the link cannot be read or is too long.
void find_program_folder(std::string& out);
// The same lookup on any symbolic link, so the warnings can be shown without breaking /proc.
void find_program_folder_from(const char* link_path, std::string& out);

// Fills the random table from seed 1, then reseeds the C library generator from
// `time_of_day_microseconds` (taken modulo 2^32) and discards (seed mod 1000) values.
void seed_random_numbers(uint64_t time_of_day_microseconds);
void fill_trig_tables();

// Clean-up that must happen however the run ends (temporary files of this run, the window): run
// by app_shutdown in both its forms, in the order added, before the log is closed.
void add_exit_cleanup(std::function<void()> cleanup);
