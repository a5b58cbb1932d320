/*
 * Runs the device configuration table: a grid of kMaxDevices rows addressed 1-based through Cell
 * and SetCell, an inline editor frame for adding and editing rows, and buttons that delete a row
 * or send the table. Three row snapshots drive it: device_ holds what the device last reported,
 * the grid shows what the user has, and writing_ holds what was last sent. Grid edits are followed
 * by UpdateMarks, which marks rows differing from device_. ParseDeviceTable replaces device_ from
 * a reply, and DeviceTableWritten adopts writing_ once the write is confirmed.
 */
#include "ui/main/device_table_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "link/device_link.h"
#include "link/wire_text.h"
#include "protocol/field_rules.h"
#include "protocol/phones.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/changed_mark.h"
#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/mask_edit.h"

namespace rzk {

namespace {

constexpr int kGridColumns = 4;
constexpr int kRowHeight = 20;

// The combo and grid captions. IndexCellText and CellToIndex treat a caption's position in this
// list as its table index.
QStringList DeviceTypeNames()
{
    QStringList names;
    for (const std::string_view name : kDeviceTypeNames)
        names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    return names;
}

QStringList BusSpeedTexts()
{
    QStringList texts;
    for (const std::string_view speed : kBusSpeeds)
        texts << QString::fromLatin1(speed.data(), static_cast<qsizetype>(speed.size()));
    return texts;
}

// The grid cell of a type or speed index: the table's text, or the character
// itself when it lies outside the table (written back unchanged).
QString IndexCellText(char index, int tableIndex, const QStringList& table)
{
    // A negative or too-large table index keeps the raw character, so sending writes it back as it
    // came.
    if (tableIndex >= 0 && tableIndex < table.size())
        return table.at(tableIndex);
    return FromWire(std::string_view(&index, 1));
}

// The index character a type or speed cell stands for (see CellIndex).
std::optional<char> CellToIndex(const QString& cell, const QStringList& table)
{
    // The encoded entries are kept here because the string_views built next point into these
    // strings; they must outlive the CellIndex call.
    std::vector<std::string> wire;
    for (const QString& entry : table)
        wire.push_back(ToWire(entry));
    const std::vector<std::string_view> entries(wire.begin(), wire.end());
    return CellIndex(ToWire(cell), entries);
}

QStringList EmptyRow()
{
    // Rows compare by text, so an empty row is kGridColumns empty strings, matching what Shown
    // reads from blank cells.
    return QStringList(kGridColumns, QString());
}

}  // namespace

TDeviceTablePanel::TDeviceTablePanel(QWidget* form, DeviceLink& link) : QObject(form), form_(form), link_(link)
{
    setObjectName(QStringLiteral("DeviceTablePanel"));
    sGroupBox4 = Group(form, "sGroupBox4", QStringLiteral("Конфигурация"), QRect(296, 262, 457, 274));

    // The header row is the grid's own header: always in view, never a row
    // that can be selected.
    StringGrid1 = new QTableWidget(kMaxDevices, kGridColumns, sGroupBox4);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(16, 32, 401, 161);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = StringGrid1->horizontalHeader();
    // The header has the row height, so it lines up like a first row of the grid.
    header->setFixedHeight(kRowHeight);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(240, 251, 255);"
                                         " border: none; border-right: 1px solid #c0c0c0;"
                                         " border-bottom: 1px solid #c0c0c0; padding-left: 0px; }"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral(" №"), QStringLiteral(" Устройство"),
                                            QStringLiteral("  Скорость"), QStringLiteral("   Номер")});
    StringGrid1->setShowGrid(true);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[kGridColumns] = {30, 110, 110, 110};
    for (int c = 0; c < kGridColumns; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    // Every cell gets an item up front, so Cell and SetChangedMark always find one.
    for (int r = 0; r < kMaxDevices; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            StringGrid1->setItem(r, c, new QTableWidgetItem);

    sButton10 = Button(sGroupBox4, "sButton10", QStringLiteral("Добавить"), QRect(16, 200, 130, 27),
                       QStringLiteral("Добавить в список новое устройство"));
    sButton9 = Button(sGroupBox4, "sButton9", QStringLiteral("Редактировать"), QRect(151, 200, 131, 27),
                      QStringLiteral("Редактировать выбранное устройство"));
    sButton8 = Button(sGroupBox4, "sButton8", QStringLiteral("Удалить"), QRect(287, 200, 130, 27),
                      QStringLiteral("Удалить устройство из списка"));
    sButton7 = Button(sGroupBox4, "sButton7", QStringLiteral("Установить"), QRect(16, 236, 401, 27),
                      QStringLiteral("Установить конфигурацию на РЗК"));
    // The editor must exist before the handler table below, which connects its OK and Cancel
    // buttons.
    BuildEditor();

    const std::array<std::pair<QPushButton*, void (TDeviceTablePanel::*)()>, 6> handlers{
        {{sButton10, &TDeviceTablePanel::sButton10Click},
         {sButton9, &TDeviceTablePanel::sButton9Click},
         {sButton11, &TDeviceTablePanel::sButton11Click},
         {sButton12, &TDeviceTablePanel::sButton12Click},
         {sButton8, &TDeviceTablePanel::sButton8Click},
         {sButton7, &TDeviceTablePanel::sButton7Click}}};
    // Every click handler runs through RunGuarded. The init-capture copies the member pointer into
    // each lambda.
    for (const auto& [button, handler] : handlers)
        connect(button, &QPushButton::clicked, this,
                [this, handler = handler] { RunGuarded([&] { (this->*handler)(); }); });
    // Converts the grid's 0-based row to the panel's 1-based row; no current cell (-1) stays -1.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { StringGrid1SelectCell(row < 0 ? -1 : row + 1); });
    // The send button follows the link's state.
    connect(&link_, &DeviceLink::StateChanged, this, [this] { UpdateInput(); });
    // Until a reply arrives, the device counts as empty, so any typed row shows as changed.
    device_.fill(EmptyRow());
    writing_ = device_;
    UpdateInput();
}

void TDeviceTablePanel::BuildEditor()
{
    sPanel14 = new QFrame(sGroupBox4);
    sPanel14->setObjectName(QStringLiteral("sPanel14"));
    // The frame covers the lower part of the grid and is raised over it. It stays hidden until Add
    // or Edit.
    sPanel14->setGeometry(8, 80, 417, 97);
    sPanel14->setFrameShape(QFrame::StyledPanel);
    sPanel14->setFrameShadow(QFrame::Raised);
    sPanel14->setAutoFillBackground(true);
    Label(sPanel14, nullptr, QStringLiteral("Устройство"), QRect(8, 6, 130, 18));
    Label(sPanel14, nullptr, QStringLiteral("Скорость"), QRect(150, 6, 120, 18));
    Label(sPanel14, nullptr, QStringLiteral("Номер"), QRect(290, 6, 80, 18));
    sComboBox3 = new QComboBox(sPanel14);
    sComboBox3->setObjectName(QStringLiteral("sComboBox3"));
    sComboBox3->setGeometry(8, 26, 135, 25);
    sComboBox4 = new QComboBox(sPanel14);
    sComboBox4->setObjectName(QStringLiteral("sComboBox4"));
    sComboBox4->setGeometry(150, 26, 130, 25);
    sMaskEdit8 = new TsMaskEdit(QStringLiteral("999;0;*"), sPanel14);
    sMaskEdit8->setObjectName(QStringLiteral("sMaskEdit8"));
    sMaskEdit8->setGeometry(290, 26, 60, 25);
    sButton11 = Button(sPanel14, "sButton11", QStringLiteral("OK"), QRect(100, 62, 100, 27),
                       QStringLiteral("Подтвердить введённые данные"));
    sButton12 = Button(sPanel14, "sButton12", QStringLiteral("Отмена"), QRect(216, 62, 100, 27),
                       QStringLiteral("Отменить ввод данных"));
    sPanel14->raise();
    sPanel14->hide();
}

// ------------------------------------------------------------------ cells

QString TDeviceTablePanel::Cell(int row, int col) const
{
    const QTableWidgetItem* item = StringGrid1->item(row - 1, col);
    return item ? item->text() : QString();
}

void TDeviceTablePanel::SetCell(int row, int col, const QString& text)
{
    QTableWidgetItem* item = StringGrid1->item(row - 1, col);
    if (!item) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(row - 1, col, item);
    }
    // The same text again is no change of the grid's model (an empty
    // cell at first holds no text at all, shown as the empty text).
    if (item->text() != text)
        item->setText(text);
}

