/*
 * Checks a parsed JSON sequence file and turns it into a Sequence, or into the first fault as one
 * line. Each check throws a Fault that only checkSequenceJson catches, so the walk stops at the
 * first problem. readSequence requires version 1, reads the channels before any steps, and hands
 * them to a StepReader, which reads each step's single kind recursively, builds dose records from
 * the named syringe plus the step's five values, and plans them as RUN would. Within each object,
 * keys and missing members are refused before any value is judged.
 */
#include "sequence_check.h"

#include <algorithm>

#include "c_number.h"
#include "channel_fields.h"
#include "dispensed_dose.h"
#include "list_choice.h"
#include "number_text.h"
#include "program_value_check.h"

namespace {

// The first fault ends the reading; it is carried out of the walk as this.
struct Fault {
    std::string text;
};

[[noreturn]] void refuse(std::string text)
{
    // Throwing lets readers nested at any depth stop at once without passing an error back through
    // every level.
    throw Fault{std::move(text)};
}

// The reference points into the JSON value, so it lives only as long as the file does.
const std::string& textAt(const SequenceJson& value, const std::string& place)
{
    if (!value.is_string())
        refuse(place + ": " + jsonTextForFault(value) + " is not a text in quotes.");
    return value.get_ref<const std::string&>();
}

const SequenceJson& objectAt(const SequenceJson& value, const std::string& place)
{
    if (!value.is_object())
        refuse(place + ": " + jsonTextForFault(value) + " is not an object in braces.");
    return value;
}

const SequenceJson& listAt(const SequenceJson& value, const std::string& place)
{
    if (!value.is_array())
        refuse(place + ": " + jsonTextForFault(value) + " is not a list in brackets.");
    return value;
}

// A missing key gives null; the readers call at() only for members already found present.
const SequenceJson* member(const SequenceJson& object, const std::string& key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A channel by its key: "A" or "B" exactly.
std::optional<Channel> channelKey(const std::string& key)
{
    if (key == "A")
        return Channel::A;
    if (key == "B")
        return Channel::B;
    return std::nullopt;
}

// A checked value as a list shows it once written: the item it selects.
std::string shownText(const ChannelField& field, const std::string& text, std::string_view targetMode)
{
    // Numbers keep the file's text, while a list value becomes the item it selects ("ML/MIN"
    // becomes "ml/min"); the dereference relies on the value having passed fieldValueFault.
    if (field.kind != FieldKind::List)
        return text;
    const auto items = fieldItems(field, targetMode);
    return std::string(items[*listChoice(items, text)]);
}

std::string checkedValue(const ChannelField& field, const SequenceJson& value, const std::string& place,
                         std::string_view targetMode, bool emptySyringeSize)
{
    // A value that is not a text is refused before its content is judged.
    const std::string& text = textAt(value, place);
    if (auto fault = fieldValueFault(field, text, targetMode, emptySyringeSize))
        refuse(place + ": " + jsonQuoted(text) + " " + *fault);
    return shownText(field, text, targetMode);
}

// A whole number from `low` to `high`, blanks around it allowed.
std::optional<std::uint32_t> wholeNumberWithin(const std::string& text, int low, int high)
{
    // readInteger is reached only for text isWholeNumber accepts; "0" with low 1, or "1001" with
    // high 1000, gives nothing.
    if (!isWholeNumber(text))
        return std::nullopt;
    const int number = readInteger(text);
    if (number < low || number > high)
        return std::nullopt;
    return std::uint32_t(number);
}

// The five values a dose names for each channel, in the order they are checked.
constexpr std::array<FieldIndex, 5> DOSE_FIELDS = {
    FLOW_RATE_FIELD, FLOW_UNIT_FIELD, TARGET_MODE_FIELD, TARGET_VALUE_FIELD, TARGET_UNIT_FIELD,
};
// The two members each channel under "channels" must have, and no others.
constexpr std::array<FieldIndex, 2> CHANNEL_MEMBERS = {SYRINGE_SIZE_FIELD, DIAMETER_FIELD};
constexpr std::array<std::string_view, 4> STEP_KINDS = {"dose", "wait", "operator", "repeat"};

template <std::size_t N>
bool isFieldOf(const std::array<FieldIndex, N>& fields, const std::string& key)
{
    for (const FieldIndex field : fields)
        if (CHANNEL_FIELDS[field].name == key)
            return true;
    return false;
}

std::string fieldKey(FieldIndex field)
{
    return std::string(CHANNEL_FIELDS[field].name);
}

using Channels = std::array<std::optional<SequenceChannel>, 2>;

// Every channel's members first, then their values.
Channels readChannels(const SequenceJson& channels)
{
    // The result is not needed; the call only refuses a non-object.
    objectAt(channels, "The channels");
    // This first pass checks the keys and members of every channel, so a structural fault in B is
    // reported before a bad value in A.
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        if (!channelKey(it.key()))
            refuse(jsonQuoted(it.key()) + " is not a channel: A or B.");
        const std::string title = "Channel " + it.key();
        const SequenceJson& values = objectAt(it.value(), title);
        for (auto value = values.begin(); value != values.end(); ++value)
            if (!isFieldOf(CHANNEL_MEMBERS, value.key()))
                refuse(title + ": " + jsonQuoted(value.key()) + " is not a member: syringe size, diameter.");
        for (const FieldIndex field : CHANNEL_MEMBERS)
            if (!member(values, fieldKey(field)))
                refuse(title + " has no " + jsonQuoted(fieldKey(field)) + ".");
    }
    Channels read;
    for (auto it = channels.begin(); it != channels.end(); ++it) {
        const Channel channel = *channelKey(it.key());
        // The mode is left empty, since neither the syringe size nor the diameter depends on it.
        const auto value = [&](FieldIndex index) {
            const ChannelField& field = CHANNEL_FIELDS[index];
            const std::string place = "The channels' " + fieldKey(index) + " of " + channelTitle(channel);
            // A sequence needs each syringe's size for its capacity: it may not be empty.
            return checkedValue(field, it.value().at(fieldKey(index)), place, {}, false);
        };
        // Named first, so that the syringe size is checked before the diameter.
        std::string syringeSize = value(SYRINGE_SIZE_FIELD);
        read[channelIndex(channel)] = SequenceChannel{std::move(syringeSize), value(DIAMETER_FIELD)};
    }
    return read;
}

class StepReader {
public:
    // Keeps a reference to the channels, which must outlive the reader.
    explicit StepReader(const Channels& channels) : channels_(channels) {}

