/*
 * Turns each session event this listener receives into one control event line and hands it to the
 * publish callback, in the order received. The constructor subscribes to the session and the
 * destructor unsubscribes, so the session must outlive this object. End-of-job and end-of-sequence
 * lines report volumes with unit settings captured earlier: job_started stores the job's values
 * and a sequence start stores each channel's last dose settings, and the matching end reads them
 * back. A sequence start publishes no line.
 */
#include "control_events.h"

#include <type_traits>

#include "channel_fields.h"
#include "control_commands.h"
#include "control_protocol.h"
#include "job_outcome.h"
#include "job_words.h"
#include "session.h"

using Json = ControlProtocol::Json;

namespace {

// Any kind other than Run is told as "home".
const char* jobName(JobKind kind) { return kind == JobKind::Run ? "run" : "home"; }

// Shared by the status and remaining events: the channel letter and the text.
Json channelText(Channel channel, const std::string& text)
{
    Json fields = Json::object();
    fields["channel"] = channelLetter(channel);
    fields["text"] = text;
    return fields;
}

// Each channel's volume and time moved, as numbers and in the words every
// listing of the job uses ("416.768 ul", "at least 0.25 ml", "2.500 s").
Json volumes(const std::array<std::optional<DispensedDose>, 2>& dispensed,
             const std::array<PumpChannelSettings, 2>& values)
{
    Json volumes = Json::object();
    for (Channel channel : {Channel::A, Channel::B}) {
        const auto& dose = dispensed[channelIndex(channel)];
        // A channel that dispensed nothing gets no key, so the result may be an empty object.
        if (!dose)
            continue;
        Json volume = Json::object();
        volume["microlitres"] = dose->microlitres;
        volume["milliseconds"] = dose->milliseconds;
        volume["lower_bound"] = dose->lowerBound;
        // The words follow the flow unit of the settings passed in, which are those captured at
        // the start of the job or sequence.
        volume["volume"] = volumeWords(*dose, values[channelIndex(channel)].flowUnit);
        volume["moved"] = movedWords(dose->milliseconds);
        volumes[std::string(channelLetter(channel))] = volume;
    }
    return volumes;
}

// A sequence's totals are told in the unit family of each channel's last dose.
std::array<PumpChannelSettings, 2> sequenceUnits(const Session& session)
{
    // A channel no dose step touches keeps default-constructed settings.
    std::array<PumpChannelSettings, 2> values;
    // Later dose steps overwrite earlier ones: if steps 2 and 5 both dose A, A keeps step 5's
    // record.
    if (const SequenceProgress* sequence = session.sequence())
        for (const UnrolledStep& step : sequence->sequence.unrolled)
            if (const auto* dose = std::get_if<DoseStep>(&step.action))
                for (std::size_t i = 0; i < values.size(); ++i)
                    if (dose->channels[i])
                        values[i] = dose->channels[i]->record;
    return values;
}

} // namespace

ControlEvents::ControlEvents(Session& session, std::function<void(const std::string& line)> publish)
    : session_(session), publish_(std::move(publish))
{
    // Events may arrive as soon as construction ends, so publish must already be callable.
    session_.subscribe(*this);
}

ControlEvents::~ControlEvents() { session_.unsubscribe(*this); }

void ControlEvents::sessionEvent(const SessionEvent& event)
{
    // An event type not listed below publishes nothing.
    std::visit(
        [this](const auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, StatusEvent>) {
                publish_(ControlProtocol::eventLine("status", channelText(e.channel, e.text)));
            } else if constexpr (std::is_same_v<Event, RemainingEvent>) {
                publish_(ControlProtocol::eventLine("remaining", channelText(e.channel, e.text)));
            } else if constexpr (std::is_same_v<Event, FieldsEvent>) {
                Json fields = Json::object();
                fields["channel"] = channelLetter(e.channel);
                fields["values"] = shownValues(session_, e.channel);
                publish_(ControlProtocol::eventLine("fields", fields));
            } else if constexpr (std::is_same_v<Event, MessageEvent>) {
                Json fields = Json::object();
                fields["text"] = e.text;
                fields["waits"] = e.waits;
                publish_(ControlProtocol::eventLine("message", fields));
            } else if constexpr (std::is_same_v<Event, JobStartedEvent>) {
                // Kept until the next job starts, so job_ended reads the settings of the job that
                // ran.
                values_ = e.values;
                publish_(ControlProtocol::eventLine("job_started", Json{{"job", jobName(e.kind)}}));
            } else if constexpr (std::is_same_v<Event, JobEndedEvent>) {
                Json fields = Json::object();
                fields["job"] = jobName(e.kind);
                fields["outcome"] = outcomeWord(jobOutcomeName(e.result.outcome));
                fields["volumes"] = volumes(e.dispensed, values_);
                publish_(ControlProtocol::eventLine("job_ended", fields));
            } else if constexpr (std::is_same_v<Event, ReadyEvent>) {
                publish_(ControlProtocol::eventLine("ready"));
            } else if constexpr (std::is_same_v<Event, SequenceStepEvent>) {
                Json fields = Json::object();
                fields["step"] = e.step;
                fields["state"] = e.state;
                // The operator key is left out when there is no text, unlike get_state's sequence
                // where it is null.
                if (e.text)
                    fields["operator"] = *e.text;
                publish_(ControlProtocol::eventLine("sequence_step", fields));
            } else if constexpr (std::is_same_v<Event, SequenceStartedEvent>) {
                // Captured now because the sequence may be gone from the session when its end is
                // told.
                sequenceValues_ = sequenceUnits(session_);
            } else if constexpr (std::is_same_v<Event, SequenceEndedEvent>) {
                Json fields = Json::object();
                fields["outcome"] = e.outcome;
                fields["volumes"] = volumes(e.dispensed, sequenceValues_);
                publish_(ControlProtocol::eventLine("sequence_ended", fields));
            }
        },
        event);
}
