#pragma once
// Radio group with an item index: a titled box of radio buttons laid out in
// columns, one of them selected or none.
//
// ItemIndex() is -1 when no item is selected. SetItemIndex clamps its
// argument to the items, as the classic radio group does: anything below -1
// reads as -1 (no selection), anything beyond the last item selects the last
// item (so a device digit 0 selects the first of two items and any larger
// digit the second). With no items every index reads as -1.
//
// ItemIndexChanged is emitted whenever the index changes, by a click or by the
// program, including a change to -1; it is not emitted when the index stays
// the same. The windows hang their "Click" rules on it.
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QGridLayout;
class QRadioButton;

namespace rzk {

class TsRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TsRadioGroup(QWidget* parent = nullptr);
    TsRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    // Items: replacing the list keeps the index, clamped to the new items.
    QStringList Items() const { return items_; }
    void SetItems(const QStringList& items);
    int ItemCount() const { return items_.size(); }
    QString Item(int index) const;
    // Changes one item's caption; an index outside the items is ignored.
    void SetItem(int index, const QString& caption);

    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);

    // Number of columns (at least 1); items fill the columns top to bottom,
    // then left to right.
    int Columns() const { return columns_; }
    void SetColumns(int columns);

    // The button of an item (for tests and for hints); nullptr outside the items.
    QRadioButton* Button(int index) const;

signals:
    void ItemIndexChanged(int index);

private:
    void Rebuild();
    void Arrange();
    void SyncButtons();
    void OnButtonToggled(int index, bool checked);

    QStringList items_;
    QList<QRadioButton*> buttons_;
    QGridLayout* grid_ = nullptr;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool syncing_ = false;
};

}  // namespace rzk
