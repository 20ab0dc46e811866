// Measures the barcode pass on a large catalogue against the engine's own
// limit (the same walk and update as one server-side block), embedded and
// over a loopback server, and checks both give the same barcodes.
//
//   bench_pass run --base FILE --work DIR [--runs N] [--server HOST]
//
// Each measured run works on a fresh copy of FILE, in a process of its own.

#include "Measurements.h"
#include "Reference.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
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

struct TVariant
{
    std::string label;
    std::string prefix; // "" for the embedded engine, "host:" for the server
    double target;
};

struct TResult
{
    std::vector<double> reference, ours, secondPress;
    TFigures lastOurs;
};

TResult MeasureVariant(const std::string& self, const TVariant& variant, const fs::path& base, const fs::path& work,
                       int runs)
{
    const fs::path referenceCopy = work / "reference.fdb";
    const fs::path ourCopy = work / "ours.fdb";
    TResult result;
    for (int run = 0; run < runs; ++run) {
        fs::copy_file(base, referenceCopy, fs::copy_options::overwrite_existing);
        result.reference.push_back(RunChild(self, {"child-reference", variant.prefix + referenceCopy.string()})["seconds"]);
        fs::copy_file(base, ourCopy, fs::copy_options::overwrite_existing);
        result.lastOurs = RunChild(self, {"child-window", variant.prefix + ourCopy.string(), work.string()});
        result.ours.push_back(result.lastOurs["seconds"]);
        result.secondPress.push_back(result.lastOurs["second_press_seconds"]);
        std::cerr << variant.label << " run " << run + 1 << ": reference " << result.reference.back() << " s, ours "
                  << result.ours.back() << " s\n";
    }
    // A benchmark of a wrong result is worthless: the last run of each must
    // have left the same barcodes in every row.
    const TTableDigest reference = DigestProducts(variant.prefix + referenceCopy.string());
    const TTableDigest ours = DigestProducts(variant.prefix + ourCopy.string());
    if (!(reference == ours) || reference.placeholders != 0 || reference.rows == 0)
        throw std::runtime_error(variant.label + ": our result differs from the reference's");
    fs::remove(referenceCopy);
    fs::remove(ourCopy);
    return result;
}

int Run(const std::string& self, int argc, char* argv[])
{
    fs::path base, work;
    int runs = 3;
    std::string server;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--base") base = argv[i + 1];
        else if (option == "--work") work = argv[i + 1];
        else if (option == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--server") server = argv[i + 1];
        else throw std::runtime_error("unknown option " + option);
    }
    if (base.empty() || work.empty())
        throw std::runtime_error("usage: bench_pass run --base FILE --work DIR [--runs N] [--server HOST]");
    base = fs::absolute(base);
    work = fs::absolute(work);
    fs::create_directories(work);

    const TTableDigest before = DigestProducts(base.string());
    std::vector<TVariant> variants{{"embedded", "", 1.15}};
    if (!server.empty())
        variants.push_back({"loopback server", server + ":", 2.0});

    std::vector<std::pair<TVariant, TResult>> results;
    for (const auto& variant : variants)
        results.emplace_back(variant, MeasureVariant(self, variant, base, work, runs));

    std::printf("\nPRODUTO rows: %lld, placeholders: %lld; %d runs each, median times; our result equals the "
                "reference's row for row.\n\n",
                before.rows, before.placeholders, runs);
    std::printf("| measurement | reference | our pass | ratio | target |\n|---|---|---|---|---|\n");
    for (const auto& [variant, result] : results) {
        const double reference = Median(result.reference), ours = Median(result.ours);
        std::printf("| %s | %.2f s | %.2f s | %.2f | <= %.2f %s |\n", variant.label.c_str(), reference, ours,
                    ours / reference, variant.target, ours / reference <= variant.target ? "met" : "NOT met");
    }
    for (const auto& [variant, result] : results) {
        const double second = Median(result.secondPress) * 1000;
        std::printf("| second press, %s, %.0f cached rows | | %.1f ms | | <= 50 ms %s |\n", variant.label.c_str(),
                    result.lastOurs.at("cached_rows"), second, second <= 50 ? "met" : "NOT met");
    }
    for (const auto& [variant, result] : results) {
        const auto& figures = result.lastOurs;
        const double rows = figures.at("cached_rows");
        const double growth = figures.at("rss_growth_bytes") / rows;
        // Embedded, the engine's own page cache lives in this process and
        // counts in its growth; over the server the growth is ours alone.
        const bool engineInProcess = variant.prefix.empty();
        std::printf("| memory, %s | | cache %.1f B/row; process growth %.1f B/row%s; peak RSS %.0f MiB | | %s |\n",
                    variant.label.c_str(), figures.at("cache_bytes") / rows, growth,
                    engineInProcess ? " (engine's page cache included)" : "",
                    figures.at("peak_rss_bytes") / (1024 * 1024),
                    engineInProcess ? "n/a: engine in process"
                                    : (growth <= 64 ? "<= 64 B/row met" : "<= 64 B/row NOT met"));
    }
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
        if (mode == "child-reference" && argc == 3) {
            PrintFigures(MeasureReference(argv[2]));
            return 0;
        }
        if (mode == "child-window" && argc == 4) {
            setenv("QT_QPA_PLATFORM", "offscreen", 0);
            QApplication application(argc, argv);
            PrintFigures(MeasureWindowPass(argv[2], argv[3]));
            return 0;
        }
        std::cerr << "usage: bench_pass run --base FILE --work DIR [--runs N] [--server HOST]\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "bench_pass: " << error.what() << "\n";
        return 1;
    }
}
