#include "port_selection_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "caption_frame.h"
#include "dialog_units.h"
#include "settings_file.h"

namespace {

// Controls are found by their numeric id, as the console's are.
void setControlId(QWidget& widget, int id)
{
    widget.setObjectName(QString::number(id));
    widget.setProperty("controlId", id);
}

} // namespace

PortSelectionDialog::PortSelectionDialog(std::string settingsPath, QWidget* parent,
                                         const std::vector<std::string>& portList)
    : QDialog(parent)
    , settingsPath_(std::move(settingsPath))
{
    setWindowTitle(QString::fromLatin1(CAPTION));
    setFont(dialogFont());
    const DialogUnits units = DialogUnits::of(font());

    // Frames first, so the controls drawn over them also take the clicks.
    auto* outerFrame = new CaptionFrame(QString(), false, this);
    outerFrame->setGeometry(units.toPixels(7, 7, 172, 76));
    auto* innerFrame = new CaptionFrame(QStringLiteral("COMPORT"), false, this);
    innerFrame->setGeometry(units.toPixels(26, 18, 136, 38));

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    setControlId(*okButton, OK_ID);
    okButton->setGeometry(units.toPixels(68, 64, 50, 14));
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &PortSelectionDialog::accept);

    auto* label = new QLabel(QStringLiteral("SERIAL PORT :"), this);
    label->setGeometry(units.toPixels(37, 32, 52, 8));

    portList_ = new QComboBox(this);
    setControlId(*portList_, PORT_LIST_ID);
    portList_->setEditable(true);
    portList_->setInsertPolicy(QComboBox::NoInsert);
    for (const auto& name : portList)
        portList_->addItem(QString::fromStdString(name));
    // Device paths are longer than the box: the open list shows them whole.
    portList_->view()->setMinimumWidth(portList_->view()->sizeHintForColumn(0) + 24);
    // The template's height includes the drop-down list; the closed box keeps
    // its natural height.
    const QRect listRect = units.toPixels(94, 32, 48, 58);
    portList_->setGeometry(listRect.x(), listRect.y(), listRect.width(), portList_->sizeHint().height());

    setTabOrder(okButton, portList_);
    setFixedSize(units.toPixelsX(186), units.toPixelsY(90));
}

const std::string& PortSelectionDialog::settingsPath() const
{
    return settingsPath_;
}

void PortSelectionDialog::showEvent(QShowEvent* event)
{
    // Each time the dialog is opened (not when the window system re-shows it).
    if (!event->spontaneous())
        showPortName();
    QDialog::showEvent(event);
}

// Selects the first entry that begins with portName, ignoring case; a name no
// entry begins with is shown as it stands. A device path is chosen only by its
// whole name: /dev/ttyUSB1 must never pick /dev/ttyUSB10.
void PortSelectionDialog::showPortName()
{
    const QString name = QString::fromStdString(portName);
    for (int i = 0; i < portList_->count(); ++i) {
        const QString entry = portList_->itemText(i);
        const bool matches = entry.contains(QLatin1Char('/')) ? entry == name
                                                              : entry.startsWith(name, Qt::CaseInsensitive);
        if (matches) {
            portList_->setCurrentIndex(i);
            return;
        }
    }
    portList_->setCurrentIndex(-1);
    portList_->setEditText(name);
}

void PortSelectionDialog::accept()
{
    portName = portList_->currentText().toStdString();
    SettingsFile::writePortName(settingsPath_, portName);
    QDialog::accept();
}
