// The label sheets' writer on its own: time and peak memory for a number of
// labels written to a file, to show that memory stays flat as the labels
// grow (a page at a time) and what a sheet of labels costs.
//
//   bench_labels [LABELS [FILE [SHEET]]]   (30000, a temporary file, a4-65)

#include "Ean13Symbol.h"
#include "LabelPrinter.h"
#include "LabelSheet.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}

int main(int argc, char* argv[])
{
    const unsigned long labels = argc > 1 ? std::stoul(argv[1]) : 30000;
    const std::string path = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "bench-labels.pdf").string();
    const auto sheet = LabelSheetNamed(argc > 3 ? argv[3] : "a4-65");
    if (!sheet) {
        std::fprintf(stderr, "unknown sheet\n");
        return 2;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return 1;
    }
    const long before = PeakResidentKilobytes();
    const auto start = std::chrono::steady_clock::now();
    unsigned long long bytes = 0;
    {
        TLabelPrinter printer(*sheet, 1, [&](std::string_view more) {
            std::fwrite(more.data(), 1, more.size(), file);
            bytes += more.size();
        });
        for (unsigned long i = 1; i <= labels; ++i) {
            std::string code = std::to_string(i);
            const std::string stem = "7" + std::string(11 - code.size(), '0') + code;
            printer.Add({"PARAFUSO SEXTAVADO ZINCADO 1/4 X " + code, stem + Ean13CheckDigit(stem),
                         std::to_string(i % 1000) + ".125"});
        }
        printer.Finish();
    }
    std::fclose(file);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("labels %lu, sheet %s, pages %lu, file %.1f MB, %.3f s, peak memory %ld KB (%ld KB before the labels)\n",
                labels, std::string(sheet->name).c_str(), (labels + sheet->LabelsPerSheet() - 1) / sheet->LabelsPerSheet(),
                bytes / 1e6, seconds, PeakResidentKilobytes(), before);
    if (argc <= 2)
        std::filesystem::remove(path);
    return 0;
}
