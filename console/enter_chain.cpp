/*
 * Maps the focused control's id to what Enter does. It either moves focus to the next input,
 * through panel A, then panel B, then RUN, or presses RUN, HOME, STOP or EXIT.
 */
#include "enter_chain.h"

#include <array>
#include <utility>

std::optional<EnterStep> enterStep(int focusedId)
{
    using C = EnterStep::Command;
    static constexpr std::array<std::pair<int, EnterStep>, 18> CHAIN = {{
        {1000, {1002, C::None}}, {1002, {1004, C::None}}, {1004, {1005, C::None}},
        {1005, {1046, C::None}}, {1046, {1007, C::None}}, {1007, {1013, C::None}},
        {1013, {1031, C::None}}, {1031, {1032, C::None}}, {1032, {1033, C::None}},
        {1033, {1035, C::None}}, {1035, {1047, C::None}}, {1047, {1034, C::None}},
        {1034, {1036, C::None}}, {1036, {1009, C::None}},
        {1009, {0, C::Run}}, {1008, {0, C::Home}}, {1010, {0, C::Stop}}, {1011, {0, C::Exit}},
    }};
    // A linear scan; an unlisted id gives nullopt.
    for (const auto& [id, step] : CHAIN)
        if (id == focusedId)
            return step;
    return std::nullopt;
}
