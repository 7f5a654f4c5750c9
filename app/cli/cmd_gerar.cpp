#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "app/cli/cli.h"
#include "app/cli/messages.h"
#include "app/cli/terminal_ui.h"
#include "bimonthly/conference_format.h"
#include "bimonthly/generation_run.h"
#include "bimonthly/history/run_history.h"
#include "bimonthly/messages.h"
#include "bimonthly/report.h"
#include "bimonthly/report_files/report_output.h"
#include "shell/config.h"
#include "shell/encoding.h"
#include "shell/errors.h"
#include "shell/firebird.h"
#include "shell/stop_signals.h"

namespace siops::cli {
namespace {

// Prints every status row as it closes, and a progress line on a terminal.
class TerminalEvents : public GenerationEvents {
public:
    TerminalEvents(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}

    void ESCREVE_ESTATUS(const std::string& caption, StatusState state, int count, int) override {
        if (state == StatusState::Filling) {
            caption_ = caption;
            return;
        }
        clearProgress();
        out_ << caption_ << ": " << statusStateText(state);
        if (state != StatusState::NothingFound) out_ << msg::recordCount(count);
        out_ << "\n";
        out_.flush();
    }
    void passCaption(const std::string&) override {}
    void partProgress(int position, int maximum) override {
        if (!terminal_ || maximum <= 0) return;
        const int percent = position * 100 / maximum;
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        out_ << "\r" << caption_ << ": " << percent << "%" << std::flush;
        shown_ = true;
    }
    void totalProgress(int, int) override {}
    void clearStatus() override {}
    void runFinished() override { clearProgress(); }
    void collectorFileWritten(const std::string& path, bool replaced) override {
        clearProgress();
        out_ << (replaced ? msg::fileReplaced(path) : msg::fileWritten(path)) << "\n";
        out_.flush();
    }
    bool stopRequested() override { return stopsignals::received() != 0; }
    // The report is a file asked for like the others: the success message comes after it.
    bool reportBeforeSuccess() const override { return true; }
    void printReport(const GenerationRun& run) override {
        if (reportPath_.empty()) return;
        // The report is printed without the conferência's section when that fails; the summary
        // line says why.
        const Conference* c = nullptr;
        try {
            c = &conference.of(*dm_, run.record());
        } catch (const std::exception&) {
        }
        writeReportPdfWithoutDisplay(
            buildRunReport(
                run, c, reportSubtitle(run.ano(), input_.bimesterPosition, input_.entity, input_.entityName)),
            reportPath_);
        out_ << msg::reportWritten(reportPath_) << "\n";
    }
    // The run's conferência, for the report and the summary line.
    RunConference conference;

    void setReport(std::string path, const GenerationInput& input, Tdm& dm) {
        reportPath_ = std::move(path);
        input_ = input;
        dm_ = &dm;
    }

private:
    void clearProgress() {
        if (!shown_) return;
        out_ << "\r\033[K" << std::flush;
        shown_ = false;
        lastPercent_ = -1;
    }
    std::ostream& out_;
    bool terminal_;
    std::string caption_;
    int lastPercent_ = -1;
    bool shown_ = false;
    std::string reportPath_;
    GenerationInput input_;
    Tdm* dm_ = nullptr;
};

// A stop that the run cannot see (a statement, or an attachment being opened, that waits on a
// server that does not answer) still ends the command within seconds of the first signal: once the
// grace has passed, it says what the run would have said and ends the process, leaving what waits on
// the server to the system. A run putting its files in place finishes that first; the folder then
// holds either the earlier set whole or this run's.
class StopWatch {
public:
    static constexpr std::chrono::seconds kGrace{3};

    StopWatch(std::ostream& out, std::ostream& err) : out_(out), err_(err), thread_([this] { watch(); }) {}
    ~StopWatch() {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    void watchRun(const GenerationRun& run, const GenerationInput& in) {
        const std::lock_guard lock(mutex_);
        run_ = &run;
        input_ = in;
    }
    // The run has returned (before the run object goes): whether its files are in place.
    void runEnded(bool succeeded) {
        const std::lock_guard lock(mutex_);
        run_ = nullptr;
        succeeded_ = succeeded;
    }
    // The command has said how it ended: what is left (closing the attachments to a server that does
    // not answer) is only waited for until the grace has passed.
    void said() {
        const std::lock_guard lock(mutex_);
        said_ = true;
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!finished_ && !stopsignals::received()) changed_.wait_for(lock, std::chrono::milliseconds(50));
        if (finished_) return;
        if (changed_.wait_for(lock, kGrace, [this] { return finished_; })) return;
        while (!finished_ && run_ && run_->placing() == GenerationRun::Placing::Underway)
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        if (finished_) return;
        out_.flush();
        if (!said_) {
            err_ << siops::msg::kInterrupted << "\n";
            if (succeeded_ || (run_ && run_->placing() == GenerationRun::Placing::Done))
                err_ << siops::msg::kInterruptedAfterFiles << "\n";
            else if (input_)
                if (const std::string note = GenerationRun::earlierSetNote(*input_); !note.empty())
                    err_ << terminalText(note) << "\n";
        }
        err_.flush();
        std::_Exit(128 + stopsignals::received());
    }

