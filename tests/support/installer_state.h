// Puts the installer into a given phase and run state for a test, through the transition
// functions (there is no other way in): from the current state it takes the allowed changes that
// lead there. A run that has to end on the way ends as `ended_as`.
#pragma once
#include <gtest/gtest.h>

#include "installer/session.h"
#include "installer/transitions.h"

namespace test_support {

inline void enter_phase(Phase target) {
  for (int step = 0; step < 4 && session().phase != target; ++step) {
    switch (session().phase) {
      case phase_fetching:
        set_phase(phase_manifest_ready);
        break;
      case phase_manifest_ready:
        set_phase(target == phase_no_release ? phase_no_release : phase_planned);
        break;
      case phase_planned:
        set_phase(phase_manifest_ready);
        break;
      case phase_no_release:
        break;
    }
  }
  ASSERT_EQ(session().phase, target) << "no way there from the current phase";
}

inline void enter_run_state(RunState target, RunOutcome ended_as = RunOutcome::completed) {
  for (int step = 0; step < 4 && session().run_state != target; ++step) {
    switch (session().run_state) {
      case run_idle:
        set_run_state(run_installing);
        break;
      case run_installing:
        set_run_state(run_ended, ended_as);
        break;
      case run_ended:
        set_run_state(run_idle);
        break;
    }
  }
  ASSERT_EQ(session().run_state, target);
}

inline void enter_state(Phase phase, RunState run_state,
                        RunOutcome ended_as = RunOutcome::completed) {
  enter_phase(phase);
  enter_run_state(run_state, ended_as);
}

}  // namespace test_support
