/*
 * Checks how components own each other, announce their end to each other and are created by class
 * name. The helper types override Notification and record what they hear, mostly in a log or set
 * that the test declares first so that it outlives them. A test then links components by ownership
 * or FreeNotification, deletes some and compares the record with the exact expected one. Helpers
 * that call BeginDestroy in their own destructor are announced while still whole; for the others
 * the announcement is left to the base class. The last tests cover the published Tag property and
 * the class registry.
 */
#include "platform/core/Classes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Records every notification and its own destruction in a shared log as "receiver: text".
class TProbe : public TComponent {
public:
    // The base constructor announces the new component to its owner before SetName runs, which is
    // why the insert branch of Notification stores only the pointer. The log is held by reference
    // and must outlive the probe.
    TProbe(TComponent* AOwner, std::string AName, std::vector<std::string>& ALog)
        : TComponent(AOwner), FLog(ALog)
    {
        SetName(std::move(AName));
    }
    // The own line is written before BeginDestroy, so "destroyed" comes ahead of the "remove"
    // lines that others log about this probe.
    ~TProbe() override
    {
        FLog.push_back(Name() + ": destroyed");
        BeginDestroy(); // tells the others while this is still a whole TProbe
    }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        // A component announced as going is still whole: the cast sees the derived part.
        const auto* probe = dynamic_cast<TProbe*>(AComponent);
        // Insertions go to Inserted instead of the log and do not reach the base handler.
        if (Operation == opInsert) {
            Inserted.push_back(AComponent); // not named yet: its constructor is running
            return;
        }
        // If the cast gives null, the derived part is gone or never was there, and the name is
        // taken from the base.
        FLog.push_back(Name() + ": remove " + (probe ? probe->Label() : AComponent->Name()));
        if (Operation == opRemove && AComponent == FWatched)
            FWatched = nullptr;
        // FVictim is cleared before the delete, because the delete sends notifications of its own
        // and one that came back here must not free the victim twice.
        if (Operation == opRemove && AComponent == FKillOnRemoval && FVictim) {
            TComponent* victim = FVictim;
            FVictim = nullptr;
            delete victim;
        }
        if (CallInherited)
            TComponent::Notification(AComponent, Operation);
    }
    std::string Label() const { return Name(); }
    // Keeps a plain pointer and asks AComponent to report its end, which is what lets Notification
    // clear the pointer in time.
    void Watch(TComponent* AComponent)
    {
        FWatched = AComponent;
        AComponent->FreeNotification(this);
    }
    TComponent* Watched() const { return FWatched; }
    // When KillOnRemoval goes, this frees Victim from inside its notification.
    void SetKill(TComponent* KillOnRemoval, TComponent* Victim)
    {
        FKillOnRemoval = KillOnRemoval;
        FVictim = Victim;
    }
    // Set to false, it stands for a handler that forgets to call the base class.
    bool CallInherited = true;
    // Pointers in the order of insertion. They are not removed when a component goes, so they
    // serve for comparison only.
    std::vector<TComponent*> Inserted;

private:
    std::vector<std::string>& FLog;
    TComponent* FWatched = nullptr;
    TComponent* FKillOnRemoval = nullptr;
    TComponent* FVictim = nullptr;
};

// Keeps the lines that start with Prefix, in their order. Callers include the colon, so "A:" does
// not also pick up the lines of "A1".
std::vector<std::string> Filter(const std::vector<std::string>& Log, const std::string& Prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : Log)
        if (line.rfind(Prefix, 0) == 0)
            out.push_back(line);
    return out;
}

TEST(Component, OwnerFreesItsComponentsLastFirst)
{
    std::vector<std::string> log;
    auto* owner = new TProbe(nullptr, "O", log);
    auto* a = new TProbe(owner, "A", log);
    new TProbe(owner, "B", log);
    new TProbe(a, "A1", log);
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(a->Owner(), owner);
    // A1 was put into A, so the owner hears of its two direct components only.
    EXPECT_EQ(owner->Inserted, (std::vector<TComponent*>{a, owner->Components(1)}));

    log.clear();
    delete owner;
    std::vector<std::string> destroyed;
    for (const std::string& line : log)
        if (line.find("destroyed") != std::string::npos)
            destroyed.push_back(line);
    // A destructor body runs before the owned components are freed, so each owner is logged ahead
    // of what it owns: O first, then B as the later of its two, then A, and A1 last.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"O: destroyed", "B: destroyed", "A: destroyed",
                                                   "A1: destroyed"}));
}

