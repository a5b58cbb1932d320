// The masked edit (src/ui/controls/mask_edit.*), a real widget under the
// offscreen platform: the input is a sequence of steps (masks of the windows
// or masks written in the notation, values put in, keys typed, cursor and
// selection moves, clipboard, paste, the base class's own paths, input
// method), and after every step the edit is held to its header:
// - what it shows fits the mask: as long as the mask, each literal in its
//   place, each place blank or holding a character the place takes;
// - its value is what the notation says of what it shows (places in order,
//   literals when kept, an unfilled place inside as a blank, none at the end),
//   and so are its completeness and its count of filled places;
// - the value read back goes into a fresh edit unchanged;
// - a mask change keeps of the value what the new places take: the edit then
//   equals a fresh edit with the new mask given the old value, invents no
//   character and, where the new places take everything, loses none.
// The notation is parsed here once more from the header, independently of
// EditMaskFormat, and the two parses must agree.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "ui/controls/mask_edit.h"

namespace {

using rzk::EditMaskFormat;
using rzk::TsMaskEdit;
using rzk::fuzz::Reader;

QApplication* g_app = nullptr;
TsMaskEdit* g_probe = nullptr;

// The masks of the windows, and the unusual ones of the edit's tests.
const QString kMasks[] = {
    QStringLiteral("!\\8\\(999\\)999-99-99;0;*"),  // telephone number
    QStringLiteral("999;0;*"),                     // bus number
    QStringLiteral("#9CCC;0;*"),                   // sensor value
    QStringLiteral("0,00;0;*"),                    // pressure
    QStringLiteral("\\09\\.999;0;*"),              // calibration coefficient
    QStringLiteral(",999;0;*"),                    // level masks by decimal-point position
    QStringLiteral("9,99;0;*"),
    QStringLiteral("99,9;0;*"),
    QStringLiteral("9999,;0;*"),
    QStringLiteral("999,;0;*"),
    QStringLiteral("9999;0;*"),
    QString(),  // no mask: a plain edit
    QStringLiteral("A#8)09_0;0"),
    QStringLiteral("\\0000;0"),
    QStringLiteral("99_99;0;*"),
    QStringLiteral(">LL<ll;0;_"),
    QStringLiteral("\\8\\(999\\);1;_"),
    QStringLiteral("LLL;0;_"),
    QStringLiteral("\\;99;0;*"),
    QStringLiteral("aa-cc;1;*"),
};

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// ---- The notation, as the header writes it ----------------------------------

enum class Kind { Literal, Digit, DigitOrSign, Letter, AlphaNumeric, AnyChar };
enum class Case { Keep, Upper, Lower };

struct Position {
    Kind kind = Kind::Literal;
    bool required = false;
    QChar literal;
    Case caseMode = Case::Keep;
};

struct Model {
    QVector<Position> positions;
    bool keepLiterals = true;
    QChar blank = QLatin1Char('_');

    bool IsPlace(int i) const { return i >= 0 && i < positions.size() && positions[i].kind != Kind::Literal; }

