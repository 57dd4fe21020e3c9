// SPDX-License-Identifier: MIT
// Writing an operation's result over its input list while the input is still being read.
// Internal to the engine.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace zantel::detail {

// The result of a pass over List, written into List itself: a piece goes straight to the next
// slot when that slot's entry has been read, and otherwise waits, in order, until one has. A
// pass that gives at most one piece per entry read never waits; one that gives more keeps only
// the excess aside, so the memory taken is the input list and that excess, not a second list.
template <class TEntry> class TInPlaceOutput {
public:
    explicit TInPlaceOutput(std::vector<TEntry>& AList) : List(AList) {}

    // Adds the next piece of the result, given that the entries up to index Read are read.
    void Add(const TEntry& Piece, std::size_t Read) {
        if (Waiting.empty() && Written <= Read)
            List[Written++] = Piece;
        else
            Waiting.push_back(Piece);
    }

    // Moves waiting pieces into slots whose entries are read, up to index Read.
    void Catch(std::size_t Read) {
        while (!Waiting.empty() && Written <= Read) {
            List[Written++] = Waiting.front();
            Waiting.pop_front();
        }
    }

    // Once every entry is read: List becomes the result.
    void Finish() {
        List.resize(Written);
        List.insert(List.end(), Waiting.begin(), Waiting.end());
        Waiting.clear();
    }

private:
    std::vector<TEntry>& List;
    std::size_t Written = 0;
    std::deque<TEntry> Waiting;
};

} // namespace zantel::detail
