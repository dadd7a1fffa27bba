/*
 * Runs the command-line undo. The argument form accepts only the flag and opens the journal in its
 * usual place. The journal form then takes the newest change and undoes it through undoChange. It
 * prints one line per file and the summary, keeps in the journal only what was not put back, and
 * turns completeness into the exit status.
 */
#include "dateshift/undo_date_change_command.h"

#include "dateshift/date_shift_engine.h"
#include "dateshift/undo_summary_text.h"

namespace quorvel::UndoDateChangeCommand {

std::string usage() {
    return "usage: quorvel --undo-date-change\n"
           "\n"
           "Puts back the dates of the files the last date change touched, as they were before it, and shifts\n"
           "their embedded dates back. Files replaced or changed since are left as they are.\n"
           "A file renamed or moved within its folder or the folders below is found again. Files not put back\n"
           "stay recorded, to be tried again.\n"
           "Exit status: 0 every file put back, 1 some file not or nothing to undo, 2 usage error.\n";
}

int run(const DateChangeJournal& journal, const std::function<std::optional<std::string>()>& findExiftool,
        std::ostream& out, std::ostream& err) {
    const std::optional<DateChangeJournal::Entry> last = journal.newest();
    // An empty journal gets the same status, 1, as an undo that left files behind.
    if (!last) {
        err << "quorvel: " << DateShiftTexts::nothingToUndo << '\n';
        return notAllPutBack;
    }
    const DateChangeRecord& record = last->record;
    // ExifTool is looked for only for an offset change that moved embedded dates; for any other
    // change undoChange receives no path.
    const bool embedded = record.kind == DateChangeKind::offset && record.targets.embedded;
    const DateChangeUndoResult result = undoChange(record, embedded ? findExiftool() : std::nullopt);
    for (const UndoneFile& file : result.files) out << DateShiftTexts::undoneLine(file) << '\n';
    out << DateShiftTexts::undone(result) << '\n';
    if (result.exifError) err << "quorvel: " << *result.exifError << '\n';
    // The journal is trimmed or forgotten before the status is chosen. The status comes from
    // complete(), which is also false when ExifTool reported an error.
    keepWhatIsLeft(journal, *last, result);
    return result.complete() ? allPutBack : notAllPutBack;
}

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // Each argument must be the flag itself, so repeating it or giving no arguments both run the
    // undo.
    for (const std::string& argument : arguments) {
        if (argument != "--undo-date-change") {
            err << "quorvel: unexpected " << argument << "\n\n" << usage();
            return usageError;
        }
    }
    return run(DateChangeJournal(), DateShiftEngine::resolvedExiftoolPath, out, err);
}

}  // namespace quorvel::UndoDateChangeCommand
