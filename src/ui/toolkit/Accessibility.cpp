// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/toolkit/Accessibility.h"

#include "ui/toolkit/Controls.h"
#include "ui/toolkit/LinkLabel.h"
#include "ui/toolkit/TrackBar.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLabel>
#include <algorithm>
#include <cmath>

namespace kelvaro::ui {
namespace {

// A drop-down list: its given name, the shown item as its value, the item list as its one child
// and a press that opens or closes that list, as Qt's own interface has them.
class ComboBoxInterface : public QAccessibleWidget {
public:
    explicit ComboBoxInterface(ComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? Combo()->currentText() : QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == Combo()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = Combo()->view()->isVisible();
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (Combo()->view()->isVisible()) {
            Combo()->hidePopup();
        } else {
            Combo()->showPopup();
        }
    }

private:
    ComboBox* Combo() const { return static_cast<ComboBox*>(widget()); }
};

// A track bar, read through its read-out where it has one. It is made for every track bar: the
// first query may come before the read-out is set, and its answer is kept.
class TrackBarInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TrackBarInterface(TrackBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Value) {
            return QAccessibleWidget::text(kind);
        }
        const QString value = QString::number(ValueAt(Bar()->value()));
        const auto& readOut = Bar()->GetReadOut();
        return readOut ? value + QLatin1Char(' ') + readOut->unit : value;
    }
    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    // Each as a move by the user: OnChange runs.
    void doAction(const QString& action) override {
        if (action == increaseAction()) {
            Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        } else if (action == decreaseAction()) {
            Bar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    QVariant currentValue() const override { return ValueAt(Bar()->value()); }
    QVariant minimumValue() const override { return ValueAt(Bar()->minimum()); }
    QVariant maximumValue() const override { return ValueAt(Bar()->maximum()); }
    // The read-out's quantities, as the positions, are whole numbers.
    QVariant minimumStepSize() const override { return 1.0; }
    // As a move by the user: OnChange runs. QSlider keeps the position within its range; a bare
    // position is kept within it before it becomes an integer.
    void setCurrentValue(const QVariant& value) override {
        const double wanted = value.toDouble();
        if (const auto& readOut = Bar()->GetReadOut()) {
            Bar()->setValue(readOut->positionOf(wanted));
            return;
        }
        const double lowest = Bar()->minimum();
        const double highest = Bar()->maximum();
        const double position = std::isnan(wanted) ? lowest : std::clamp(wanted, lowest, highest);
        Bar()->setValue(static_cast<int>(std::lround(position)));
    }

private:
    TrackBar* Bar() const { return static_cast<TrackBar*>(widget()); }
    double ValueAt(int position) const {
        const auto& readOut = Bar()->GetReadOut();
        return readOut ? readOut->valueAt(position) : position;
    }
};

// A link label: its text as its name, and a press that follows the link.
class LinkInterface : public QAccessibleWidget {
public:
    explicit LinkInterface(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return Link()->text();
        }
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            Link()->Press();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    LinkLabel* Link() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
    if (auto* combo = dynamic_cast<ComboBox*>(object)) {
        return new ComboBoxInterface(combo);
    }
    if (auto* bar = dynamic_cast<TrackBar*>(object)) {
        return new TrackBarInterface(bar);
    }
    if (auto* link = dynamic_cast<LinkLabel*>(object)) {
        return new LinkInterface(link);
    }
    // Only a widget whose most derived class Qt knows is QWidget itself: Qt's dialogs, menus and
    // pop-ups keep their own interfaces.
    auto* widget = qobject_cast<QWidget*>(object);
    if (className == QLatin1String("QWidget") && widget != nullptr && widget->isWindow() &&
        (widget->windowType() == Qt::Dialog || widget->windowType() == Qt::Tool)) {
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    }
    return nullptr;
}

QString CaptionName(const QLabel* caption) {
    QString name = caption->text();
    if (name.endsWith(QLatin1Char(':'))) {
        name.chop(1);
    }
    return name;
}

} // namespace

void InstallAccessibleInterfaces() {
    // Qt asks the factories installed last first, so these come before its own; once is enough.
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    static_cast<void>(installed);
}

void NameByCaptions(QWidget* control, std::initializer_list<QLabel*> captions) {
    control->setAccessibleName(CaptionName(*captions.begin()));
    for (QLabel* caption : captions) {
        caption->setBuddy(control);
    }
}

} // namespace kelvaro::ui
