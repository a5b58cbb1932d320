#include "ui/controls/alerts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace rzk {

QString AlertDetailsHtml(const QList<AlertNote>& details)
{
    QString html;
    for (const AlertNote& note : details) {
        html += QStringLiteral("<p>%1</p>").arg(note.text.toHtmlEscaped());
        for (const QString& command : note.commands)
            html += QStringLiteral("<div style='margin-left:12px; margin-top:2px'><code>%1</code></div>")
                        .arg(command.toHtmlEscaped());
    }
    return html;
}

QString AlertDetailsText(const QList<AlertNote>& details)
{
    QString text;
    for (const AlertNote& note : details) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += note.text;
        for (const QString& command : note.commands)
            text += QStringLiteral("\n    ") + command;
    }
    return text;
}

namespace {

// A box that waits its turn, with the repeats of its message so far.
struct WaitingBox {
    Alert alert;
    QPointer<QWidget> parent;
    int repeats = 0;
    qint64 notBeforeMs = 0;  // on Clock()
};

// A monotonic clock for the boxes' times.
qint64 Clock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// More different messages than this waiting behind an open box are not kept.
constexpr qsizetype kMaxWaiting = 16;

struct AlertState {
    AlertSink* sink = nullptr;
    int deferrals = 0;
    bool open = false;
    Alert openAlert;  // as asked for, without the count
    int openRepeats = 0;
    QPointer<QMessageBox> openBox;
    QList<WaitingBox> waiting;
    bool posted = false;
    // The box closed last and when: the same message from the reply handling
    // soon after waits until a while has passed (its repeats counted), so a
    // device that repeats a bad reply leaves the user time to act.
    Alert lastClosed;
    qint64 closedAtMs = -1;
};

// How long after a box closes the same message from the reply handling waits.
constexpr qint64 kQuietAfterCloseMs = 2000;

AlertState& State()
{
    static AlertState state;
    return state;
}

bool Same(const Alert& a, const Alert& b)
{
    return a.kind == b.kind && a.text == b.text && a.details == b.details;
}

void ShowReal(const Alert& alert, QWidget* parent)
{
    // Without a screen (offscreen platform) a modal box would wait for ever:
    // say it on standard error instead.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", alert.text.toUtf8().constData());
        if (!alert.details.isEmpty())
            std::fprintf(stderr, "%s\n", AlertDetailsText(alert.details).toUtf8().constData());
        return;
    }
    // Both kinds are the critical-stop box with its sound.
    QApplication::beep();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(), alert.text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("alertBox"));
    // The message may carry text from a device or a file: shown as it is.
    box.setTextFormat(Qt::PlainText);
    if (!alert.details.isEmpty()) {
        box.setInformativeText(AlertDetailsHtml(alert.details));
        // The commands are there to be copied.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::RichText);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            // Room for a sentence on a line or two, and for a command.
            label->setMinimumWidth(label->fontMetrics().averageCharWidth() * 72);
        }
    }
    State().openBox = &box;
    box.exec();
}

bool AskReal(const Alert& alert, QWidget* parent)
{
    // Without a screen nobody can answer: the action is not taken.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", alert.text.toUtf8().constData());
        return false;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), alert.text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("questionBox"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void PostWaiting();

// Opens the box now; it is the only one open until it closes.
void ShowNow(const Alert& alert, QWidget* parent, int repeats)
{
    AlertState& s = State();
    s.open = true;
    s.openAlert = alert;
    s.openRepeats = repeats;
    struct Closed {
        ~Closed()
        {
            AlertState& s = State();
            s.open = false;
            s.openBox = nullptr;
            s.lastClosed = s.openAlert;
            s.closedAtMs = Clock();
            PostWaiting();
        }
    } closed;
    Alert shown = alert;
    shown.text = WithRepeats(alert.text, repeats);
    if (s.sink)
        s.sink->Show(shown, parent);
    else
        ShowReal(shown, parent);
}

void ShowWaiting()
{
    AlertState& s = State();
    s.posted = false;
    if (s.open || s.deferrals > 0 || s.waiting.isEmpty())
        return;  // the box's close or the deferral's end posts again
    if (const qint64 wait = s.waiting.first().notBeforeMs - Clock(); wait > 0) {
        s.posted = true;
        QTimer::singleShot(wait, QCoreApplication::instance(), [] { ShowWaiting(); });
        return;
    }
    WaitingBox next = s.waiting.takeFirst();
    ShowNow(next.alert, next.parent, next.repeats);
}

// The next waiting box is opened from the event loop, never from the code
// that asked for it.
void PostWaiting()
{
    AlertState& s = State();
    if (s.posted || s.open || s.deferrals > 0 || s.waiting.isEmpty())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    s.posted = true;
    QMetaObject::invokeMethod(
        app, [] { ShowWaiting(); }, Qt::QueuedConnection);
}

void Dispatch(AlertKind kind, const QString& text, QWidget* parent, const QList<AlertNote>& details = {})
{
    AlertState& s = State();
    const Alert alert{kind, text, details};
    if (s.open && Same(alert, s.openAlert)) {
        ++s.openRepeats;
        const QString shownText = WithRepeats(alert.text, s.openRepeats);
        if (s.openBox)
            s.openBox->setText(shownText);
        if (s.sink)
            s.sink->Repeated(s.openRepeats, shownText);
        return;
    }
    for (WaitingBox& w : s.waiting) {
        if (Same(alert, w.alert)) {
            ++w.repeats;
            return;
        }
    }
    // The message of the box just closed, again from the reply handling: it
    // waits its time behind that box.
    qint64 notBefore = 0;
    if (!s.open && s.deferrals > 0 && s.closedAtMs >= 0 && Same(alert, s.lastClosed))
        notBefore = s.closedAtMs + kQuietAfterCloseMs;
    const bool mustWait = s.open || s.deferrals > 0 || !s.waiting.isEmpty();
    if (!mustWait || (!QCoreApplication::instance() && !s.open)) {
        ShowNow(alert, parent, 0);
        return;
    }
    if (s.waiting.size() >= kMaxWaiting) {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return;
    }
    s.waiting.append(WaitingBox{alert, parent, 0, notBefore});
    PostWaiting();
}
}  // namespace

