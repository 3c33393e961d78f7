/*
 * Replaces a mold by building a new list, so other holders keep theirs, and supplies one static
 * empty list for holders without any.
 */
#include "ui/core/SharedMolds.h"

#include <utility>

void SharedMolds::SetMold(std::size_t index, MoldRecord mold)
{
    std::vector<MoldRecord> changed = List();
    if (index >= changed.size())
        return;
    changed[index] = std::move(mold);
    list_ = std::make_shared<const std::vector<MoldRecord>>(std::move(changed));
}

const std::vector<MoldRecord>& SharedMolds::Empty()
{
    static const std::vector<MoldRecord> empty;
    return empty;
}
