// SPDX-License-Identifier: MIT
#include "range_list_difference.h"

#include "range_list_subtract.h"

#include <utility>

namespace zantel {

template <class TAddr>
TBasicRangeDifference<TAddr> DiffRangeLists(std::vector<TBasicRange<TAddr>> Old,
                                            const std::vector<TBasicRange<TAddr>>& New) {
    // Each side is one subtraction, a single pass; the two passes cost what one pass that
    // sorts its pieces into two lists would.
    TBasicRangeDifference<TAddr> Difference;
    Difference.OnlyInNew = New;
    SubtractRangeList(Difference.OnlyInNew, Old);
    SubtractRangeList(Old, New);
    Difference.OnlyInOld = std::move(Old);
    return Difference;
}

template TRangeDifference DiffRangeLists(std::vector<TRange>, const std::vector<TRange>&);
template TRangeDifference6 DiffRangeLists(std::vector<TRange6>, const std::vector<TRange6>&);

} // namespace zantel
