// Measures the barcode pass on a large catalogue against the engine's own
// limits (the same walk and update as one server-side block, over the whole
// table and over the placeholder rows alone): embedded, over a loopback
// server, and over the server through a relay that delays every chunk 0.5 to
// 300 ms each way, as a LAN, a slow link or a satellite's would; and checks each gives the
// same barcodes as the references. Besides the first pass on FILE, a press
// on the catalogues of a later day made from it (see Scenarios.h): a few
// thousand placeholders again, or none.
//
//   bench_pass run --base FILE --work DIR [--runs N] [--server HOST] [--measure LIST]
//   bench_pass relay-check
//
// Each measured run works on a fresh copy of its catalogue, in a process of
// its own.

#include "DelayRelay.h"
#include "Measurements.h"
#include "Reference.h"
#include "RelayCheck.h"
#include "Scenarios.h"

#include <QApplication>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr const char* Usage =
    "usage: bench_pass run --base FILE --work DIR [--runs N] [--server HOST] [--measure LIST] [--plain FORMS]\n"
    "       bench_pass relay-check\n"
    "       bench_pass relay DELAY_MS [PACE_BYTES PACE_MS]   (a relay to port 3050 until standard input ends;\n"
    "         prints its port; scripts/end-request-bench)\n"
    "LIST: names separated by commas (default: all; all but the embedded ones need --server,\n"
    "      a Firebird server on this machine's port 3050):\n"
    "      the first press on FILE: embedded, loopback, 0.5ms, 2ms, 10ms, 20ms, 50ms, 100ms, 300ms, and\n"
    "        embedded-noindex, loopback-noindex, 0.5ms-noindex, 2ms-noindex;\n"
    "      a press on FILE's steady catalogue, some 2,500 placeholders: steady, steady-loopback,\n"
    "        steady-0.5ms, steady-2ms, steady-10ms, steady-20ms, steady-50ms, steady-100ms, steady-300ms,\n"
    "        steady-noindex;\n"
    "      a press on FILE's catalogue with nothing to write: nothing, nothing-loopback,\n"
    "        nothing-0.5ms, nothing-2ms, nothing-10ms, nothing-20ms, nothing-50ms, nothing-100ms,\n"
    "        nothing-300ms, nothing-noindex\n"
    "      (-noindex: embedded, the index on CODIGOBARRA inactive)\n"
    "FORMS: our press with the plainest forms, to measure what each mechanism buys:\n"
    "      reads (the plain SELECT, not packed reads), rows (write groups with each row whole),\n"
    "      lookups (the write guard looks each row up, without probing the group's range first),\n"
    "      groups (write groups not kept within half the engine's page cache next to it)\n";

// The index on CODIGOBARRA a user's database may lack; the -noindex
// measurements work on a copy where it is inactive.
constexpr const char* BarcodeIndex = "PRODUTOPORCODIGOBARRA";

// The relay stands between the client and the server on this machine.
constexpr std::uint16_t ServerPort = 3050;
// A far store's link: its cancel is measured through a thin pipe too, one
// read of at most 64 KB each way every 300 ms.
constexpr double FarLinkMilliseconds = 100;
constexpr std::size_t NarrowLinkBytes = 64 * 1024;
constexpr std::chrono::milliseconds NarrowLinkInterval{300};

// Our pass against a reference: at most this many times its time, or, with
// none, only reported.
using TTarget = std::optional<double>;
constexpr TTarget Report = std::nullopt;

// The catalogue a measurement's runs copy.
enum class TScenario
{
    FirstPress,     // the generated one, 30% placeholders
    Steady,         // see SteadyCatalogue
    NothingToWrite, // see NothingToWriteCatalogue
};

struct TMeasurement
{
    std::string name;  // as --measure takes it
    std::string label; // as the table shows it
    TScenario scenario;
    bool overServer;
    double delayMilliseconds; // through the relay when above zero
    TTarget wholeTableTarget; // a first press only
    TTarget keptRowsTarget;
    bool withoutBarcodeIndex = false;
};

constexpr const char* WithoutIndexLabel = ", no index on CODIGOBARRA";