    // The steps of a list, numbered after `prefix` ("" or "5."), inside
    // `nesting` repeats.
    std::vector<SequenceStep> steps(const SequenceJson& list, const std::string& prefix, int nesting) const
    {
        std::vector<SequenceStep> read;
        // A step's number is its position from 1 after the prefix: the third step inside step 5
        // gets "5.3".
        for (std::size_t i = 0; i < list.size(); ++i)
            read.push_back(step(list[i], prefix + std::to_string(i + 1), nesting));
        return read;
    }

private:
    SequenceStep step(const SequenceJson& json, const std::string& number, int nesting) const
    {
        const std::string title = "Step " + number;
        const SequenceJson& object = objectAt(json, title);
        // kindOf refuses any object without exactly one kind, so the last branch can only be a
        // repeat.
        const std::string kind = kindOf(object, title);
        SequenceStep read{number, {}};
        if (kind == "dose")
            read.action = dose(object.at("dose"), title);
        else if (kind == "wait")
            read.action = wait(object.at("wait"), title);
        else if (kind == "operator")
            read.action = operatorStep(object.at("operator"), title);
        else
            read.action = repeat(object, number, nesting);
        return read;
    }

    // The one kind a step holds; a repeat holds its steps beside it.
    static std::string kindOf(const SequenceJson& step, const std::string& title)
    {
        std::vector<std::string> kinds;
        for (auto it = step.begin(); it != step.end(); ++it) {
            const std::string& key = it.key();
            if (key == "steps")
                continue;
            if (std::find(STEP_KINDS.begin(), STEP_KINDS.end(), key) == STEP_KINDS.end())
                refuse(title + ": " + jsonQuoted(key) + " is not a step: dose, wait, operator or repeat.");
            kinds.push_back(key);
        }
        if (kinds.empty())
            refuse(title + ": a step holds one of dose, wait, operator or repeat.");
        // Only the first two kinds are named in the refusal, however many there are.
        if (kinds.size() > 1)
            refuse(title + ": a step holds one of dose, wait, operator or repeat, not both " + jsonQuoted(kinds[0])
                   + " and " + jsonQuoted(kinds[1]) + ".");
        if (kinds[0] != "repeat" && member(step, "steps"))
            refuse(title + ": \"steps\" stands only beside \"repeat\".");
        return kinds[0];
    }

