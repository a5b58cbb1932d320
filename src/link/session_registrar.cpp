/*
 * Hands the collector's record to the register writer as revisions of one entry, and finds the
 * site for it. The constructor ties the collector's signals and the link's state changes to
 * SubmitNow, NewRecord and LookForSite. NewRecord gives each record a fresh uuid at revision 0,
 * and each submission raises the revision and rebuilds the entry from the record and the engineer,
 * site and adapter kept here. Sites are remembered in the settings file under a key built either
 * from the phone numbers or from the adapter.
 */
#include "link/session_registrar.h"

#include <QMetaMethod>
#include <QTimer>

#include "link/session_entry.h"
#include "register/register_settings.h"
#include "register/register_writer.h"

namespace rzk {

TSessionRegistrar::TSessionRegistrar(RzkLink& link, TRecordCollector& collector, QObject* parent)
    : QObject(parent), link_(link), collector_(collector), settingsPath_(ProgramSettingsPath())
{
    setObjectName(QStringLiteral("SessionRegistrar"));
    wasOpen_ = link.IsOpen();
    NewRecord();
    connect(&collector, &TRecordCollector::RecordEnding, this, [this] { SubmitNow(); });
    connect(&collector, &TRecordCollector::RecordStarted, this, [this] { NewRecord(); });
    connect(&collector, &TRecordCollector::FinalReadFinished, this, [this] { SubmitNow(); });
    connect(&collector, &TRecordCollector::RecordChanged, this, [this] {
        if (!siteKnown_)
            LookForSite();
    });
    connect(&link, &RzkLink::StateChanged, this, [this](LinkState) {
        // The state argument goes unused: comparing IsOpen with wasOpen_ picks out the
        // open-to-closed and closed-to-open changes.
        const bool open = link_.IsOpen();
        if (wasOpen_ && !open)
            SubmitNow();
        else if (!wasOpen_ && open)
            adapter_ = PortAdapter(link_.PortName());
        wasOpen_ = open;
    });
}

void TSessionRegistrar::NewRecord()
{
    uuid_ = NewRegisterEntry().uuid;
    revision_ = 0;
    site_.clear();
    proposed_.clear();
    siteKnown_ = false;
    // A port already open gives its adapter at once, since no closed-to-open change will come for
    // it.
    adapter_ = link_.IsOpen() ? PortAdapter(link_.PortName()) : QString();
}

std::optional<QStringList> TSessionRegistrar::Phones() const
{
    const SessionRecord& record = collector_.Record();
    // The final settings win over the initial ones, so numbers written during the session are used
    // once the end read holds them.
    if (record.final && record.final->Group(SettingsGroupId::Phones).state == GroupState::Read)
        return SnapshotPhones(*record.final);
    if (record.initial.Group(SettingsGroupId::Phones).state == GroupState::Read)
        return SnapshotPhones(record.initial);
    return std::nullopt;
}

void TSessionRegistrar::LookForSite()
{
    if (!writer_ || !collector_.Record().started)
        return;
    const std::optional<QStringList> phones = Phones();
    if (!phones)
        return;  // the numbers are still to come
    // Set before the lookup, so each record's site is looked for only once, even if the engineer
    // never answers.
    siteKnown_ = true;
    if (!phones->isEmpty()) {
        if (const auto remembered = RememberedSite(SiteMemoryKey(*phones, {}), settingsPath_)) {
            site_ = *remembered;
            return;
        }
    } else {
        // With no numbers, the adapter's remembered site only fills proposed_, and the engineer is
        // still asked.
        proposed_ = RememberedSite(SiteMemoryKey({}, adapter_), settingsPath_).value_or(QString());
    }
    // Asked once the reply's handling is over, never from inside it.
    QTimer::singleShot(0, this, [this] {
        if (isSignalConnected(QMetaMethod::fromSignal(&TSessionRegistrar::SiteWanted)))
            emit SiteWanted();
    });
}

void TSessionRegistrar::GiveSite(const QString& site)
{
    site_ = CleanSiteName(site);
    siteKnown_ = true;
    const std::optional<QStringList> phones = Phones();
    if (phones && !phones->isEmpty())
        RememberSite(SiteMemoryKey(*phones, {}), site_, settingsPath_);
    if (!adapter_.isEmpty())
        RememberSite(SiteMemoryKey({}, adapter_), site_, settingsPath_);
}

RegisterEntry TSessionRegistrar::CurrentEntry() const
{
    return SessionEntry(collector_.Record(), {uuid_, revision_, engineer_, site_, adapter_});
}

bool TSessionRegistrar::SubmitNow()
{
    if (!writer_ || !SessionWorthKeeping(collector_.Record()))
        return false;
    // Numbers written in the session: the site given is remembered for them too.
    if (!site_.isEmpty()) {
        const std::optional<QStringList> phones = Phones();
        if (phones && !phones->isEmpty()) {
            const QString key = SiteMemoryKey(*phones, {});
            // A site already remembered for these numbers is not overwritten here.
            if (!RememberedSite(key, settingsPath_))
                RememberSite(key, site_, settingsPath_);
        }
    }
    // Raised before handing over, so the first revision is 1; a revision the writer refuses still
    // uses up its number.
    ++revision_;
    return writer_->Submit(CurrentEntry());
}

}  // namespace rzk