    // The character a place stores for c, null when it refuses c.
    QChar Accept(int i, QChar c) const
    {
        if (!IsPlace(i) || c.isSpace() || !c.isPrint())
            return {};
        const Position& p = positions[i];
        const bool ascii = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        switch (p.kind) {
        case Kind::Digit:
            ok = ascii;
            break;
        case Kind::DigitOrSign:
            ok = ascii || c == QLatin1Char('+') || c == QLatin1Char('-');
            break;
        case Kind::Letter:
            ok = c.isLetter();
            break;
        case Kind::AlphaNumeric:
            ok = c.isLetter() || ascii;
            break;
        case Kind::AnyChar:
            ok = true;
            break;
        case Kind::Literal:
            break;
        }
        if (!ok)
            return {};
        return p.caseMode == Case::Upper ? c.toUpper() : p.caseMode == Case::Lower ? c.toLower() : c;
    }
};

Model ParseNotation(const QString& mask)
{
    // Fields at the ";" not escaped by "\"; the third runs to the end.
    QStringList fields{QString()};
    for (int i = 0; i < mask.size(); ++i) {
        if (mask[i] == QLatin1Char('\\') && i + 1 < mask.size()) {
            fields.last() += mask[i];
            fields.last() += mask[++i];
        } else if (mask[i] == QLatin1Char(';') && fields.size() < 3) {
            fields << QString();
        } else {
            fields.last() += mask[i];
        }
    }
    Model m;
    if (fields.size() > 1)
        m.keepLiterals = fields[1] != QLatin1String("0");
    if (fields.size() > 2 && !fields[2].isEmpty())
        m.blank = fields[2][0];
    Case caseMode = Case::Keep;
    const QString& chars = fields[0];
    for (int i = 0; i < chars.size(); ++i) {
        Position p;
        p.caseMode = caseMode;
        const char16_t c = chars[i].unicode();
        if (c == u'\\') {
            if (i + 1 < chars.size()) {  // a "\" at the very end stands for nothing
                p.literal = chars[++i];
                m.positions << p;
            }
            continue;
        }
        if (c == u'!')
            continue;
        if (c == u'>') {
            caseMode = Case::Upper;
            continue;
        }
        if (c == u'<') {
            const bool neither = i + 1 < chars.size() && chars[i + 1] == QLatin1Char('>');
            caseMode = neither ? Case::Keep : Case::Lower;
            i += neither ? 1 : 0;
            continue;
        }
        switch (c) {
        case u'_':
            p.literal = QLatin1Char(' ');
            break;
        case u'0':
        case u'9':
            p.kind = Kind::Digit;
            break;
        case u'#':
            p.kind = Kind::DigitOrSign;
            break;
        case u'L':
        case u'l':
            p.kind = Kind::Letter;
            break;
        case u'A':
        case u'a':
            p.kind = Kind::AlphaNumeric;
            break;
        case u'C':
        case u'c':
            p.kind = Kind::AnyChar;
            break;
        default:
            p.literal = chars[i];
            break;
        }
        p.required = c == u'0' || c == u'L' || c == u'A' || c == u'C';
        m.positions << p;
    }
    return m;
}

void CheckSameParse(const QString& mask, const Model& m)
{
    const EditMaskFormat format(mask);
    FUZZ_CHECK_MSG(format.Length() == m.positions.size(), Utf8(mask));
    FUZZ_CHECK_MSG(format.KeepLiterals() == m.keepLiterals && format.Blank() == m.blank, Utf8(mask));
    for (int i = 0; i < m.positions.size(); ++i) {
        const auto& got = format.Positions()[i];
        const Position& want = m.positions[i];
        FUZZ_CHECK_MSG(static_cast<int>(got.kind) == static_cast<int>(want.kind) && got.required == want.required &&
                           static_cast<int>(got.caseMode) == static_cast<int>(want.caseMode) &&
                           (want.kind != Kind::Literal || got.literal == want.literal),
                       Utf8(mask) + " position " + std::to_string(i));
    }
}

// ---- The edit's promises --------------------------------------------------------

void CheckEdit(TsMaskEdit& edit, const QString& mask, const Model& m, const EditMaskFormat& format)
{
    const QString shown = edit.EditText();
    const QString value = edit.Text();
    // (The message is made only for a failed check.)
    const auto where = [&] { return Utf8(mask) + " shows \"" + Utf8(shown) + "\" value \"" + Utf8(value) + "\""; };
    FUZZ_CHECK_MSG(edit.EditMask() == mask, where());
    if (m.positions.isEmpty()) {
        FUZZ_CHECK_MSG(value == shown, where());  // a plain edit
        FUZZ_CHECK(edit.IsMaskComplete());
        return;
    }
    const int length = m.positions.size();
    FUZZ_CHECK_MSG(shown.size() == length && edit.maxLength() == length, where());
    FUZZ_CHECK_MSG(edit.cursorPosition() >= 0 && edit.cursorPosition() <= length, where());

    bool ambiguous = false;  // a place shows the blank character that it also takes
    int places = 0;
    for (int i = 0; i < length; ++i) {
        const Position& p = m.positions[i];
        if (p.kind == Kind::Literal) {
            FUZZ_CHECK_MSG(shown[i] == p.literal, where() + " at " + std::to_string(i));
            continue;
        }
        ++places;
        if (shown[i] == m.blank) {
            ambiguous = ambiguous || m.Accept(i, m.blank) == m.blank;
            continue;
        }
        FUZZ_CHECK_MSG(m.Accept(i, shown[i]) == shown[i], where() + " at " + std::to_string(i));
    }
    FUZZ_CHECK_MSG(edit.PlaceCount() == places, where());

    if (!ambiguous) {
        int last = -1;
        int filled = 0;
        bool complete = true;
        for (int i = 0; i < length; ++i) {
            if (!m.IsPlace(i))
                continue;
            if (shown[i] != m.blank) {
                last = i;
                ++filled;
            } else if (m.positions[i].required) {
                complete = false;
            }
        }
        QString expected;
        for (int i = 0; i <= last; ++i) {
            if (!m.IsPlace(i)) {
                if (m.keepLiterals)
                    expected += m.positions[i].literal;
            } else {
                expected += shown[i] == m.blank ? QChar(QLatin1Char(' ')) : shown[i];
            }
        }
        FUZZ_CHECK_MSG(value == expected, where() + " expected \"" + Utf8(expected) + "\"");
        FUZZ_CHECK_MSG(edit.FilledPlaceCount() == filled, where());
        FUZZ_CHECK_MSG(edit.IsMaskComplete() == complete, where());
    }

    // The value read back goes in again unchanged (through the rules here,
    // through a fresh edit at the end of the input and after mask changes).
    const EditMaskFormat::Filling again = format.FromValue(value);
    FUZZ_CHECK_MSG(format.Display(again) == shown && format.Value(again) == value, where());
}

void CheckFreshEdit(const TsMaskEdit& edit)
{
    g_probe->SetEditMask(edit.EditMask());
    g_probe->SetText(edit.Text());
    FUZZ_CHECK_MSG(g_probe->EditText() == edit.EditText() && g_probe->Text() == edit.Text(),
                   Utf8(edit.EditMask()) + " value \"" + Utf8(edit.Text()) + "\" shown \"" + Utf8(edit.EditText()) +
                       "\", a fresh edit shows \"" + Utf8(g_probe->EditText()) + "\"");
}

// After SetEditMask: the old value put into the new places.
void CheckMaskChange(TsMaskEdit& edit, const QString& held, const QString& mask, const Model& m)
{
    const QString value = edit.Text();
    const std::string where = "\"" + Utf8(held) + "\" -> " + Utf8(mask) + " gave \"" + Utf8(value) + "\" shown \"" +
                              Utf8(edit.EditText()) + "\"";
    g_probe->SetEditMask(mask);
    g_probe->SetText(held);
    FUZZ_CHECK_MSG(g_probe->Text() == value && g_probe->EditText() == edit.EditText(), where);
    if (m.positions.isEmpty()) {
        FUZZ_CHECK_MSG(value == held, where);
        return;
    }
    if (m.keepLiterals)
        return;
    // Nothing invented: the characters kept are the old value's, in order
    // (a case directive may change their case).
    int from = 0;
    for (const QChar c : value) {
        if (c == QLatin1Char(' '))
            continue;
        while (from < held.size() && held[from] != c && held[from].toUpper() != c && held[from].toLower() != c)
            ++from;
        FUZZ_CHECK_MSG(from < held.size(), where);
        ++from;
    }
    // Nothing lost where the new places take every character, enough of them.
    bool takesAll = true;
    int places = 0;
    for (const Position& p : m.positions) {
        if (p.kind == Kind::Literal)
            continue;
        ++places;
        takesAll = takesAll && p.kind == Kind::AnyChar && p.caseMode == Case::Keep;
    }
    for (const QChar c : held)
        takesAll = takesAll && (c == QLatin1Char(' ') || (c.isPrint() && !c.isSpace()));
    if (takesAll && places >= held.size()) {
        QString expected = held;
        while (expected.endsWith(QLatin1Char(' ')))
            expected.chop(1);
        FUZZ_CHECK_MSG(value == expected, where);
    }
}

// ---- Steps ------------------------------------------------------------------------

// A character: mostly from what the masks and the windows deal in, sometimes
// any UTF-16 unit (surrogates, marks, spaces of every kind included).
QChar Char(Reader& in)
{
    static const char16_t common[] =
        u"0123456789+-.,;:()_ *!\\<>#9LlAaCc8xyzXYZ"
        u"ЯяЖжЁё\u00DF\u00A0\t\u0301\uFF10\u0660\u200B\u01C5\u0130\u0131\u0345\uFB00\u00FF";
    const std::uint8_t b = in.Byte();
    if (b < 230)
        return QChar(common[b % (sizeof common / sizeof common[0] - 1)]);
    return QChar(static_cast<char16_t>(in.Int<std::uint16_t>()));
}

QString Text(Reader& in, int max = 16)
{
    QString text;
    for (int n = in.Byte() % (max + 1); n > 0; --n)
        text += Char(in);
    return text;
}

QString Notation(Reader& in)
{
    static const char16_t chars[] = u"09#LlAaCc\\_<>!;,.()-8 *90cC";
    QString mask;
    for (int n = in.Byte() % 16; n > 0; --n) {
        const std::uint8_t b = in.Byte();
        mask += b < 240 ? QChar(chars[b % (sizeof chars / sizeof chars[0] - 1)]) : Char(in);
    }
    return mask;
}

void TypeChar(TsMaskEdit& edit, QChar c, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : Qt::Key_unknown;
    QKeyEvent press(QEvent::KeyPress, key, mods, QString(c));
    QApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, QString(c));
    QApplication::sendEvent(&edit, &release);
}

