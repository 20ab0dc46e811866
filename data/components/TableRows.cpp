/*
 * Opens a table's rows either through a packed reader or through a plain SELECT cursor, and copies
 * each one into a caller's row buffer. The constructor makes the choice: it tries the catalogue's
 * description first, then the metadata of a prepared SELECT, and opens a cursor only when neither
 * allows the packed read. Both attempts go through LayOut, which sets the row layout that Store
 * later writes by. After that, Fetch moves to a row and Store copies it, so each Store needs a
 * Fetch that returned true before it.
 */
#include "components/TableRows.h"

#include "bulk/PackedRowReader.h"
#include "client/SqlIdentifier.h"
#include "components/IBDatabase.h"
#include "components/IBTransaction.h"
#include "rows/TextCut.h"

#include <algorithm>

TTableRows::TTableRows(TIBDatabase& database, TIBTransaction& transaction, const std::string& tableName,
                       const std::vector<TColumn>& columns, const TTableDescription& described,
                       const std::optional<TColumnEquals>& filter, bool packedReads)
{
    const std::vector<std::string>& order = described.primaryKey;
    std::vector<std::string> names;
    std::vector<TValueKind> kinds;
    std::vector<unsigned> textLengths;
    for (const auto& column : columns) {
        names.push_back(column.name);
        kinds.push_back(column.kind);
        textLengths.push_back(column.minTextLength);
    }
    // The key goes after the last column here, in the SELECT list and in Store, so its item number
    // equals the column count: with 3 columns, item 3.
    kinds.push_back(TValueKind::Raw); // the database key
    textLengths.push_back(0);

    TPackedRowReader::TCondition where;
    if (filter)
        where = {filter->ConditionSql(), {filter->value}};
    // Callers pass LayOut's result as the argument, so layout_ and packedColumns_ are already
    // filled for the current attempt when this body reads them.
    const auto packedReaderFits = [&](bool packable) {
        return packedReads && packable && layout_.KeyLength() > 0 &&
               TPackedRowReader::CanRead(packedColumns_, layout_.KeyLength());
    };
    const auto readPacked = [&] {
        packedReader_ = std::make_unique<TPackedRowReader>(*database.Handle(), *transaction.Handle(),
                                                           database.SQLDialect(), tableName, packedColumns_, order,
                                                           layout_.KeyLength(), where);
        // preparedIn_ starts at the largest duration, so the first prepare always replaces it;
        // after a plain prepare of 30 ms and a packed one of 20 ms, 20 ms stays.
        preparedIn_ = std::min(preparedIn_, packedReader_->PreparedIn());
    };

    // The packed read needs no SELECT prepared where the description
    // declares every column: over a network that is a round trip saved.
    if (packedReads && described.keyLength > 0) {
        std::vector<TDeclaredColumn> declared;
        for (const auto& name : names) {
            const auto found = described.columns.find(name);
            // Stopping short leaves declared smaller than names, and the size test below then
            // keeps LayOut from indexing past its end.
            if (found == described.columns.end())
                break;
            declared.push_back(found->second);
        }
        // When LayOut refuses here, what it filled is not final: it runs again below with the
        // types the prepared SELECT reports.
        if (declared.size() == names.size() && packedReaderFits(LayOut(columns, declared, described.keyLength))) {
            readPacked();
            return;
        }
    }

    const std::string sql = "SELECT " + QuotedIdentifierList(names) + ", RDB$DB_KEY FROM " + QuoteIdentifier(tableName) +
                            (filter ? " WHERE " + where.sql : "") +
                            TPackedRowReader::OrderBy(order);
    FbStatus status;
    const auto preparing = std::chrono::steady_clock::now();
    // Prefetching brings the metadata back with the prepare itself, so reading it below costs no
    // further round trip.
    select_.Reset(database.Handle()->prepare(&status, transaction.Handle(), 0, sql.c_str(), database.SQLDialect(),
                                             Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    preparedIn_ = std::chrono::steady_clock::now() - preparing;
    FbRef<Firebird::IMessageMetadata> declaredOut(select_->getOutputMetadata(&status));
    fetched_ = std::make_unique<TFbMessage>(CoerceMetadata(*declaredOut, kinds, textLengths));
    const auto keyItem = static_cast<unsigned>(columns.size());
    // A text's character set comes with its collation in the byte above.
    std::vector<TDeclaredColumn> declared;
    // The lowest bit of an SQL type only marks it nullable: 449 and 448 are both SQL_VARYING once
    // it is masked off. The type and scale fields keep their zeros, as LayOut does not read them.
    for (unsigned i = 0; i < keyItem; ++i)
        declared.push_back({(declaredOut->getType(&status, i) & ~1u) == SQL_VARYING, declaredOut->getLength(&status, i),
                            declaredOut->getCharSet(&status, i) & 0xFFu});
    // The layout takes the key's length from the fetch message, so the key Store copies out of
    // that message has the size of its slot.
    if (packedReaderFits(LayOut(columns, declared, fetched_->Length(keyItem)))) {
        readPacked();
        return;
    }
    std::unique_ptr<TFbMessage> input;
    if (filter) {
        FbRef<Firebird::IMessageMetadata> declaredIn(select_->getInputMetadata(&status));
        const std::vector<TValueKind> kinds(where.parameters.size(), TValueKind::Text);
        std::vector<unsigned> lengths;
        // Each parameter is declared as long as its own value, and at least one byte: "789" gives
        // 3, an empty value 1.
        for (const auto& value : where.parameters)
            lengths.push_back(static_cast<unsigned>(std::max<std::size_t>(value.size(), 1)));
        input = std::make_unique<TFbMessage>(CoerceMetadata(*declaredIn, kinds, lengths));
        for (unsigned p = 0; p < where.parameters.size(); ++p)
            input->SetText(p, where.parameters[p]);
    }
    cursor_.Reset(select_->openCursor(&status, transaction.Handle(), input ? input->Metadata() : nullptr,
                                      input ? input->Buffer() : nullptr, fetched_->Metadata(), 0));
}

// Fills layout_, utf8Texts_ and packedColumns_ whatever it returns, since the plain SELECT stores
// its rows by them too. It clears the lists first, so a second call replaces the first one's
// result. declared needs an entry for each column, in the same order.
bool TTableRows::LayOut(const std::vector<TColumn>& columns, const std::vector<TDeclaredColumn>& declared,
                        unsigned keyLength)
{
    std::vector<TRowLayout::Kind> slotKinds;
    std::vector<unsigned> capacities;
    utf8Texts_.clear();
    packedColumns_.clear();
    bool packable = true;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool isInteger = columns[i].kind == TValueKind::Integer;
        slotKinds.push_back(isInteger ? TRowLayout::Kind::Integer : TRowLayout::Kind::Text);
        // A text slot holds what the plain SELECT's message would: the
        // declared length, or more where the caller asks.
        capacities.push_back(isInteger ? 0 : std::max(declared[i].length, columns[i].minTextLength));
        utf8Texts_.push_back(IsUtf8CharacterSet(declared[i].characterSet));
        // The packed column gets the same capacity as the slot, so both agree on the longest text:
        // declared 40 with a minimum of 60 gives 60 in each.
        packedColumns_.push_back({columns[i].name, columns[i].kind, capacities.back()});
        // An integer is read as INTEGER whatever its type; a fixed-length
        // text (CHAR) comes through the plain SELECT.
        packable = packable && (isInteger || declared[i].varyingText);
    }
    layout_ = TRowLayout(keyLength, slotKinds, capacities);
    return packable;
}

// Defined here because the header only forward-declares TPackedRowReader, and its unique_ptr needs
// the complete type to delete it.
TTableRows::~TTableRows()
{
    Close();
}

// Can run more than once: Fetch calls it at the end of the rows or on a failure, and the
// destructor calls it again.
void TTableRows::Close()
{
    CloseQuietly(cursor_);
    packedReader_.reset();
}

bool TTableRows::Fetch()
{
    // Cleared before anything can return or throw, so a Fetch that brings nothing does not report
    // the previous one's bytes.
    answerBytes_ = 0;
    if (!cursor_ && !packedReader_)
        return false;
    bool fetched;
    try {
        if (packedReader_) {
            fetched = packedReader_->Next();
            // Read before Close below can destroy the reader, so the last answer is counted even
            // when it held no further row.
            answerBytes_ = packedReader_->AnswerBytes();
        } else {
            FbStatus status;
            fetched = cursor_->fetchNext(&status, fetched_->Buffer()) == Firebird::IStatus::RESULT_OK;
        }
    } catch (...) {
        Close();
        throw;
    }
    if (!fetched)
        Close();
    return fetched;
}

// Needs a row that Fetch has just reached. After the end of a packed read packedReader_ is null,
// and this would fall through to fetched_, which may never have been created.
void TTableRows::Store(std::byte* row) const
{
    const auto columns = static_cast<unsigned>(packedColumns_.size());
    if (packedReader_) {
        layout_.SetKey(row, packedReader_->Key());
        for (unsigned i = 0; i < columns; ++i) {
            // A value without content is a NULL: its slot is flagged and still written, with an
            // empty text or 0.
            const std::optional<std::string_view> value = packedReader_->Value(i);
            layout_.SetNull(row, i, !value);
            // The packed read hands integers over as text too, so "42" is parsed to 42 here.
            if (layout_.SlotAt(i).kind == TRowLayout::Kind::Text)
                layout_.SetText(row, i, value.value_or(std::string_view()));
            else
                layout_.SetInteger(row, i, value ? PackedRows::IntegerFromText(*value) : 0);
        }
        return;
    }
    layout_.SetKey(row, fetched_->Bytes(columns));
    for (unsigned i = 0; i < columns; ++i) {
        // The null flag is looked at before the value, because the message buffer holds nothing
        // meaningful for a NULL item.
        const bool isNull = fetched_->IsNull(i);
        layout_.SetNull(row, i, isNull);
        if (layout_.SlotAt(i).kind == TRowLayout::Kind::Integer)
            layout_.SetInteger(row, i, isNull ? 0 : fetched_->Integer(i));
        else
            layout_.SetText(row, i, isNull ? std::string_view() : fetched_->Text(i));
    }
}
