/*
 * Builds the console's controls from three layout tables walked in order: inputs, statics, frames.
 * Each entry becomes a widget of its kind parented to the console, placed by dialog units and,
 * where it has an id, recorded under that id for ConsoleControls. Only input entries join the tab
 * chain, linked in table order, and the frames are lowered once all widgets exist so they sit
 * beneath the rest.
 */
#include "console_builder.h"

#include <vector>

#include "caption_frame.h"
#include "console_list.h"
#include "dialog_units.h"
#include "typed_paste.h"

using namespace ConsoleLayout;

namespace {

// "&x" shows x and "&&" one ampersand; a lone "&" at the end is dropped.
QString withoutMnemonicMarks(const QString& text)
{
    // Example: "&Run" shows "Run", "a&&b" shows "a&b" as the second ampersand is kept as the
    // character after the first, and "Go&" shows "Go".
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        shown += text[i];
    }
    return shown;
}

QWidget* createList(const LayoutEntry& entry, const DialogUnits& units, QWidget* parent)
{
    auto* list = new ConsoleList(units.toPixelsY(entry.h), parent);
    for (std::string_view item : initialItems(entry.id))
        list->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
    // Leaves no current item after filling, so none of the initial items starts as chosen.
    list->setCurrentIndex(-1);
    return list;
}

QWidget* createLabel(const LayoutEntry& entry, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    // Clock and status entries get a sunken panel; only plain labels are borderless, and only the
    // clock is centred.
    if (entry.kind != Kind::Label)
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(entry.kind == Kind::Clock ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    label->setText(shownLabelText(entry, text));
    return label;
}

QWidget* createControl(const LayoutEntry& entry, const DialogUnits& units, QWidget* parent)
{
    const QString text = QString::fromUtf8(entry.text);
    switch (entry.kind) {
    case Kind::List:
        return createList(entry, units, parent);
    case Kind::Edit: {
        auto* edit = new QLineEdit(parent);
        new TypedPaste(*edit);
        return edit;
    }
    case Kind::Check:
        return new QCheckBox(text, parent);
    case Kind::Button: {
        auto* button = new QPushButton(text, parent);
        // None of the buttons is the default; Enter reaches the console's own
        // handler instead, which knows RUN, HOME, STOP and EXIT.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }
    case Kind::Frame:
        return new CaptionFrame(text, entry.raised, parent);
    case Kind::Label:
    case Kind::Clock:
    case Kind::Status:
        return createLabel(entry, text, parent);
    }
    return nullptr;
}

// A list's table height includes its opened list; closed, it keeps its own height.
QRect placeFor(const LayoutEntry& entry, const DialogUnits& units, const QWidget& widget)
{
    QRect place = units.toPixels(entry.x, entry.y, entry.w, entry.h);
    if (entry.kind == Kind::List)
        place.setHeight(widget.sizeHint().height());
    return place;
}

} // namespace

QString shownLabelText(const LayoutEntry& entry, const QString& text)
{
    return entry.hidesMnemonicMarks ? withoutMnemonicMarks(text) : text;
}

ConsoleControls buildConsoleControls(QWidget& console, const DialogUnits& units)
{
    std::map<int, QWidget*> controls;
    QWidget* previous = nullptr;
    std::vector<QWidget*> frameWidgets;
    using Table = std::span<const LayoutEntry> (*)();
    for (const Table table : {Table{&inputs}, Table{&statics}, Table{&frames}}) {
        for (const LayoutEntry& entry : table()) {
            QWidget* widget = createControl(entry, units, &console);
            // Placing follows creation because a list's height comes from its sizeHint, which
            // needs the built widget with its items.
            widget->setGeometry(placeFor(entry, units, *widget));
            // Entries with NO_ID are still created and placed but cannot be looked up later.
            if (entry.id != NO_ID) {
                widget->setObjectName(QString::number(entry.id));
                widget->setProperty("controlId", entry.id);
                controls[entry.id] = widget;
            }
            if (entry.kind == Kind::Frame)
                frameWidgets.push_back(widget);
            else if (table == Table{&inputs}) {
                // StrongFocus lets each input take focus by Tab and by click; setTabOrder chains
                // it after the previous input, so Tab follows the inputs table.
                widget->setFocusPolicy(Qt::StrongFocus);
                if (previous)
                    QWidget::setTabOrder(previous, widget);
                previous = widget;
            }
        }
    }
    // The outer frame lowest.
    for (auto frame = frameWidgets.rbegin(); frame != frameWidgets.rend(); ++frame)
        (*frame)->lower();
    // The map holds only addressed widgets; every widget is owned by the console as its Qt parent.
    return ConsoleControls(std::move(controls));
}