// A row counts as a device by its number column. Devices fill rows 1 to the returned row without
// gaps, because adding appends after it and deleting shifts rows up. 0 means an empty table.
int TDeviceTablePanel::LastDeviceRow() const
{
    for (int r = kMaxDevices; r >= 1; --r)
        if (!Cell(r, 0).isEmpty())
            return r;
    return 0;
}

bool TDeviceTablePanel::IsDeviceRow(int row) const
{
    return row >= 1 && row <= LastDeviceRow();
}

// A copy of all cell texts, in the same 0-based layout as device_ and writing_.
TDeviceTablePanel::Rows TDeviceTablePanel::Shown() const
{
    Rows rows;
    for (int r = 1; r <= kMaxDevices; ++r)
        rows[static_cast<std::size_t>(r - 1)] = {Cell(r, 0), Cell(r, 1), Cell(r, 2), Cell(r, 3)};
    return rows;
}

// Records beyond the grid's rows are dropped. Two records fill rows 0 and 1 with the numbers "1"
// and "2" and leave the rest empty.
TDeviceTablePanel::Rows TDeviceTablePanel::RowsOf(const std::vector<DeviceRecord>& records) const
{
    Rows rows;
    rows.fill(EmptyRow());
    const QStringList types = DeviceTypeNames();
    const QStringList speeds = BusSpeedTexts();
    std::size_t row = 0;
    for (const DeviceRecord& record : records) {
        if (row >= rows.size())
            break;
        rows[row] = {QString::number(row + 1), IndexCellText(record.type, DeviceTypeIndex(record.type), types),
                     IndexCellText(record.speed, BusSpeedIndex(record.speed), speeds), FromWire(record.number)};
        ++row;
    }
    return rows;
}

