#pragma once
// Hands the commissioning sessions the collector records to the device
// register by themselves, so the engineer does nothing for the register to
// hold every visit.
//
// A session's entry is handed over when the port closes or is lost, when the
// settings at the end have been read, when a new record replaces it and when
// the program ends (Finish): each time as a new revision of one entry, so
// the register holds the session as it last stood and nothing is lost if
// the program is killed later. A record of a session in which the device
// never answered and nothing was written is not handed over.
//
// The site: once the record knows its device's dispatcher numbers, the site
// remembered for those numbers is taken; when none is, the engineer is asked
// (SiteWanted, from the event loop, once per record) and the answer is
// remembered for the device. A device without numbers is known only by the
// adapter's identity, which travels with the engineer's cable: the site
// remembered for it is only proposed, never taken by itself.
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "link/record_collector.h"
#include "register/register_entry.h"

namespace rzk {

class RegisterWriter;

class TSessionRegistrar : public QObject {
    Q_OBJECT
public:
    TSessionRegistrar(RzkLink& link, TRecordCollector& collector, QObject* parent = nullptr);

    // Where sessions go; nullptr: nowhere (the register is off). The writer
    // must outlive its use here.
    void SetWriter(RegisterWriter* writer) { writer_ = writer; }
    // The engineer the entries name (empty: the desktop user).
    void SetEngineer(const QString& name) { engineer_ = name; }
    // The program's settings file, where the sites are remembered.
    void SetSettingsPath(const QString& path) { settingsPath_ = path; }

    // The site of the record's device as known now.
    const QString& Site() const { return site_; }
    // The site proposed when asking (the one remembered for the adapter).
    const QString& ProposedSite() const { return proposed_; }
    // The engineer's answer to SiteWanted: the site of this record's device,
    // remembered for it (an empty name too: not to be asked again).
    // Not answering leaves the record without a site (asked again for the
    // next record of the device).
    void GiveSite(const QString& site);

    // Hands the record over as it stands now; false when there is no writer,
    // nothing worth keeping, or the writer would not take it.
    bool SubmitNow();
    // The program ends: the record's last revision.
    void Finish() { SubmitNow(); }

    // The entry the record would make now (what SubmitNow hands over).
    RegisterEntry CurrentEntry() const;

signals:
    void SiteWanted();

private:
    void NewRecord();
    void LookForSite();
    // The numbers of the record's device; nothing while they are not read.
    std::optional<QStringList> Phones() const;

    RzkLink& link_;
    TRecordCollector& collector_;
    RegisterWriter* writer_ = nullptr;
    QString engineer_;
    QString settingsPath_;
    QString uuid_;
    int revision_ = 0;
    QString site_;
    QString proposed_;
    QString adapter_;
    bool siteKnown_ = false;  // taken, given, or asked for this record
    bool wasOpen_ = false;
};

}  // namespace rzk
