/*
 * Times work against a database and returns the results as named figures: a reference pass, two
 * full presses of the window's button, and one press cancelled midway. The two window measurements
 * write the connection name into the work folder, make that the current folder, and drive a real
 * TForm1 whose message boxes only record their last text. That text tells whether a press ended as
 * expected; if not, the measurement throws rather than return figures.
 */
#include "Measurements.h"

#include "Application.h"
#include "Cp1252.h"
#include "Reference.h"
#include "Unit1.h"

#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace
{
double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

// Reads the number after the key and its colon: for "VmRSS:   2048 kB", stod skips the blanks,
// stops at the unit and gives 2048. A key that isn't found gives 0.
double StatusKilobytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":"))
            return std::stod(line.substr(key.size() + 1));
    }
    return 0;
}

// The longest time the counts the progress dialog shows (products read,
// barcodes written) stood still while they moved, sampled every few
// milliseconds from a thread of its own as the dialog's timer reads them.
class TStillCounts
{
public:
    explicit TStillCounts(const TIBTable& table)
        : sampler_([this, &table](std::stop_token stop) {
              std::uint64_t last = 0;
              std::chrono::steady_clock::time_point lastChange{};
              while (!stop.stop_requested()) {
                  const std::uint64_t seen = table.RowsRead() + table.RowsWritten();
                  const auto now = std::chrono::steady_clock::now();
                  if (seen != last) {
                      // The first change only starts the clock, so the wait before any row moves
                      // is left out, as is the stillness after the last change. Changes seen at
                      // 100, 105 and 300 ms give 195 ms.
                      if (last != 0)
                          longest_ = std::max(longest_, now - lastChange);
                      last = seen;
                      lastChange = now;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }

    // The join comes before the read, so longest_ needs no lock. It can be called only once:
    // joining the finished thread again would throw.
    double LongestSeconds()
    {
        sampler_.request_stop();
        sampler_.join();
        return Seconds(longest_);
    }

private:
    std::chrono::steady_clock::duration longest_{};
    // Declared last, so that longest_ is set before the thread starts and the thread is joined
    // before longest_ goes.
    std::jthread sampler_;
};

// Keeps what the window would have told the user, for the bench to check.
class TSilentBoxes : public TMessageBoxes
{
public:
    explicit TSilentBoxes(std::string& lastText) : lastText_(lastText) {}
    // In UTF-8, as the benchmark prints it.
    void ShowMessage(const std::string&, const std::string& text) override
    {
        lastText_ = FromCp1252(text).toStdString();
    }
    void ShowError(const std::string&, const std::string& text) override
    {
        // With this prefix an error can't equal "Acabou" or start with "Cancelado: ", so the
        // checks after a press reject it.
        lastText_ = "error: " + FromCp1252(text).toStdString();
    }

private:
    std::string& lastText_;
};
}

double ResidentBytes()
{
    return StatusKilobytes("VmRSS") * 1024;
}

// This is the high-water mark of the whole process, so it includes what ran before the pass being
// measured.
double PeakResidentBytes()
{
    return StatusKilobytes("VmHWM") * 1024;
}

TFigures MeasureReference(const std::string& connectionName, TReferenceWalk walk)
{
    const auto start = std::chrono::steady_clock::now();
    const auto attach = RunReferencePass(connectionName, walk);
    return {{"seconds", Seconds(std::chrono::steady_clock::now() - start)}, {"connect_seconds", Seconds(attach)}};
}

namespace
{
// The file is written before the folder changes, since a relative workFolder would point elsewhere
// afterwards. The change lasts for the rest of the process.
void NameTheDatabase(const std::string& connectionName, const std::string& workFolder)
{
    std::ofstream(std::filesystem::path(workFolder) / "tovarind.txt") << connectionName << "\n";
    std::filesystem::current_path(workFolder);
}
}

TPlainForms PlainFormsFromList(const std::string& list)
{
    TPlainForms plain;
    std::size_t at = 0;
    while (at < list.size()) {
        // With no comma left, find gives npos and the minimum is the list's end. "reads,groups" is
        // cut at 5, then at its size of 12, and at becomes 13, which ends the loop. Empty items
        // are skipped.
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string form = list.substr(at, comma - at);
        if (form == "reads")
            plain.reads = true;
        else if (form == "rows")
            plain.rows = true;
        else if (form == "lookups")
            plain.lookups = true;
        else if (form == "groups")
            plain.groups = true;
        else if (!form.empty())
            throw std::runtime_error("no plain form " + form + " (reads, rows, lookups, groups)");
        at = comma + 1;
    }
    return plain;
}

// The names come out in this fixed order, whatever order they were parsed in: "groups,reads"
// returns as "reads,groups".
std::string PlainFormsList(const TPlainForms& plain)
{
    std::string list;
    for (const auto& [chosen, name] : {std::pair{plain.reads, "reads"}, std::pair{plain.rows, "rows"},
                                       std::pair{plain.lookups, "lookups"}, std::pair{plain.groups, "groups"}})
        if (chosen)
            list += (list.empty() ? "" : ",") + std::string(name);
    return list;
}

TFigures MeasureWindowPass(const std::string& connectionName, const std::string& workFolder, const TPlainForms& plain)
{
    NameTheDatabase(connectionName, workFolder);

    std::string lastText;
    TApplication application("Bench", std::make_unique<TSilentBoxes>(lastText));
    TForm1 form(application);
    // Each plain form switches its counterpart off, so an empty list leaves all four on.
    form.Produto.SetForms({.packedReads = !plain.reads,
                           .deltaRows = !plain.rows,
                           .guardRangeProbe = !plain.lookups,
                           .groupsWithinPageCache = !plain.groups});
    // Taken once the window exists, so the growth reported leaves out the cost of building it.
    const double baseline = ResidentBytes();

    TStillCounts stillCounts(form.Produto);
    auto start = std::chrono::steady_clock::now();
    form.Button1->click();
    const double firstPress = Seconds(std::chrono::steady_clock::now() - start);
    // Sampling stops here, so the figure covers the first press alone.
    const double longestStill = stillCounts.LongestSeconds();
    if (lastText != "Acabou")
        throw std::runtime_error("first press ended with: " + lastText);
    const double afterFirst = ResidentBytes();
    // The rows the first press read, before the second reads the table anew.
    const auto cachedRows = static_cast<double>(form.Produto.CachedRowCount());
    const auto cacheBytes = static_cast<double>(form.Produto.CachedBytes());
    const auto writeGroups = static_cast<double>(form.Produto.GroupsWritten());

    // Otherwise the first press's "Acabou" could pass for the second's.
    lastText.clear();
    const std::uint64_t readBeforeSecond = form.Produto.RowsRead();
    start = std::chrono::steady_clock::now();
    form.Button1->click();
    const double secondPress = Seconds(std::chrono::steady_clock::now() - start);
    const auto secondPressRows = static_cast<double>(form.Produto.RowsRead() - readBeforeSecond);
    if (lastText != "Acabou")
        throw std::runtime_error("second press ended with: " + lastText);

    return {{"seconds", firstPress},
            {"second_press_seconds", secondPress},
            {"second_press_rows", secondPressRows},
            {"cached_rows", cachedRows},
            {"write_groups", writeGroups},
            {"longest_still_seconds", longestStill},
            {"cache_bytes", cacheBytes},
            {"rss_growth_bytes", afterFirst - baseline},
            {"peak_rss_bytes", PeakResidentBytes()}};
}

TFigures MeasureCancel(const std::string& connectionName, const std::string& workFolder)
{
    NameTheDatabase(connectionName, workFolder);
    std::string lastText;
    TApplication application("Bench", std::make_unique<TSilentBoxes>(lastText));
    TForm1 form(application);

    // The window's thread takes events all through a press: Cancelar is
    // clicked from it, as the user would, once the first group is written.
    std::optional<std::chrono::steady_clock::time_point> cancelledAt;
    std::uint64_t writtenBeforeCancel = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = form.findChild<QDialog*>("progressDialog");
        auto* cancel = dialog ? dialog->findChild<QPushButton*>("cancelButton") : nullptr;
        // The timer keeps trying until the dialog is up, its button can be clicked and a row has
        // been written.
        if (!cancel || !dialog->isVisible() || !cancel->isEnabled() || form.Produto.RowsWritten() == 0)
            return;
        // Stopped before the click, so that events handled during it can't cancel a second time.
        watch.stop();
        writtenBeforeCancel = form.Produto.RowsWritten();
        cancelledAt = std::chrono::steady_clock::now();
        cancel->click();
    });
    watch.start();
    form.Button1->click();
    // The silent box returns at once instead of waiting for a user, so the press returning marks
    // when the box came.
    const auto boxAt = std::chrono::steady_clock::now();
    // A press on a small catalogue can be over before the dialog shows, or
    // write its one group and end between the click and the next product:
    // then there is no cancel to time.
    if (lastText == "Acabou")
        return {{"cancel_landed", 0}, {"written_before_cancel", static_cast<double>(writtenBeforeCancel)}};
    // This also guards the dereference of cancelledAt below.
    if (!cancelledAt)
        throw std::runtime_error("the press ended before Cancelar: " + lastText);
    // A link that answers, however slowly, is never taken for a frozen one.
    if (!lastText.starts_with("Cancelado: ") || lastText.find("abandonada") != std::string::npos)
        throw std::runtime_error("the cancelled press ended with: " + lastText);
    return {{"cancel_landed", 1},
            {"cancel_to_box_seconds", Seconds(boxAt - *cancelledAt)},
            {"written_before_cancel", static_cast<double>(writtenBeforeCancel)}};
}
