#pragma once
// Placing designer controls: every window builds its controls at the pixel
// positions of its layout, each with its designer name as objectName so that
// tests and the other windows find it by that name.
#include <QRect>
#include <QString>
#include <QStringList>

class QCheckBox;
class QColor;
class QLabel;
class QPushButton;
class QWidget;

namespace rzk {

class TsGroupBox;
class TsMaskEdit;
class TsRadioGroup;

// A push button with its caption, position and hint (none when empty). It is
// never a default button: Enter in an edit does not press it.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                    const QString& hint = QString());

// A label; name may be nullptr for the labels the layout leaves unnamed.
QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& geometry);

// A group box with a bold title.
TsGroupBox* Group(QWidget* parent, const char* name, const QString& title, const QRect& geometry);

// A masked edit under its mask.
TsMaskEdit* MaskEdit(QWidget* parent, const char* name, const QString& mask, const QRect& geometry);

// A radio group with its title and items, none selected.
TsRadioGroup* RadioGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items,
                         const QRect& geometry);

// Two check boxes of which at most one is checked: checking either, by the
// user or by the program, clears the other.
void ExcludeEachOther(QCheckBox* first, QCheckBox* second);

// The colour of the descriptive labels of the main and about windows.
QColor DescriptiveColor();

}  // namespace rzk
