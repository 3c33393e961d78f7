#pragma once
// The looks a button of the window can be given. The window's rules pick a role; the widgets
// paint it.

#include <cstdint>

enum class ButtonRole : std::int32_t {
    Secondary = 0,
    Primary = 1,
    Quiet = 2,
    SelectedNavigation = 3,
};

// The stored role number: 1 primary, 2 quiet, 3 selected navigation, anything else secondary.
constexpr ButtonRole ButtonRoleFromValue(std::int32_t value)
{
    switch (value) {
    case 1: return ButtonRole::Primary;
    case 2: return ButtonRole::Quiet;
    case 3: return ButtonRole::SelectedNavigation;
    default: return ButtonRole::Secondary;
    }
}
