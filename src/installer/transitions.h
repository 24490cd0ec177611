// The one place where the installer's two state variables change. Every change of `phase` and
// `run_state` goes through set_phase or set_run_state, which check it against the tables below;
// a change the tables do not allow is a programming error and ends the program after its alert.
//
//   phase:     fetching -> manifest_ready       the manifest archive was fetched and expanded
//              manifest_ready -> no_release     the scan refused the manifest
//              manifest_ready -> planned        the scan made the plan
//              planned -> manifest_ready        a new destination was chosen (scanned at once)
//
//   run_state  (outcome recorded):
//              idle -> installing     (none)      Install: the terms accepted, nothing cancelled
//              installing -> ended    completed   the executor carried out the whole plan
//              installing -> ended    failed      an item could not be carried out
//              idle | ended -> idle   (none)      a new destination was chosen
//              idle -> idle           cancelled, terms_declined, destination_busy,
//                                     destination_unusable: Install was refused; no run started
//              any -> ended           quit, too_new
//
// The outcome of the latest attempt at a run is kept in the installer context (installer().outcome
// and, for a failed run, installer().outcome_file); starting a run or choosing a new destination
// clears it. Leaving `installing` releases the destination's lock and makes the destination's
// facts be looked up again.
#pragma once
#include "installer/session.h"

void set_phase(Phase next);
void set_run_state(RunState next, RunOutcome outcome = RunOutcome::none);

// Whether the tables allow a change.
bool phase_change_allowed(Phase from, Phase to);
bool run_state_change_allowed(RunState from, RunState to, RunOutcome outcome);

// Names for messages and logs: "fetching", "installing", "terms declined", ...
const char* phase_name(Phase phase);
const char* run_state_name(RunState state);
const char* outcome_name(RunOutcome outcome);
