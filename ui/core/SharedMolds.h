#pragma once
// A mold list whose copies share one immutable list. A page holds its molds this way and hands the
// same list to its solves, so the hundreds of probe solves of a refresh neither copy nor compare a
// plant-size list one by one, and anything kept from a page (pane inputs, the shapes of its rows,
// a comparison with the masterdata) knows the list unchanged by its identity alone.

#include "model/Records.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class SharedMolds {
public:
    SharedMolds() = default;
    SharedMolds(std::vector<MoldRecord> molds)  // NOLINT: a plain list stands wherever one is asked for
        : list_(std::make_shared<const std::vector<MoldRecord>>(std::move(molds)))
    {}
    SharedMolds(std::initializer_list<MoldRecord> molds)  // NOLINT
        : SharedMolds(std::vector<MoldRecord>(molds))
    {}

    const std::vector<MoldRecord>& List() const { return list_ ? *list_ : Empty(); }
    operator const std::vector<MoldRecord>&() const { return List(); }  // NOLINT
    std::size_t size() const { return List().size(); }
    bool empty() const { return List().empty(); }
    const MoldRecord& operator[](std::size_t i) const { return List()[i]; }
    const MoldRecord& front() const { return List().front(); }
    const MoldRecord& back() const { return List().back(); }
    const MoldRecord* data() const { return List().data(); }
    auto begin() const { return List().begin(); }
    auto end() const { return List().end(); }
    bool operator==(const SharedMolds& other) const { return SameList(other) || List() == other.List(); }

    // True when both hold the very same list; their molds are then equal without a look at them.
    bool SameList(const SharedMolds& other) const { return list_ == other.list_; }

    // Replaces one mold. The list is never changed in place: the holder gets a changed copy, and
    // every other holder of the old list keeps seeing it as it was.
    void SetMold(std::size_t index, MoldRecord mold);
    // The same through `change(MoldRecord&)` on a copy of the mold.
    template <class Change>
    void ChangeMold(std::size_t index, Change&& change)
    {
        if (index >= size())
            return;
        MoldRecord mold = List()[index];
        change(mold);
        SetMold(index, std::move(mold));
    }

private:
    static const std::vector<MoldRecord>& Empty();
    std::shared_ptr<const std::vector<MoldRecord>> list_;
};
