/*
 * Builds the backup window's tree from a BackupTreeContent. FillBackupTree clears the tree and
 * calls FillGroup once per group, adding a top-level row with the group's fields below it. The
 * file's and the device's groups are compared only when both are in the Read state. The field rows
 * list every field of the file first, then the fields only the device has. The verdict column
 * joins the difference, any field-rule refusal and, when a write result exists for the group, that
 * result in place of the comparison. ShownWire and PlainToolTip cut device bytes and escape text
 * so that values paint as plain text.
 */
#include "ui/backup/backup_tree.h"

#include <QTreeWidget>

#include <algorithm>

#include "link/wire_text.h"
#include "protocol/field_rules.h"
#include "protocol/settings_backup.h"

namespace rzk {

namespace {

// The length is passed explicitly, so a string_view that does not end in a zero byte converts
// correctly.
QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The device's answer is wire bytes, so it goes through ShownWire and is cut to kShownValueChars
// like any cell value.
QString StateText(const SettingsGroup& group)
{
    QString text = Utf8(GroupStateTitle(group.state));
    if (!group.answer.empty())
        text += QStringLiteral(" (") + ShownWire(group.answer) + QStringLiteral(")");
    return text;
}

// A field's row title: its name, with the row number for repeated names.
QString FieldTitle(const std::string& name, int occurrence, bool repeated)
{
    // For example, name "X" at occurrence 2 of a repeatable kind gives "X 2"; a kind with maxCount
    // 1 gives just "X".
    QString title = QString::fromStdString(name);
    if (repeated)
        title += QStringLiteral(" ") + QString::number(occurrence);
    return title;
}

// A group's row in bold; a field's row in plain weight, so its whole value fits.
void MarkDifferent(QTreeWidgetItem* item)
{
    // Only top-level rows have no parent, so this test makes group rows bold. The loop covers all
    // four BackupColumn columns.
    const bool bold = item->parent() == nullptr;
    for (int c = 0; c < 4; ++c) {
        item->setForeground(c, QColor(192, 0, 0));
        item->setBackground(c, QColor(255, 236, 236));
        QFont font = item->font(c);
        font.setBold(bold);
        item->setFont(c, font);
    }
}

// A value of the file that the field rules refuse: it stands out from the
// differences, and its tooltip says why.
void MarkNotWritable(QTreeWidgetItem* item, const QString& why)
{
    // The tooltip reads the longer value from the UserRole data of the file column. It must
    // therefore be called after FillGroup sets that data, and it replaces the plain tooltip set
    // there.
    item->setForeground(kFileValue, QColor(128, 0, 160));
    item->setBackground(kFileValue, QColor(244, 232, 255));
    QFont font = item->font(kFileValue);
    font.setItalic(true);
    font.setStrikeOut(true);
    item->setFont(kFileValue, font);
    item->setToolTip(kFileValue, PlainToolTip(QStringLiteral("Не будет записано в РЗК: %1.\n\n%2")
                                                  .arg(why, item->data(kFileValue, Qt::UserRole).toString())));
}

// Appends a part to a verdict ("отличается, полей: 2; не записать: ...").
void AddVerdict(QString& verdict, const QString& part)
{
    // The first part gets no separator: "" + "a" gives "a", then "a; b".
    verdict += (verdict.isEmpty() ? QString() : QStringLiteral("; ")) + part;
}

void FillGroup(QTreeWidget& tree, SettingsGroupId id, const BackupTreeContent& content)
{
    // A null pointer means that side is absent: no file opened, or no device read yet.
    const SettingsGroup* saved = content.file ? &content.file->Group(id) : nullptr;
    const SettingsGroup* device = content.device ? &content.device->Group(id) : nullptr;
    const GroupWriteResult* result = nullptr;
    // The loop does not stop at a match, so if several results share the id, the last one is used.
    if (content.results)
        for (const auto& r : *content.results)
            if (r.id == id)
                result = &r;

    auto* item = new QTreeWidgetItem(&tree);
    item->setText(kName, Utf8(SettingsGroupTitle(id)));
    item->setToolTip(kName, QStringLiteral("[") + Utf8(SettingsGroupSection(id)) + QStringLiteral("]"));
    if (saved)
        item->setText(kFileValue, StateText(*saved));
    if (device)
        item->setText(kDeviceValue, StateText(*device));
    // Only a group the file holds can be ticked for writing.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    if (saved && saved->state == GroupState::Read) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The tree is rebuilt on every fill, so ticks come back from content.ticked. A group that
        // is not Read never gets a checkbox.
        const bool on = std::find(content.ticked.begin(), content.ticked.end(), id) != content.ticked.end();
        item->setCheckState(kName, on ? Qt::Checked : Qt::Unchecked);
    }