    std::ostream& out_;
    std::ostream& err_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const GenerationRun* run_ = nullptr;  // while it runs
    std::optional<GenerationInput> input_;
    bool succeeded_ = false;
    bool finished_ = false;
    bool said_ = false;
    std::thread thread_;
};

// The run and what follows it, watched.
int generate(Context& ctx, const GerarArguments& args, StopWatch& watch) {
    const RunOptions& opts = args.run;
    TerminalUserInterface ui(ctx.err);
    // After a failure is said: which collector files the folder holds, and from which run.
    std::string note;
    const auto noteAfterFailure = [&ctx, &note] {
        if (!note.empty()) ctx.err << terminalText(note) << "\n";
    };
    // The report's file is checked like the output folder, before anything is saved or written.
    if (args.report) {
        if (const std::optional<std::string> refusal = reportPathRefusal(*args.report)) {
            ctx.err << terminalText(*refusal) << "\n";
            return kRefused;
        }
    }
    try {
        Tdm dm(ui);
        dm.initialize();
        const GenerationSettings saved = loadGenerationSettings();
        GenerationInput in;
        in.bimesterPosition = opts.bimester ? *opts.bimester - 1 : -1;
        in.entity = opts.entity.value_or(saved.entity);
        in.entityName = saved.entityName;
        if (opts.entity && trimBlanks(*opts.entity) != trimBlanks(saved.entity)) {
            in.entityName.clear();
            if (!trimBlanks(*opts.entity).empty()) {
                in.entityName = dm.entityName(toInteger(*opts.entity)).value_or("");
            }
        }
        in.folder = args.folder.value_or(saved.folder);
        in.municipalityCode = args.municipality.value_or(saved.municipalityCode);
        in.version = args.version.value_or(saved.version);
        in.revenue = opts.revenue;
        in.expense = opts.expense;
        in.print = args.report.has_value();

        TerminalEvents events(ctx.out, ctx.outIsTerminal);
        if (args.report) events.setReport(*args.report, in, dm);
        GenerationRun run(dm, ui, events);
        watch.watchRun(run, in);
        RunOutcome outcome = RunOutcome::Refused;
        RunTimes times{history::utcTimestamp(), {}};
        double secondsInHistory = 0;
        try {
            outcome = run.run(in);
        } catch (...) {
            watch.runEnded(false);
            note = run.noteAfterFailure();
            throw;
        }
        watch.runEnded(outcome == RunOutcome::Success);
        note = run.noteAfterFailure();
        if (outcome == RunOutcome::Success) times.finished = history::utcTimestamp();
        if (outcome == RunOutcome::Success && !stopsignals::received()) {
            printConferenceSummary(ctx, dm, run, events.conference);
            // Every successful run is kept, with its conferência when that could be made.
            const Conference* c = nullptr;
            try {
                c = &events.conference.of(dm, run.record());
            } catch (const std::exception&) {
            }
            const auto keepStart = std::chrono::steady_clock::now();
            keepRunInHistory(ctx, run, in, times, c);
            secondsInHistory =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - keepStart).count();
        }
        // For measurements: how much of the run the database client took, and the history.
        if (const char* timing = std::getenv("SIOPS_TIMING"); timing && *timing == '1') {
            ctx.err << msg::kTimeInDatabase << std::fixed << std::setprecision(3) << fb::secondsInDatabase()
                    << " s\n";
            ctx.err << msg::kTimeInHistory << std::fixed << std::setprecision(3) << secondsInHistory
                    << " s\n";
        }
        // Everything is said: a stop from here on only cuts short the closing of the attachments.
        watch.said();
        switch (outcome) {
            case RunOutcome::Success:
                return kOk;
            case RunOutcome::Interrupted:
                ctx.err << siops::msg::kInterrupted << "\n";
                noteAfterFailure();
                return 128 + stopsignals::received();
            case RunOutcome::Refused:
            case RunOutcome::Stopped:
            case RunOutcome::NothingWritten:
                return kRefused;
            default:
                return kError;
        }
    } catch (const ConfigurationAbort&) {
        return kError;  // the configuration file's problem has been said
    } catch (const SilentAbort&) {
        // The window ends such a run silently; a batch run says why it stopped.
        ctx.err << msg::kGenerationFollowingYearMissing << "\n";
        noteAfterFailure();
        return kError;
    } catch (const std::exception& e) {
        printError(ctx.err, e);
        noteAfterFailure();
        return kError;
    }
}

}  // namespace

int cmdGerar(Context& ctx) {
    const Parsed<GerarArguments> parsed = parseGerarArguments(ctx.args, ctx.out, ctx.err);
    if (const int* exit = std::get_if<int>(&parsed)) return *exit;
    if (!installationFound(ctx)) return kRefused;
    // Ctrl-C and SIGTERM stop the run between two of its steps (TerminalEvents::stopRequested).
    stopsignals::Handling stopping([](int) {});
    StopWatch watch(ctx.out, ctx.err);
    const int code = generate(ctx, std::get<GerarArguments>(parsed), watch);
    // A query left waiting on a server that does not answer holds the client library: its handlers
    // at the process's end would wait for it. Everything is said and written: the process ends here.
    if (QueriesAhead::threadsLeftRunning() > 0) {
        ctx.out.flush();
        ctx.err.flush();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

}  // namespace siops::cli