QString WithRepeats(const QString& text, int repeats)
{
    if (repeats <= 0)
        return text;
    const int lastTwo = repeats % 100, last = repeats % 10;
    const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return QStringLiteral("%1 (повторилось %2 %3)")
        .arg(text)
        .arg(repeats)
        .arg(few ? QStringLiteral("раза") : QStringLiteral("раз"));
}

void Alerts::InputError(const QString& text, QWidget* parent)
{
    Dispatch(AlertKind::InputError, text, parent);
}

void Alerts::ApplicationError(const QString& text, QWidget* parent)
{
    Dispatch(AlertKind::Application, text, parent);
}

void Alerts::ApplicationError(const QString& text, const QList<AlertNote>& details, QWidget* parent)
{
    Dispatch(AlertKind::Application, text, parent, details);
}

bool Alerts::Question(const QString& text, QWidget* parent)
{
    // Asked by the user's own action, never from the reply handling: the
    // answer is needed now. Boxes asked for meanwhile wait for its close.
    AlertState& s = State();
    const Alert alert{AlertKind::Question, text};
    const bool wasOpen = s.open;
    const Alert wasAlert = s.openAlert;
    s.open = true;
    s.openAlert = alert;
    const bool yes = s.sink ? s.sink->Ask(alert, parent) : AskReal(alert, parent);
    s.open = wasOpen;
    s.openAlert = wasAlert;
    PostWaiting();
    return yes;
}

void Alerts::SetSink(AlertSink* sink)
{
    State().sink = sink;
    // Another sink is another audience: no box closed before it holds its messages back.
    State().closedAtMs = -1;
}

AlertSink* Alerts::Sink()
{
    return State().sink;
}

bool Alerts::BoxOpen()
{
    return State().open;
}

Alerts::Deferral::Deferral()
{
    ++State().deferrals;
}

Alerts::Deferral::~Deferral()
{
    --State().deferrals;
    PostWaiting();
}

AlertRecorder::AlertRecorder() : previous_(Alerts::Sink())
{
    Alerts::SetSink(this);
    State().waiting.clear();
}

AlertRecorder::~AlertRecorder()
{
    // Boxes still waiting were asked for while this recorder was in force:
    // they go with it.
    State().waiting.clear();
    Alerts::SetSink(previous_);
}

void AlertRecorder::Show(const Alert& alert, QWidget*)
{
    alerts_.append(alert);
    lastRepeats_ = 0;
    lastShownText_ = alert.text;
    ++open_;
    mostOpen_ = std::max(mostOpen_, open_);
    if (keepOpenUntil_ && open_ <= kMaxNesting) {
        // A modal box: the event loop runs inside it until the test closes it.
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (!keepOpenUntil_ || keepOpenUntil_())
                loop.quit();
        });
        look.start(5);
        loop.exec();
    }
    --open_;
}

void AlertRecorder::Repeated(int count, const QString& shownText)
{
    lastRepeats_ = count;
    lastShownText_ = shownText;
}

bool AlertRecorder::Ask(const Alert& alert, QWidget*)
{
    alerts_.append(alert);
    return answer_;
}

QStringList AlertRecorder::Texts() const
{
    QStringList out;
    for (const auto& a : alerts_)
        out << a.text;
    return out;
}

}  // namespace rzk
