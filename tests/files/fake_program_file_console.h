/*
 * Stands in for the console and the file store that the program-file commands talk to, and records
 * each exchange as a line of text in one ordered log. The console keeps its own copy of both
 * channels' settings as the controls. readControls copies the controls into the dosing state, and
 * writeControls shows the state back through the list rules. Tests edit the controls to act as the
 * operator and inspect the state to see what the commands kept. Answers and dialog results come
 * from queues that tests fill in advance. The store takes a log by reference, so a test can hand
 * it the console's log and see file access interleaved with the dialogs.
 */
#pragma once

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dosing_state.h"
#include "list_choice.h"
#include "program_file_console.h"
#include "program_file_store.h"
#include "syringe_catalogue.h"
#include "units.h"

// A console that logs every exchange in order and answers the boxes and dialogs
// from queues. Its controls hold a copy of the records, shown by the console's
// rules: the check boxes keep only 0 or 1, as the console's two-state boxes do,
// and a list shows the item its rule picks, or keeps what it showed. The
// target-unit lists take any unit until a channel's list has been filled (or a
// test sets it).
class FakeProgramFileConsole : public ProgramFileConsole {
public:
    // Starting from a copy of the records means a first readControls changes nothing until a test
    // edits a control.
    explicit FakeProgramFileConsole(DosingState& state) : state_(state) { controls = state.records; }

    // Tests compare this log whole, so the exact text pushed by each method is part of every
    // expected result.
    std::vector<std::string> log;
    // Index 0 holds the first channel's controls and index 1 the second's, matching the order of
    // the state's records.
    std::array<PumpChannelSettings, 2> controls;
    // askYesNoCancel consumes this from the front; once it is empty, every question is answered
    // with Cancel.
    std::deque<Answer> answers;
    // A queued nullopt stands for a cancelled dialog, and an empty queue also gives nullopt.
    std::deque<std::optional<std::string>> savePaths;
    std::deque<std::optional<std::string>> openPaths;
    // Stays empty until refillTargetUnits fills a channel or a test sets it; while it is empty,
    // writeControls copies the target unit without checking it.
    std::array<std::optional<std::vector<std::string>>, 2> targetUnitLists;

    // Each record's timeRemaining is saved and put back, so a stale time in the controls never
    // overwrites the time the commands computed.
    void readControls() override
    {
        log.push_back("read controls");
        for (std::size_t c = 0; c < 2; ++c) {
            const std::string time = state_.records[c].timeRemaining;
            state_.records[c] = controls[c];
            state_.records[c].timeRemaining = time;
        }
    }
    // List fields go through showInList, so a value that picks no item leaves the previously shown
    // item in place; the text fields are copied as they are.
    void writeControls() override
    {
        log.push_back("write controls");
        for (std::size_t c = 0; c < 2; ++c) {
            PumpChannelSettings& record = state_.records[c];
            PumpChannelSettings& shown = controls[c];
            showInList(SyringeCatalogue::labels(), record.syringeVolume, shown.syringeVolume);
            shown.syringeDiameter = record.syringeDiameter;
            shown.flowRate = record.flowRate;
            showInList(FLOW_UNITS, record.flowUnit, shown.flowUnit);
            showInList(TARGET_MODES, record.targetMode, shown.targetMode);
            shown.targetValue = record.targetValue;
            // Without a filled list for this channel, any unit is copied, so tests that never
            // refill can show any unit.
            if (const auto& units = targetUnitLists[c])
                showInList(*units, record.targetUnit, shown.targetUnit);
            else
                shown.targetUnit = record.targetUnit;
            shown.timeRemaining = record.timeRemaining;
            // The record's flag is normalised in place first, so the state itself holds the
            // normalised value, and the box then shows just 1 or 0.
            record.selected = normalisedSelected(record.selected);
            shown.selected = checkBoxTicked(record.selected) ? 1 : 0;
        }
    }
    // Logs entries such as "refill A Second Minute Hour" and keeps the list for writeControls. It
    // clears the shown unit because a refilled list has nothing picked until the next write.
    void refillTargetUnits(Channel channel, const std::vector<std::string>& items) override
    {
        std::string entry = std::string("refill ") + name(channel);
        for (const std::string& item : items)
            entry += " " + item;
        log.push_back(entry);
        targetUnitLists[channelIndex(channel)] = items;
        controls[channelIndex(channel)].targetUnit.clear();
    }
    // Reads the controls as applying a channel does, then drops the "read controls" entry that
    // readControls pushed, so the log shows only "apply A" or "apply B".
    void applyChannelSelection(Channel channel) override
    {
        log.push_back(std::string("apply ") + name(channel));
        readControls();
        log.pop_back();
    }
    void setStatus(Channel channel, const std::string& text) override
    {
        log.push_back(std::string("status ") + name(channel) + " " + text);
    }
    void showNotice(const std::string& text) override { log.push_back("notice " + text); }
    Answer askYesNoCancel(const std::string& caption, const std::string& text) override
    {
        log.push_back("ask [" + caption + "] " + text);
        return next(answers, Answer::Cancel);
    }
    void showError(const std::string& text) override { log.push_back("error " + text); }
    std::optional<std::string> chooseSaveFile() override
    {
        log.push_back("save dialog");
        return next(savePaths, std::optional<std::string>());
    }
    std::optional<std::string> chooseOpenFile() override
    {
        log.push_back("open dialog");
        return next(openPaths, std::optional<std::string>());
    }

private:
    // When listChoice picks no index, shown keeps its previous value. The std::string conversion
    // lets items be any indexable list whose items convert to a string.
    template <typename Items>
    static void showInList(const Items& items, const std::string& text, std::string& shown)
    {
        if (const auto index = listChoice(items, text))
            shown = std::string(items[*index]);
    }
    static const char* name(Channel channel) { return channel == Channel::A ? "A" : "B"; }
    // Returns and removes the front of the queue, or returns fallback when it is empty, so a test
    // queues only the answers it cares about.
    template <typename T>
    static T next(std::deque<T>& queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }

    // This is a reference, so the state must outlive the console; in the fixture, both are
    // members.
    DosingState& state_;
};

// Files in memory; writes to a path listed in `failing` fail with its reason.
class FakeProgramFileStore : public ProgramFileStore {
public:
    // The log is held by reference and must outlive the store.
    explicit FakeProgramFileStore(std::vector<std::string>& log) : log_(log) {}

    std::map<std::string, std::string> files;
    std::map<std::string, std::string> failing;

    // For an unknown path, the result has no bytes and carries the message "No such file or
    // directory", which the commands pass on in their error text.
    ReadResult readFile(const std::string& path) override
    {
        log_.push_back("read file " + path);
        const auto it = files.find(path);
        if (it == files.end())
            return {std::nullopt, "No such file or directory"};
        return {it->second, {}};
    }
    WriteError writeFile(const std::string& path, const std::string& bytes) override
    {
        log_.push_back("write file " + path);
        // A failing path is still logged, and any bytes already stored under it stay as they were.
        if (const auto it = failing.find(path); it != failing.end())
            return it->second;
        files[path] = bytes;
        return std::nullopt;
    }

private:
    std::vector<std::string>& log_;
};
