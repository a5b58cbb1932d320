/*
 * Runs a settings backup as a chain of one-at-a-time private requests over the link. StartRead or
 * StartWrite fills the group list, and StartGroup builds the commands of the current group. Send
 * hands one command to the link, and each answer returns through OnAnswer, which dispatches on
 * phase_ (Version, Read, Write, ReadBack). A finished group moves on through NextGroup, until
 * Finish clears running_ and emits Finished. The flags running_, cancelled_ and waitingForLink_
 * are shared by every step and checked again after each answer or deferred call.
 */
#include "link/backup_session.h"

#include <QTimer>

#include <cstdio>

#include "link/rzk_link.h"
#include "protocol/bytes.h"
#include "protocol/clock.h"
#include "protocol/field_rules.h"
#include "protocol/frame.h"
#include "protocol/program_title.h"
#include "protocol/sensor_unit.h"

namespace rzk {

namespace {

// Zero-padded year-month-day hour:minute:second text for the snapshot's save time.
std::string TimeText(const LocalTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// A request that got no answer (or only a broken or foreign one) is asked
// once more.
constexpr int kRetries = 1;

}  // namespace

// Only Mismatch adds a number: the count of differing fields. The final return covers a value
// outside the enum.
QString OutcomeText(const GroupWriteResult& result)
{
    using O = GroupWriteResult::Outcome;
    switch (result.outcome) {
    case O::Written:
        return QStringLiteral("записано и прочитано обратно без расхождений");
    case O::Refused:
        return QStringLiteral("отказ устройства, группа не записана");
    case O::NoAnswer:
        return QStringLiteral("нет ответа на запись, группа не записана");
    case O::Mismatch:
        return QStringLiteral("записано, но прочитано обратно с расхождениями: %1").arg(result.differences.size());
    case O::ReadBackFailed:
        return QStringLiteral("не удалось прочитать обратно: запись не подтверждена");
    case O::NotWritable:
        return QStringLiteral("не записано: ") + RefusalText(result.field, result.problem);
    case O::Cancelled:
        return QStringLiteral("не записано: отменено");
    }
    return {};
}

// Field values are checked one by one only for a group that was read successfully, and the first
// refused field ends the plan with no commands. Any other group goes straight to
// GroupWriteCommands, which may set its own problem. When it yields neither commands nor a
// problem, a generic reason is filled in.
GroupWritePlan PlanGroupWrite(const SettingsGroup& group)
{
    GroupWritePlan plan;
    if (group.state == GroupState::Read) {
        for (const auto& f : group.fields) {
            std::string problem = FieldWriteProblem(group.id, f.name, f.value);
            if (!problem.empty()) {
                plan.field = f.name;
                plan.problem = std::move(problem);
                return plan;
            }
        }
    }
    plan.commands = GroupWriteCommands(group, &plan.problem);
    if (plan.commands.empty() && plan.problem.empty())
        plan.problem = "в группе нет значений для записи";
    return plan;
}

// With no field named, the reason stands alone, for a group refused as a whole.
QString RefusalText(const std::string& field, const std::string& problem)
{
    const QString why = QString::fromStdString(problem);
    if (field.empty())
        return why;
    return QStringLiteral("поле «%1» — %2").arg(QString::fromStdString(field), why);
}

TBackupSession::TBackupSession(RzkLink& link, QObject* parent) : QObject(parent), link_(link)
{
    // Acts only while the session is parked waiting for the link. A closed or lost port ends it.
    // On Idle the resend is deferred with a zero-delay timer so the other exchange's handlers run
    // first, and the flags are checked again because a cancel may have come in between. A
    // cancelled session then finishes instead of sending pending_.
    connect(&link_, &RzkLink::StateChanged, this, [this](LinkState state) {
        if (!running_ || !waitingForLink_)
            return;
        if (state == LinkState::Closed || state == LinkState::Lost) {
            waitingForLink_ = false;
            Finish(QStringLiteral("порт закрыт"));
        } else if (state == LinkState::Idle) {
            // Once the other exchange has finished its own handling.
            QTimer::singleShot(0, this, [this] {
                if (running_ && waitingForLink_) {
                    waitingForLink_ = false;
                    if (cancelled_)
                        Finish();
                    else
                        Send(pending_);
                }
            });
        }
    });
}

// Resets the per-run state. The callers set groups_, writing_ and the phase before or after
// calling this.
void TBackupSession::Begin(int groupCount)
{
    running_ = true;
    cancelled_ = false;
    waitingForLink_ = false;
    stopReason_.clear();
    groupIndex_ = 0;
    results_.clear();
    groups_.reserve(static_cast<std::size_t>(groupCount));
}

bool TBackupSession::StartRead()
{
    if (running_)
        return false;
    writing_ = false;
    groups_.assign(AllSettingsGroups().begin(), AllSettingsGroups().end());
    Begin(static_cast<int>(groups_.size()));
    snapshot_ = SettingsSnapshot();
    snapshot_.program = kProgramTitle;
    snapshot_.saved = TimeText(Clock::Now());
    phase_ = Phase::Version;
    // A read starts with the version request alone. Its answer leads on to the first group through
    // OnAnswer.
    commands_ = {std::string(kVersionRequest)};
    commandIndex_ = 0;
    tries_ = 0;
    Send(commands_[0]);
    return true;
}

bool TBackupSession::StartWrite(const SettingsSnapshot& saved, const std::vector<SettingsGroupId>& groups)
{
    if (running_)
        return false;
    writing_ = true;
    // The saved snapshot is held as the session's own copy for the whole write.
    saved_ = saved;
    groups_ = groups;
    Begin(static_cast<int>(groups_.size()));
    StartGroup();
    return true;
}

void TBackupSession::Cancel()
{
    if (!running_)
        return;
    // With a request in flight, only the flag is set, and the answer handlers see it. A parked
    // session has nothing in flight and so finishes at once.
    cancelled_ = true;
    // Nothing in flight: stop now; otherwise after its answer.
    if (waitingForLink_) {
        waitingForLink_ = false;
        Finish();
    }
}

void TBackupSession::Send(const std::string& command)
{
    if (!running_)
        return;
    // Kept so the command can be sent again once a parked wait for the link ends.
    pending_ = command;
    if (link_.State() == LinkState::Closed || link_.State() == LinkState::Lost) {
        Finish(QStringLiteral("порт закрыт"));
        return;
    }
    // A refused request while the link is Waiting means another exchange holds it, so the session
    // parks. A refusal in any other state is treated as a closed port.
    if (!link_.SendPrivateRequest(command, [this](const std::optional<std::string>& frame) { OnAnswer(frame); })) {
        if (link_.State() == LinkState::Waiting)
            waitingForLink_ = true;  // another exchange first
        else
            Finish(QStringLiteral("порт закрыт"));
    }
}

void TBackupSession::OnAnswer(const std::optional<std::string>& frame)
{
    if (!running_)
        return;
    switch (phase_) {
    case Phase::Version:
        // A missing or unreadable version answer leaves the device version empty and is not asked
        // again. The reading goes on.
        if (frame) {
            if (const auto version = VersionFromAnswer(*frame))
                snapshot_.device = *version;
        }
        if (cancelled_) {
            Finish();
            return;
        }
        StartGroup();
        return;
    case Phase::Read:
    case Phase::ReadBack:
        OnReadAnswer(frame);
        return;
    case Phase::Write:
        OnWriteAnswer(frame);
        return;
    }
}

void TBackupSession::StartGroup()
{
    if (cancelled_ || groupIndex_ >= groups_.size()) {
        Finish();
        return;
    }
    const SettingsGroupId id = groups_[groupIndex_];
    // Reported before anything of the group is sent. For example, the first of three groups gives
    // Progress(1, 3, id).
    emit Progress(static_cast<int>(groupIndex_) + 1, static_cast<int>(groups_.size()), id);
    if (!running_)
        return;  // the progress handler cancelled and finished the session
    commandIndex_ = 0;
    tries_ = 0;
    if (writing_) {
        GroupWriteResult result;
        result.id = id;
        // The result is pushed before its fate is known. Later steps downgrade Written, and only
        // an empty plan copies its field and reason.
        result.outcome = GroupWriteResult::Outcome::Written;  // until something says otherwise
        // A group the field rules refuse is reported, nothing of it sent,
        // and the groups after it go on.
        GroupWritePlan plan = PlanGroupWrite(saved_.Group(id));
        commands_ = std::move(plan.commands);
        if (commands_.empty()) {
            result.field = std::move(plan.field);
            result.problem = std::move(plan.problem);
        }
        // A group with no commands is marked NotWritable and skipped without sending. The groups
        // after it still go on.
        results_.push_back(result);
        if (commands_.empty()) {
            results_.back().outcome = GroupWriteResult::Outcome::NotWritable;
            NextGroup();
            return;
        }
        phase_ = Phase::Write;
    } else {
        phase_ = Phase::Read;
        current_ = SettingsGroup();
        current_.id = id;
        commands_ = GroupReadCommands(id);
    }
    Send(commands_[0]);
}

void TBackupSession::OnReadAnswer(const std::optional<std::string>& frame)
{
    // A read cancelled mid-group keeps nothing of that group; a read-back is
    // finished, so that the write it checks is reported as it is.
    if (cancelled_ && phase_ == Phase::Read) {
        Finish();
        return;
    }
    // A missing frame counts as Unexpected. The other kinds only come from a real frame, so the
    // Body(*frame) calls below always have one.
    const AnswerKind kind = frame ? TakeReadAnswer(current_, commandIndex_, *frame) : AnswerKind::Unexpected;
    switch (kind) {
    case AnswerKind::Taken:
        tries_ = 0;
        if (++commandIndex_ >= commands_.size())
            EndReadGroup(GroupState::Read);
        else
            Send(commands_[commandIndex_]);
        return;
    case AnswerKind::Refused:
        EndReadGroup(GroupState::Refused, std::string(Body(*frame)));
        return;
    case AnswerKind::Absent:
        EndReadGroup(GroupState::Absent, std::string(Body(*frame)));
        return;
    case AnswerKind::Unexpected:
        // With kRetries 1, the first failure resends with tries_ going from 0 to 1. A second
        // failure fails 1 < 1 and records NoAnswer, so each command is sent at most twice.
        if (tries_++ < kRetries)
            Send(commands_[commandIndex_]);
        else
            EndReadGroup(GroupState::NoAnswer);
        return;
    }
}

void TBackupSession::EndReadGroup(GroupState state, const std::string& answer)
{
    current_.state = state;
    // Partial fields of a group that failed part-way are dropped, so only a fully read group keeps
    // values.
    if (state != GroupState::Read)
        current_.fields.clear();
    current_.answer = answer;
    FollowDecimalPoint(current_);
    if (phase_ == Phase::Read) {
        snapshot_.Group(current_.id) = current_;
        NextGroup();
        return;
    }
    // The read-back of a write.
    using O = GroupWriteResult::Outcome;
    // Only a write still counted as Written is judged by its read-back. A Refused or NoAnswer
    // outcome stays as it is, with the read-back merely attached.
    GroupWriteResult& result = results_.back();
    result.readBack = current_;
    if (result.outcome == O::Written) {
        if (state != GroupState::Read) {
            result.outcome = O::ReadBackFailed;
        } else {
            result.differences = CompareGroups(saved_.Group(current_.id), current_);
            if (!result.differences.empty())
                result.outcome = O::Mismatch;
        }
    }
    NextGroup();
}

void TBackupSession::OnWriteAnswer(const std::optional<std::string>& frame)
{
    using O = GroupWriteResult::Outcome;
    GroupWriteResult& result = results_.back();
    // A Taken answer advances to the next command unless the session was cancelled. Stopping early
    // with commands left marks the write unconfirmed, and the group still goes to its read-back.
    const AnswerKind kind = frame ? CheckWriteAnswer(result.id, commandIndex_, *frame) : AnswerKind::Unexpected;
    switch (kind) {
    case AnswerKind::Taken:
        tries_ = 0;
        if (++commandIndex_ < commands_.size() && !cancelled_) {
            Send(commands_[commandIndex_]);
            return;
        }
        if (commandIndex_ < commands_.size())
            result.outcome = O::ReadBackFailed;  // cancelled part-way: what is there is read below
        break;
    case AnswerKind::Refused:
    // An absent answer to a write counts as a refusal, with the device's answer kept.
    case AnswerKind::Absent:
        result.outcome = O::Refused;
        result.answer = Body(*frame);
        break;
    case AnswerKind::Unexpected:
        if (tries_++ < kRetries && !cancelled_) {
            Send(commands_[commandIndex_]);
            return;
        }
        result.outcome = O::NoAnswer;
        break;
    }
    EndWriteGroup();
}

void TBackupSession::EndWriteGroup()
{
    // Whatever the write came to, the group is read back: the engineer sees
    // what the device holds now.
    phase_ = Phase::ReadBack;
    // A fresh group is read back even after a refusal or no answer, using the same read path with
    // phase ReadBack.
    current_ = SettingsGroup();
    current_.id = results_.back().id;
    commands_ = GroupReadCommands(current_.id);
    commandIndex_ = 0;
    tries_ = 0;
    Send(commands_[0]);
}

void TBackupSession::NextGroup()
{
    ++groupIndex_;
    StartGroup();
}

void TBackupSession::Finish(const QString& reason)
{
    // Repeated calls do nothing, so the several places that finish cannot emit Finished twice.
    if (!running_)
        return;
    running_ = false;
    waitingForLink_ = false;
    stopReason_ = reason;
    if (writing_) {
        // A group stopped part-way (the port closed) is not confirmed.
        using O = GroupWriteResult::Outcome;
        // True only when the current group already has a result, that is, it was started and not
        // yet moved past. For example, with four groups, a port closing during group 2's read-back
        // leaves two results. The second becomes ReadBackFailed, then groups 3 and 4 are appended
        // with their default Cancelled outcome. A run that reaches its end has every result
        // already, so nothing changes.
        if (results_.size() == groupIndex_ + 1) {
            O& outcome = results_.back().outcome;
            if (phase_ == Phase::Write)
                outcome = O::NoAnswer;
            else if (outcome == O::Written)
                outcome = O::ReadBackFailed;
        }
        for (std::size_t i = results_.size(); i < groups_.size(); ++i) {
            GroupWriteResult cancelled;
            cancelled.id = groups_[i];
            results_.push_back(cancelled);
        }
    }
    emit Finished();
}

void TBackupSession::FollowDecimalPoint(const SettingsGroup& group)
{
    // The upper sensor value of channel 1 sets the level masks' decimal
    // point, as the sensor pages' read of that channel does.
    if (group.id != SettingsGroupId::SensorChannels || group.state != GroupState::Read)
        return;
    // Takes the part of channel 1's field that SubStr gives for 4 and 5. When
    // DecimalPointFromUpper finds no position, the link's shared decimal point keeps its value.
    if (const std::string* channel1 = group.Field("1"))
        if (const auto position = DecimalPointFromUpper(SubStr(*channel1, 4, 5)))
            link_.Shared().decimalPoint = *position;
}

}  // namespace rzk
