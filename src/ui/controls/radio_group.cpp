/*
 * Keeps a list of captions and one selected index, and mirrors them into a grid of radio buttons
 * owned by the box. SetItems rebuilds the buttons and re-applies the clamped index, and Arrange
 * places them column by column. SyncButtons pushes the index into the buttons while a flag mutes
 * their signals. A user's click comes back through OnButtonToggled into SetItemIndex, the one
 * place that emits ItemIndexChanged.
 */
#include "ui/controls/radio_group.h"

#include <QGridLayout>
#include <QRadioButton>

namespace rzk {

TsRadioGroup::TsRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(6, 2, 6, 2);
    grid_->setHorizontalSpacing(6);
    grid_->setVerticalSpacing(0);
}

TsRadioGroup::TsRadioGroup(const QString& title, const QStringList& items, QWidget* parent) : TsRadioGroup(parent)
{
    setTitle(title);
    SetItems(items);
}

void TsRadioGroup::SetItems(const QStringList& items)
{
    items_ = items;
    Rebuild();
    SetItemIndex(itemIndex_);  // clamped to the new items
    // Needed because SetItemIndex returns early when the clamped index is unchanged, and the
    // freshly built buttons all start unchecked.
    SyncButtons();
}

QString TsRadioGroup::Item(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : QString();
}

void TsRadioGroup::SetItem(int index, const QString& caption)
{
    if (index < 0 || index >= items_.size())
        return;
    items_[index] = caption;
    buttons_.at(index)->setText(caption);
}

void TsRadioGroup::SetItemIndex(int index)
{
    if (index < -1)
        index = -1;
    // With no items this gives -1, so every index reads as no selection.
    if (index >= items_.size())
        index = items_.size() - 1;
    if (index == itemIndex_)
        return;
    itemIndex_ = index;
    SyncButtons();
    emit ItemIndexChanged(itemIndex_);
}

void TsRadioGroup::SetColumns(int columns)
{
    columns = qMax(1, columns);
    if (columns == columns_)
        return;
    columns_ = columns;
    Arrange();
}

QRadioButton* TsRadioGroup::Button(int index) const
{
    return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

void TsRadioGroup::Rebuild()
{
    for (QRadioButton* b : buttons_) {
        grid_->removeWidget(b);
        delete b;
    }
    buttons_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new QRadioButton(items_.at(i), this);
        // A box named "grp" gives "grp_item0", "grp_item1"; an unnamed box gives "item0".
        b->setObjectName(objectName().isEmpty() ? QStringLiteral("item%1").arg(i)
                                                : objectName() + QStringLiteral("_item%1").arg(i));
        // Each button reports its own index, captured by value.
        connect(b, &QRadioButton::toggled, this, [this, i](bool checked) { OnButtonToggled(i, checked); });
        buttons_ << b;
    }
    Arrange();
}

void TsRadioGroup::Arrange()
{
    // Column by column: each column holds ceil(count / columns) items.
    for (QRadioButton* b : buttons_)
        grid_->removeWidget(b);
    // Ceiling division: 5 items in 2 columns give 3 per column, so items 0 to 2 fill column 0 and
    // items 3 and 4 column 1. With no buttons the result is held at 1.
    const int perColumn = qMax(1, (int(buttons_.size()) + columns_ - 1) / columns_);
    for (int i = 0; i < buttons_.size(); ++i)
        grid_->addWidget(buttons_.at(i), i % perColumn, i / perColumn);
    // Equal stretch gives every column the same share of the box's width.
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnStretch(c, 1);
}

void TsRadioGroup::SyncButtons()
{
    // Set while buttons change, so their toggled signals do not feed back into SetItemIndex.
    syncing_ = true;
    for (int i = 0; i < buttons_.size(); ++i) {
        QRadioButton* b = buttons_.at(i);
        const bool want = i == itemIndex_;
        if (b->isChecked() == want)
            continue;
        if (!want) {
            // An exclusive button cannot be unchecked directly.
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        } else {
            b->setChecked(true);
        }
    }
    syncing_ = false;
}

void TsRadioGroup::OnButtonToggled(int index, bool checked)
{
    // Only a check selects. The uncheck of the previously checked button arrives as a separate
    // toggled(false) and carries nothing new.
    if (syncing_ || !checked)
        return;
    SetItemIndex(index);
}

}  // namespace rzk
