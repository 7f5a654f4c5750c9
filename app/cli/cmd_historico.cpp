/*
 * Serves the two history commands and the step that stores a finished run. historico lists stored
 * runs, narrowed by bimester and entity and printed as text, json or csv; given a restore ID, it
 * instead copies one run's files into a folder. diferencas compares two stored runs of the same
 * set, or one stored run with the files now on disk. Both commands parse their arguments, check
 * the installation, check that the configuration and the history folder can be read, then list the
 * entries once and look everything up in that one list. keepRunInHistory stores a generation and
 * prints the comparison summary without letting a std::exception reach its caller.
 */
#include <ostream>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/history/history_diff.h"
#include "bimonthly/history/history_format.h"
#include "bimonthly/history/messages.h"
#include "bimonthly/history/run_history.h"
#include "shell/config.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/system_error_text.h"

namespace siops::cli {
namespace {

// The bimester and entity of an entry without a readable manifest, from its name as runs name their
// entries ("<year>-B<bimester>-<CONS|E<entity>>-..."); nothing when the name is not of that form.
std::optional<std::pair<int, std::optional<long long>>> setOfName(const std::string& id) {
    // Only the first "-B" counts, and it needs a bimester digit from 1 to 6 followed by a dash.
    // For "2016-B3-E12-x", b is 4, id[6] is '3', rest is "E12-x", dash is 3, and the result is
    // bimester 3, entity 12. "2016-B3-CONS-x" gives bimester 3 and no entity.
    const std::size_t b = id.find("-B");
    if (b == std::string::npos || b + 4 > id.size() || id[b + 2] < '1' || id[b + 2] > '6' || id[b + 3] != '-')
        return std::nullopt;
    const std::string rest = id.substr(b + 4);
    if (rest.rfind("CONS-", 0) == 0) return std::pair(id[b + 2] - '0', std::optional<long long>());
    const std::size_t dash = rest.find('-');
    // A dash below position 2 rejects "E-", which has no digit between the E and the dash.
    if (rest.empty() || rest[0] != 'E' || dash == std::string::npos || dash < 2) return std::nullopt;
    const std::string digits = rest.substr(1, dash - 1);
    // Allowing at most 18 digits keeps std::stoll below the long long maximum, and the digit check
    // leaves it no sign or blank to accept, so the conversion cannot fail.
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::pair(id[b + 2] - '0', std::optional<long long>(std::stoll(digits)));
}

// The entries that the run filter lets through. A damaged entry without a readable manifest is
// filtered by its name, and listed in every listing when its name says nothing.
std::vector<history::Entry> filtered(const std::vector<history::Entry>& entries, const RunOptions& run) {
    // An empty outer value means no entity filter. An empty inner value, from a blank entity
    // option, keeps only entries without an entity, that is, the consolidated ones.
    std::optional<std::optional<long long>> entity;
    if (run.entity)
        entity = trimBlanks(*run.entity).empty() ? std::nullopt : std::optional(toInteger(*run.entity));
    std::vector<history::Entry> kept;
    for (const history::Entry& e : entries) {
        int bimester = 0;
        std::optional<long long> entryEntity;
        if (e.manifest) {
            bimester = e.manifest->bimester;
            entryEntity = e.manifest->entity;
        } else if (const auto named = setOfName(e.id)) {
            bimester = named->first;
            entryEntity = named->second;
        } else {
            // Such an entry skips both filters, so no bimester or entity choice hides a damaged
            // run whose name tells nothing.
            kept.push_back(e);
            continue;
        }
        if (run.bimester && bimester != *run.bimester) continue;
        // This is an optional comparison: an empty filter matches only entries with no entity, and
        // a number matches only entries of that entity. Kept entries stay in the input order.
        if (entity && entryEntity != *entity) continue;
        kept.push_back(e);
    }
    return kept;
}

// Returns the first entry with that ID, or null. The pointer points into entries and is valid only
// while that vector lives.
const history::Entry* findEntry(const std::vector<history::Entry>& entries, const std::string& id) {
    for (const history::Entry& e : entries)
        if (e.id == id) return &e;
    return nullptr;
}

// The files of an entry, or the message and nothing.
std::optional<history::FileSet> usableFiles(Context& ctx, const std::string& root, const history::Entry* e,
                                            const std::string& id) {
    // Each of the three failures prints its own message and yields nothing, which callers turn
    // into kError: no entry, an entry already damaged when listed, or files that cannot be read
    // now (with the reason readEntryFiles fills into damage).
    if (!e) {
        ctx.err << msg::historyEntryNotFound(id) << "\n";
        return std::nullopt;
    }
    if (!e->usable()) {
        ctx.err << siops::msg::entryDamaged(id, e->damage) << "\n";
        return std::nullopt;
    }
    std::string damage;
    std::optional<history::FileSet> files = history::readEntryFiles(root, *e->manifest, damage);
    if (!files) ctx.err << siops::msg::entryDamaged(id, damage) << "\n";
    return files;
}

int restore(Context& ctx, const std::string& root, const std::vector<history::Entry>& entries,
            const HistoricoArguments& args) {
    // Restore looks the ID up in the whole list; the bimester and entity filter plays no part
    // here.
    const history::Entry* e = findEntry(entries, *args.restore);
    if (!e) {
        ctx.err << msg::historyEntryNotFound(*args.restore) << "\n";
        // An unknown ID is an error, while a known but damaged entry is a refusal.
        return kError;
    }
    if (!e->usable()) {
        ctx.err << siops::msg::entryDamaged(e->id, e->damage) << "\n";
        return kRefused;
    }
    const history::RestoreResult result =
        history::restoreEntry(root, *e->manifest, *args.folder, args.overwrite);
    // Every outcome except Restored prints its reason and refuses. For WouldReplace the reason is
    // handed to restoreWouldReplace, which names it as the file that already exists.
    switch (result.outcome) {
        case history::RestoreResult::Outcome::Damaged:
            ctx.err << siops::msg::entryDamaged(e->id, result.reason) << "\n";
            return kRefused;
        case history::RestoreResult::Outcome::FolderRefused:
            ctx.err << terminalText(result.reason) << "\n";
            return kRefused;
        case history::RestoreResult::Outcome::WouldReplace:
            ctx.err << msg::restoreWouldReplace(result.reason) << "\n";
            return kRefused;
        case history::RestoreResult::Outcome::Restored:
            break;
    }
    // Only a full restore reaches here, and each restored path gets its own line on standard
    // output.
    for (const std::string& path : result.restored) ctx.out << msg::fileRestored(path) << "\n";
    return kOk;
}

// An installation whose configuration cannot be used, or a history folder that cannot be read, is
// said as every other command says it: no empty list stands for a history that was not read.
bool historyReadable(Context& ctx) {
    // The configuration is checked first, so its problem is the one shown when both checks would
    // fail.
    if (const std::optional<std::string> problem = configurationProblem()) {
        ctx.err << terminalText(*problem) << "\n";
        return false;
    }
    try {
        // historyFolder can throw, which is why this check sits in a try block. Its exception is
        // printed as other commands print one, and the history also counts as unreadable.
        if (const std::optional<std::string> problem =
                history::historyFolderProblem(history::historyFolder())) {
            ctx.err << terminalText(*problem) << "\n";
            return false;
        }
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return false;
    }
    return true;
}

}  // namespace

int cmdHistorico(Context& ctx) {
    const Parsed<HistoricoArguments> parsed = parseHistoricoArguments(ctx.args, ctx.out, ctx.err);
    // The parser gives an exit status instead of arguments when it has already printed help or a
    // usage problem.
    if (const int* exit = std::get_if<int>(&parsed)) return *exit;
    if (!installationFound(ctx)) return kRefused;
    const HistoricoArguments& args = std::get<HistoricoArguments>(parsed);
    if (!historyReadable(ctx)) return kError;
    try {
        const std::string root = history::historyFolder();
        // The entries are listed once, and restore, filtering and output all work on this same
        // list.
        const std::vector<history::Entry> entries = history::listEntries(root);
        if (args.restore) return restore(ctx, root, entries, args);
        const std::vector<history::Entry> shown = filtered(entries, args.run);
        // Any format other than json or csv gets the readable listing. json and csv are printed
        // even for an empty list; only text says that nothing is stored.
        if (args.format == "json") {
            ctx.out << history::entriesJson(shown);
        } else if (args.format == "csv") {
            ctx.out << history::entriesCsv(shown);
        } else if (shown.empty()) {
            ctx.out << msg::noHistoryEntries(root) << "\n";
        } else {
            ctx.out << history::entriesText(shown);
        }
        return kOk;
    } catch (const ConfigurationAbort&) {
        return kError;
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

int cmdDiferencas(Context& ctx) {
    const Parsed<DiferencasArguments> parsed = parseDiferencasArguments(ctx.args, ctx.out, ctx.err);
    if (const int* exit = std::get_if<int>(&parsed)) return *exit;
    if (!installationFound(ctx)) return kRefused;
    const DiferencasArguments& args = std::get<DiferencasArguments>(parsed);
    if (!historyReadable(ctx)) return kError;
    try {
        const std::string root = history::historyFolder();
        const std::vector<history::Entry> entries = history::listEntries(root);
        const history::Entry* from = nullptr;
        const history::Entry* to = nullptr;
        if (args.runs.empty()) {
            // The newest sound run that the filter lets through, and the sound run before it of the
            // same set; a damaged entry passed over on the way is named.
            std::vector<const history::Entry*> passedOver;
            // The loop stops at the first usable entry of the same set as to. Usable entries of
            // other sets are skipped silently, and only damaged entries met before the stop are
            // collected.
            for (const history::Entry& e : filtered(entries, args.run)) {
                if (!e.usable()) {
                    // findEntry maps each copy back into entries, because filtered returns a
                    // temporary that is gone after the loop, while these pointers are used later.
                    passedOver.push_back(findEntry(entries, e.id));
                    continue;
                }
                if (!to) {
                    to = findEntry(entries, e.id);
                } else if (history::sameSet(*e.manifest, *to->manifest)) {
                    from = findEntry(entries, e.id);
                    break;
                }
            }
            for (const history::Entry* e : passedOver)
                ctx.err << msg::damagedEntryPassedOver(e->id, e->damage) << "\n";
            // An empty from covers both the case of no usable run and the case of exactly one; the
            // damaged entries were already reported either way.
            if (!from) {
                ctx.err << msg::kNotTwoRunsToCompare << "\n";
                return kError;
            }
        } else {
            // The first ID is the older side A and the second is B. With one ID, to stays null and
            // the files on disk take its place.
            from = findEntry(entries, args.runs[0]);
            if (args.runs.size() == 2) to = findEntry(entries, args.runs[1]);
        }
        const std::optional<history::FileSet> before =
            usableFiles(ctx, root, from, from ? from->id : args.runs[0]);
        if (!before) return kError;
        history::Manifest toManifest;
        history::FileSet after;
        if (args.runs.size() == 1) {
            // A present before proves that from exists and is usable, so its manifest can be
            // dereferenced. manifestOfFiles describes the current files for the newer side.
            after = history::readCurrentFiles(*from->manifest);
            toManifest = history::manifestOfFiles(*from->manifest, after);
        } else {
            const std::optional<history::FileSet> files =
                usableFiles(ctx, root, to, to ? to->id : args.runs[1]);
            if (!files) return kError;
            // Two readable runs of different sets are a usage problem, returned as kUsage, not a
            // refusal.
            if (!history::sameSet(*from->manifest, *to->manifest)) {
                ctx.err << siops::msg::kNotOneSet << "\n";
                return kUsage;
            }
            after = *files;
            toManifest = *to->manifest;
        }
        const history::Manifest& fromManifest = *from->manifest;
        // Year and bimester come from the older run. They hold for both sides, because sameSet was
        // checked, or because the one-ID case compares a run with its own folder.
        const history::Differences d =
            history::compareFileSets(*before, after, fromManifest.year, fromManifest.bimester);
        if (args.format == "json")
            ctx.out << history::differencesJson(fromManifest, toManifest, d);
        else if (args.format == "csv")
            ctx.out << history::differencesCsv(d);
        else
            ctx.out << history::differencesText(fromManifest, toManifest, d);
        // Any difference returns kRefused, so a script can detect a change from the exit status
        // alone.
        return d.identical ? kOk : kRefused;
    } catch (const ConfigurationAbort&) {
        return kError;
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        return kError;
    }
}

// Stores a finished generation in the history and prints what keepAndCompare reports: why the run
// was not kept on standard error, and the summary on standard output. A std::exception from any
// step, including historyFolder or loginName, becomes the runNotKept message and is not rethrown.
void keepRunInHistory(Context& ctx, const GenerationRun& run, const GenerationInput& input,
                      const RunTimes& times, const Conference* conference) {
    try {
        const history::AfterRun after = history::keepAndCompare(
            history::historyFolder(),
            history::runToKeep(run, input, history::loginName(), times.started, times.finished, conference));
        if (after.notKept) ctx.err << terminalText(*after.notKept) << "\n";
        ctx.out << terminalText(after.summary) << "\n";
    } catch (const std::exception& e) {
        ctx.err << terminalText(siops::msg::runNotKept(exceptionReason(e))) << "\n";
    }
}

}  // namespace siops::cli
