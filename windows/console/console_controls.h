#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <map>

#include "console_list.h"

// The console's addressed controls by their layout id (see console_layout.h),
// with the type each kind of control has.
class ConsoleControls {
public:
    ConsoleControls() = default;
    explicit ConsoleControls(std::map<int, QWidget*> byId) : byId_(std::move(byId)) {}

    // nullptr for an id that names no control.
    QWidget* find(int id) const
    {
        const auto found = byId_.find(id);
        return found == byId_.end() ? nullptr : found->second;
    }

    ConsoleList* list(int id) const { return get<ConsoleList>(id); }
    QLineEdit* edit(int id) const { return get<QLineEdit>(id); }
    QLabel* label(int id) const { return get<QLabel>(id); }
    QCheckBox* check(int id) const { return get<QCheckBox>(id); }
    QPushButton* button(int id) const { return get<QPushButton>(id); }

    const std::map<int, QWidget*>& all() const { return byId_; }

private:
    template <typename T> T* get(int id) const { return static_cast<T*>(byId_.at(id)); }

    std::map<int, QWidget*> byId_;
};