// Every measurement, in the order they run and the table shows them: each
// link for each scenario, and some without the barcode index.
std::vector<TMeasurement> AllMeasurements()
{
    struct TLink
    {
        std::string name;
        std::string label;
        bool overServer;
        double delayMilliseconds;
        // A first press against each reference; a later press against the
        // kept rows.
        TTarget wholeTable, keptRows, later;
    };
    const std::vector<TLink> links{
        {"embedded", "embedded", false, 0, 1.00, 1.2, 1.5},
        {"loopback", "loopback server", true, 0, 1.00, 1.2, 1.5},
        {"0.5ms", "server, 0.5 ms each way", true, 0.5, 1.10, 1.2, 1.5},
        {"2ms", "server, 2 ms each way", true, 2, 1.10, 1.2, 1.5},
        {"10ms", "server, 10 ms each way", true, 10, 1.10, 1.2, 1.5},
        {"20ms", "server, 20 ms each way", true, 20, 1.2, Report, 1.5},
        {"50ms", "server, 50 ms each way", true, 50, Report, Report, Report},
        // A far store's links: a mobile network, a geostationary satellite.
        {"100ms", "server, 100 ms each way", true, 100, 1.3, Report, 1.5},
        {"300ms", "server, 300 ms each way", true, 300, 2.0, Report, 2.0},
    };
    // Without the index: the first press embedded, on loopback, at 0.5 and
    // 2 ms; a later press embedded.
    constexpr std::size_t FirstPressesWithoutIndex = 4;
    constexpr double LaterWithoutIndex = 1.3;

    std::vector<TMeasurement> all;
    for (const auto& link : links)
        all.push_back({link.name, link.label, TScenario::FirstPress, link.overServer, link.delayMilliseconds,
                       link.wholeTable, link.keptRows});
    for (std::size_t i = 0; i < FirstPressesWithoutIndex; ++i) {
        const auto& link = links[i];
        all.push_back({link.name + "-noindex", link.label + WithoutIndexLabel, TScenario::FirstPress,
                       link.overServer, link.delayMilliseconds, link.wholeTable, link.keptRows, true});
    }
    struct TLater
    {
        TScenario scenario;
        std::string name, label;
    };
    const TLater laterPresses[]{{TScenario::Steady, "steady", "steady"},
                                {TScenario::NothingToWrite, "nothing", "nothing to write"}};
    for (const auto& later : laterPresses) {
        for (const auto& link : links)
            all.push_back({later.name + (link.overServer ? "-" + link.name : ""), later.label + ", " + link.label,
                           later.scenario, link.overServer, link.delayMilliseconds, Report, link.later});
    }
    for (const auto& later : laterPresses)
        all.push_back({later.name + "-noindex", later.label + ", embedded" + WithoutIndexLabel, later.scenario,
                       false, 0, Report, LaterWithoutIndex, true});
    return all;
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void PrintFigures(const TFigures& figures)
{
    for (const auto& [key, value] : figures)
        std::printf("%s=%.9g\n", key.c_str(), value);
}

// Runs this program again in one of its child modes and reads its figures.
TFigures RunChild(const std::string& self, const std::vector<std::string>& arguments)
{
    std::string command = ShellQuote(self);
    for (const auto& argument : arguments)
        command += " " + ShellQuote(argument);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot start " + command);
    TFigures figures;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            figures[text.substr(0, equals)] = std::stod(text.substr(equals + 1));
    }
    if (pclose(pipe) != 0)
        throw std::runtime_error("measurement failed: " + command);
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A fresh copy of a catalogue, already on disk: the copy's hundreds of
// megabytes would otherwise be written back while the run that follows
// forces its own page writes, slowing whichever run the kernel's flushing
// happened to fall in.
void CopyToDisk(const fs::path& from, const fs::path& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    const int file = ::open(to.c_str(), O_RDONLY);
    const bool synced = file >= 0 && ::fsync(file) == 0;
    if (file >= 0)
        ::close(file);
    if (!synced)
        throw std::runtime_error("cannot write " + to.string() + " to disk");
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

std::string TargetText(const TTarget& target, double ratio)
{
    if (!target)
        return "report";
    char text[40];
    std::snprintf(text, sizeof text, "<= %.2f %s", *target, Verdict(ratio <= *target));
    return text;
}

fs::path CatalogueOf(TScenario scenario, const fs::path& base)
{
    switch (scenario) {
    case TScenario::FirstPress: return base;
    case TScenario::Steady: return SteadyCatalogue(base);
    case TScenario::NothingToWrite: return NothingToWriteCatalogue(base);
    }
    throw std::logic_error("no such scenario");
}

const char* ScenarioText(TScenario scenario)
{
    switch (scenario) {
    case TScenario::FirstPress: return "first press (the generated catalogue)";
    case TScenario::Steady: return "steady";
    case TScenario::NothingToWrite: return "nothing to write";
    }
    return "";
}

// Files made for one run of the benchmark, gone when it ends, failed or not.
struct TRemovedAtEnd
{
    std::vector<fs::path> files;
    TRemovedAtEnd() = default;
    TRemovedAtEnd(const TRemovedAtEnd&) = delete;
    TRemovedAtEnd& operator=(const TRemovedAtEnd&) = delete;
    ~TRemovedAtEnd()
    {
        std::error_code ignored;
        for (const auto& file : files)
            fs::remove(file, ignored);
    }
};

struct TSetting
{
    fs::path base;
    fs::path work;
    std::string server;
    int runs = 3;
    // What each measurement's runs copy, by scenario and whether the barcode
    // index is inactive there.
    std::map<std::pair<TScenario, bool>, fs::path> catalogues;
    TPlainForms plain;
};

struct TResult
{
    std::vector<double> wholeTableReference, keptRowsReference, keptRowsConnect;
    std::vector<double> ours, secondPress, ourRequests, ourReads, ourGroups, relayCpu;
    TFigures lastOurs;
    TFigures cancel; // one cancelled press, for each first press
    // Over every run, reference and ours, when through the relay.
    TDelayRelay::TLateness relayLateness;
};

// CPU this process has used, all threads: while a child runs, that is the
// relay's forwarding.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Microseconds(std::chrono::nanoseconds duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

TResult Measure(const std::string& self, const TMeasurement& measurement, const TSetting& setting)
{
    std::optional<TDelayRelay> relay;
    if (measurement.delayMilliseconds > 0)
        relay.emplace(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::duration<double, std::milli>(measurement.delayMilliseconds)),
                      ServerPort);
    // What the settings file names, and how the result is read back: over
    // the plain server, since the check's own walk is no part of the figures.
    const std::string checkPrefix = measurement.overServer ? setting.server + ":" : "";
    const std::string prefix = relay ? "localhost/" + std::to_string(relay->Port()) + ":" : checkPrefix;
    auto requests = [&relay] { return relay ? static_cast<double>(relay->ClientRequests()) : 0.0; };
    auto reads = [&relay] { return relay ? static_cast<double>(relay->LargeAnswers()) : 0.0; };

    const fs::path& catalogue = setting.catalogues.at({measurement.scenario, measurement.withoutBarcodeIndex});
    const bool firstPress = measurement.scenario == TScenario::FirstPress;
    const fs::path wholeTableCopy = setting.work / "whole-table-reference.fdb";
    const fs::path keptRowsCopy = setting.work / "kept-rows-reference.fdb";
    const fs::path ourCopy = setting.work / "ours.fdb";
    TResult result;
    for (int run = 0; run < setting.runs; ++run) {
        std::ostringstream progress;
        progress << measurement.label << " run " << run + 1 << ":";
        if (firstPress) {
            CopyToDisk(catalogue, wholeTableCopy);
            result.wholeTableReference.push_back(
                RunChild(self, {"child-reference", "whole", prefix + wholeTableCopy.string()})["seconds"]);
            progress << " whole-table reference " << result.wholeTableReference.back() << " s,";
        }
        CopyToDisk(catalogue, keptRowsCopy);
        auto kept = RunChild(self, {"child-reference", "kept", prefix + keptRowsCopy.string()});
        result.keptRowsReference.push_back(kept["seconds"]);
        result.keptRowsConnect.push_back(kept["connect_seconds"]);
        progress << " kept-rows reference " << result.keptRowsReference.back() << " s (connect "
                 << result.keptRowsConnect.back() << " s),";
        CopyToDisk(catalogue, ourCopy);
        const double requestsBefore = requests();
        const double readsBefore = reads();
        const double cpuBefore = ProcessCpuSeconds();
        result.lastOurs = RunChild(self, {"child-window", prefix + ourCopy.string(), setting.work.string(),
                                          PlainFormsList(setting.plain)});
        if (relay)
            result.relayCpu.push_back(ProcessCpuSeconds() - cpuBefore);
        result.ours.push_back(result.lastOurs["seconds"]);
        result.secondPress.push_back(result.lastOurs["second_press_seconds"]);
        result.ourRequests.push_back(requests() - requestsBefore);
        result.ourReads.push_back(reads() - readsBefore);
        result.ourGroups.push_back(result.lastOurs["write_groups"]);
        progress << " ours " << result.ours.back() << " s";
        if (relay)
            progress << " (" << result.ourRequests.back() << " requests through the relay, both presses)";
        std::cerr << progress.str() << "\n";
    }
    // A benchmark of a wrong result is worthless: the last run of each must
    // have left the same barcodes in every row as both references, and none
    // of the placeholders.
    const TTableDigest ours = DigestProducts(checkPrefix + ourCopy.string());
    const TTableDigest expected = DigestProducts(checkPrefix + keptRowsCopy.string());
    if (firstPress && !(DigestProducts(checkPrefix + wholeTableCopy.string()) == expected))
        throw std::runtime_error(measurement.label + ": the two references' results differ");
    if (!(expected == ours) || expected.placeholders != 0 || expected.rows == 0)
        throw std::runtime_error(measurement.label + ": our result differs from the references'");
    // The cancel is timed on the first press alone: a later press has too
    // little to write for a cancel to land in it.
    if (firstPress) {
        // Over a far link the cancel also goes through a thin pipe: a large
        // answer still on its way holds the cancel's answer back.
        if (relay && measurement.delayMilliseconds >= FarLinkMilliseconds)
            relay->SetPace(NarrowLinkBytes, NarrowLinkInterval);
        CopyToDisk(catalogue, ourCopy);
        result.cancel = RunChild(self, {"child-cancel", prefix + ourCopy.string(), setting.work.string()});
    }
    if (relay)
        result.relayLateness = relay->Lateness();
    fs::remove(wholeTableCopy);
    fs::remove(keptRowsCopy);
    fs::remove(ourCopy);
    return result;
}

std::vector<TMeasurement> ChosenMeasurements(const std::string& list, bool haveServer)
{
    const std::vector<TMeasurement> all = AllMeasurements();
    std::vector<TMeasurement> chosen;
    for (const auto& measurement : all) {
        const bool named = ("," + list + ",").find("," + measurement.name + ",") != std::string::npos;
        if (list.empty() ? (haveServer || !measurement.overServer) : named)
            chosen.push_back(measurement);
        if (named && measurement.overServer && !haveServer)
            throw std::runtime_error(measurement.name + " needs --server");
    }
    std::istringstream names(list);
    for (std::string name; std::getline(names, name, ',');) {
        if (std::none_of(all.begin(), all.end(),
                         [&name](const auto& measurement) { return measurement.name == name; }))
            throw std::runtime_error("unknown measurement " + name + "\n" + Usage);
    }
    return chosen;
}

// Where the requests of our pass went, through the relay: the groups of rows
// written (the table counts them, one request each), the reads (requests
// answered with a batch of rows, LargeAnswerBytes or more) and the rest:
// what connects, prepares, commits, and the first, short answer of a read.
std::string RequestsText(const TMeasurement& measurement, const TResult& result)
{
    if (measurement.delayMilliseconds <= 0)
        return "";
    std::vector<double> others;
    for (std::size_t run = 0; run < result.ourRequests.size(); ++run)
        others.push_back(result.ourRequests[run] - result.ourReads[run] - result.ourGroups[run]);
    char text[160];
    std::snprintf(text, sizeof text, "%.0f: %.0f writes, %.0f reads, %.0f other", Median(result.ourRequests),
                  Median(result.ourGroups), Median(result.ourReads), Median(others));
    return text;
}

// The table's columns: the measurement, the two references, our pass, our
// pass against each reference with its target, and the requests.
constexpr const char* TableHead =
    "| measurement | whole-table reference | kept-rows reference (its connect) | our pass | ours / whole-table "
    "| target | ours / kept-rows | target | our requests |\n|---|---|---|---|---|---|---|---|---|\n";

// A row that says one thing of our pass: what, in the our-pass column, a
// note beside it and its target.
void PrintSideRow(const std::string& label, const std::string& value, const std::string& note,
                  const std::string& target)
{
    std::printf("| %s | | | %s | %s | %s | | | |\n", label.c_str(), value.c_str(), note.c_str(), target.c_str());
}

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string RatioText(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ratio);
    return text;
}

