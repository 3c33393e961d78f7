#include "model/CoreBudget.h"

#include <algorithm>
#include <thread>

unsigned HardwareThreads()
{
    static const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    return threads;
}

unsigned SolverPoolThreads()
{
    return HardwareThreads() - 1;
}

unsigned RowProbeThreads()
{
    return std::max(2u, HardwareThreads()) - 1;
}

unsigned PanePoolThreads()
{
    return HardwareThreads();
}
