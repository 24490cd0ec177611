// The transition functions of the installer's phase and run state, with their tables.
#include "installer/transitions.h"

#include <string>

#include "app/alert.h"
#include "app/shell.h"
#include "installer/context.h"
#include "installer/destination.h"

namespace {

// Callers rely on this never returning, so a refused transition never writes the state. The
// unreachable hint rests on show_alert ending the program with t_exit.
[[noreturn]] void refuse_change(const std::string& what) {
  show_alert(0, "The installer tried to change its state in a way it never should!", what,
             "This is a fault of the installer itself.",
             std::string("Please report it to ") + maker_support_address + ".", t_exit, "main",
             __LINE__);
  __builtin_unreachable();
}

}  // namespace

// fetching goes only to manifest_ready, which goes to planned or no_release. planned may only go
// back to manifest_ready, and no_release is final. A change to the same phase, such as planned to
// planned, is refused.
bool phase_change_allowed(Phase from, Phase to) {
  switch (from) {
    case phase_fetching:
      return to == phase_manifest_ready;
    case phase_manifest_ready:
      return to == phase_no_release || to == phase_planned;
    case phase_planned:
      return to == phase_manifest_ready;
    case phase_no_release:
      return false;
  }
  return false;
}

// Keyed on the target state. A run starts only from idle with no outcome. quit and too_new end
// from any state. completed and failed need a running install. Idle with no outcome resets from
// ended. The other outcomes come only from idle, before any run starts.
bool run_state_change_allowed(RunState from, RunState to, RunOutcome outcome) {
  switch (to) {
    case run_installing:
      return from == run_idle && outcome == RunOutcome::none;
    case run_ended:
      if (outcome == RunOutcome::quit || outcome == RunOutcome::too_new) return true;
      return from == run_installing &&
             (outcome == RunOutcome::completed || outcome == RunOutcome::failed);
    case run_idle:
      if (outcome == RunOutcome::none) return from == run_idle || from == run_ended;
      return from == run_idle &&
             (outcome == RunOutcome::cancelled || outcome == RunOutcome::terms_declined ||
              outcome == RunOutcome::destination_busy ||
              outcome == RunOutcome::destination_unusable);
  }
  return false;
}

void set_phase(Phase next) {
  InstallerSession& s = session();
  if (!phase_change_allowed(s.phase, next))
    refuse_change(std::string("phase ") + phase_name(s.phase) + " -> " + phase_name(next));
  // Written only after the check, since refuse_change never returns.
  s.phase.value_ = next;
}

void set_run_state(RunState next, RunOutcome outcome) {
  InstallerContext& context = installer();
  InstallerSession& s = context.session;
  const RunState previous = s.run_state;
  if (!run_state_change_allowed(previous, next, outcome))
    refuse_change(std::string("run state ") + run_state_name(previous) + " -> " +
                  run_state_name(next) + " (" + outcome_name(outcome) + ")");
  s.run_state.value_ = next;
  context.outcome = outcome;
  // Only a failed outcome keeps the failing file's name; every other outcome clears it.
  context.outcome_file = outcome == RunOutcome::failed ? s.failed_file : std::string();
  // The lock is released whenever the new state is not installing, and the destination facts are
  // dropped whenever a running install stops.
  if (next != run_installing) context.lock.release();
  if (previous == run_installing) forget_destination_facts();
}

// "unknown" covers values outside the enumerators. These names only feed refuse_change's messages.
const char* phase_name(Phase phase) {
  switch (phase) {
    case phase_fetching:
      return "fetching";
    case phase_manifest_ready:
      return "manifest_ready";
    case phase_no_release:
      return "no_release";
    case phase_planned:
      return "planned";
  }
  return "unknown";
}

const char* run_state_name(RunState state) {
  switch (state) {
    case run_idle:
      return "idle";
    case run_installing:
      return "installing";
    case run_ended:
      return "ended";
  }
  return "unknown";
}

const char* outcome_name(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::none:
      return "none";
    case RunOutcome::completed:
      return "completed";
    case RunOutcome::failed:
      return "failed";
    case RunOutcome::cancelled:
      return "cancelled";
    case RunOutcome::terms_declined:
      return "terms declined";
    case RunOutcome::too_new:
      return "too new";
    case RunOutcome::quit:
      return "quit";
    case RunOutcome::destination_busy:
      return "destination busy";
    case RunOutcome::destination_unusable:
      return "destination unusable";
  }
  return "unknown";
}