TEST(Component, AComponentFreedEarlyLeavesItsOwnerAndTellsTheSiblings)
{
    std::vector<std::string> log;
    TProbe owner(nullptr, "O", log);
    auto* a = new TProbe(&owner, "A", log);
    new TProbe(&owner, "B", log);
    log.clear();
    // Neither the owner nor B asked to be told; sharing an owner is enough. The owner must also
    // drop A from its list, or it would free A again at the end of the test.
    delete a;
    EXPECT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0)->Name(), "B");
    EXPECT_EQ(Filter(log, "O:"), std::vector<std::string>{"O: remove A"});
    EXPECT_EQ(Filter(log, "B:"), std::vector<std::string>{"B: remove A"});
}

TEST(Component, FreeNotificationWorksBothWaysAndLeavesNoDanglingEntry)
{
    // The first round frees the watched component, the second the watcher. The link is known on
    // both sides, so whichever stays is told once.
    for (bool freeWatched : {true, false}) {
        std::vector<std::string> log;
        auto* a = new TProbe(nullptr, "A", log);
        auto* b = new TProbe(nullptr, "B", log);
        b->Watch(a); // A.FreeNotification(B)
        TProbe* gone = freeWatched ? a : b;
        TProbe* stays = freeWatched ? b : a;
        // Copied because the name is still needed after stays has been deleted.
        const std::string staysName = stays->Name();
        delete gone;
        EXPECT_EQ(Filter(log, staysName + ":"),
                  std::vector<std::string>{staysName + ": remove " + (freeWatched ? "A" : "B")});
        if (freeWatched) {
            EXPECT_EQ(b->Watched(), nullptr);
        }
        log.clear();
        delete stays; // must not reach the freed one (the sanitizer run checks)
        EXPECT_EQ(log, std::vector<std::string>{staysName + ": destroyed"});
    }
}

TEST(Component, RemovedFreeNotificationIsSilent)
{
    std::vector<std::string> log;
    TProbe b(nullptr, "B", log);
    {
        // The inner block ends A while B is still alive to hear of it; only A's own line may
        // follow the cleared log.
        TProbe a(nullptr, "A", log);
        a.FreeNotification(&b);
        a.RemoveFreeNotification(&b);
        log.clear();
    }
    EXPECT_EQ(log, std::vector<std::string>{"A: destroyed"});
}

TEST(Component, ComponentsOfOneOwnerAreToldOnce)
{
    std::vector<std::string> log;
    TProbe owner(nullptr, "O", log);
    auto* a = new TProbe(&owner, "A", log);
    auto* b = new TProbe(&owner, "B", log);
    // B now has two reasons to hear of A, as a sibling and as a registered listener, yet must log
    // a single line.
    b->Watch(a);
    delete a;
    EXPECT_EQ(Filter(log, "B:"), std::vector<std::string>{"B: remove A"});
    EXPECT_EQ(b->Watched(), nullptr);
}

TEST(Component, HandlerWithoutInheritedCallLeavesNoDanglingEntry)
{
    std::vector<std::string> log;
    auto* a = new TProbe(nullptr, "A", log);
    auto* b = new TProbe(nullptr, "B", log);
    // B's handler will not pass the news to the base, so the link has to be undone without its
    // help. Otherwise deleting B would reach for A, which is freed by then.
    b->CallInherited = false;
    b->Watch(a);
    delete a;
    log.clear();
    delete b;
    EXPECT_EQ(log, std::vector<std::string>{"B: destroyed"});
}