    // The fields of both sides, the saved order first.
    std::vector<FieldDifference> differences;
    // Differences count only when both sides hold values. Otherwise a missing side would make
    // every field look different.
    const bool compared = saved && device && saved->state == GroupState::Read && device->state == GroupState::Read;
    if (compared)
        differences = CompareGroups(*saved, *device);
    // An absent or unread side is replaced by a group with no fields, so the row loops below
    // simply find nothing on that side.
    const SettingsGroup empty;
    const SettingsGroup& a = saved && saved->state == GroupState::Read ? *saved : empty;
    const SettingsGroup& b = device && device->state == GroupState::Read ? *device : empty;
    // Rows: every field of the file (equal ones included), then those
    // only the device has.
    std::vector<FieldDifference> rows;
    // Comparing the file's group with an empty group is how its fields are listed. The device's
    // value is then looked up by name and occurrence, and stays nullopt when the device has none.
    for (const auto& f : CompareGroups(a, SettingsGroup{})) {
        const std::string* other = b.Field(f.name, f.occurrence);
        rows.push_back({f.name, f.occurrence, f.first, other ? std::optional<std::string>(*other) : std::nullopt});
    }
    // Of the real differences, only those with no file value are added. Fields the file holds were
    // already added by the loop above.
    for (const auto& d : CompareGroups(a, b))
        if (!d.first)
            rows.push_back(d);
    const auto& kinds = SettingsGroupFields(id);
    for (const auto& row : rows) {
        // Numbering depends on the field kind's maxCount, not on how many occurrences are present.
        // A repeatable field with a single row still shows its number.
        const bool repeated = std::any_of(kinds.begin(), kinds.end(), [&](const SettingsFieldKind& k) {
            return k.name == row.name && k.maxCount > 1;
        });
        auto* child = new QTreeWidgetItem(item);
        child->setText(kName, FieldTitle(row.name, row.occurrence, repeated));
        // The cell holds the value cut short; the tooltip a longer piece.
        if (row.first) {
            child->setText(kFileValue, ShownWire(*row.first));
            // UserRole keeps the longer text, kToolTipValueChars long, for the tooltip and for
            // MarkNotWritable.
            child->setData(kFileValue, Qt::UserRole, ShownWire(*row.first, kToolTipValueChars));
        }
        if (row.second) {
            child->setText(kDeviceValue, ShownWire(*row.second));
            child->setData(kDeviceValue, Qt::UserRole, ShownWire(*row.second, kToolTipValueChars));
        }
        for (int c = kFileValue; c <= kDeviceValue; ++c)
            child->setToolTip(c, PlainToolTip(child->data(c, Qt::UserRole).toString()));
        QString verdict;
        // A field is marked different only when the groups were compared; with one side unread, no
        // row is marked.
        const bool differs = compared && std::any_of(differences.begin(), differences.end(), [&](const auto& d) {
                                 return d.name == row.name && d.occurrence == row.occurrence;
                             });
        if (differs) {
            verdict = QStringLiteral("отличается");
            MarkDifferent(child);
        }
        if (row.first) {
            // Each file value is checked against the field rules, whether or not the device was
            // read or the values differ.
            const std::string problem = FieldWriteProblem(id, row.name, *row.first);
            if (!problem.empty()) {
                AddVerdict(verdict, QStringLiteral("не записать: ") + QString::fromStdString(problem));
                MarkNotWritable(child, QString::fromStdString(problem));
            }
        }
        child->setText(kVerdict, verdict);
        child->setToolTip(kVerdict, PlainToolTip(verdict));
    }

    QString verdict;
    // A write result takes precedence over the comparison verdict. Any outcome but Written is
    // marked, and it is expanded unless it was also Cancelled.
    if (result) {
        verdict = OutcomeText(*result);
        if (result->outcome != GroupWriteResult::Outcome::Written)
            MarkDifferent(item);
        if (result->outcome != GroupWriteResult::Outcome::Written &&
            result->outcome != GroupWriteResult::Outcome::Cancelled)
            item->setExpanded(true);
    } else {
        if (compared) {
            verdict = differences.empty() ? QStringLiteral("совпадает")
                                          : QStringLiteral("отличается, полей: %1").arg(differences.size());
            if (!differences.empty())
                MarkDifferent(item);
        } else if (saved && device) {
            // One side holds no values: nothing to compare, said with its reason.
            const SettingsGroup& missing = saved->state != GroupState::Read ? *saved : *device;
            verdict = QStringLiteral("не сравнить: ") + Utf8(GroupStateTitle(missing.state));
            for (int c = 0; c < 4; ++c)
                item->setForeground(c, QColor(176, 96, 0));
        }
        // A group of the file that a write would refuse says so before it is ticked.
        if (saved && saved->state == GroupState::Read) {
            // A plan with no commands is the refusal case. RefusalText names the field and its
            // problem.
            const GroupWritePlan plan = PlanGroupWrite(*saved);
            if (plan.commands.empty()) {
                AddVerdict(verdict, QStringLiteral("не записать: ") + RefusalText(plan.field, plan.problem));
                item->setForeground(kVerdict, QColor(128, 0, 160));
                item->setExpanded(true);
            }
        }
    }
    item->setText(kVerdict, verdict);
    item->setToolTip(kVerdict, PlainToolTip(verdict));
    // This is checked outside the result branch, so a group with differences is expanded even when
    // a write result is shown.
    if (compared && !differences.empty())
        item->setExpanded(true);
}

}  // namespace

// A negative limit counts as zero. For example, 250 bytes with limit 200 give 200 converted
// characters plus U+2026, 201 in all.
QString ShownWire(std::string_view bytes, int limit)
{
    // One byte is one character in Windows-1251: the cut is made before converting.
    const auto size = static_cast<std::size_t>(std::max(limit, 0));
    if (bytes.size() <= size)
        return FromWire(bytes);
    return FromWire(bytes.substr(0, size)) + QChar(0x2026);
}

QString PlainToolTip(const QString& text)
{
    // An empty tooltip shows nothing. Escaping makes a value with "<" or "&" appear as written,
    // and pre-wrap keeps its spaces and line breaks.
    if (text.isEmpty())
        return {};
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void FillBackupTree(QTreeWidget& tree, const BackupTreeContent& content)
{
    // clear() deletes the previous rows, so item pointers taken before the call no longer hold.
    // ShowGroups gathers the ticks before calling here.
    tree.clear();
    for (const SettingsGroupId id : AllSettingsGroups())
        FillGroup(tree, id, content);
}

}  // namespace rzk
