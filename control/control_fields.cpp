/*
 * Ties the eight channel value names to the console's controls and reads what those controls show.
 * Each CONTROL_FIELDS entry pairs a name with a member of ConsoleLayout::ChannelControls.
 * shownValue takes the channel's controls, follows that member to a control id, asks the console
 * for the widget and reads it according to its widget type. shownValues gathers all eight into one
 * JSON object keyed by the names with blanks.
 */
#include "control_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "pump_console_dialog.h"

using ConsoleLayout::ChannelControls;

const std::array<ControlField, 8> CONTROL_FIELDS = {{
    {"syringe size", &ChannelControls::syringeVolume},
    {"diameter", &ChannelControls::syringeDiameter},
    {"flow rate", &ChannelControls::flowRate},
    {"flow unit", &ChannelControls::flowUnit},
    {"target mode", &ChannelControls::targetMode},
    {"target value", &ChannelControls::targetValue},
    {"target unit", &ChannelControls::targetUnit},
    {"selection", &ChannelControls::selected},
}};

std::optional<Channel> channelNamed(const QString& name)
{
    if (name.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0)
        return Channel::A;
    if (name.compare(QLatin1String("B"), Qt::CaseInsensitive) == 0)
        return Channel::B;
    return std::nullopt;
}

const ControlField* fieldNamed(const QString& name)
{
    // Only underscores are replaced and the comparison is case-sensitive, so "flow_rate" finds
    // "flow rate" but "Flow_Rate" gives null.
    QString blanked = name;
    blanked.replace(QLatin1Char('_'), QLatin1Char(' '));
    for (const ControlField& field : CONTROL_FIELDS) {
        if (blanked == QLatin1String(field.name))
            return &field;
    }
    return nullptr;
}

QString channelLetter(Channel channel) { return channel == Channel::A ? QStringLiteral("A") : QStringLiteral("B"); }

QString channelTitle(Channel channel) { return QStringLiteral("Syringe Pump ") + channelLetter(channel); }

QString shownValue(const PumpConsoleDialog& console, Channel channel, const ControlField& field)
{
    // The member pointer picks this channel's control id out of its ChannelControls; the console
    // turns that id into the widget.
    QWidget* control = console.control(ConsoleLayout::channelControls(channel).*field.control);
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // Any other widget type, or no widget at all, reads as an empty string.
    return {};
}

QJsonObject shownValues(const PumpConsoleDialog& console, Channel channel)
{
    QJsonObject values;
    for (const ControlField& field : CONTROL_FIELDS)
        values.insert(QLatin1String(field.name), shownValue(console, channel, field));
    return values;
}
