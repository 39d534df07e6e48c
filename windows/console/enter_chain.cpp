/*
 * Maps the focused control's id to what Enter does, using a fixed table of 18 pairs searched in
 * order.
 */
#include "enter_chain.h"

#include <array>
#include <utility>

#include "console_layout.h"

using namespace ConsoleLayout;

std::optional<EnterStep> enterStep(int focusedId)
{
    using C = EnterStep::Command;
    // Panel A's seven inputs lead into panel B's and then to RUN. For example, TARGET_UNIT_A moves
    // to SYRINGE_VOLUME_B. The four command buttons move nowhere and carry their command instead.
    static constexpr std::array<std::pair<int, EnterStep>, 18> CHAIN = {{
        {SYRINGE_VOLUME_A, {SYRINGE_DIAMETER_A, C::None}},
        {SYRINGE_DIAMETER_A, {FLOW_RATE_A, C::None}},
        {FLOW_RATE_A, {FLOW_UNIT_A, C::None}},
        {FLOW_UNIT_A, {TARGET_MODE_A, C::None}},
        {TARGET_MODE_A, {TARGET_VALUE_A, C::None}},
        {TARGET_VALUE_A, {TARGET_UNIT_A, C::None}},
        {TARGET_UNIT_A, {SYRINGE_VOLUME_B, C::None}},
        {SYRINGE_VOLUME_B, {SYRINGE_DIAMETER_B, C::None}},
        {SYRINGE_DIAMETER_B, {FLOW_RATE_B, C::None}},
        {FLOW_RATE_B, {FLOW_UNIT_B, C::None}},
        {FLOW_UNIT_B, {TARGET_MODE_B, C::None}},
        {TARGET_MODE_B, {TARGET_VALUE_B, C::None}},
        {TARGET_VALUE_B, {TARGET_UNIT_B, C::None}},
        {TARGET_UNIT_B, {RUN_BUTTON, C::None}}, // past the check boxes and file buttons
        {RUN_BUTTON, {NO_ID, C::Run}},
        {HOME_BUTTON, {NO_ID, C::Home}},
        {STOP_BUTTON, {NO_ID, C::Stop}},
        {EXIT_BUTTON, {NO_ID, C::Exit}},
    }};
    for (const auto& [id, step] : CHAIN)
        if (id == focusedId)
            return step;
    // The check boxes, LOAD, SAVE and SAVE AS are not in the table, so Enter on them gets nothing.
    return std::nullopt;
}