void SpecialKey(TsMaskEdit& edit, std::uint8_t which)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    static const Key keys[] = {
        {Qt::Key_Backspace, Qt::NoModifier},
        {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_Left, Qt::NoModifier},
        {Qt::Key_Right, Qt::NoModifier},
        {Qt::Key_Home, Qt::NoModifier},
        {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Left, Qt::ShiftModifier},
        {Qt::Key_Right, Qt::ShiftModifier},
        {Qt::Key_Home, Qt::ShiftModifier},
        {Qt::Key_End, Qt::ShiftModifier},
        {Qt::Key_A, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Y, Qt::ControlModifier},
        {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::ControlModifier},
        {Qt::Key_Delete, Qt::ControlModifier},
        {Qt::Key_K, Qt::ControlModifier},
        {Qt::Key_U, Qt::ControlModifier},
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Escape, Qt::NoModifier},
        {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_Down, Qt::NoModifier},
        {Qt::Key_Left, Qt::ControlModifier},
        {Qt::Key_Right, Qt::ControlModifier},
        {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::ControlModifier},
        {Qt::Key_Backspace, Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::NoModifier},
    };
    const Key& k = keys[which % (sizeof keys / sizeof keys[0])];
    QTest::keyClick(&edit, k.key, k.mods);
}

void BaseSlot(QLineEdit& base, std::uint8_t which)
{
    switch (which % 9) {
    case 0:
        base.clear();
        break;
    case 1:
        base.undo();
        break;
    case 2:
        base.redo();
        break;
    case 3:
        base.backspace();
        break;
    case 4:
        base.del();
        break;
    case 5:
        base.cut();
        break;
    case 6:
        base.paste();
        break;
    case 7:
        base.selectAll();
        break;
    default:
        base.deselect();
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt's own warnings would only slow the run down.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
    static int argc = 1;
    static char name[] = "fuzz_mask_edit";
    static char* argv[] = {name, nullptr};
    g_app = new QApplication(argc, argv);
    g_probe = new TsMaskEdit;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    QGuiApplication::clipboard()->setText(QStringLiteral("9123456789"));
    TsMaskEdit edit;
    QLineEdit& base = edit;
    QString mask;
    Model model = ParseNotation(mask);
    EditMaskFormat format(mask);

    for (int step = 0; step < 48 && !in.Empty(); ++step) {
        switch (in.Byte() % 16) {
        case 0:
        case 1: {
            const QString held = edit.Text();
            mask = in.Byte() % 4 == 0 ? Notation(in) : kMasks[in.Byte() % std::size(kMasks)];
            model = ParseNotation(mask);
            format = EditMaskFormat(mask);
            CheckSameParse(mask, model);
            edit.SetEditMask(mask);
            CheckMaskChange(edit, held, mask, model);
            break;
        }
        case 2:
            edit.SetText(Text(in));
            break;
        case 3: {
            const QString text = Text(in, 8);
            for (const QChar c : text)
                TypeChar(edit, c);
            break;
        }
        case 4:
        case 5:
            SpecialKey(edit, in.Byte());
            break;
        case 6:
            edit.setCursorPosition(in.Byte() % (edit.EditText().size() + 2));
            break;
        case 7: {
            const int length = edit.EditText().size();
            const int start = in.Byte() % (length + 2);
            edit.setSelection(start, static_cast<signed char>(in.Byte()) % (length + 2));
            break;
        }
        case 8:
            QGuiApplication::clipboard()->setText(Text(in));
            break;
        case 9:
            base.setText(in.Bool() ? Text(in) : edit.EditText().left(in.Byte() % 20) + Text(in, 3));
            break;
        case 10:
            edit.insert(Text(in));
            break;
        case 11:
            base.insert(Text(in));
            break;
        case 12:
            BaseSlot(base, in.Byte());
            break;
        case 13:
            edit.setReadOnly(!edit.isReadOnly());
            break;
        case 14: {
            QInputMethodEvent event(Text(in, 4), {});
            event.setCommitString(Text(in, 6));
            QApplication::sendEvent(&edit, &event);
            break;
        }
        default: {
            const QChar c = Char(in);
            TypeChar(edit, c, in.Bool() ? Qt::ControlModifier | Qt::AltModifier : Qt::AltModifier);
            break;
        }
        }
        CheckEdit(edit, mask, model, format);
    }
    CheckFreshEdit(edit);
    QCoreApplication::sendPostedEvents();
    return 0;
}