void PrintTable(const std::vector<std::pair<TMeasurement, TResult>>& results)
{
    std::printf("%s", TableHead);
    for (const auto& [measurement, result] : results) {
        const double ours = Median(result.ours);
        // Only a first press has the whole-table reference's columns.
        std::string whole, wholeRatio, wholeTarget;
        if (!result.wholeTableReference.empty()) {
            const double reference = Median(result.wholeTableReference);
            whole = SecondsText(reference);
            wholeRatio = RatioText(ours / reference);
            wholeTarget = TargetText(measurement.wholeTableTarget, ours / reference);
        }
        const double kept = Median(result.keptRowsReference);
        std::printf("| %s | %s | %.2f s (%.2f s) | %.2f s | %s | %s | %.2f | %s | %s |\n", measurement.label.c_str(),
                    whole.c_str(), kept, Median(result.keptRowsConnect), ours, wholeRatio.c_str(),
                    wholeTarget.c_str(), ours / kept, TargetText(measurement.keptRowsTarget, ours / kept).c_str(),
                    RequestsText(measurement, result).c_str());
    }
    // The second press, right after the first, reads the placeholders anew
    // and finds none left: the engine first collects the old versions the
    // first press left behind in the barcode index.
    for (const auto& [measurement, result] : results) {
        char label[200];
        std::snprintf(label, sizeof label, "second press, %s: %.0f rows read anew, nothing to write",
                      measurement.label.c_str(), result.lastOurs.at("second_press_rows"));
        PrintSideRow(label, SecondsText(Median(result.secondPress)), "", "report");
    }
    // The dialog's counts must move at least once a second at 50 ms each
    // way, once every two seconds over a far link.
    for (const auto& [measurement, result] : results) {
        const double still = result.lastOurs.at("longest_still_seconds");
        const double delay = measurement.delayMilliseconds;
        const char* target = delay >= 100 ? "<= 2 s " : "<= 1 s ";
        PrintSideRow("progress, " + measurement.label + ": the counts stood still at most", SecondsText(still), "",
                     delay >= 50 ? std::string(target) + Verdict(still <= (delay >= 100 ? 2 : 1)) : "report");
    }
    // Cancelar must bring the box within a second at 50 ms each way; over a
    // far link within a second plus two round trips.
    for (const auto& [measurement, result] : results) {
        if (result.cancel.empty())
            continue;
        if (result.cancel.at("cancel_landed") == 0) {
            PrintSideRow("cancel, " + measurement.label + ": the press was over before Cancelar took effect", "", "",
                         "n/a");
            continue;
        }
        const double wait = result.cancel.at("cancel_to_box_seconds");
        const double delay = measurement.delayMilliseconds;
        const double most = delay >= 100 ? 1 + 4 * delay / 1000 : 1;
        char label[200];
        std::snprintf(label, sizeof label, "cancel, %s%s: from Cancelar to the box, %.0f barcodes written before it",
                      measurement.label.c_str(), delay >= FarLinkMilliseconds ? ", 64 KB per 300 ms" : "",
                      result.cancel.at("written_before_cancel"));
        PrintSideRow(label, SecondsText(wait), "",
                     delay >= 50 ? "<= " + SecondsText(most) + " " + Verdict(wait <= most) : "report");
    }
    // A press that reads a few thousand rows, or none, shows the process's
    // fixed growth, not what a row costs: the figure is judged only where
    // the rows are many.
    constexpr double RowsToJudgeBy = 100000;
    for (const auto& [measurement, result] : results) {
        const auto& figures = result.lastOurs;
        const double rows = figures.at("cached_rows");
        if (rows < RowsToJudgeBy) {
            char value[100];
            std::snprintf(value, sizeof value, "%.0f rows read; peak RSS %.0f MiB", rows,
                          figures.at("peak_rss_bytes") / (1024 * 1024));
            PrintSideRow("memory, " + measurement.label, value, "", "n/a: too few rows to tell");
            continue;
        }
        const double growth = figures.at("rss_growth_bytes") / rows;
        // Embedded, the engine's own page cache lives in this process and
        // counts in its growth; over the server the growth is ours alone.
        const bool engineInProcess = !measurement.overServer;
        char value[200];
        std::snprintf(value, sizeof value, "cache %.1f B/row; process growth %.1f B/row%s; peak RSS %.0f MiB",
                      figures.at("cache_bytes") / rows, growth,
                      engineInProcess ? " (engine's page cache included)" : "",
                      figures.at("peak_rss_bytes") / (1024 * 1024));
        PrintSideRow("memory, " + measurement.label, value, "",
                     engineInProcess ? "n/a: engine in process"
                                     : std::string("<= 64 B/row ") + Verdict(growth <= 64));
    }
    // The delays hold only as well as the relay kept them on this machine.
    for (const auto& [measurement, result] : results) {
        const auto& lateness = result.relayLateness;
        if (lateness.chunks == 0)
            continue;
        char value[240];
        std::snprintf(value, sizeof value,
                      "%llu chunks left a mean %.1f us after their time, the latest %.2f ms; "
                      "it used %.2f s of CPU during our run (both presses)",
                      static_cast<unsigned long long>(lateness.chunks), Microseconds(lateness.total) / lateness.chunks,
                      Microseconds(lateness.worst) / 1000, Median(result.relayCpu));
        PrintSideRow("relay, " + measurement.label, value, "", "");
    }
}