TEST(Component, HandlerMayFreeAnotherListener)
{
    std::vector<std::string> log;
    auto* a = new TProbe(nullptr, "A", log);
    auto* b = new TProbe(nullptr, "B", log);
    auto* c = new TProbe(nullptr, "C", log);
    auto* d = new TProbe(nullptr, "D", log);
    b->Watch(a);
    c->Watch(a);
    d->Watch(a);
    d->SetKill(a, c); // D is told first (registered last) and frees C, which A still lists
    // C goes while A is still telling its listeners, so A must not call C afterwards, and B must
    // still be told exactly once.
    delete a;
    EXPECT_EQ(Filter(log, "C: remove"), std::vector<std::string>{});
    EXPECT_EQ(Filter(log, "B:"), std::vector<std::string>{"B: remove A"});
    // B and D have no owner and are freed by hand; C is already gone.
    delete b;
    delete d;
}

TEST(Component, DestroyingIsSetForTheComponentAndWhatItOwns)
{
    class TCheck : public TComponent {
    public:
        using TComponent::TComponent;
        void Notification(TComponent* AComponent, TOperation Operation) override
        {
            // The flag is read during the notification, the only moment when the component is
            // going but can still be asked.
            if (Operation == opRemove)
                Seen.push_back(AComponent->Destroying());
            TComponent::Notification(AComponent, Operation);
        }
        std::vector<bool> Seen;
    };
    TCheck watcher(nullptr);
    auto* owner = new TComponent(nullptr);
    auto* child = new TComponent(owner);
    // The watcher is linked to the child alone, so deleting the owner gives one entry, the
    // child's.
    child->FreeNotification(&watcher);
    EXPECT_FALSE(child->Destroying());
    delete owner;
    EXPECT_EQ(watcher.Seen, std::vector<bool>{true});
}

// Holds references to other components and drops each one when told it goes; some notify from
// their own destructor, some leave it to the base, some raise after handling the news.
class TReferrer : public TComponent {
public:
    TReferrer(TComponent* AOwner, std::set<TComponent*>& ALive, bool AEarly, bool ARaises)
        : TComponent(AOwner), FLive(ALive), FEarly(AEarly), FRaises(ARaises)
    {
        FLive.insert(this);
    }
    // Leaves the live set before anyone is told. With FEarly the news goes out while this is still
    // a TReferrer; without it, from the base destructor, when only the TComponent part remains.
    ~TReferrer() override
    {
        FLive.erase(this);
        if (FEarly)
            BeginDestroy();
    }
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        // Removes every copy, since Refer may have stored the same component more than once and
        // one left over would dangle.
        if (Operation == opRemove)
            std::erase(Refs, AComponent);
        TComponent::Notification(AComponent, Operation);
        // Raises only after the reference is dropped. It happens inside another component's
        // destruction, so it must neither escape from that destructor nor keep the remaining
        // listeners from being told.
        if (FRaises && Operation == opRemove)
            throw Exception("handler failed");
    }
    void Refer(TComponent* AComponent)
    {
        Refs.push_back(AComponent);
        AComponent->FreeNotification(this);
    }
    std::vector<TComponent*> Refs;

private:
    std::set<TComponent*>& FLive;
    bool FEarly, FRaises;
};

TEST(Component, NoDestructionOrderLeavesADanglingReference)
{
    // Random ownership trees with references across and within them, freed piece by piece in
    // random order: after every free no live component refers to a freed one.
    for (unsigned seed = 0; seed < 400; ++seed) {
        std::mt19937 rng(seed);
        std::set<TComponent*> live;
        std::vector<TReferrer*> all;
        const unsigned n = 2 + rng() % 10;
        for (unsigned i = 0; i < n; ++i) {
            // The test for i > 0 also guards the remainder by i. Owners come from the components
            // made earlier, so ownership cannot form a cycle; about a third of the later ones
            // become roots.
            TComponent* owner = i > 0 && rng() % 3 != 0 ? all[rng() % i] : nullptr;
            all.push_back(new TReferrer(owner, live, rng() % 2 == 0, rng() % 4 == 0));
        }
        // Tries 2n random pairs and skips a component paired with itself. The same pair may come
        // up again, in either direction.
        for (unsigned k = 0; k < 2 * n; ++k) {
            TReferrer* a = all[rng() % n];
            TReferrer* b = all[rng() % n];
            if (a != b)
                a->Refer(b);
        }
        // From here only the live set is used, because the pointers in all go stale as components
        // are freed. One delete may take a whole subtree out of the set, so the position is found
        // anew in each round.
        while (!live.empty()) {
            auto victim = live.begin();
            std::advance(victim, static_cast<long>(rng() % live.size()));
            delete *victim;
            // The cast holds because only TReferrer objects put themselves into the set.
            for (TComponent* c : live)
                for (TComponent* r : static_cast<TReferrer*>(c)->Refs)
                    ASSERT_TRUE(live.count(r)) << "seed " << seed;
        }
    }
}