// ------------------------------------------------------- state and marks

bool TDeviceTablePanel::Changed() const
{
    // An open editor counts as a change even before OK. isVisibleTo checks the panel relative to
    // the form, so the answer holds while the form itself is hidden.
    return sPanel14->isVisibleTo(form_) || Shown() != device_;
}

void TDeviceTablePanel::UpdateMarks()
{
    const Rows shown = Shown();
    for (int r = 0; r < kMaxDevices; ++r) {
        // A whole row is marked when any of its cells differs from the device's row.
        const bool changed = shown[static_cast<std::size_t>(r)] != device_[static_cast<std::size_t>(r)];
        for (int c = 0; c < kGridColumns; ++c)
            SetChangedMark(StringGrid1->item(r, c), changed);
    }
}

void TDeviceTablePanel::UpdateInput()
{
    // While the editor is open, the grid and the row buttons are locked, so selectedRow_ cannot
    // move under it. Sending also needs a link that can send.
    const bool editing = sPanel14->isVisibleTo(form_);
    StringGrid1->setEnabled(!editing);
    for (QPushButton* button : {sButton10, sButton9, sButton8})
        button->setEnabled(!editing);
    sButton7->setEnabled(!editing && link_.CanSend());
}

void TDeviceTablePanel::ShowEditor()
{
    sPanel14->show();
    sPanel14->raise();
    UpdateInput();
}

void TDeviceTablePanel::HideEditor()
{
    sPanel14->hide();
    // Both OK and Cancel leave add mode, so a later edit is not taken for an add.
    adding_ = false;
    UpdateInput();
}