int Run(const std::string& self, int argc, char* argv[])
{
    TSetting setting;
    std::string list;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--base") setting.base = argv[i + 1];
        else if (option == "--work") setting.work = argv[i + 1];
        else if (option == "--runs") setting.runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--server") setting.server = argv[i + 1];
        else if (option == "--measure") list = argv[i + 1];
        else if (option == "--plain") setting.plain = PlainFormsFromList(argv[i + 1]);
        else throw std::runtime_error("unknown option " + option + "\n" + Usage);
    }
    if (setting.base.empty() || setting.work.empty() || argc % 2 != 0)
        throw std::runtime_error(Usage);
    setting.base = fs::absolute(setting.base);
    setting.work = fs::absolute(setting.work);
    fs::create_directories(setting.work);
    const auto chosen = ChosenMeasurements(list, !setting.server.empty());

    // Each scenario's catalogue, made when first needed and kept, and its
    // index-less copy for this run alone.
    std::map<TScenario, TTableDigest> before;
    TRemovedAtEnd withoutIndex;
    for (const auto& measurement : chosen) {
        const std::pair key{measurement.scenario, measurement.withoutBarcodeIndex};
        if (setting.catalogues.contains(key))
            continue;
        fs::path catalogue = CatalogueOf(measurement.scenario, setting.base);
        if (!before.contains(measurement.scenario))
            before[measurement.scenario] = DigestProducts(catalogue.string());
        if (measurement.withoutBarcodeIndex) {
            const fs::path copy = setting.work / ("without-index-" + catalogue.filename().string());
            withoutIndex.files.push_back(copy);
            fs::copy_file(catalogue, copy, fs::copy_options::overwrite_existing);
            DeactivateIndex(copy.string(), BarcodeIndex);
            catalogue = copy;
        }
        setting.catalogues[key] = catalogue;
    }

    std::vector<std::pair<TMeasurement, TResult>> results;
    for (const auto& measurement : chosen)
        results.emplace_back(measurement, Measure(self, measurement, setting));

    std::printf("\nPRODUTO rows and placeholders:");
    for (const auto& [scenario, digest] : before)
        std::printf(" %s %lld and %lld;", ScenarioText(scenario), digest.rows, digest.placeholders);
    std::printf(" %d runs each, median times; every result equals the references' row for row.\n", setting.runs);
    if (const std::string plain = PlainFormsList(setting.plain); !plain.empty())
        std::printf("Our press with the plainest forms of: %s.\n", plain.c_str());
    std::printf("\n");
    PrintTable(results);
    return 0;
}
}