    // The dose's channels and their members first, then their values in the
    // order flow rate, flow unit, target mode, target value, target unit, then
    // RUN's checks of the whole step.
    DoseStep dose(const SequenceJson& json, const std::string& title) const
    {
        const SequenceJson& dose = objectAt(json, title + ", the dose");
        for (auto it = dose.begin(); it != dose.end(); ++it)
            checkDoseChannel(it.key(), it.value(), title);
        // Emptiness is checked after the key loop, which does nothing on an empty object.
        if (dose.empty())
            refuse(title + ": a dose names no channel.");
        std::array<PumpChannelSettings, 2> records;
        for (auto it = dose.begin(); it != dose.end(); ++it) {
            const Channel channel = *channelKey(it.key());
            records[channelIndex(channel)] = doseRecord(channel, it.value(), title);
        }
        // planRecords applies RUN's checks to both records together; a channel left without a plan
        // stays empty in the step.
        const RecordsPlan planned = planRecords(records);
        if (planned.refusal)
            refuse(title + ": " + *planned.refusal);
        DoseStep step;
        for (const Channel channel : {Channel::A, Channel::B}) {
            const std::size_t i = channelIndex(channel);
            if (!planned.plans[i])
                continue;
            const RunPlan& plan = *planned.plans[i];
            // The duration is widened to 64 bits before it becomes milliseconds (90 seconds gives
            // 90000); a dose that yields no volume records 0 microlitres.
            const auto volume = dispensedDose(records[i], plan, std::int64_t{plan.durationSeconds} * 1000, false);
            step.channels[i] = DoseChannel{records[i], plan, volume ? volume->microlitres : 0};
        }
        return step;
    }

    void checkDoseChannel(const std::string& key, const SequenceJson& json, const std::string& title) const
    {
        const auto channel = channelKey(key);
        if (!channel)
            refuse(title + ": " + jsonQuoted(key) + " is not a channel: A or B.");
        const SequenceJson& values = objectAt(json, title + ", the dose of " + channelTitle(*channel));
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!isFieldOf(DOSE_FIELDS, it.key()))
                refuse(title + ": " + jsonQuoted(it.key())
                       + " is not a value of a dose: flow rate, flow unit, target mode, target value, target unit.");
        for (const FieldIndex field : DOSE_FIELDS)
            if (!member(values, fieldKey(field)))
                refuse(title + ": the dose of " + channelTitle(*channel) + " has no " + jsonQuoted(fieldKey(field)) + ".");
        // A dose may run only a channel whose syringe was named under "channels"; this is checked
        // after the members, so structural faults come first.
        if (!channels_[channelIndex(*channel)])
            refuse(title + ": " + channelTitle(*channel) + " is not named under \"channels\".");
    }

    PumpChannelSettings doseRecord(Channel channel, const SequenceJson& values, const std::string& title) const
    {
        // checkDoseChannel has refused every channel not named, so the dereference holds.
        const SequenceChannel& named = *channels_[channelIndex(channel)];
        PumpChannelSettings record;
        record.syringeVolume = named.syringeSize;
        record.syringeDiameter = named.diameter;
        // Selected so that RUN runs the channel; the size and diameter were already checked, the
        // size held as the list's item.
        record.selected = 1;
        for (const FieldIndex index : DOSE_FIELDS) {
            const ChannelField& field = CHANNEL_FIELDS[index];
            const std::string place = title + ", the " + std::string(field.name) + " of " + channelTitle(channel);
            // The target mode is checked before the value and unit that depend on it.
            record.*field.text = checkedValue(field, values.at(fieldKey(index)), place, record.targetMode, true);
        }
        return record;
    }

