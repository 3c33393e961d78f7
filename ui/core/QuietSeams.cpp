/*
 * Reads the steady clock's milliseconds from the system tick count.
 */
#include "ui/core/QuietSeams.h"

#include "ui/core/MainFormState.h"

std::uint64_t SteadyClock::NowMs() const
{
    return SystemTickCount();
}
