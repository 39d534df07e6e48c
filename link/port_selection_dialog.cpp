#include "port_selection_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "settings_file.h"

namespace {

// Converts dialog units to pixels: one horizontal unit is a quarter of the
// font's average character width, one vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        baseX_ = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
        baseY_ = metrics.height();
    }

    int x(int units) const { return (units * baseX_ + 2) / 4; }
    int y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const
    {
        return QRect(x(left), y(top), x(width), y(height));
    }

private:
    int baseX_ = 0;
    int baseY_ = 0;
};

QFont dialogFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

void setControlId(QWidget& widget, int id)
{
    widget.setProperty("controlId", id);
}

} // namespace

PortSelectionDialog::PortSelectionDialog(std::string settingsPath, QWidget* parent)
    : QDialog(parent)
    , settingsPath_(std::move(settingsPath))
{
    setProperty("dialogId", DIALOG_ID);
    setWindowTitle(QString::fromLatin1(CAPTION));
    setFont(dialogFont());
    const DialogUnits units(font());

    // Frames first, so the controls drawn over them also take the clicks.
    auto* outerFrame = new QGroupBox(this);
    outerFrame->setGeometry(units.rect(7, 7, 172, 76));
    auto* innerFrame = new QGroupBox(QStringLiteral("COMPORT"), this);
    innerFrame->setGeometry(units.rect(26, 18, 136, 38));

    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    setControlId(*okButton_, OK_ID);
    okButton_->setGeometry(units.rect(68, 64, 50, 14));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &PortSelectionDialog::accept);

    auto* label = new QLabel(QStringLiteral("SERIAL PORT :"), this);
    label->setGeometry(units.rect(37, 32, 52, 8));

    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("portList"));
    setControlId(*portList_, PORT_LIST_ID);
    portList_->setEditable(true);
    portList_->setInsertPolicy(QComboBox::NoInsert);
    portList_->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                         QStringLiteral("COM4"), QStringLiteral("COM5"), QStringLiteral("COM6")});
    // The template's height includes the drop-down list; the closed box keeps
    // its natural height.
    const QRect listRect = units.rect(94, 32, 48, 58);
    portList_->setGeometry(listRect.x(), listRect.y(), listRect.width(), portList_->sizeHint().height());

    setTabOrder(okButton_, portList_);
    setFixedSize(units.x(186), units.y(90));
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
// entry begins with is shown as it stands.
void PortSelectionDialog::showPortName()
{
    const QString name = QString::fromStdString(portName);
    for (int i = 0; i < portList_->count(); ++i) {
        if (portList_->itemText(i).startsWith(name, Qt::CaseInsensitive)) {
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
