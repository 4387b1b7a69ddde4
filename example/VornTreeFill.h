// Making a node's many children in slices on the window's thread: the first slice as the node
// opens, the rest from the event loop, so that the window paints and answers in between.
#pragma once

#include <QTimer>

#include <deque>
#include <functional>
#include <string>

namespace vorn {

class TCustomTree;
class TTreeNodeShape;

class TTreeFill {
public:
    // Makes child Index of Parent (Parent->AddChildNode and its settings).
    using TMakeChild = std::function<void(TTreeNodeShape& Parent, int Index)>;
    // A slice that failed (out of memory): the node keeps what was made and resumes when it
    // opens again.
    using TFailed = std::function<void(const std::string& Message)>;

    static constexpr int DefaultSlice = 25000;

    explicit TTreeFill(TCustomTree& Tree);
    TTreeFill(const TTreeFill&) = delete;
    TTreeFill& operator=(const TTreeFill&) = delete;

    int Slice() const { return FSlice; }
    void SetSlice(int Value) { FSlice = Value > 0 ? Value : 1; }

    // Makes Node's children from its current count up to Count: one slice now, the rest
    // later, a slice per event loop turn. A clear of the tree drops the rest; a collapse of
    // the node stops it until the node opens again.
    void Start(TTreeNodeShape& Node, int Count, TMakeChild Make);
    // Makes the next slice (the timer's work); false once nothing is left.
    bool Step();
    bool Busy() const { return !FJobs.empty(); }

    TFailed OnFailed;

private:
    struct TJob {
        TTreeNodeShape* Node;
        int Count;
        TMakeChild Make;
        unsigned Generation;
    };
    // Makes up to a slice of Job's children; true when all are made.
    bool MakeSlice(TJob& Job);

    TCustomTree& FTree;
    std::deque<TJob> FJobs;
    QTimer FTimer;
    int FSlice = DefaultSlice;
};

} // namespace vorn
