#pragma once

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

#include "channel.h"
#include "console_layout.h"

class PumpConsoleDialog;

// The eight values of a channel, by the names the program-file messages give
// them, each with the control it is shown in.
struct ControlField {
    const char* name;
    int ConsoleLayout::ChannelControls::*control;
};

extern const std::array<ControlField, 8> CONTROL_FIELDS;

// "A" or "B", in either letter case.
std::optional<Channel> channelNamed(const QString& name);
// A field by its name; an underscore may stand for the blank ("flow_rate").
const ControlField* fieldNamed(const QString& name);

// "Syringe Pump A", as the messages name a channel.
QString channelTitle(Channel channel);
QString channelLetter(Channel channel);

// The value a control shows: a list's item, an edit's text, "1" or "0" for the
// check box.
QString shownValue(const PumpConsoleDialog& console, Channel channel, const ControlField& field);
// All eight of a channel, by name.
QJsonObject shownValues(const PumpConsoleDialog& console, Channel channel);