// Refills the combo boxes from the tables with no choice made, then empties the grid and the
// device snapshot, which leaves no row marked.
void TDeviceTablePanel::Clear()
{
    for (auto& row : device_)
        row = EmptyRow();
    sMaskEdit8->clear();
    sComboBox3->clear();
    sComboBox3->addItems(DeviceTypeNames());
    sComboBox3->setCurrentIndex(-1);
    sComboBox4->clear();
    sComboBox4->addItems(BusSpeedTexts());
    sComboBox4->setCurrentIndex(-1);
    for (int r = 1; r <= kMaxDevices; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            SetCell(r, c, QString());
    UpdateMarks();
}

// ---------------------------------------------------------------- editing

void TDeviceTablePanel::StringGrid1SelectCell(int row)
{
    // A row of -1 (no current cell) leaves the last selection in place.
    if (row >= 0)
        selectedRow_ = row;
}

void TDeviceTablePanel::sButton10Click()
{
    // Checked here so a full table does not open the editor. OK checks again when it picks the
    // row.
    if (LastDeviceRow() >= kMaxDevices) {
        Alerts::InputError(QStringLiteral("Таблица заполнена: не более 32 устройств"), form_);
        return;
    }
    sComboBox3->setCurrentIndex(-1);
    sComboBox4->setCurrentIndex(-1);
    sMaskEdit8->clear();
    adding_ = true;
    ShowEditor();
}

void TDeviceTablePanel::sButton9Click()
{
    // Only a device row can be edited: the empty rows below the last device
    // hold nothing to edit.
    if (!IsDeviceRow(selectedRow_)) {
        Alerts::InputError(QStringLiteral("Не выбрана строка для редактирования"), form_);
        return;
    }
    adding_ = false;
    // A cell kept as a raw character from a reply matches no entry; the combo then keeps its
    // previous choice.
    const int type = sComboBox3->findText(Cell(selectedRow_, 1), Qt::MatchExactly);
    if (type >= 0)
        sComboBox3->setCurrentIndex(type);
    const int speed = sComboBox4->findText(Cell(selectedRow_, 2), Qt::MatchExactly);
    if (speed >= 0)
        sComboBox4->setCurrentIndex(speed);
    sMaskEdit8->SetText(Cell(selectedRow_, 3));
    ShowEditor();
}

void TDeviceTablePanel::sButton11Click()
{
    if (sComboBox3->currentIndex() < 0) {
        Alerts::InputError(QStringLiteral("Вы не ввели тип прибора"), form_);
        return;
    }
    if (sComboBox4->currentIndex() < 0) {
        Alerts::InputError(QStringLiteral("Вы не ввели скорость прибора"), form_);
        return;
    }
    const QString number = sMaskEdit8->Text();
    // Exactly three digits are required: "12" or "12a" is refused.
    if (number.size() != 3 || !IsDigits(ToWire(number))) {
        Alerts::InputError(QStringLiteral("В номере должно быть три цифры"), form_);
        return;
    }
    int row = selectedRow_;
    if (adding_) {
        // Adding appends after the last device and numbers the new row. Editing leaves the number
        // column as it is.
        row = LastDeviceRow() + 1;
        if (row > kMaxDevices) {
            Alerts::InputError(QStringLiteral("Таблица заполнена: не более 32 устройств"), form_);
            return;
        }
        SetCell(row, 0, QString::number(row));
    } else if (!IsDeviceRow(row)) {
        Alerts::InputError(QStringLiteral("Не выбрана строка для редактирования"), form_);
        return;
    }
    SetCell(row, 1, sComboBox3->currentText());
    SetCell(row, 2, sComboBox4->currentText());
    SetCell(row, 3, number);
    HideEditor();
    UpdateMarks();
}

void TDeviceTablePanel::sButton12Click()
{
    // Discards the editor's input; the grid is untouched.
    HideEditor();
}

void TDeviceTablePanel::sButton8Click()
{
    // An empty row below the devices deletes nothing.
    if (!IsDeviceRow(selectedRow_)) {
        Alerts::InputError(QStringLiteral("Не выбрана строка для удаления"), form_);
        return;
    }
    const int last = LastDeviceRow();
    // Only the type, speed and number columns move up, so the row numbers stay 1 to last-1.
    // Deleting row 1 of 3 moves rows 2 and 3 up one and clears row 3.
    for (int r = selectedRow_; r < last; ++r)
        for (int c = 1; c < kGridColumns; ++c)
            SetCell(r, c, Cell(r + 1, c));
    for (int c = 0; c < kGridColumns; ++c)
        SetCell(last, c, QString());
    UpdateMarks();
}

void TDeviceTablePanel::sButton7Click()
{
    // Set before any check, so it holds even when nothing is sent.
    link_.Shared().activeWindow = kMainWindow;
    const int last = LastDeviceRow();
    if (last == 0) {
        Alerts::InputError(QStringLiteral("Нет данных для передачи"), form_);
        return;
    }
    const QStringList types = DeviceTypeNames();
    const QStringList speeds = BusSpeedTexts();
    std::vector<DeviceRecord> records;
    for (int r = 1; r <= last; ++r) {
        const std::optional<char> type = CellToIndex(Cell(r, 1), types);
        if (!type) {
            Alerts::InputError(QStringLiteral("Вы не ввели тип прибора"), form_);
            return;
        }
        const std::optional<char> speed = CellToIndex(Cell(r, 2), speeds);
        if (!speed) {
            Alerts::InputError(QStringLiteral("Вы не ввели скорость прибора"), form_);
            return;
        }
        // The record's fields are in declaration order: type, number, speed.
        records.push_back(DeviceRecord{*type, ToWire(Cell(r, 3)), *speed});
        // A character kept from a reply goes back only when the device's
        // rules take it (the rules a saved table is written by).
        const DeviceRecord& record = records.back();
        // The field is named by the 1-based row number, so the first device is "1".
        const std::string field = std::to_string(r);
        const std::string problem =
            FieldWriteProblem(SettingsGroupId::DeviceTable, field, record.type + record.number + record.speed);
        if (!problem.empty()) {
            QString title = QString::fromStdString(FieldTitle(SettingsGroupId::DeviceTable, field));
            title[0] = title[0].toUpper();
            Alerts::InputError(title + QStringLiteral(": ") + QString::fromStdString(problem), form_);
            return;
        }
    }
    // A refused send leaves the previous snapshot and flag as they were.
    if (!link_.SendRequest(DeviceTableWriteCommand(records)))
        return;
    // The snapshot of what was sent. DeviceTableWritten adopts it only once the device confirms.
    writing_ = Shown();
    writeSent_ = true;
}

// ---------------------------------------------------------------- replies

void TDeviceTablePanel::ParseDeviceTable(const std::string& frame)
{
    const std::vector<DeviceRecord> records = ParseDeviceTableReply(frame);
    // Taken before device_ changes. With the editor open or unsent edits in the grid, the user's
    // texts stay and only the marks are recomputed against the new device rows.
    const bool keep = Changed();
    device_ = RowsOf(records);
    if (!keep) {
        // Rows after the list are emptied: stale rows would be written back.
        for (int r = 1; r <= kMaxDevices; ++r)
            for (int c = 0; c < kGridColumns; ++c)
                SetCell(r, c, device_[static_cast<std::size_t>(r - 1)][c]);
    }
    UpdateMarks();
    // The parsed records also go to the link's device state.
    link_.Device().SetTable(records);
}

void TDeviceTablePanel::DeviceTableWritten()
{
    // A confirmation without a send from this panel changes nothing.
    if (!writeSent_)
        return;
    writeSent_ = false;
    // Edits made after sending stay marked, since they differ from the sent snapshot.
    device_ = writing_;
    UpdateMarks();
}

}  // namespace rzk
