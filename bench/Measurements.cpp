#include "Measurements.h"

#include "Application.h"
#include "Reference.h"
#include "TakenBarcodes.h"
#include "Unit1.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace
{
double Seconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double>(elapsed).count();
}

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

// Keeps what the window would have told the user, for the bench to check.
class TSilentBoxes : public TMessageBoxes
{
public:
    explicit TSilentBoxes(std::string& lastText) : lastText_(lastText) {}
    void ShowMessage(const QString&, const QString& text) override { lastText_ = text.toStdString(); }
    void ShowError(const QString&, const QString& text) override { lastText_ = "error: " + text.toStdString(); }

private:
    std::string& lastText_;
};
}

double ResidentBytes()
{
    return StatusKilobytes("VmRSS") * 1024;
}

double PeakResidentBytes()
{
    return StatusKilobytes("VmHWM") * 1024;
}

TFigures MeasureReference(const std::string& connectionName)
{
    const auto start = std::chrono::steady_clock::now();
    RunReferencePass(connectionName);
    return {{"seconds", Seconds(std::chrono::steady_clock::now() - start)}};
}

TFigures MeasureWindowPass(const std::string& connectionName, const std::string& workFolder)
{
    std::ofstream(std::filesystem::path(workFolder) / "tovarind.txt") << connectionName << "\n";
    std::filesystem::current_path(workFolder);

    std::string lastText;
    TApplication application("Bench", std::make_unique<TSilentBoxes>(lastText));
    TForm1 form(application);
    const double baseline = ResidentBytes();

    auto start = std::chrono::steady_clock::now();
    form.Button1->click();
    const double firstPress = Seconds(std::chrono::steady_clock::now() - start);
    if (lastText != "Acabou")
        throw std::runtime_error("first press ended with: " + lastText);
    const double afterFirst = ResidentBytes();

    lastText.clear();
    start = std::chrono::steady_clock::now();
    form.Button1->click();
    const double secondPress = Seconds(std::chrono::steady_clock::now() - start);
    if (lastText != "Acabou")
        throw std::runtime_error("second press ended with: " + lastText);

    // What a later pass spends finding the barcodes other products hold
    // when the first placeholder it meets has the smallest code, the worst
    // case: every barcode this pass gave is in range. A later pass whose new
    // products have codes above the old ones reads none of them.
    TTakenBarcodes taken(form.IBDatabase1, form.IBTransaction1, TForm1::GeneratedBarcode);
    start = std::chrono::steady_clock::now();
    taken.Read(TForm1::GeneratedBarcode(0));
    const double takenRead = Seconds(std::chrono::steady_clock::now() - start);

    return {{"seconds", firstPress},
            {"taken_read_seconds", takenRead},
            {"taken_rows_in_range", static_cast<double>(taken.RowsInRange())},
            {"second_press_seconds", secondPress},
            {"cached_rows", static_cast<double>(form.Produto.CachedRowCount())},
            {"cache_bytes", static_cast<double>(form.Produto.CachedBytes())},
            {"rss_growth_bytes", afterFirst - baseline},
            {"peak_rss_bytes", PeakResidentBytes()}};
}