TEST(Component, AComponentWhoseInsertionFailsIsNotKept)
{
    class TRefusing : public TComponent {
    public:
        using TComponent::TComponent;
        void Notification(TComponent* AComponent, TOperation Operation) override
        {
            Heard.push_back(Operation);
            TComponent::Notification(AComponent, Operation);
            // Raised after the base call, so the new component is already announced when its
            // constructor fails.
            if (Operation == opInsert)
                throw Exception("no room");
        }
        std::vector<TOperation> Heard;
    };
    auto* owner = new TRefusing(nullptr);
    std::vector<std::string> log;
    // The exception leaves the base constructor, so the destructor of TProbe never runs and cannot
    // undo the insertion.
    EXPECT_THROW(new TProbe(owner, "A", log), Exception);
    EXPECT_EQ(owner->ComponentCount(), 0);
    // The opRemove shows that the insertion was taken back, so the handler can let go of a pointer
    // it stored at opInsert.
    EXPECT_EQ(owner->Heard, (std::vector<TOperation>{opInsert, opRemove}));
    delete owner; // must not reach the component that was never made
}

TEST(Component, TagIsAPublishedProperty)
{
    TComponent c(nullptr);
    // A tag that was never set is left out of the text.
    EXPECT_EQ(WriteProperties(c), "");
    c.SetTag(-3);
    EXPECT_EQ(WriteProperties(c), "Tag = -3\n");
    TComponent r(nullptr);
    ReadProperties(r, "Tag = 12");
    EXPECT_EQ(r.Tag(), 12);
}

TEST(ClassRegistry, FindsRegisteredFactoriesByName)
{
    RegisterClass("TRegisteredProbe",
                  [](TComponent* Owner) { return std::make_unique<TComponent>(Owner); });
    // The name is already taken, so this factory must be ignored; it fails the test if it is ever
    // called.
    RegisterClass("TRegisteredProbe", [](TComponent*) -> std::unique_ptr<TPersistent> {
        ADD_FAILURE() << "a second registration replaced the first";
        return nullptr;
    });
    TComponent owner(nullptr);
    const TClassFactory* f = GetClass("TRegisteredProbe");
    ASSERT_NE(f, nullptr);
    // Called with a null pointer, the factory hands the new object to the caller, who owns it
    // through the unique_ptr.
    std::unique_ptr<TPersistent> made = FindClass("TRegisteredProbe")(nullptr);
    ASSERT_NE(made, nullptr);
    // The registered name is only the key for the lookup; the object reports its real class.
    EXPECT_EQ(made->ClassName(), "TComponent");

    // Made with an owner, the component belongs to the owner alone, which frees it.
    TComponent& owned = FindClass("TRegisteredProbe")(owner);
    EXPECT_EQ(owned.Owner(), &owner);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), &owned);
    // A class that makes no component cannot be given an owner; nothing is left behind.
    RegisterClass("TRegisteredPlain", [](TComponent*) { return std::make_unique<TPersistent>(); });
    // TPersistent is no component, so the owner could not free it. The call must raise and leave
    // the owner's count at 1.
    EXPECT_THROW(FindClass("TRegisteredPlain")(owner), Exception);
    EXPECT_EQ(owner.ComponentCount(), 1);

    // GetClass answers an unknown name with null, whereas FindClass raises and names the class.
    EXPECT_EQ(GetClass("TNeverRegistered"), nullptr);
    try {
        FindClass("TNeverRegistered");
        ADD_FAILURE();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNeverRegistered not found");
    }
}

} // namespace
} // namespace vorn
