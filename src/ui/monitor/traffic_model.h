#pragma once
// The traffic monitor's lines as a table model: the lines of the link's ring that
// pass the filter, one row each, brought up to date in batches (Sync). A view
// shows the hundred thousand lines of a full record without delay: rows are
// formatted only when they are painted.
#include <QAbstractTableModel>

#include <bitset>
#include <cstdint>
#include <deque>
#include <optional>

#include "link/traffic_ring.h"
#include "ui/monitor/traffic_format.h"

namespace rzk {

class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        TimeColumn,
        IntervalColumn,
        DirectionColumn,
        KindColumn,
        VerdictColumn,
        LetterColumn,
        TextColumn,
        ColumnCount
    };

    explicit TrafficModel(const TrafficRing& ring, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Brings the rows up to date with the record: lines the ring has dropped
    // leave the top, new lines that pass the filter join at the bottom.
    void Sync();
    // After the record was cleared: the rows and the letters seen start again.
    void Restart();
    void SetFilter(const TrafficFilter& filter);
    const TrafficFilter& Filter() const { return filter_; }

    // The line of a row; nullptr when the ring has dropped it since the last Sync.
    const TrafficLine* Line(int row) const;
    // The time since the line of the row above, in microseconds (none for the first row).
    std::optional<std::int64_t> IntervalUs(int row) const;
    // The rows as text, one line each (LineText), in the order given.
    QString RowsText(const QList<int>& rows) const;

    // Every reply letter seen in the record so far.
    const std::bitset<256>& Letters() const { return letters_; }

signals:
    // A reply letter was seen for the first time (or the letters were forgotten).
    void LettersChanged();

private:
    const TrafficRing& ring_;
    TrafficFilter filter_;
    std::deque<std::uint64_t> rows_;  // the line numbers shown, in order
    std::uint64_t synced_ = 0;        // the record's lines below this number have been looked at
    std::bitset<256> letters_;
};

}  // namespace rzk
