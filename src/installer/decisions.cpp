// Decisions about locally modified files: folder-wide answers first, then the question.
#include "installer/decisions.h"

#include "files/paths.h"
#include "installer/frontend.h"

ModifiedAnswer ask_modified(const std::string& local_path, bool delete_form) {
  const ModifiedAnswer answer = frontend().ask_modified(local_path, delete_form);
  if (answer < answer_replace || answer > answer_keep_every) return answer_cancel;
  return answer;
}

ModifiedDecision resolve_modified(FolderAnswers& answers, const std::string& local_path,
                                  bool delete_form) {
  const std::string folder = parent_folder(local_path);
  // Within this function a folder enters a set only after being asked, and a covered folder is
  // never asked again, so these two checks cannot both match for a folder added here.
  if (answers.replace_every.count(folder)) return ModifiedDecision::needed;
  if (answers.keep_every.count(folder)) return ModifiedDecision::not_needed;

  switch (ask_modified(local_path, delete_form)) {
    case answer_replace:
      return ModifiedDecision::needed;
    case answer_keep:
      return ModifiedDecision::not_needed;
    // The key is the exact parent folder, so later files directly in it get the same decision
    // while files in its subfolders are still asked.
    case answer_replace_every:
      answers.replace_every.insert(folder);
      return ModifiedDecision::needed;
    case answer_keep_every:
      answers.keep_every.insert(folder);
      return ModifiedDecision::not_needed;
    // answer_cancel, and any answer ask_modified turned into it.
    default:
      return ModifiedDecision::cancel;
  }
}