int main(int argc, char* argv[])
{
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        const std::string self = fs::canonical("/proc/self/exe").string();
        if (mode == "run")
            return Run(self, argc, argv);
        if (mode == "relay-check" && argc == 2)
            return PrintRelayCheck() ? 0 : 1;
        if (mode == "relay" && (argc == 3 || argc == 5)) {
            TDelayRelay relay(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::duration<double, std::milli>(std::stod(argv[2]))),
                              ServerPort);
            if (argc == 5)
                relay.SetPace(std::stoul(argv[3]), std::chrono::milliseconds(std::stol(argv[4])));
            std::cout << relay.Port() << std::endl;
            for (std::string line; std::getline(std::cin, line);) {
            }
            return 0;
        }
        if (mode == "child-reference" && argc == 4) {
            const std::string walk = argv[2];
            if (walk != "whole" && walk != "kept")
                throw std::runtime_error("child-reference takes whole or kept");
            PrintFigures(MeasureReference(argv[3], walk == "kept" ? TReferenceWalk::KeptRows : TReferenceWalk::WholeTable));
            return 0;
        }
        if (mode == "child-window" && argc == 5) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            QApplication application(argc, argv);
            PrintFigures(MeasureWindowPass(argv[2], argv[3], PlainFormsFromList(argv[4])));
            return 0;
        }
        if (mode == "child-cancel" && argc == 4) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            QApplication application(argc, argv);
            PrintFigures(MeasureCancel(argv[2], argv[3]));
            return 0;
        }
        std::cerr << Usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "bench_pass: " << error.what() << "\n";
        return 1;
    }
}