    static WaitStep wait(const SequenceJson& json, const std::string& title)
    {
        const std::string& text = textAt(json, title + ", the wait");
        // "0" and "86401" are refused; 86400 seconds is one full day.
        const auto seconds = wholeNumberWithin(text, 1, 86400);
        if (!seconds)
            refuse(title + ": the wait " + jsonQuoted(text) + " is not a whole number of seconds from 1 to 86400.");
        return {*seconds};
    }

    static OperatorStep operatorStep(const SequenceJson& json, const std::string& title)
    {
        const std::string& text = textAt(json, title + ", the operator text");
        // Text made only of blanks, tabs or line ends counts as empty; any other text is kept as
        // written, blanks included.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos)
            refuse(title + ": the operator text is empty.");
        return {text};
    }

    RepeatStep repeat(const SequenceJson& step, const std::string& number, int nesting) const
    {
        const std::string title = "Step " + number;
        // kindOf has found "repeat" in this object, so at() finds it.
        const std::string& text = textAt(step.at("repeat"), title + ", the repeat count");
        const auto count = wholeNumberWithin(text, 1, 1000);
        if (!count)
            refuse(title + ": the repeat count " + jsonQuoted(text) + " is not a whole number from 1 to 1000.");
        const SequenceJson* inner = member(step, "steps");
        // listAt runs only when "steps" is present, and it refuses a non-list before emptiness is
        // judged.
        if (!inner || listAt(*inner, title + ", the steps of the repeat").empty())
            refuse(title + ": a repeat has no steps.");
        // Top-level steps are read at nesting 0 and a repeat's steps one deeper, so at most
        // MAX_REPEAT_NESTING repeats can nest; depth is checked after the count and the steps.
        if (nesting >= MAX_REPEAT_NESTING)
            refuse(title + ": repeats nest deeper than " + std::to_string(MAX_REPEAT_NESTING) + ".");
        return {*count, steps(*inner, number + ".", nesting + 1)};
    }

    const Channels& channels_;
};

bool isVersionOne(const SequenceJson& file)
{
    const SequenceJson* version = file.is_object() ? member(file, "sequence") : nullptr;
    // Only the number 1 passes: "1" as text or 1.5 does not, and a file that is not an object
    // fails here too.
    return version && version->is_number() && version->get<double>() == 1;
}

Sequence readSequence(const SequenceJson& file)
{
    if (!isVersionOne(file))
        refuse("This is not a sequence of version 1.");
    Sequence sequence;
    // The channels must be read before the steps that use them, whatever order the keys come in: a
    // "steps" key met first reads "channels" ahead of it, and the flag keeps them from being read
    // twice.
    bool channelsRead = false;
    const auto readChannelsOnce = [&] {
        if (const SequenceJson* channels = member(file, "channels"); channels && !channelsRead)
            sequence.channels = readChannels(*channels);
        channelsRead = true;
    };
    for (auto it = file.begin(); it != file.end(); ++it) {
        const std::string& key = it.key();
        if (key == "name") {
            sequence.name = textAt(it.value(), "The name of the sequence");
        } else if (key == "channels") {
            readChannelsOnce();
        } else if (key == "steps") {
            readChannelsOnce();
            // The reader keeps a reference to sequence.channels, which stays in place for the
            // whole call.
            sequence.steps = StepReader(sequence.channels).steps(listAt(it.value(), "The steps of the sequence"), "", 0);
        } else if (key != "sequence") {
            refuse(jsonQuoted(key) + " is not a member of a sequence: sequence, name, channels, steps.");
        }
    }
    // A missing "steps" key and an empty list are refused alike.
    if (sequence.steps.empty())
        refuse("The sequence has no steps.");
    return sequence;
}

} // namespace

SequenceRead checkSequenceJson(const SequenceJson& file)
{
    // Only a Fault is caught here; any other exception passes on.
    try {
        return {readSequence(file), {}};
    } catch (const Fault& fault) {
        return {std::nullopt, fault.text};
    }
}
