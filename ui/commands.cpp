// SPDX-License-Identifier: MIT
#include "commands.h"

#include "address_text.h"
#include "range_list_inverter.h"
#include "range_list_optimiser.h"
#include "range_list_reader.h"
#include "worker_thread.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace zantel {

namespace {

// Reads the window's input as pieces come, most of them on a worker thread once the input is
// long. The window's thread gathers pieces into a chunk while the worker reads the chunk before,
// hands it over as soon as the worker is idle, and reads a piece itself only when the chunk
// it gathers is full. Every piece given away has its lines counted, so that both threads number
// their bad lines as the text does. The window's thread shows the worker's reports once the
// worker is done with them, and always before a report of its own, which is of a later line:
// the boxes come in line order, as on one thread. A click on Optimizar with 1M mixed lines
// (bench/window_bench, medians of five alternating series): the input read in 23.5 ms against
// 30.3 ms on one thread, and the sort, its second task on the same worker, in 7.4 ms
// against 9.4 ms.
class TInputReader {
public:
    explicit TInputReader(TCommandWindow& Owner) : Window(Owner) {}

    void Read(std::string_view Text) {
        Seen += Text.size();
        if (!Worker && Seen > StartBytes) {
            try {
                Worker.emplace();
            } catch (const std::system_error&) {
                StartBytes = static_cast<std::size_t>(-1); // no thread to be had: all read here
            }
        }
        if (Worker) {
            PostIfIdle();
            if (Gathered.size() < ChunkBytes) {
                if (Gathered.empty()) GatheredFirstLine = Lines;
                Gathered.append(Text);
                Lines += static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n'));
                if (Text.back() != '\n') ++Lines; // the last line, with no line break
                PostIfIdle();
                return;
            }
        }
        Lines = AppendRangeText(Text, List, Lines, [this](std::size_t LineNumber) {
            if (Worker) ReadAllGathered();
            Window.ShowError(LineErrorText(LineNumber));
        });
    }

    // The list read, once all pieces have come; the worker is left for the sort.
    TRangeList Finish() {
        if (Worker) {
            ReadAllGathered();
            List.insert(List.end(), WorkerList.begin(), WorkerList.end());
            WorkerList = TRangeList();
        }
        return std::move(List);
    }

    TWorkerThread* WorkerThread() { return Worker ? &*Worker : nullptr; }

private:
    // Inputs up to this size are read on the window's thread alone: a worker costs more than
    // it saves on them.
    std::size_t StartBytes = 256 * 1024;
    // The chunk being gathered takes pieces up to this size.
    static constexpr std::size_t ChunkBytes = 256 * 1024;

    // When the worker is idle: shows its reports, and hands it the chunk gathered, if any.
    void PostIfIdle() {
        if (Worker->Busy()) return;
        ShowWorkerReports();
        if (Gathered.empty()) return;
        std::swap(Gathered, Posted);
        PostedFirstLine = GatheredFirstLine;
        Worker->Post([this] {
            AppendRangeText(Posted, WorkerList, PostedFirstLine, [this](std::size_t LineNumber) {
                WorkerReports.push_back(LineNumber);
            });
            Posted.clear();
        });
    }

    // Has the worker read all that was gathered, and shows its reports.
    void ReadAllGathered() {
        Worker->Wait();
        PostIfIdle();
        Worker->Wait();
        ShowWorkerReports();
    }

    // With the worker idle: shows the boxes of the bad lines it read, in order.
    void ShowWorkerReports() {
        for (std::size_t Index = 0; Index < WorkerReports.size(); ++Index) {
            try {
                Window.ShowError(LineErrorText(WorkerReports[Index]));
            } catch (...) {
                WorkerReports.erase(WorkerReports.begin(),
                                    WorkerReports.begin() + static_cast<std::ptrdiff_t>(Index) + 1);
                throw;
            }
        }
        WorkerReports.clear();
    }

    TCommandWindow& Window;
    std::size_t Seen = 0;              // bytes of input so far
    std::size_t Lines = 0;             // lines of input so far
    TRangeList List;                   // what this thread read
    std::string Gathered;              // the pieces gathered for the worker
    std::size_t GatheredFirstLine = 0; // the number of the line before them
    // The worker's: touched here only while it is idle.
    std::string Posted; // the chunk it reads
    std::size_t PostedFirstLine = 0;
    TRangeList WorkerList;
    std::vector<std::size_t> WorkerReports;
    std::optional<TWorkerThread> Worker; // last: it goes first, the tasks' data still there
};

TRangeList ReadInputList(TCommandWindow& Window, TInputReader& Reader) {
    struct TEndInput {
        TCommandWindow& Window;
        ~TEndInput() { Window.EndInput(); }
    } EndInput{Window};
    Window.ReadInput([&](std::string_view Text) {
        if (!Text.empty()) Reader.Read(Text);
    });
    return Reader.Finish();
}

template <class TCompute> void RunCommand(TCommandWindow& Window, TCompute&& Compute) {
    bool OutputTouched = false;
    try {
        TInputReader Reader(Window);
        TRangeList List = ReadInputList(Window, Reader);
        Compute(List, [&](const std::function<void()>& First, const std::function<void()>& Second) {
            RunBothOn(Reader.WorkerThread(), First, Second);
        });
        OutputTouched = true;
        Window.ClearOutput();
        if (!List.empty()) Window.AppendOutputRanges(List);
    } catch (const std::bad_alloc&) {
        // Everything the command held is released by now, so the box has memory to show.
        if (OutputTouched) Window.ClearOutput();
        Window.ShowError(OutOfMemoryText);
    }
}

} // namespace

std::string LineErrorText(std::size_t LineNumber) {
    return "Erro na linha " + std::to_string(LineNumber);
}

std::string FormatRangeLines(const TRangeList& List) {
    std::string Text(List.size() * MaxRangeLineLength, '\0');
    char* Out = Text.data();
    for (const TRange& Entry : List)
        Out = WriteRangeLine(Entry, Out);
    Text.resize(static_cast<std::size_t>(Out - Text.data()));
    return Text;
}

std::size_t WriteRangeLines(const TRangeList& List, std::size_t& Next, char* Out,
                            std::size_t Room) noexcept {
    char* const Start = Out;
    const std::size_t Lines = std::min(List.size() - Next, Room / MaxRangeLineLength);
    for (const TRange& Entry : std::span(List).subspan(Next, Lines))
        Out = WriteRangeLine(Entry, Out);
    Next += Lines;
    return static_cast<std::size_t>(Out - Start);
}

void RunOptimize(TCommandWindow& Window) {
    RunCommand(Window,
               [](TRangeList& List, const TRunBoth& RunBoth) { OptimizeRangeList(List, RunBoth); });
}

void RunInvert(TCommandWindow& Window) {
    RunCommand(Window, [](TRangeList& List, const TRunBoth& RunBoth) {
        OptimizeRangeList(List, RunBoth);
        InvertRangeList(List);
    });
}

} // namespace zantel
