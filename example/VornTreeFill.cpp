#include "example/VornTreeFill.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "chart/tree/VornTree.h"

namespace vorn {

TTreeFill::TTreeFill(TCustomTree& Tree) : FTree(Tree)
{
    FTimer.setInterval(0);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
        try {
            if (!Step())
                FTimer.stop();
        } catch (const std::exception& e) {
            // Nothing may leave the event loop's call; the node already resumes on reopening.
            if (!Busy())
                FTimer.stop();
            if (OnFailed)
                OnFailed(e.what());
        }
    });
}

void TTreeFill::Start(TTreeNodeShape& Node, int Count, TMakeChild Make)
{
    TJob job{&Node, Count, std::move(Make), FTree.Generation()};
    if (MakeSlice(job))
        return;
    FJobs.push_back(std::move(job));
    FTimer.start();
}

bool TTreeFill::Step()
{
    while (!FJobs.empty()) {
        TJob& job = FJobs.front();
        // A clear freed the node: it is not touched.
        if (job.Generation != FTree.Generation()) {
            FJobs.pop_front();
            continue;
        }
        // Closed part way: the rest comes when it opens again.
        if (!job.Node->Expanded()) {
            job.Node->SetChildrenPending(true);
            FJobs.pop_front();
            continue;
        }
        bool done = false;
        try {
            done = MakeSlice(job);
        } catch (...) {
            FJobs.pop_front();
            throw;
        }
        if (done)
            FJobs.pop_front();
        // The new rows are placed now (cheaply, below the others) so that the scroll range
        // grows with them; painting shows them.
        FTree.Realign();
        FTree.Repaint();
        return !FJobs.empty();
    }
    return false;
}

bool TTreeFill::MakeSlice(TJob& Job)
{
    TTreeNodeShape& node = *Job.Node;
    const int end = std::min(Job.Count, node.Count() + FSlice);
    try {
        for (int i = node.Count(); i < end; ++i)
            Job.Make(node, i);
    } catch (...) {
        node.SetChildrenPending(true);
        throw;
    }
    return node.Count() >= Job.Count;
}

} // namespace vorn
