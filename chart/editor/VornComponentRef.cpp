/*
 * Each watch owns a small hidden link component that it registers with the watched component, and
 * the link passes the removal notice back so the watch can clear its pointer and then run the
 * handler.
 */
#include "chart/editor/VornComponentRef.h"

namespace vorn {

// The component that receives the free notification on the holder's behalf.
class TVornComponentWatch::TLink : public TComponent {
public:
    explicit TLink(TVornComponentWatch& Owner) : TComponent(nullptr), FOwner(Owner) {}
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove)
            FOwner.Freed(AComponent);
    }

private:
    TVornComponentWatch& FOwner;
};

TVornComponentWatch::TVornComponentWatch() : FLink(std::make_unique<TLink>(*this)) {}

TVornComponentWatch::TVornComponentWatch(TComponent* Value) : TVornComponentWatch()
{
    Set(Value);
}

// The handler is dropped first so no callback can run during teardown. Unregistering must come
// before FLink is destroyed, or the watched component would keep a dangling pointer to it.
TVornComponentWatch::~TVornComponentWatch()
{
    OnFreed = nullptr;
    Set(nullptr);
}

void TVornComponentWatch::Set(TComponent* Value)
{
    if (Value == FValue)
        return;
    if (FValue)
        FValue->RemoveFreeNotification(FLink.get());
    FValue = Value;
    if (FValue)
        FValue->FreeNotification(FLink.get());
}

void TVornComponentWatch::Freed(TComponent* AComponent)
{
    if (AComponent != FValue || !FValue)
        return;
    // Cleared before the handler runs, so a handler that calls Set with a replacement does not try
    // to unregister from the dying component.
    FValue = nullptr;
    if (OnFreed)
        OnFreed(AComponent);
}

} // namespace vorn
