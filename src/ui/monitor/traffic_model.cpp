/*
 * Presents the filtered lines of a traffic ring as a table without copying them. rows_ holds ring
 * line numbers, and each cell is looked up and formatted only when it is asked for. Sync is the
 * only path that adds rows: it trims rows whose lines the ring has dropped, scans ring lines from
 * synced_ up to Total(), records their letters and appends the ones the filter accepts. SetFilter
 * and Restart reset the model and then call Sync, which keeps rows_ in ascending order and synced_
 * consistent. Between Syncs a row may point at a dropped line, so Line returns nullptr and every
 * reader handles that.
 */
#include "ui/monitor/traffic_model.h"

#include <QBrush>
#include <QColor>

namespace rzk {

TrafficModel::TrafficModel(const TrafficRing& ring, QObject* parent) : QAbstractTableModel(parent), ring_(ring) {}

int TrafficModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const TrafficLine* TrafficModel::Line(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return nullptr;
    const std::uint64_t number = rows_[static_cast<std::size_t>(row)];
    // Holds is checked before At, because the ring may have dropped this number since the last
    // Sync.
    return ring_.Holds(number) ? &ring_.At(number) : nullptr;
}

std::optional<std::int64_t> TrafficModel::IntervalUs(int row) const
{
    const TrafficLine* line = Line(row);
    // This measures against the row above in the table, not the ring's previous line. With a
    // filter on, the interval spans every hidden line in between. Row 0 asks for row -1, gets
    // nullptr and so shows no interval.
    const TrafficLine* previous = Line(row - 1);
    if (!line || !previous)
        return std::nullopt;
    return line->steadyUs - previous->steadyUs;
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const
{
    const TrafficLine* line = Line(index.row());
    if (!line)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn:
            return TimeText(line->time);
        case IntervalColumn:
            return IntervalText(IntervalUs(index.row()));
        case DirectionColumn:
            return DirectionText(line->direction);
        case KindColumn:
            return KindText(line->kind);
        case VerdictColumn:
            return VerdictText(*line);
        case LetterColumn:
            return LetterText(line->letter);
        case TextColumn:
            return LineBytesText(*line);
        default:
            return QVariant();
        }
    case Qt::ToolTipRole:
        // The full text also goes into the tooltip, so a long line can be read without widening
        // the column.
        return index.column() == TextColumn ? QVariant(LineBytesText(*line)) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == IntervalColumn)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (index.column() == DirectionColumn)
            return QVariant(Qt::AlignCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    // The order gives the priority: a wrong checksum is checked first, then sent lines, then
    // chunks, then the handshake. A matched case never reaches the later ones.
    case Qt::ForegroundRole:
        // A frame with a wrong checksum stands out in red; what the program
        // sends is blue; the handshake green; the raw chunks grey.
        if (line->verdict == FrameVerdict::Wrong)
            return QBrush(QColor(255, 0, 0));
        if (line->direction == TrafficDirection::Sent)
            return QBrush(QColor(0, 0, 192));
        if (line->kind == TrafficKind::Chunk)
            return QBrush(QColor(128, 128, 128));
        if (line->kind == TrafficKind::Probe || line->kind == TrafficKind::Confirmation)
            return QBrush(QColor(0, 128, 0));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers get nothing, so row numbers are not supplied.
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        switch (section) {
        case TimeColumn:
            return QStringLiteral("Время");
        case IntervalColumn:
            return QStringLiteral("Интервал, с");
        case DirectionColumn:
            return QStringLiteral("Напр.");
        case KindColumn:
            return QStringLiteral("Что");
        case VerdictColumn:
            return QStringLiteral("КС");
        case LetterColumn:
            return QStringLiteral("Б");
        case TextColumn:
            return QStringLiteral("Текст");
        default:
            return QVariant();
        }
    }
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case IntervalColumn:
            return QStringLiteral("Время от предыдущей показанной строки");
        case VerdictColumn:
            return QStringLiteral("Контрольная сумма принятого кадра");
        case LetterColumn:
            return QStringLiteral("Буква ответа (у команды — буква ответа на неё)");
        default:
            return QVariant();
        }
    }
    return QVariant();
}

// synced_ goes back to 0, so the Sync below looks at every line the ring now holds. Emitting
// LettersChanged lets listeners rebuild from the empty letter set.
void TrafficModel::Restart()
{
    beginResetModel();
    rows_.clear();
    synced_ = 0;
    letters_.reset();
    endResetModel();
    emit LettersChanged();
    Sync();
}

void TrafficModel::Sync()
{
    std::size_t gone = 0;
    // rows_ is in ascending order, so the dropped lines are exactly a run at the front. For
    // example, with First() = 100 and rows {95, 98, 103}, gone is 2 and rows 0 to 1 are removed.
    while (gone < rows_.size() && rows_[gone] < ring_.First())
        ++gone;
    if (gone > 0) {
        beginRemoveRows(QModelIndex(), 0, static_cast<int>(gone) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(gone));
        endRemoveRows();
    }

    std::vector<std::uint64_t> added;
    bool newLetter = false;
    // Starting at the larger of synced_ and First() skips lines already looked at, and also lines
    // dropped before they were ever seen.
    for (std::uint64_t n = std::max(synced_, ring_.First()); n < ring_.Total(); ++n) {
        const TrafficLine& line = ring_.At(n);
        // Letters are gathered from every new line, including the ones the filter rejects, so a
        // letter can be offered in the letter list while its lines are hidden.
        if (line.letter && !letters_.test(static_cast<unsigned char>(line.letter))) {
            letters_.set(static_cast<unsigned char>(line.letter));
            newLetter = true;
        }
        if (filter_.Accepts(line))
            added.push_back(n);
    }
    // Everything below Total() has now been looked at, whether or not it was shown.
    synced_ = ring_.Total();
    if (!added.empty()) {
        const int first = static_cast<int>(rows_.size());
        // All new rows are inserted in one batch, so the view gets a single insert notification
        // per Sync.
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
        rows_.insert(rows_.end(), added.begin(), added.end());
        endInsertRows();
    }
    if (newLetter)
        emit LettersChanged();
}

void TrafficModel::SetFilter(const TrafficFilter& filter)
{
    beginResetModel();
    filter_ = filter;
    rows_.clear();
    // Only lines already looked at are refiltered inside the reset. Lines added since then are
    // left to the Sync call, which appends them with proper insert notifications. The letter set
    // is not touched here.
    for (std::uint64_t n = ring_.First(); n < synced_ && n < ring_.Total(); ++n)
        if (filter_.Accepts(ring_.At(n)))
            rows_.push_back(n);
    endResetModel();
    Sync();
}

QString TrafficModel::RowsText(const QList<int>& rows) const
{
    QString out;
    for (const int row : rows) {
        // Rows whose lines were dropped are skipped, so the text can hold fewer lines than rows
        // were asked for.
        if (const TrafficLine* line = Line(row)) {
            out += LineText(*line, IntervalUs(row));
            out += QLatin1Char('\n');
        }
    }
    return out;
}

}  // namespace rzk
