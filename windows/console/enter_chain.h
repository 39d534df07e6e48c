#pragma once

#include <optional>

// What the Enter key does, by the control that has the focus: move the focus
// along the panel inputs to RUN, or run one of four commands.
struct EnterStep {
    enum class Command { None, Run, Home, Stop, Exit };
    int moveTo = 0;               // a ControlId when command is None
    Command command = Command::None;
};

// Nothing for a control outside the chain.
std::optional<EnterStep> enterStep(int focusedId);
