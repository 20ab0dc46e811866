/*
 * Turns the program's arguments into a TCommandLine, or into a refusal with a text for the user
 * when something is repeated, incomplete, unknown or contradictory. The options are gathered in
 * one pass, in any order, and the rules between them are checked only afterwards: --sem-janela
 * must be there, the other label options need --etiquetas, and CheckedLabels then fills in the
 * defaults. No argument at all means the window.
 */
#include "CommandLine.h"

#include "LabelSheet.h"
#include "TerminalText.h"
#include "UserTexts.h"

#include <span>
#include <string_view>
#include <variant>

namespace
{
TCommandLine WithMode(TRunMode mode)
{
    TCommandLine read;
    read.mode = mode;
    return read;
}

TCommandLine Refused(std::string problem)
{
    // Starts from a fresh TCommandLine, so nothing read before the problem is carried along with
    // the refusal.
    TCommandLine refused = WithMode(TRunMode::Unknown);
    refused.problem = std::move(problem);
    return refused;
}

// The label options given, as read from the arguments: checked together once all are read.
struct TLabelArguments
{
    std::optional<std::string> path;
    std::optional<std::string> earlierListPath;
    std::optional<std::string> sheetName;
    std::optional<std::string> firstLabel;

    // The first label option given without --etiquetas, if any.
    std::optional<std::string_view> WithoutLabels() const
    {
        // With a path the other label options are allowed. Without one, the option named is the
        // first in this fixed order, not the first typed.
        if (path)
            return std::nullopt;
        if (earlierListPath)
            return "--da-lista";
        if (sheetName)
            return "--folha";
        if (firstLabel)
            return "--inicio";
        return std::nullopt;
    }
};

// The label's number, 1 to the sheet's labels; nothing for any other text.
std::optional<unsigned> LabelNumber(std::string_view text, unsigned labelsPerSheet)
{
    // At most four digits, so the number cannot overflow. Leading zeros count as digits: "0007" is
    // 7, "00007" is refused.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned>(c - '0');
    }
    if (number < 1 || number > labelsPerSheet)
        return std::nullopt;
    return number;
}

std::string SheetNames()
{
    std::string names;
    for (const TLabelSheet& sheet : LabelSheets())
        names += (names.empty() ? "" : ", ") + std::string(sheet.name);
    return names;
}

// The label options made whole, or the reason they are refused.
std::variant<TLabelOptions, std::string> CheckedLabels(const TLabelArguments& given, const TCommandLine& read)
{
    if (read.preview)
        return LabelsWithPreviewText();
    if (given.earlierListPath && read.listPath)
        return ListWithEarlierListText();
    // The path is dereferenced unchecked: call this only when --etiquetas was given.
    TLabelOptions labels{.path = *given.path, .earlierListPath = given.earlierListPath,
                         .sheetName = std::string(DefaultLabelSheet().name)};
    if (given.sheetName) {
        if (!LabelSheetNamed(*given.sheetName))
            return UnknownSheetText(ArgumentToCp1252(*given.sheetName), SheetNames());
        labels.sheetName = *given.sheetName;
    }
    if (given.firstLabel) {
        // A given name has passed the lookup above; otherwise this is the default sheet's own
        // name.
        const TLabelSheet sheet = *LabelSheetNamed(labels.sheetName);
        // The upper limit depends on the sheet, so the sheet is settled first: with 30 labels to a
        // sheet, "30" is taken and "31" refused.
        const auto number = LabelNumber(*given.firstLabel, sheet.LabelsPerSheet());
        if (!number)
            return StartLabelOutOfRangeText(ArgumentToCp1252(*given.firstLabel), sheet.name, sheet.LabelsPerSheet());
        labels.firstLabel = *number;
    }
    return labels;
}
}

TCommandLine ReadCommandLine(int argc, const char* const argv[])
{
    // Covers an argc of 0 too, for which argc - 1 below would turn into a huge size.
    if (argc <= 1)
        return {};
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    // Both count only when alone: beside another option the loop below does not know them and
    // refuses the whole line.
    if (arguments.size() == 1) {
        const std::string_view argument = arguments[0];
        if (argument == "--help")
            return WithMode(TRunMode::Help);
        if (argument == "--version")
            return WithMode(TRunMode::Version);
    }
    // A script that says more, or other, than it means is stopped before
    // anything is read or written.
    TCommandLine read;
    bool withoutWindow = false;
    TLabelArguments labels;
    // An option's value: the next argument, unless it starts like an option.
    const auto valueAfter = [&](std::size_t i) {
        // The end is tested first because it guards the indexing. An empty argument, whose first
        // character is the terminating NUL, is no value either.
        return !(i + 1 == arguments.size() || arguments[i + 1][0] == '-' || arguments[i + 1][0] == '\0');
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--etiquetas" || argument == "--da-lista" || argument == "--folha" || argument == "--inicio") {
            // A reference to the chosen field, so the test for repetition and the storing below
            // serve all four options.
            auto& value = argument == "--etiquetas" ? labels.path
                          : argument == "--da-lista" ? labels.earlierListPath
                          : argument == "--folha"    ? labels.sheetName
                                                     : labels.firstLabel;
            if (value)
                return Refused(RepeatedOptionText(argument));
            if (!valueAfter(i))
                return Refused(argument == "--etiquetas"  ? MissingLabelFileText()
                               : argument == "--da-lista" ? MissingEarlierListText()
                               : argument == "--folha"    ? MissingSheetNameText()
                                                          : MissingStartLabelText());
            // Steps over the value, so that the loop does not read it as an option.
            value = arguments[++i];
            continue;
        }
        if (argument == "--sem-janela") {
            if (withoutWindow)
                return Refused(RepeatedOptionText(argument));
            withoutWindow = true;
        } else if (argument == "--previa") {
            if (read.preview)
                return Refused(RepeatedOptionText(argument));
            read.preview = true;
        } else if (argument == "--lista") {
            if (read.listPath)
                return Refused(RepeatedOptionText(argument));
            // A name that starts like an option is taken for a forgotten
            // name; "./-x.csv" still names such a file.
            if (i + 1 == arguments.size() || arguments[i + 1][0] == '-' || arguments[i + 1][0] == '\0')
                return Refused(MissingListFileText());
            read.listPath = arguments[++i];
        } else {
            return Refused(UnrecognisedArgumentsText(arguments));
        }
    }
    // Checked after the loop, so --sem-janela may stand anywhere. Without it at least one other
    // option was read; when that is no preview, no list and no label option lacking its file, it
    // can only be --etiquetas.
    if (!withoutWindow)
        return Refused(OptionWithoutWindowText(read.preview     ? "--previa"
                                               : read.listPath ? "--lista"
                                                               : labels.WithoutLabels().value_or("--etiquetas")));
    // Past this check, a missing path means that no label option was given at all.
    if (const auto option = labels.WithoutLabels())
        return Refused(OptionWithoutLabelsText(*option));
    if (labels.path) {
        auto checked = CheckedLabels(labels, read);
        if (auto* problem = std::get_if<std::string>(&checked))
            return Refused(std::move(*problem));
        read.labels = std::get<TLabelOptions>(std::move(checked));
    }
    read.mode = TRunMode::WithoutWindow;
    return read;
}
